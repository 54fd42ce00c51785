/*
 * Lets the user pick the device width the preview opens at. The picker keeps each device's string
 * form as item data; a choice writes that string under "duvadidDevice", and refresh() finds the
 * item again by the same string whenever a setting changes.
 */
#include "SettingsWindow/DuvadidSettings.h"

#include "Platform/SymbolIcon.h"
#include "Preview/DuvadidDevice.h"
#include "Settings/SettingsNotifier.h"
#include "SettingsWindow/SettingsRows.h"

#include <QFormLayout>
#include <QVBoxLayout>

namespace Ravelsund {

DuvadidSettings::DuvadidSettings(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("duvadidSettings"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    auto *form = new QFormLayout;
    m_device = new QComboBox(this);
    m_device->setObjectName(QStringLiteral("devicePicker"));
    for (DuvadidDevice device : DuvadidDevices::all)
        m_device->addItem(SymbolIcon::icon(DuvadidDevices::symbol(device), m_device), DuvadidDevices::title(device),
                          DuvadidDevices::toString(device));
    // activated comes from the user's choice, not from setCurrentIndex(), so refresh() can move
    // the picker without writing the setting back.
    connect(m_device, &QComboBox::activated, this,
            [this](int index) { SettingsNotifier::write(QStringLiteral("duvadidDevice"), m_device->itemData(index)); });
    form->addRow(tr("Breite beim Öffnen"), m_device);
    layout->addLayout(form);
    layout->addWidget(SettingsRows::helpText(
        tr("Die Vorschau startet astro dev im Ordner der Website (braucht Node). Vor dem Einschalten sichert "
           "Ravelsund, damit eingefügte Bilder und Text sofort zu sehen sind."),
        this));
    layout->addStretch(1);
    connect(&SettingsNotifier::shared(), &SettingsNotifier::changed, this, &DuvadidSettings::refresh);
    refresh();
}

void DuvadidSettings::refresh()
{
    // A missing or unknown string gives no device, and the picker then shows desktop. The stored
    // value itself is left as it is.
    const std::optional<DuvadidDevice> device =
        DuvadidDevices::fromString(QSettings().value(QStringLiteral("duvadidDevice")).toString());
    SettingsRows::showValue(m_device, DuvadidDevices::toString(device.value_or(DuvadidDevice::desktop)));
}

} // namespace Ravelsund

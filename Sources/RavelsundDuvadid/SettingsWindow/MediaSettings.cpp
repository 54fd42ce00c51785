/*
 * Lets the user choose the longest side for imported images. The pixel count is the item data and
 * is written under "media.maxPixels" on a choice; refresh() selects the item for the stored
 * number.
 */
#include "SettingsWindow/MediaSettings.h"

#include "Settings/SettingsNotifier.h"
#include "SettingsWindow/SettingsRows.h"

#include <QFormLayout>
#include <QVBoxLayout>

namespace Ravelsund {

MediaSettings::MediaSettings(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mediaSettings"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    auto *form = new QFormLayout;
    m_size = new QComboBox(this);
    m_size->setObjectName(QStringLiteral("maxPixelsPicker"));
    m_size->addItem(tr("1600 px"), 1600);
    m_size->addItem(tr("2400 px (empfohlen)"), 2400);
    m_size->addItem(tr("3200 px"), 3200);
    // 0 stands for no scaling, so code that reads this setting must not take it for a size.
    m_size->addItem(tr("nicht verkleinern"), 0);
    connect(m_size, &QComboBox::activated, this,
            [this](int index) { SettingsNotifier::write(QStringLiteral("media.maxPixels"), m_size->itemData(index)); });
    form->addRow(tr("Bilder verkleinern auf"), m_size);
    layout->addLayout(form);
    layout->addWidget(SettingsRows::helpText(
        tr("Gilt für die längste Seite beim Einfügen und für Anhänge an Claude. HEIC und TIFF werden immer zu JPEG. "
           "Optimiert (WebP, Größen für Bildschirme) wird erst beim Build von Astro; größere Originale machen nur "
           "das Repository schwerer."),
        this));
    layout->addStretch(1);
    connect(&SettingsNotifier::shared(), &SettingsNotifier::changed, this, &MediaSettings::refresh);
    refresh();
}

void MediaSettings::refresh()
{
    // A missing or non-numeric value shows 2400. A whole number without an item, such as 2000,
    // leaves the picker empty and stays stored. The cast gives the value the same type as the item
    // data.
    SettingsRows::showValue(m_size, int(SettingsRows::storedInteger(QStringLiteral("media.maxPixels"), 2400)));
}

} // namespace Ravelsund

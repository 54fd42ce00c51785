/*
 * Edits the general settings: reopening the last site, the appearance and the media strip. Each
 * control writes its own key through SettingsNotifier, and the changed signal runs refresh(),
 * which sets all four controls from the stored values. So the tab also follows changes made
 * elsewhere.
 */
#include "SettingsWindow/GeneralSettings.h"

#include "Settings/AppSettings.h"
#include "Settings/SettingsNotifier.h"
#include "SettingsWindow/SettingsRows.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QVBoxLayout>

namespace Ravelsund {

GeneralSettings::GeneralSettings(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("generalSettings"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    m_openLast = new QCheckBox(tr("Zuletzt geöffnete Website beim Start öffnen"), this);
    // clicked is emitted for the user's click but not for setChecked(). With toggled, refresh()
    // would write settings back while it is only showing them. The two media switches below rely
    // on the same difference.
    connect(m_openLast, &QCheckBox::clicked, this,
            [](bool on) { SettingsNotifier::write(QStringLiteral("openLastSite"), on); });
    layout->addWidget(m_openLast);

    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignLeft);
    m_appearance = new QComboBox(this);
    m_appearance->setObjectName(QStringLiteral("appearancePicker"));
    for (AppSettings::Appearance appearance :
         {AppSettings::Appearance::system, AppSettings::Appearance::light, AppSettings::Appearance::dark})
        m_appearance->addItem(AppSettings::title(appearance), AppSettings::toString(appearance));
    connect(m_appearance, &QComboBox::activated, this, [this](int index) {
        // The write comes first because applyAppearance() is given no value: the new choice has to
        // be stored by the time it runs.
        SettingsNotifier::write(QStringLiteral("appearance"), m_appearance->itemData(index));
        // Every window follows at once.
        AppSettings::applyAppearance();
    });
    form->addRow(tr("Erscheinungsbild"), m_appearance);
    layout->addLayout(form);

    layout->addWidget(SettingsRows::sectionTitle(tr("Editor"), this));
    m_mediaStrip = new QCheckBox(tr("Medienleiste unter dem Text zeigen"), this);
    m_unusedMedia = new QCheckBox(tr("Auch nicht verwendete Medien zeigen"), this);
    connect(m_mediaStrip, &QCheckBox::clicked, this,
            [](bool on) { SettingsNotifier::write(QStringLiteral("showMediaStrip"), on); });
    connect(m_unusedMedia, &QCheckBox::clicked, this,
            [](bool on) { SettingsNotifier::write(QStringLiteral("showUnusedMedia"), on); });
    layout->addWidget(m_mediaStrip);
    layout->addWidget(m_unusedMedia);
    layout->addStretch(1);

    connect(&SettingsNotifier::shared(), &SettingsNotifier::changed, this, &GeneralSettings::refresh);
    refresh();
}

void GeneralSettings::refresh()
{
    m_openLast->setChecked(AppSettings::shouldOpenLastSite());
    // A missing or unknown string shows as the system appearance. AppSettings turns the string
    // into a value and back, so the picker is searched with exactly the text its items carry as
    // data.
    const std::optional<AppSettings::Appearance> appearance =
        AppSettings::appearanceFromString(QSettings().value(QStringLiteral("appearance")).toString());
    SettingsRows::showValue(m_appearance, AppSettings::toString(appearance.value_or(AppSettings::Appearance::system)));
    m_mediaStrip->setChecked(AppSettings::showMediaStrip());
    m_unusedMedia->setChecked(AppSettings::showUnusedMedia());
}

} // namespace Ravelsund

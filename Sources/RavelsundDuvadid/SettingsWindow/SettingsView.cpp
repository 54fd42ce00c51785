#include "SettingsWindow/SettingsView.h"

#include "App/SymbolIcon.h"
#include "SettingsWindow/BackupSettings.h"
#include "SettingsWindow/ClaudeSettings.h"
#include "SettingsWindow/ComponentSettings.h"
#include "SettingsWindow/DuvadidSettings.h"
#include "SettingsWindow/GeneralSettings.h"
#include "SettingsWindow/MediaSettings.h"

#include <QTabWidget>
#include <QVBoxLayout>

namespace Ravelsund {

SettingsView::SettingsView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("settingsView"));
    setWindowTitle(tr("Einstellungen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    m_tabs = new QTabWidget(this);
    m_tabs->setDocumentMode(true);
    m_tabs->setUsesScrollButtons(false);
    const auto add = [this](QWidget *tab, const QString &symbol, const QString &title) {
        const int index = m_tabs->addTab(tab, SymbolIcon::icon(symbol, m_tabs), title);
        tab->setProperty(SymbolIcon::symbolProperty, symbol);
        return index;
    };
    add(new GeneralSettings, QStringLiteral("gearshape"), tr("Allgemein"));
    add(new MediaSettings, QStringLiteral("photo"), tr("Medien"));
    add(new ComponentSettings, QStringLiteral("square.stack.3d.up"), tr("Komponenten"));
    add(new ClaudeSettings, QStringLiteral("sparkles"), tr("Claude"));
    add(new DuvadidSettings, QStringLiteral("eye"), tr("Vorschau"));
    add(new BackupSettings, QStringLiteral("clock.arrow.circlepath"), tr("Sicherungen"));
    layout->addWidget(m_tabs);
    setFixedWidth(fixedWidth);
}

} // namespace Ravelsund

#pragma once

#include "Tooling/AstroIntegrations.h"
#include "Tooling/ToolSheet.h"

#include <QCoroTask>
#include <QStringList>

#include <map>
#include <optional>

class QLineEdit;
class QMenu;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace Ravelsund {

class SiteModel;

// Adds Astro integrations to the open website with the site's own
// "astro add". The user types npm package names or picks suggestions; for
// every typed name the site already has, the sheet says beforehand what the
// command will do with it. When the user starts it, the sheet backs up the
// files the command may change and keeps them in memory, stops the preview,
// runs the command, writes the files back byte for byte when it fails, runs
// "astro sync" when it succeeds, reloads the site, restarts the preview and
// checks the environment again.
class IntegrationSheet : public ToolSheet
{
    Q_OBJECT
public:
    static constexpr int sheetWidth = 520;
    static constexpr int emptyHeight = 320;
    static constexpr int outputHeight = 540;

    // initialNames fill the field when it is empty (the component transfer
    // sheet passes the integrations its components need).
    explicit IntegrationSheet(SiteModel &model, QStringList initialNames = {}, QWidget *parent = nullptr);

    QString input() const;
    void setInput(const QString &text);
    const std::map<QString, AstroIntegrations::Presence> &presence() const { return m_presence; }
    const std::map<QString, AstroIntegrations::Presence> &suggestionPresence() const { return m_suggestionPresence; }
    // The names the command will get: typed names without those configured
    // already and given without a version.
    QStringList toRun() const;
    bool canRun() const;
    QString footer() const;
    QMenu *suggestionsMenu() const { return m_menu; }

    // Recomputes the presence of the typed names and, once, of the
    // suggestions; reads package.json and the Astro configuration.
    void refreshPresence();
    // Adds a name to the field, unless it is there already.
    void append(const QString &name);
    QCoro::Task<> run();

protected:
    void refresh() override;
    QString runQuestion() const override;

private:
    void fillMenu();
    void showPresence();

    std::map<QString, AstroIntegrations::Presence> m_presence;
    std::map<QString, AstroIntegrations::Presence> m_suggestionPresence;

    QLineEdit *m_names;
    QPushButton *m_suggestions;
    QMenu *m_menu;
    QWidget *m_invalid;
    QWidget *m_presenceRows;
    QVBoxLayout *m_presenceLayout;
    QPushButton *m_add;
};

} // namespace Ravelsund

#pragma once

#include "Tooling/ToolSheet.h"
#include "Tooling/ScriptRun.h"

#include <QCoroTask>

#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QWidget;

namespace Ravelsund {

class SiteModel;

// Builds the open website on this computer with its own build script and
// shows the command, its output, how long the build took or why it failed.
// Nothing is uploaded. The user starts the build; the sheet checks first
// that there is a build script, that the site's dependencies are installed
// and that no other command runs for the site.
class BuildSheet : public ToolSheet
{
    Q_OBJECT
public:
    static constexpr int sheetWidth = 560;
    static constexpr int emptyHeight = 280;
    static constexpr int outputHeight = 520;

    explicit BuildSheet(SiteModel &model, QWidget *parent = nullptr);

    // The build script of package.json in the site folder (read afresh).
    std::optional<QString> script() const;
    static std::optional<QString> buildScript(const std::optional<QString> &siteRoot);
    bool canRun() const;

    // What "Bauen" runs in a site folder (read afresh): every script in
    // order, the .npmrc settings that change how they run, and for Yarn the
    // settings that run another program in its place.
    struct Plan
    {
        QString command; // "npm run build", "pnpm run build", …
        std::vector<ScriptRun::Step> steps;
        std::vector<ScriptRun::Setting> settings;
        std::vector<ScriptRun::Setting> yarnSettings;
    };
    static Plan plan(const std::optional<QString> &siteRoot);
    // "npm run build → <script>" (with the site's package manager) for the
    // build script alone, else the command and each script on a line of its
    // own.
    static QString commandText(const Plan &plan);
    // The note on the .npmrc and Yarn settings; none without any.
    static std::optional<QString> settingsNote(const Plan &plan);
    // The duration of the last successful build in whole seconds.
    const std::optional<int> &seconds() const { return m_seconds; }
    // Elapsed milliseconds as whole seconds, halves away from zero.
    static int roundedSeconds(qint64 milliseconds);

    // Saves unsaved edits, then runs "npm run build" in the site folder;
    // every outcome ends in the sheet, the status line or the marker.
    QCoro::Task<> run();

protected:
    void refresh() override;
    QString runQuestion() const override;

private:
    std::optional<int> m_seconds;
    // Unsaved edits are being saved before a build: no second start.
    bool m_saving = false;

    QWidget *m_commandRow;
    QLabel *m_command;
    QWidget *m_noScript;
    QWidget *m_npmrc;
    QWidget *m_success;
    QPushButton *m_build;
};

} // namespace Ravelsund

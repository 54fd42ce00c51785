#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <stop_token>
#include <vector>

namespace Ravelsund {

class SiteModel;
struct SemVer;
namespace AstroRequirements {
struct Installed;
}

// Whether the computer has the tools the application needs (Node, npm, Git,
// a Git identity, the npm registry, Claude Code) and whether a site is ready
// to be worked on (package.json, installed Astro, Node against Astro's range,
// the collection schemas, the settings file); runs the two one-click fixes
// and checks again. Lives on the GUI thread.
class EnvironmentCheck : public QObject
{
    Q_OBJECT
public:
    enum class Status { running, ok, warning, error, info };
    enum class Fix { npmInstall, astroSync };

    struct Item
    {
        QString id;
        QString title;
        Status status = Status::running;
        QString detail;
        std::optional<QString> command;
        std::optional<Fix> fix;
        friend bool operator==(const Item &, const Item &) = default;
    };

    static constexpr int logLimit = 200;

    // owner: the window's model, whose site commands a fix takes part in;
    // none for the settings window's own check.
    explicit EnvironmentCheck(SiteModel *owner = nullptr, QObject *parent = nullptr);

    const std::vector<Item> &global() const { return m_global; }
    const std::vector<Item> &site() const { return m_site; }
    bool isRunning() const { return m_isRunning; }
    const std::optional<Fix> &fixing() const { return m_fixing; }
    const QStringList &log() const { return m_log; }
    // The site folder the log's fix ran in: the log belongs to that site and
    // goes when the check turns to another.
    const std::optional<QString> &logFolder() const { return m_logFolder; }
    // What the last fix's failure means and what to do next, in German;
    // empty after a fix that worked.
    const QString &failureText() const { return m_failureText; }
    bool hasSiteProblems() const;
    // The login shell the last run asked, and the line that names it under
    // the rows.
    const QString &shell() const { return m_shell; }
    // The folder the site rows are about; none without site rows.
    const std::optional<QString> &siteFolder() const { return m_siteFolder; }
    QString shellNote() const;
    const Item *item(const QString &id) const;

    // Runs the tool checks and, with a folder, the site checks; the rows
    // change one at a time. A run superseded by a newer one writes nothing.
    QCoro::Task<> run(std::optional<QString> siteRoot);
    // Runs a fix in the site folder, keeps its output, reloads the unchanged
    // windows of the site after a successful schema generation and checks
    // again.
    QCoro::Task<> apply(Fix fix, QString siteRoot);

    // The command a fix runs in a site folder.
    static QString fixCommand(Fix fix, const QString &siteRoot);
    // The name under which a fix runs as the site's command.
    static QString fixName(Fix fix);
    // Another command of the site that keeps a fix from starting, if any.
    std::optional<QString> blockingCommand() const;

    // "npm.registryBase": the npm registry's address, ending in "/".
    static QUrl registryBase();
    // The latest Astro release's version and Node range; none without an
    // answer within 6 seconds.
    static QCoro::Task<std::optional<AstroRequirements::Installed>> latestAstro();
    // The same for a version ("7.0.4") or a tag ("latest").
    static QCoro::Task<std::optional<AstroRequirements::Installed>> astroRelease(QString version);
    // The command that asks the site's Astro for its version the way the
    // preview starts it.
    static QString launchCheckCommand(const QString &launcher);

signals:
    void itemsChanged();
    void isRunningChanged();
    void fixingChanged();
    void logChanged();

private:
    // The owner window's stop token: its commands end with the window.
    std::stop_token stopToken() const;
    // fallbackRange, fallbackLabel: the Node range the newest Astro (or
    // Astro 5) needs and its name, for a site whose Astro is not installed.
    QCoro::Task<> checkSite(QString siteRoot, std::optional<SemVer> node, QString fallbackRange, QString fallbackLabel,
                            bool hasNvm, quint64 generation);
    void set(const QString &id, Status status, QString detail, std::optional<QString> command = std::nullopt,
             std::optional<Fix> fix = std::nullopt);
    void setRunning(bool value);
    void setFixing(std::optional<Fix> value);
    // The global rows of pnpm and Yarn for the sites that use them.
    QCoro::Task<> checkManagers(QStringList siteRoots, quint64 generation);
    void clearLog();

    QPointer<SiteModel> m_owner;
    std::vector<Item> m_global;
    std::vector<Item> m_site;
    bool m_isRunning = false;
    std::optional<Fix> m_fixing;
    QStringList m_log;
    std::optional<QString> m_logFolder;
    QString m_failureText;
    quint64 m_generation = 0;
    QString m_shell;
    std::optional<QString> m_siteFolder;
};

} // namespace Ravelsund

#pragma once

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <stop_token>

namespace Ravelsund {

// Creates a new site folder from Astro's blog template and prepares it for
// the application in one run: create-astro (dependencies, Git), the sample
// posts removed unless kept, the .gitignore made to keep the collection
// schemas, components from the library, "astro sync", ".ravelsund.json" and
// a commit. Reports the step it is in and the output lines; ends with the
// folder or a German message. Runs on the GUI thread; callers keep a second
// run from starting while one runs.
class SiteCreator : public QObject
{
    Q_OBJECT
public:
    enum class Step { scaffold = 0, components = 1, sync = 2, configure = 3, commit = 4 };
    static constexpr std::array<Step, 5> steps{Step::scaffold, Step::components, Step::sync, Step::configure,
                                               Step::commit};
    // The German title of a step in the progress list.
    static QString title(Step step);

    struct State
    {
        enum class Kind { idle, running, done, failed };
        Kind kind = Kind::idle;
        Step step = Step::scaffold;   // running
        QString folder;               // done: the new site folder
        QString message;              // failed: what failed and what to do, in German
        std::optional<Step> failedAt; // failed: the step that failed (none before the first)
        QString detail;               // failed: the line of the tool's output that says why

        static State idle() { return {}; }
        static State running(Step step) { return {Kind::running, step, {}, {}, {}, {}}; }
        static State done(QString folder) { return {Kind::done, Step::scaffold, std::move(folder), {}, {}, {}}; }
        static State failed(QString message, std::optional<Step> at = std::nullopt, QString detail = {})
        {
            return {Kind::failed, Step::scaffold, {}, std::move(message), at, std::move(detail)};
        }

        friend bool operator==(const State &, const State &) = default;
    };

    // The create-astro release new sites are made with, and the Node
    // versions that release runs on (its "engines").
    static constexpr char16_t createAstroVersion[] = u"5.2.4";
    static constexpr char16_t createAstroNode[] = u">=22.12.0";

    // The number of command output lines the log keeps.
    static constexpr int logLimit = 400;

    // What the components step asks of the component library: the packages
    // a site lists, and the install arguments for package names.
    using SitePackages = std::function<QSet<QString>(const QString &siteRoot)>;
    using InstallSpecs = std::function<QStringList(const QStringList &packages, const QString &library)>;

    explicit SiteCreator(QObject *parent = nullptr);

    const State &state() const { return m_state; }
    const QStringList &log() const { return m_log; }
    // The component paths of the current or last run.
    const QStringList &components() const { return m_components; }
    // The commit message of a run that ended done without its commit (Git
    // had no name or e-mail); nothing otherwise.
    const std::optional<QString> &pendingCommit() const { return m_pendingCommit; }

    void setSitePackages(SitePackages packages) { m_sitePackages = std::move(packages); }
    void setInstallSpecs(InstallSpecs specs) { m_installSpecs = std::move(specs); }
    // The window's stop token: a run's commands end with the window.
    void setStopToken(std::stop_token stop) { m_stop = std::move(stop); }

    // Creates the site folder named after name's slug in parent. components
    // are paths relative to library (none without a library). Never throws:
    // the outcome is state() and log(). On success the parent is stored as
    // "newSite.parent".
    QCoro::Task<> create(QString name, QString parent, bool keepSamples, QStringList components,
                         std::optional<QString> library);

    // The command lines of a run.
    static QString scaffoldCommand(const QString &slug);
    static QString syncCommand();
    static QString commitCommand(const QString &message);
    static QString commitMessage(bool keepSamples, const QStringList &components);
    static QString installCommand();
    // Sets the Git name and e-mail for the user's commits on this computer.
    static QString identityCommand(const QString &name, const QString &email);
    // The message for a Node that create-astro does not run on, from the
    // output of "node --version"; nothing when it runs there.
    static std::optional<QString> nodeProblem(const QString &nodeVersion);

    // Sets the Git name and e-mail, then makes the commit a done run left
    // out, in its site folder. Gives nothing when it is made, otherwise what
    // failed, in German, with the tool's error line. Its output goes to log().
    QCoro::Task<std::optional<QString>> commitWithIdentity(QString name, QString email);
    // Takes over a site made earlier whose set-up commit is still missing,
    // as a run that ended done without it: commitWithIdentity makes it.
    void adoptPendingCommit(QString folder, QString message);

signals:
    void stateChanged();
    void logChanged();
    void componentsChanged();

private:
    void setState(State state);
    void append(const QString &line);
    QCoro::Task<int> run(QString command, QString folder);
    // Ends a run that failed: removes what it made, then reports.
    void fail(QString message, std::optional<Step> at);
    void discardMade();
    void removeSamples(const QString &site);
    void keepSchemasInGit(const QString &site);
    QCoro::Task<bool> addComponents(QStringList components, QString library, QString site);
    QCoro::Task<bool> checkNode(QString folder);

    std::stop_token m_stop;

    State m_state;
    QStringList m_log;
    QStringList m_components;
    std::optional<QString> m_pendingCommit;
    // The output of the last command, without its echo line.
    QStringList m_output;
    // What the current run made and removes when it fails: the site folder
    // and the parent folders it had to create, innermost first.
    QString m_made;
    QStringList m_madeParents;
    SitePackages m_sitePackages;
    InstallSpecs m_installSpecs;
};

} // namespace Ravelsund

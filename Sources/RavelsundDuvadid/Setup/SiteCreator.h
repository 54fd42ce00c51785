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
        Step step = Step::scaffold; // running
        QString folder;             // done: the new site folder
        QString message;            // failed: what the user reads

        static State idle() { return {}; }
        static State running(Step step) { return {Kind::running, step, {}, {}}; }
        static State done(QString folder) { return {Kind::done, Step::scaffold, std::move(folder), {}}; }
        static State failed(QString message) { return {Kind::failed, Step::scaffold, {}, std::move(message)}; }

        friend bool operator==(const State &, const State &) = default;
    };

    // The create-astro release new sites are made with, and the Node
    // versions that release runs on (its "engines").
    static constexpr char16_t createAstroVersion[] = u"4.9.2";
    static constexpr char16_t createAstroNode[] = u"^18.17.1 || ^20.3.0 || >=21.0.0";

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
    // The message for a Node that create-astro does not run on, from the
    // output of "node --version"; nothing when it runs there.
    static std::optional<QString> nodeProblem(const QString &nodeVersion);

signals:
    void stateChanged();
    void logChanged();
    void componentsChanged();

private:
    void setState(State state);
    void append(const QString &line);
    QCoro::Task<int> run(QString command, QString folder);
    void removeSamples(const QString &site);
    void keepSchemasInGit(const QString &site);
    QCoro::Task<bool> addComponents(QStringList components, QString library, QString site);
    QCoro::Task<bool> checkNode(QString folder);

    std::stop_token m_stop;

    State m_state;
    QStringList m_log;
    QStringList m_components;
    SitePackages m_sitePackages;
    InstallSpecs m_installSpecs;
};

} // namespace Ravelsund

/*
 * Checks the tools on this machine and, when a site is given, whether that site can be previewed
 * and opened, and repairs two of the problems it finds. run() first publishes the rows as running,
 * then goes through the checks one after another, and set() fills in each row as its answer comes.
 * A newer run() raises m_generation, and the older one gives up after its current wait. apply()
 * runs an install or a schema sync with its output in the log, brings open windows up to date
 * after a sync and then calls run() again, so the rows show what the repair achieved.
 */
#include "Model/Preview/EnvironmentCheck.h"

#include "Assistant/ClaudeCode.h"
#include "Foundation/ShellQuote.h"
#include "Assistant/ClaudeLinks.h"
#include "Assistant/ClaudeSession.h"
#include "Hosting/HttpExchange.h"
#include "Model/OpenModels.h"
#include "Tooling/Shell.h"
#include "Model/Preview/SitePreview.h"
#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "ProjectModel/CollectionSchema.h"
#include "ProjectModel/ContentConfig.h"
#include "ProjectModel/ProjectConfig.h"
#include "Tooling/AstroRequirements.h"
#include "Tooling/NodeSetup.h"
#include "Tooling/PackageManager.h"
#include "Tooling/SemVer.h"
#include "Tooling/SemVerRange.h"
#include "Tooling/ToolErrorLine.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>

#include <memory>

namespace Ravelsund {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("EnvironmentCheck", text);
}

// The rows start as running with no detail, command or fix. Their titles are translated here,
// while the ids stay fixed because set() and item() find rows by them.
std::vector<EnvironmentCheck::Item> rows(std::initializer_list<std::pair<const char *, const char *>> list)
{
    std::vector<EnvironmentCheck::Item> items;
    for (const auto &[id, title] : list)
        items.push_back({QString::fromUtf8(id), tr(title), EnvironmentCheck::Status::running, {}, {}, {}});
    return items;
}

// Makes two spellings of a folder comparable, with symbolic links resolved. canonicalFilePath() is
// empty for a path that does not exist, so such a path is only made absolute and tidied.
QString standardized(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// The rows of the package managers the sites use besides npm, after npm's.
QStringList managerNames(const QStringList &siteRoots)
{
    QStringList names;
    for (const QString &root : siteRoots) {
        const PackageManager manager = PackageManager::of(root);
        // npm is left out because run() gives it a row of its own. Two sites with the same manager
        // add its name once.
        if (manager.kind != PackageManager::Kind::npm && !names.contains(manager.name()))
            names << manager.name();
    }
    names.sort();
    return names;
}

// The first line that says something, with its runs of spaces as one.
QString firstLine(const QString &output)
{
    for (const QString &line : output.split(u'\n'))
        if (!line.trimmed().isEmpty())
            return line.simplified();
    return {};
}

} // namespace

EnvironmentCheck::EnvironmentCheck(SiteModel *owner, QObject *parent) : QObject(parent), m_owner(owner) {}

// Looks at the site rows alone and counts only errors: a missing Git, or a site row at warning or
// info, does not make this true.
bool EnvironmentCheck::hasSiteProblems() const
{
    for (const Item &item : m_site)
        if (item.status == Status::error)
            return true;
    return false;
}

QString EnvironmentCheck::shellNote() const
{
    // m_shell is filled by run(); before the first run the shell is asked for directly.
    const QString shell = m_shell.isEmpty() ? Shell::program() : m_shell;
    return tr("Geprüft wie beim Start durch die App: in deiner Login-Shell (%1), mit nvm, falls vorhanden.").arg(shell);
}

// The pointer leads into m_global or m_site and holds only until the next run(), which rebuilds
// both lists. An unknown id gives null.
const EnvironmentCheck::Item *EnvironmentCheck::item(const QString &id) const
{
    for (const auto *list : {&m_global, &m_site})
        for (const Item &item : *list)
            if (item.id == id)
                return &item;
    return nullptr;
}

// Writes one result into the row with this id, looking through the tool rows before the site rows;
// an id without a row is ignored. Detail, command and fix are replaced together with the status,
// so nothing of an earlier result stays behind. The row is changed on a copy first, and
// itemsChanged goes out only when the copy differs.
void EnvironmentCheck::set(const QString &id, Status status, QString detail, std::optional<QString> command,
                           std::optional<Fix> fix)
{
    for (auto *list : {&m_global, &m_site}) {
        for (Item &item : *list) {
            if (item.id != id)
                continue;
            Item changed = item;
            changed.status = status;
            changed.detail = std::move(detail);
            changed.command = std::move(command);
            changed.fix = fix;
            if (changed != item) {
                item = std::move(changed);
                emit itemsChanged();
            }
            return;
        }
    }
}

void EnvironmentCheck::setRunning(bool value)
{
    if (m_isRunning == value)
        return;
    m_isRunning = value;
    emit isRunningChanged();
}

void EnvironmentCheck::setFixing(std::optional<Fix> value)
{
    if (m_fixing == value)
        return;
    m_fixing = value;
    emit fixingChanged();
}

QUrl EnvironmentCheck::registryBase()
{
    QUrl base(QSettings().value(QStringLiteral("npm.registryBase"), QStringLiteral("https://registry.npmjs.org/")).toString());
    // resolved() replaces everything after the last slash of the base. With a base path of /npm
    // the request would go to /astro/latest; with /npm/ it goes to /npm/astro/latest.
    if (!base.path().endsWith(u'/'))
        base.setPath(base.path() + u'/');
    return base;
}

QCoro::Task<std::optional<AstroRequirements::Installed>> EnvironmentCheck::latestAstro()
{
    return astroRelease(QStringLiteral("latest"));
}

// The launcher path is quoted for the shell, so a folder name with spaces stays one argument. exec
// lets node take the shell's place, as in the command that starts the preview.
QString EnvironmentCheck::launchCheckCommand(const QString &launcher)
{
    return QStringLiteral("exec node ") + shellQuoted(launcher) + QStringLiteral(" --version");
}

void EnvironmentCheck::clearLog()
{
    // The folder is forgotten even when there is no text to clear; logChanged is only for text
    // that really went.
    m_logFolder.reset();
    if (m_log.isEmpty() && m_failureText.isEmpty())
        return;
    m_log.clear();
    m_failureText.clear();
    emit logChanged();
}

// Asks the registry for one release of Astro and returns its version and Node range. No result
// means that no usable answer came, be it a refused name, a network error, a status other than 200
// or a body that is not a JSON object. A result with empty fields means that the registry answered
// but did not name them.
QCoro::Task<std::optional<AstroRequirements::Installed>> EnvironmentCheck::astroRelease(QString version)
{
    // Lets through a tag such as latest or a version such as 5.0.0-beta.1. A range such as ^5.0.0
    // or a name with a slash or space ends here, before a request is made.
    static const QRegularExpression name(QStringLiteral("^[0-9A-Za-z.+\\-]+$"));
    if (!name.match(version).hasMatch())
        co_return std::nullopt;
    // The application's one network session: no connection thread and
    // certificate store of its own per check, and its replies end with the
    // application instead of running on while it goes.
    QNetworkRequest request(registryBase().resolved(QUrl(QStringLiteral("astro/") + version)));
    // In milliseconds: a transfer that stands still for 6 seconds is aborted and then counts as an
    // error below.
    request.setTransferTimeout(6000);
    // A QPointer, because the reply belongs to the shared session and may be deleted while this
    // coroutine waits. The guard below releases it on every way out, early returns included.
    QPointer<QNetworkReply> reply = HttpExchange::sharedSession()->get(request);
    const auto release = qScopeGuard([&reply] {
        if (reply)
            reply->deleteLater();
    });
    if (!reply->isFinished()) {
        auto finished = qCoro(reply.data()).waitForFinished();
        co_await finished;
    }
    if (!reply || reply->error() != QNetworkReply::NoError
        || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        co_return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
    if (!document.isObject())
        co_return std::nullopt;
    const QJsonObject object = document.object();
    AstroRequirements::Installed latest;
    if (object.value(QStringLiteral("version")).isString())
        latest.version = object.value(QStringLiteral("version")).toString();
    const QJsonValue engines = object.value(QStringLiteral("engines"));
    if (engines.isObject() && engines.toObject().value(QStringLiteral("node")).isString())
        latest.nodeRange = engines.toObject().value(QStringLiteral("node")).toString();
    co_return latest;
}

// Runs the checks in sequence. After each wait current() tells whether this run still counts; a
// superseded one returns without touching m_isRunning, since the newer run has taken that over.
// The order matters in places: the newest Astro is asked for first because the Node row, the
// registry row and the site checks use its answer.
QCoro::Task<> EnvironmentCheck::run(std::optional<QString> siteRoot)
{
    const quint64 generation = ++m_generation;
    QPointer<EnvironmentCheck> self(this);
    // self comes first in the test, so m_generation is not read from an object that has been
    // deleted during a wait.
    const auto current = [&] { return self && m_generation == generation; };

    setRunning(true);
    m_shell = Shell::program();
    m_siteFolder = siteRoot;
    // A fix's output belongs to its site.
    if (m_logFolder && (!siteRoot || standardized(*siteRoot) != standardized(*m_logFolder)))
        clearLog();
    // The managers of the site, or, for the tools alone, of the open sites.
    QStringList managerSites;
    if (siteRoot)
        managerSites << *siteRoot;
    else
        for (SiteModel *model : OpenModels::all())
            if (model->root())
                managerSites << *model->root();
    m_global = rows({{"node", "Node.js"}, {"npm", "npm"}});
    // Added between npm and Git, one row for each manager name; checkManagers() later finds these
    // rows by that name.
    for (const QString &manager : managerNames(managerSites))
        m_global.push_back({manager, manager == QLatin1String("yarn") ? QStringLiteral("Yarn") : manager,
                            Status::running, {}, {}, {}});
    for (Item &item : rows({{"git", "Git"},
                            {"gitIdentity", "Git-Name und E-Mail"},
                            {"registry", "npm-Registry erreichbar"},
                            {"claude", "Claude Code"},
                            {"sandbox", "Sandbox für Claude Code"}}))
        m_global.push_back(std::move(item));
    m_site = siteRoot ? rows({{"package", "package.json"},
                              {"astro", "Astro installiert"},
                              {"nodeForSite", "Node passt zu Astro"},
                              {"preview", "Vorschau startet"},
                              {"schemas", "Schemas (.astro/collections)"},
                              {"config", ".ravelsund.json"}})
                      : std::vector<Item>{};
    emit itemsChanged();
    // The commands need a folder to run in; without a site it is the home folder.
    const QString folder = siteRoot ? *siteRoot : QDir::homePath();

    auto asking = latestAstro();
    const std::optional<AstroRequirements::Installed> latest = co_await asking;
    if (!current())
        co_return;
    // Range and label start with fixed values for Astro 5, so the Node check works offline. When
    // the registry names version 5.3.0, the label becomes "Astro 5.3.0"; range and label are
    // replaced separately, as either may be missing in the answer.
    QString range = QString::fromUtf16(AstroRequirements::astro5Node);
    QString label = QStringLiteral("Astro 5");
    if (latest) {
        if (latest->nodeRange)
            range = *latest->nodeRange;
        if (latest->version)
            label = QStringLiteral("Astro ") + *latest->version;
    }

    auto nodeRun = Shell::output(QStringLiteral("node --version"), folder, stopToken());
    const std::pair<int, QString> nodeRunResult = co_await nodeRun;
    const int nodeStatus = nodeRunResult.first;
    const QString nodeText = nodeRunResult.second;
    if (!current())
        co_return;
    // Needs both a clean exit and a readable version; otherwise node stays empty and the rows
    // report it as not found.
    std::optional<SemVer> node = nodeStatus == 0 ? SemVer::fromText(nodeText) : std::nullopt;
    // nvm, when the user has it, is loaded by the preamble: the commands to
    // copy start with its installer only where it is missing.
    auto askingNvm = Shell::output(QStringLiteral("type nvm >/dev/null 2>&1"), folder, stopToken());
    const bool hasNvm = (co_await askingNvm).first == 0;
    if (!current())
        co_return;
    const QString setup = NodeSetup::commands(range, hasNvm).join(u'\n');
    if (node) {
        const std::optional<bool> fits = SemVerRange::satisfies(*node, range);
        // A range that cannot be evaluated gives no result and counts as fitting here. A Node that
        // does not fit is only a warning, since this row speaks of new sites; checkSite() judges
        // the Node against the site itself.
        if (fits.value_or(true))
            set(QStringLiteral("node"), Status::ok, node->description());
        else
            set(QStringLiteral("node"), Status::warning,
                node->description() + QStringLiteral(" · ")
                    + tr("für neue Websites (%1) wird %2 gebraucht").arg(label, range),
                setup);
    } else {
        set(QStringLiteral("node"), Status::error, tr("nicht gefunden – nötig für Vorschau und neue Websites"), setup);
    }

    auto npmRun = Shell::output(QStringLiteral("npm --version"), folder, stopToken());
    const std::pair<int, QString> npmRunResult = co_await npmRun;
    const int npmStatus = npmRunResult.first;
    const QString npmText = npmRunResult.second;
    if (!current())
        co_return;
    if (const auto npm = npmStatus == 0 ? SemVer::fromText(npmText) : std::nullopt)
        set(QStringLiteral("npm"), Status::ok, npm->description());
    else
        set(QStringLiteral("npm"), Status::error, tr("nicht gefunden (kommt mit Node)"),
            QStringLiteral("sudo apt install nodejs npm"));

    auto managers = checkManagers(managerSites, generation);
    // Waits for all manager rows before the next check starts. The generation is handed along so
    // that checkManagers() can stop by itself when a newer run begins.
    co_await managers;
    if (!current())
        co_return;

    auto gitRun = Shell::output(QStringLiteral("git --version"), folder, stopToken());
    const std::pair<int, QString> gitRunResult = co_await gitRun;
    const int gitStatus = gitRunResult.first;
    const QString gitText = gitRunResult.second;
    if (!current())
        co_return;
    if (const auto git = gitStatus == 0 ? SemVer::fromText(gitText) : std::nullopt)
        set(QStringLiteral("git"), Status::ok, git->description());
    else
        set(QStringLiteral("git"), Status::warning, tr("nicht gefunden – nur für „Neue Website“ nötig"),
            QStringLiteral("sudo apt install git"));

    // Git exits with a non-zero status when a value is not set. Run in the site's folder, the
    // command also sees values that only its repository sets.
    auto nameRun = Shell::output(QStringLiteral("git config --get user.name"), folder, stopToken());
    const std::pair<int, QString> nameRunResult = co_await nameRun;
    const int nameStatus = nameRunResult.first;
    const QString name = nameRunResult.second;
    if (!current())
        co_return;
    auto mailRun = Shell::output(QStringLiteral("git config --get user.email"), folder, stopToken());
    const std::pair<int, QString> mailRunResult = co_await mailRun;
    const int mailStatus = mailRunResult.first;
    const QString mail = mailRunResult.second;
    if (!current())
        co_return;
    // Both values are needed. The row shows the name but only says that an e-mail is set, without
    // printing it.
    if (nameStatus == 0 && mailStatus == 0 && !name.isEmpty() && !mail.isEmpty())
        set(QStringLiteral("gitIdentity"), Status::ok, name + tr(", E-Mail gesetzt"));
    else
        set(QStringLiteral("gitIdentity"), Status::warning, tr("fehlt – „Neue Website“ kann dann nicht committen"),
            QStringLiteral("git config --global user.name \"Vorname Nachname\" && git config --global user.email \"…\""));

    // Uses the answer from the start of this run instead of a second request. A release without a
    // Node range still counts as reachable.
    if (latest)
        set(QStringLiteral("registry"), Status::ok, registryBase().host());
    else
        set(QStringLiteral("registry"), Status::warning,
            tr("nicht erreichbar – „Neue Website“ und npm install brauchen Internet"));

    auto finding = ClaudeSession::findExecutable();
    const std::optional<QString> claude = co_await finding;
    if (!current())
        co_return;
    // A missing program is only information, because just one feature needs it. When the program
    // is there but tells no version, its path is shown.
    if (claude) {
        auto asked = ClaudeSession::version(*claude);
        const std::optional<QString> version = co_await asked;
        if (!current())
            co_return;
        set(QStringLiteral("claude"), Status::ok, version.value_or(*claude));
    } else {
        set(QStringLiteral("claude"), Status::info,
            tr("nicht gefunden – nur für „Mit Claude schreiben“ nötig; Installation: ") + ClaudeLinks::setupGuide());
    }
    // Without bubblewrap and socat Claude Code runs its commands unconfined.
    const QStringList missing = ClaudeCode::missingSandboxPrograms();
    if (missing.isEmpty())
        set(QStringLiteral("sandbox"), Status::ok, tr("bubblewrap und socat vorhanden"));
    else {
        // By their package names, as the command installs them.
        QStringList packages;
        // The program bwrap comes in the package bubblewrap. With both programs missing the text
        // reads "bubblewrap und socat fehlen", with one of them "socat fehlt", hence the two
        // forms.
        for (const QString &program : missing)
            packages << (program == QLatin1String("bwrap") ? QStringLiteral("bubblewrap") : program);
        set(QStringLiteral("sandbox"), Status::warning,
            (packages.size() == 1 ? tr("%1 fehlt") : tr("%1 fehlen")).arg(packages.join(tr(" und "))) +
                tr(" – Claude Code führt Befehle dann ohne Sandbox aus; im strengen Modus startet es nicht"),
            QStringLiteral("sudo apt install bubblewrap socat"));
    }

    if (siteRoot) {
        // Hands over what is already known: the Node found, and the newest Astro's range and label
        // as a fallback for a site that does not say what it needs.
        auto checking = checkSite(*siteRoot, node, range, label, hasNvm, generation);
        co_await checking;
        if (!current())
            co_return;
    }
    // Reached only by the run that is still current, after its last row has been filled.
    setRunning(false);
}

// Fills one row for each package manager besides npm. Sites that share a manager share the row:
// with two pnpm sites a and b, the program is looked up in the folder of the first, and the text
// names both.
QCoro::Task<> EnvironmentCheck::checkManagers(QStringList siteRoots, quint64 generation)
{
    QPointer<EnvironmentCheck> self(this);
    for (const QString &name : managerNames(siteRoots)) {
        std::optional<PackageManager> manager;
        QString folder;
        QStringList sites;
        for (const QString &root : siteRoots) {
            const PackageManager candidate = PackageManager::of(root);
            if (candidate.name() != name)
                continue;
            sites << QFileInfo(root).fileName();
            if (!manager) {
                manager = candidate;
                folder = root;
            }
        }
        const QString users = tr("gebraucht von %1").arg(sites.join(QStringLiteral(", ")));
        // The names come from these same roots, so at least one site matched above and manager is
        // set. The lookup has three outcomes: nothing, the manager's own name, or another command,
        // which is taken to go through corepack.
        auto locating = manager->program(folder, stopToken());
        const std::optional<QString> program = co_await locating;
        if (!self || m_generation != generation)
            co_return;
        if (!program) {
            set(name, Status::error, tr("nicht gefunden, auch kein corepack – %1").arg(users), manager->setupCommand());
        } else if (*program != name) {
            // Corepack fetches the pinned version when it first runs.
            set(name, Status::ok,
                (manager->pinned ? tr("über corepack (%1)").arg(*manager->pinned) : tr("über corepack"))
                    + QStringLiteral(" · ") + users);
        } else {
            auto asking = Shell::output(name + QStringLiteral(" --version"), folder, stopToken());
            const std::pair<int, QString> answer = co_await asking;
            if (!self || m_generation != generation)
                co_return;
            // Only a manager started directly is asked for its version. One that fails or prints
            // something unreadable is there but does not work, so it gets a warning and the setup
            // command.
            const std::optional<SemVer> version = answer.first == 0 ? SemVer::fromText(answer.second) : std::nullopt;
            if (version)
                set(name, Status::ok, version->description() + QStringLiteral(" · ") + users);
            else
                set(name, Status::warning, tr("startet nicht (Exit %1) – %2").arg(answer.first).arg(users),
                    manager->setupCommand());
        }
    }
}

// Fills the six site rows from top to bottom. What is installed decides much of it: without an
// installed Astro the needed Node range has to be found elsewhere, the preview cannot be tried and
// a schema sync is not offered.
QCoro::Task<> EnvironmentCheck::checkSite(QString siteRoot, std::optional<SemVer> node, QString fallbackRange,
                                          QString fallbackLabel, bool hasNvm, quint64 generation)
{
    if (m_generation != generation)
        co_return;
    if (!QFileInfo::exists(siteRoot + QStringLiteral("/package.json"))) {
        set(QStringLiteral("package"), Status::error, tr("fehlt – das ist keine Node-/Astro-Website"));
        // The remaining rows depend on package.json. They are marked as skipped so that none is
        // left showing running.
        for (const char *id : {"astro", "nodeForSite", "preview", "schemas", "config"})
            set(QString::fromUtf8(id), Status::info, tr("übersprungen"));
        co_return;
    }
    if (const std::optional<QString> declared = AstroRequirements::declaredAstro(siteRoot))
        set(QStringLiteral("package"), Status::ok, tr("astro %1").arg(*declared));
    else
        set(QStringLiteral("package"), Status::warning, tr("kein Paket „astro“ eingetragen"));

    // Stays empty when node_modules holds no Astro; its Node range may be empty even when Astro is
    // there.
    const std::optional<AstroRequirements::Installed> installed = AstroRequirements::installed(siteRoot);
    QString range = fallbackRange;
    if (!installed) {
        // The site's own manager installs; where neither it nor corepack is
        // there, the row says so and gives the command that gets it.
        const PackageManager manager = PackageManager::of(siteRoot);
        auto locating = manager.program(siteRoot);
        const std::optional<QString> program = co_await locating;
        if (m_generation != generation)
            co_return;
        // The fix is offered only where a program was found to carry it out. Otherwise the row
        // gives the command that sets the manager up, and no fix.
        if (program)
            set(QStringLiteral("astro"), Status::error,
                tr("node_modules fehlt oder ohne Astro – Abhängigkeiten installieren"),
                *program + u' ' + manager.installArguments(), Fix::npmInstall);
        else
            set(QStringLiteral("astro"), Status::error, manager.unavailableText(), manager.setupCommand());
    } else {
        set(QStringLiteral("astro"), Status::ok, installed->version.value_or(QStringLiteral("?")));
        if (installed->nodeRange)
            range = *installed->nodeRange;
    }

    // Which Node the site needs and why: its installed Astro's "engines";
    // before the install those of the Astro version its lockfile (or an
    // exact version in package.json) names, from the registry; else what the
    // newest Astro needs.
    const bool fromSite = installed && installed->nodeRange;
    QString reason = fromSite ? tr("so verlangt es Astro %1 dieser Website (node_modules/astro/package.json)")
                                    .arg(installed->version.value_or(QStringLiteral("?")))
                              : tr("Astro ist noch nicht installiert; %1 verlangt es so").arg(fallbackLabel);
    if (!installed) {
        // Only a complete version names a single release: 5.1.2 can be looked up, ^5.1.2 or 5.1
        // cannot.
        static const QRegularExpression exact(QStringLiteral("^[0-9]+\\.[0-9]+\\.[0-9]+$"));
        // The lockfile is asked first; only without an answer there does package.json count.
        // source follows that choice, because the text shown to the user names the file the
        // version came from.
        std::optional<QString> version = AstroRequirements::lockedAstro(siteRoot);
        QString source = PackageManager::of(siteRoot).lockfile.value_or(QStringLiteral("package.json"));
        if (!version) {
            const std::optional<QString> declared = AstroRequirements::declaredAstro(siteRoot);
            if (declared && exact.match(*declared).hasMatch())
                version = declared;
            source = QStringLiteral("package.json");
        }
        if (version) {
            auto asking = astroRelease(*version);
            const std::optional<AstroRequirements::Installed> release = co_await asking;
            if (m_generation != generation)
                co_return;
            // When the registry does not answer or names no range, range and reason keep the
            // values for the newest Astro.
            if (release && release->nodeRange) {
                range = *release->nodeRange;
                reason = tr("Astro ist noch nicht installiert; Astro %1 dieser Website (%2) verlangt es so")
                             .arg(*version, source);
            }
        }
    }
    const QString setup = NodeSetup::commands(range, hasNvm).join(u'\n');
    // Four outcomes: no Node is an error, a range that cannot be read is information, a fit is ok,
    // and a misfit depends on fromSite. With an installed Astro that asks for >=20.3.0, Node
    // 18.0.0 is an error.
    if (!node) {
        set(QStringLiteral("nodeForSite"), Status::error,
            tr("Node fehlt – gebraucht wird %1; %2").arg(range, reason), setup);
    } else {
        const std::optional<bool> fits = SemVerRange::satisfies(*node, range);
        if (!fits)
            set(QStringLiteral("nodeForSite"), Status::info, tr("Bereich „%1“ nicht auswertbar").arg(range));
        else if (*fits)
            set(QStringLiteral("nodeForSite"), Status::ok,
                QStringLiteral("Node ") + node->description() + QStringLiteral(" · ") + range);
        else
            set(QStringLiteral("nodeForSite"), fromSite ? Status::error : Status::warning,
                tr("Node %1 passt nicht zu %2").arg(node->description(), range) + QStringLiteral(" – ") + reason,
                setup);
    }

    // Whether the preview can start: Node runs the site's Astro launcher as
    // the preview does and asks for its version. A launcher Node cannot
    // read, or an Astro that refuses this Node, shows here.
    if (!installed) {
        set(QStringLiteral("preview"), Status::info, tr("startet, wenn die Abhängigkeiten installiert sind"));
    } else if (const std::optional<QString> launcher = AstroRequirements::launcher(siteRoot); !launcher) {
        set(QStringLiteral("preview"), Status::error,
            tr("node_modules/astro/package.json nennt unter „bin“ keine Startdatei – Abhängigkeiten neu installieren"),
            fixCommand(Fix::npmInstall, siteRoot), Fix::npmInstall);
    } else {
        const QString command = launchCheckCommand(*launcher);
        // The command prints a version and ends, so no server is started and no port is taken. The
        // exit status decides, and a failure shows the line picked from the output along with the
        // command to try by hand.
        auto asking = Shell::output(command, siteRoot, stopToken());
        const std::pair<int, QString> answer = co_await asking;
        if (m_generation != generation)
            co_return;
        if (answer.first == 0)
            set(QStringLiteral("preview"), Status::ok, firstLine(answer.second));
        else
            set(QStringLiteral("preview"), Status::error,
                tr("Astro startet nicht (Exit %1): %2").arg(answer.first).arg(ToolErrorLine::pick(answer.second.split(u'\n'))), command);
    }

    // No schemas is an error only when the site has a content config; otherwise it has no
    // collections to describe. The sync is offered as a fix only with Astro installed, because its
    // command runs with --no-install and cannot fetch Astro.
    if (const int count = AstroRequirements::schemaCount(siteRoot); count > 0)
        set(QStringLiteral("schemas"), Status::ok, tr("%1 Collections").arg(count));
    else if (ContentConfig::file(siteRoot))
        set(QStringLiteral("schemas"), Status::error, tr("fehlen – ohne sie kann Ravelsund die Website nicht öffnen"),
            fixCommand(Fix::astroSync, siteRoot), installed ? std::optional<Fix>(Fix::astroSync) : std::nullopt);
    else
        set(QStringLiteral("schemas"), Status::info, tr("keine content.config.ts – Website ohne Collections"));

    // The outer try turns a failure to load or evaluate the config into an error row. The inner
    // one is separate, so that unreadable schemas do not spoil this row: the config is then
    // evaluated without collection names.
    try {
        const ProjectConfig file = ProjectConfig::load(siteRoot);
        QStringList names;
        try {
            for (const CollectionSchema &schema : CollectionSchema::loadAll(siteRoot))
                names << schema.name;
        } catch (...) {
            // Drops the names gathered before the failure, so a partial list is not taken for the
            // whole.
            names.clear();
        }
        const ProjectConfig::Effective effective = ProjectConfig::effective(file, siteRoot, names);
        QStringList parts;
        if (!effective.guessed.empty()) {
            QStringList guessed;
            // A guessed collection without a URL pattern is left out of this list.
            for (const QString &collection : effective.guessed) { // a std::set: ascending
                const auto found = effective.config.collections.find(collection);
                if (found != effective.config.collections.end() && found->second.url)
                    guessed << collection + QStringLiteral(" → ") + *found->second.url;
            }
            parts << tr("abgeleitet: %1").arg(guessed.join(QStringLiteral(", ")));
        }
        QStringList fromFile;
        for (const QString &collection : names) {
            // Looks in the file as loaded, not in the effective config, so that derived patterns
            // are not listed as coming from the file.
            const auto found = file.collections.find(collection);
            if (found != file.collections.end() && found->second.url)
                fromFile << collection;
        }
        if (!fromFile.isEmpty())
            parts << tr("aus der Datei: %1").arg(fromFile.join(QStringLiteral(", ")));
        // Collections without a pattern lower the row from ok to info; they do not make it an
        // error.
        if (!effective.withoutURL.isEmpty())
            parts << tr("ohne Muster (Links darauf gelten als fehlend; bei Bedarf in %1 eintragen): %2")
                         .arg(ProjectConfig::fileName(), effective.withoutURL.join(QStringLiteral(", ")));
        set(QStringLiteral("config"), effective.withoutURL.isEmpty() ? Status::ok : Status::info,
            parts.isEmpty() ? tr("keine Collections") : parts.join(QStringLiteral(" · ")));
    } catch (const Error &error) {
        set(QStringLiteral("config"), Status::error, error.description());
    }
}

// The command as shown to the user. For the sync it is also the one apply() runs; for an install
// apply() asks the manager for its install command instead, which may go through corepack.
QString EnvironmentCheck::fixCommand(Fix fix, const QString &siteRoot)
{
    // With --no-install npx uses the site's own Astro and does not download one.
    if (fix == Fix::astroSync)
        return QStringLiteral("npx --no-install astro sync");
    const PackageManager manager = PackageManager::of(siteRoot);
    return manager.name() + u' ' + manager.installArguments();
}

QString EnvironmentCheck::fixName(Fix fix)
{
    return fix == Fix::astroSync ? QStringLiteral("astro sync") : tr("Abhängigkeiten installieren");
}

// Without an owner no command counts as running, so nothing blocks a fix.
std::optional<QString> EnvironmentCheck::blockingCommand() const
{
    return m_owner ? m_owner->commandRunningForSite() : std::nullopt;
}

std::stop_token EnvironmentCheck::stopToken() const
{
    // An empty token can never be asked to stop, so without an owner the commands run to their
    // end.
    return m_owner ? m_owner->stopToken() : std::stop_token();
}

// Carries out one fix for a site: it registers the command with the owner, runs it with its output
// in the log, clears the registration, updates open windows after a successful sync and checks
// again. The call does nothing while a fix or another command of the site is running. self and
// owner are tested after waits because either may go while the command runs.
QCoro::Task<> EnvironmentCheck::apply(Fix fix, QString siteRoot)
{
    if (m_fixing || blockingCommand())
        co_return;
    QPointer<EnvironmentCheck> self(this);
    // Held apart from self, so that the site's command can still be cleared when this check is
    // gone but its owner is not.
    QPointer<SiteModel> owner = m_owner;
    setFixing(fix);
    m_log.clear();
    m_failureText.clear();
    // Remembered so that the run() at the end, which is for the same folder, keeps this log; a
    // run() for another folder clears it.
    m_logFolder = siteRoot;
    emit logChanged();
    if (owner)
        owner->setSiteCommand(fixName(fix));

    // self is captured by value, so output that arrives after this object is gone is dropped.
    // Beyond logLimit the oldest lines go first.
    const auto append = [self](const QString &line) {
        if (!self)
            return;
        self->m_log.append(line);
        if (self->m_log.size() > logLimit)
            self->m_log.remove(0, self->m_log.size() - logLimit);
        emit self->logChanged();
    };
    // Taken now: the check may be gone when the commands end.
    const std::stop_token stop = stopToken();
    int status = 0;
    // Set only when an install command was really run; the failure text further down depends on
    // it.
    std::optional<PackageManager> installer;
    QStringList output;
    if (fix == Fix::npmInstall) {
        // The site's own manager, through corepack when it is not installed.
        const PackageManager manager = PackageManager::of(siteRoot);
        auto locating = manager.installCommand(siteRoot);
        const std::optional<QString> command = co_await locating;
        if (!command) {
            append(manager.unavailableText());
            // The shell's status for a missing command. The reason is already in the log, so no
            // further failure text is made for it.
            status = 127;
        } else {
            // Taken before the command runs, so that lockfiles left by another manager can be told
            // from those that were there.
            const QStringList before = PackageManager::lockfilesIn(siteRoot);
            installer = manager;
            // All of the output for reading the failure: the log keeps only
            // its end.
            const auto collect = [append, &output](const QString &line) {
                output << line;
                append(line);
            };
            auto running = Shell::run(*command, siteRoot, collect, stop);
            status = co_await running;
            // Done after a failed install too, and each removed file is reported in the log.
            for (const QString &name : manager.removeStrayLockfiles(siteRoot, before))
                append(tr("%1 entfernt: Die Website nutzt %2.").arg(name, manager.name()));
        }
    } else {
        auto running = Shell::run(fixCommand(fix, siteRoot), siteRoot, append, stop);
        status = co_await running;
    }
    // Comes before the test of self: otherwise the site would keep a running command that has long
    // ended.
    if (owner)
        owner->setSiteCommand(std::nullopt);
    if (!self)
        co_return;
    if (status != 0) {
        if (installer && status != 127)
            m_failureText = installer->installFailureText(status, output);
        m_log.append(tr("Fehlgeschlagen (Exit %1)").arg(status));
        emit logChanged();
    }
    // Cleared before the new check, which can take a while; from here on another fix may be
    // started.
    setFixing(std::nullopt);
    // A closed window checks nothing more.
    if (stop.stop_requested())
        co_return;

    // Only new schemas change what an open window can show. An install leads straight to the new
    // check.
    if (fix == Fix::astroSync && status == 0) {
        const QString root = standardized(siteRoot);
        // Windows can close while one of them is opening or reloading. The list is therefore
        // copied and each entry tested again when its turn comes.
        std::vector<QPointer<SiteModel>> models;
        for (SiteModel *model : OpenModels::all())
            models.emplace_back(model);
        for (const QPointer<SiteModel> &model : models) {
            // A window with changes is left as it is, so that no reload runs over them.
            if (!model || model->hasChanges())
                continue;
            // A window whose opening of this folder stopped for want of
            // the schemas opens it now.
            if (model->preview()->unpreparedSite() && standardized(*model->preview()->unpreparedSite()) == root) {
                auto opening = model->siteOpening()->open(siteRoot);
                co_await opening;
                continue;
            }
            // Paths are compared in their standardized form, so a window that opened the folder
            // through a symbolic link is reloaded too.
            if (!model->root() || standardized(*model->root()) != root)
                continue;
            auto reloading = model->reloadSite();
            co_await reloading;
        }
        if (!self)
            co_return;
    }
    // Runs after a failed fix as well. The log and failure text stay, as they belong to this
    // folder.
    auto checking = run(siteRoot);
    co_await checking;
}

} // namespace Ravelsund

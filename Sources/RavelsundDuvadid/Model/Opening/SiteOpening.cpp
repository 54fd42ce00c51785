#include "Model/Opening/SiteOpening.h"

#include "Tooling/InstallFailure.h"
#include "Tooling/SyncFailure.h"
#include "Tooling/InstallProgress.h"
#include "Model/Lists/KeptSelection.h"
#include "Model/Preview/SitePreview.h"
#include "Model/SiteModel.h"

#include "Foundation/SettingsChange.h"
#include "Model/Git/GitWorkspace.h"
#include "Model/Document/SiteBackups.h"

#include "EntryDocuments/ScriptEngine.h"
#include "Foundation/DetachedTask.h"
#include "Foundation/FileError.h"
#include "Git/UntrackedLeftovers.h"
#include "Model/Opening/OpeningCancelled.h"
#include "Tooling/Shell.h"
#include "ProjectModel/ContentConfig.h"
#include "Git/RemoteAddress.h"
#include "ProjectModel/RecentSites.h"
#include "Setup/SiteFolderCheck.h"
#include "Tooling/AstroRequirements.h"
#include "Tooling/PackageManager.h"
#include "Tooling/SemVer.h"
#include "Tooling/SemVerRange.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <deque>

namespace Ravelsund {

namespace {

QString standardized(const QString &path)
{
    return QDir::cleanPath(QDir(path).absolutePath());
}

QString folderName(const QString &folder)
{
    return QFileInfo(QDir::cleanPath(folder)).fileName();
}

const QString schemaHint = QStringLiteral(
    "\n\nHat die Website eine content.config.ts, braucht es die Schemas unter .astro/collections (einmal "
    "`astro sync` oder `astro build` ausführen).");

// The site's own installed Astro package: "node_modules/astro/package.json"
// reads as a JSON object.
bool hasInstalledAstro(const QString &folder)
{
    QFile file(QDir(folder).filePath(QStringLiteral("node_modules/astro/package.json")));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    return document.isObject();
}

// The last lines of the commands of one schema preparation.
class OutputTail
{
public:
    void add(const QString &line)
    {
        if (m_lines.size() == 8)
            m_lines.pop_front();
        m_lines.push_back(line);
    }
    QStringList lines() const { return QStringList(m_lines.begin(), m_lines.end()); }

private:
    std::deque<QString> m_lines;
};

} // namespace

SiteOpening::SiteOpening(SiteModel &model)
    : SitePart(model)
{
}

SiteOpening::~SiteOpening() = default;

void SiteOpening::setStep(const QString &step)
{
    if (!m_info)
        return;
    // Changed in place: announced every time.
    m_info->step = step;
    emit infoChanged();
}

QCoro::Task<> SiteOpening::open(QString folder, std::optional<QString> newOrigin)
{
    if (m_info)
        co_return;
    // The site open in the window opened again (with another account, or
    // once access is given): the person stays at the collection and entry
    // they were working on, as across a reload.
    const auto isOpen = [&] { return m_model.root() && standardized(*m_model.root()) == standardized(folder); };
    const std::optional<KeptSelection> kept = isOpen() ? std::optional(KeptSelection::of(m_model)) : std::nullopt;
    const quint64 site = m_model.siteIdentity();
    setInfo(OpeningInfo{folderName(folder), tr("Prüfe die Website …")});
    // A new attempt: the check looks at the site again once it is open.
    m_model.preview()->setUnpreparedSite(std::nullopt);
    m_openTask.emplace();
    // The window may have closed before the opening began.
    if (m_model.stopToken().stop_requested())
        m_openTask->request_stop();
    try {
        co_await performOpen(folder, std::move(newOrigin));
    } catch (...) {
        // performOpen reports what it knows itself; anything else is said
        // here rather than lost.
        m_model.setErrorMessage(tr("Website lässt sich nicht öffnen: ") + errorDescription(std::current_exception()));
    }
    m_openTask.reset();
    setInfo(std::nullopt);
    if (kept && isOpen() && m_model.isOpenSite(site))
        kept->restore(m_model);
}

void SiteOpening::cancelOpening()
{
    if (!m_info)
        return;
    setStep(tr("Breche ab …"));
    if (m_openTask)
        m_openTask->request_stop();
}

bool SiteOpening::isCancelled() const
{
    return m_info && ((m_openTask && m_openTask->stop_requested()) || m_model.stopToken().stop_requested());
}

void SiteOpening::checkCancelled() const
{
    if (isCancelled())
        throw OpeningCancelled();
}

QCoro::Task<> SiteOpening::performOpen(QString folder, std::optional<QString> newOrigin)
{
    const std::optional<QString> reason = co_await prepareSchemas(folder, false);
    // A command stopped by "Abbrechen" or a closed window failed for that
    // reason alone.
    if (isCancelled()) {
        abortOpening(folder);
        co_return;
    }
    if (reason) {
        // Unless it is no Node site at all, what is missing is the tools'
        // part: the window's check shows it and offers its fixes.
        if (QFileInfo::exists(QDir(folder).filePath(QStringLiteral("package.json"))))
            m_model.preview()->setUnpreparedSite(folder);
        m_model.setErrorMessage(tr("Website lässt sich nicht öffnen: ") + *reason);
        co_return;
    }
    // A Git working copy with an "origin" goes the Git road; Git over SSH
    // (and any other transport but http(s) and local paths) is not spoken
    // here, so such a site opens as a folder and says why.
    // The check reads the folder and opens its repository (the first use of
    // Git loads the certificate store): a pool job, not the window's time.
    QFuture<SiteFolderCheck> checking = QtConcurrent::run(&SiteFolderCheck::run, folder);
    // Beside it, what an interrupted save left beside a file goes; one that
    // Git tracks is the site's own.
    QFuture<QStringList> cleaning = QtConcurrent::run(&UntrackedLeftovers::remove, folder);
    const SiteFolderCheck check = co_await checking;
    co_await cleaning;
    const std::optional<QString> origin = check.originURL;
    if (origin && RemoteAddress::transport(*origin) != RemoteAddress::Transport::other) {
        // Another account goes only into an address of the same kind.
        const bool changing = newOrigin && RemoteAddress::transport(*newOrigin) == RemoteAddress::transport(*origin);
        co_await openGit(folder, changing ? *newOrigin : *origin, changing);
        co_return;
    }
    co_await openAsFolder(folder);
    // A site set up here whose first commit Git could not make (no name or
    // e-mail): the window offers it again, also after a restart.
    if (check.isGitRepository && !check.hasCommits && check.hasProjectConfig && m_model.root() == folder
        && m_model.mode() == SiteMode::Folder)
        m_model.setSetupCommit(QStringLiteral("Ravelsund einrichten"));
    if (origin && m_model.root() && m_model.mode() == SiteMode::Folder && !m_model.errorMessage())
        m_model.setStatus(tr("Als Ordner geöffnet: Git über SSH unterstützt Ravelsund nicht. Für Git eine https-Adresse als "
                     "„origin“ eintragen."));
}

QCoro::Task<std::optional<QString>> SiteOpening::prepareSchemas(QString folder, bool install)
{
    if (AstroRequirements::schemaCount(folder) != 0)
        co_return std::nullopt;
    const QDir dir(folder);
    if (!QFileInfo(dir.filePath(QStringLiteral("package.json"))).exists())
        co_return tr("Im Ordner gibt es keine package.json – das ist keine Astro-Website.");
    if (!ContentConfig::file(folder))
        co_return std::nullopt;

    OutputTail tail;
    // While the packages are installed (a minute or more), the opening's
    // step carries the installer's last line; the status line (a clone's
    // install runs before any opening) says how far it got, in German.
    std::optional<QString> installStep;
    // The running command's whole output: its error line may stand well
    // before the stack trace and the notes that end it.
    QStringList commandOutput;
    const auto collect = [this, &tail, &installStep, &commandOutput](const QString &line) {
        tail.add(line);
        if (commandOutput.size() < 5000)
            commandOutput << line;
        if (!installStep || line.trimmed().isEmpty())
            return;
        // Opening: the card's step. A clone's install, before any opening:
        // the status, which the empty window shows as well.
        if (m_info)
            setStep(*installStep + u'\n' + line.trimmed());
        else if (const std::optional<QString> progress = InstallProgress::of(line))
            m_model.setStatus(*installStep + QStringLiteral(" · ") + *progress);
    };
    // The commands end at once when the window closes or the opening is
    // cancelled.
    std::stop_source stop;
    const std::stop_callback onWindowStop(m_model.stopToken(), [&stop] { stop.request_stop(); });
    std::optional<std::stop_callback<std::function<void()>>> onCancel;
    if (m_openTask)
        onCancel.emplace(m_openTask->get_token(), std::function<void()>([&stop] { stop.request_stop(); }));
    if (!hasInstalledAstro(folder)) {
        if (!install)
            co_return tr("Die Schemas (.astro/collections) fehlen, und die Abhängigkeiten sind nicht installiert. "
                         "„Umgebung prüfen …“ installiert sie und erzeugt dann die Schemas; danach öffnet sich die "
                         "Website.");
        const QString installing = tr("Installiere die Pakete der Website …");
        m_model.setStatus(installing);
        setStep(installing);
        // The site's own manager, through corepack when it is not installed;
        // another one would refuse its peer ranges or write a second
        // lockfile that publishing would then take along.
        const PackageManager manager = PackageManager::of(folder);
        auto locating = manager.installCommand(folder, stop.get_token());
        const std::optional<QString> command = co_await locating;
        if (!command)
            co_return manager.unavailableText();
        const QStringList lockfiles = PackageManager::lockfilesIn(folder);
        installStep = installing;
        const int status = co_await Shell::run(*command, folder, collect, stop.get_token());
        installStep.reset();
        manager.removeStrayLockfiles(folder, lockfiles);
        if (status == 127)
            co_return tr("Die Schemas fehlen im Repository, und zum Erzeugen braucht es Node.js, das nicht gefunden "
                         "wurde. Node installieren oder die Schemas mit ins Repository nehmen (Hilfe: Website in "
                         "Gitea ablegen).");
        if (status != 0)
            co_return InstallFailure::of(status, commandOutput).message();
    }
    // An Astro that needs a newer Node than the one found would only fail
    // its sync: the refusal says so in the check's words.
    if (const std::optional<AstroRequirements::Installed> astro = AstroRequirements::installed(folder);
        astro && astro->nodeRange) {
        auto asking = Shell::output(QStringLiteral("node --version"), folder, stop.get_token());
        const std::pair<int, QString> answer = co_await asking;
        const std::optional<SemVer> node = answer.first == 0 ? SemVer::fromText(answer.second) : std::nullopt;
        if (node && SemVerRange::satisfies(*node, *astro->nodeRange) == false)
            co_return tr("Die Schemas (.astro/collections) fehlen, und zum Erzeugen ist Node zu alt: %1. "
                         "„Umgebung prüfen …“ zeigt, was zu tun ist.")
                .arg(tr("Node %1 passt nicht zu %2").arg(node->description(), *astro->nodeRange));
    }
    const QString syncing = tr("Erzeuge die Schemas (astro sync) …");
    m_model.setStatus(syncing);
    setStep(syncing);
    // Only the site's own Astro runs: npx must not download a package.
    commandOutput.clear();
    const int status = co_await Shell::run(QStringLiteral("npx --no-install astro sync"), folder, collect, stop.get_token());
    if (status == 127)
        co_return tr("Zum Erzeugen der Schemas braucht es Node.js, das nicht gefunden wurde.");
    if (status != 0) {
        // The last lines of both commands below, the install's included.
        SyncFailure failure = SyncFailure::of(status, commandOutput);
        failure.tail = tail.lines();
        co_return failure.message(SyncFailure::Occasion::opening);
    }
    if (AstroRequirements::schemaCount(folder) > 0)
        co_return std::nullopt;
    co_return tr("astro sync hat keine Schemas erzeugt, obwohl %1 vorhanden ist. Definiert sie Collections und "
                 "exportiert sie als `collections`?")
        .arg(ContentConfig::file(folder).value_or(QStringLiteral("src/content.config.ts")));
}

QCoro::Task<> SiteOpening::openAsFolder(QString folder)
{
    // Without the script nothing of the site can be read: say so, and
    // remember nothing of this opening.
    QCoro::Task<bool> starting = m_model.engineReady();
    if (!co_await std::move(starting)) {
        m_model.setErrorMessage(tr("JS-Kern lädt nicht: %1").arg(m_model.engineFailure()));
        co_return;
    }
    try {
        co_await m_model.loadSite(folder);
        // Nothing of a Git site stays behind (its synchronisation included).
        m_model.git()->replaceSite({});
        m_model.git()->watchBuild(false);
        m_model.setMode(SiteMode::Folder);

        const QString support = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (support.isEmpty() || !QDir().mkpath(support))
            throw FileError(tr("Der Ordner für Anwendungsdaten lässt sich nicht anlegen: %1").arg(support));
        const QString base = QDir(support).filePath(QStringLiteral("RavelsundDuvadid"));
        m_model.setWorkRoot(std::nullopt);
        // The work copy an earlier version kept, and this opening's backups.
        m_model.backups()->beginFolder(folder, base);

        // The site is remembered while its entries are read: writing the
        // settings waits for the disk.
        QCoro::Task<> remembering = changeSettings([folder](QSettings &settings) {
            settings.setValue(QStringLiteral("lastSite"), folder);
            settings.setValue(QLatin1String(RecentSites::key),
                              RecentSites::adding(folder, settings.value(QLatin1String(RecentSites::key)).toString(),
                                                  RecentSites::limit));
        });
        std::exception_ptr readingFailure;
        try {
            checkCancelled();
            co_await m_model.reloadEntries();
        } catch (...) {
            readingFailure = std::current_exception();
        }
        co_await std::move(remembering);
        if (readingFailure)
            std::rethrow_exception(readingFailure);
        m_model.launch(m_model.warmUpSaving());
    } catch (const OpeningCancelled &) {
        abortOpening(folder);
    } catch (const Error &error) {
        m_model.setErrorMessage(tr("Website lässt sich nicht öffnen: ") + error.description() + schemaHint);
    } catch (const std::exception &error) {
        m_model.setErrorMessage(tr("Website lässt sich nicht öffnen: ") + QString::fromUtf8(error.what()) + schemaHint);
    }
}

void SiteOpening::abortOpening(const QString &folder)
{
    if (m_model.root() && standardized(*m_model.root()) == standardized(folder)) {
        m_model.setRoot(std::nullopt);
        m_model.setSchemas({});
        m_model.setEntries({});
        m_model.setSidebarSelection(std::nullopt);
        m_model.setSelectedEntry(std::nullopt);
        m_model.git()->replaceSite({});
        m_model.git()->watchBuild(false);
    }
    m_model.setStatus(tr("Öffnen abgebrochen."));
}

} // namespace Ravelsund

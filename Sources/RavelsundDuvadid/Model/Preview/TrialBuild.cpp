/*
 * Runs a trial build of the open site and merges its pages with the known routes and entries into
 * one address tree. buildStructure saves pending edits, builds into a temporary folder, reads and
 * removes that folder on a pool thread, then stores the pages and counts from a fresh tree what
 * was not built. Results live in the model's open site, so after each wait the site identity is
 * compared before they are used. Consent is a separate list of site folders in the settings, which
 * callers check themselves because the build does not.
 */
#include "Model/Preview/TrialBuild.h"

#include "Model/OpenSite.h"
#include "Model/SiteModel.h"
#include "Model/Lists/SiteReveal.h"

#include "Foundation/ShellQuote.h"
#include "SiteStructure/BuiltSite.h"
#include "SiteStructure/PageSources.h"
#include "SiteStructure/SitePages.h"
#include "SiteStructure/SiteRoutes.h"
#include "Tooling/PackageManager.h"
#include "Tooling/Shell.h"

#include <QCoroFuture>
#include <QDir>
#include <QSettings>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <deque>

namespace Ravelsund {

namespace {

// How many output lines of a failed trial build the alert shows.
constexpr size_t keptLines = 12;

// The consent record: the site folders that allow trial builds. Anything
// but a list of texts under the key counts as no record.
QStringList consentRecord(const QSettings &settings)
{
    const QVariant value = settings.value(TrialBuild::buildStructureAllowedKey());
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    if (value.typeId() != QMetaType::QVariantList)
        return {};
    QStringList folders;
    for (const QVariant &item : value.toList()) {
        // One item that is no text voids the whole list: a folder followed by a number gives no
        // folders, not one.
        if (item.typeId() != QMetaType::QString)
            return {};
        folders << item.toString();
    }
    return folders;
}

// What a trial build's output gives, read on a pool thread.
struct BuildOutput
{
    std::vector<BuiltSite::Page> pages;
    std::map<QString, QString> sources; // page address to source path
};

// Lists each node before its children. The pointers lead into the given tree, which must outlive
// the list and stay unchanged.
void flatten(const std::vector<SitePageNode> &nodes, std::vector<const SitePageNode *> &into)
{
    for (const SitePageNode &node : nodes) {
        into.push_back(&node);
        if (node.children)
            flatten(*node.children, into);
    }
}

// Joins several lambdas into one callable for std::visit. With no catch-all among them, a page
// kind without its own lambda does not compile.
template <class... Cases> struct Overloaded : Cases...
{
    using Cases::operator()...;
};
template <class... Cases> Overloaded(Cases...) -> Overloaded<Cases...>;

} // namespace

TrialBuild::TrialBuild(SiteModel &model)
    : SitePart(model)
{
}

TrialBuild::~TrialBuild() = default;

const std::optional<std::vector<BuiltSite::Page>> &TrialBuild::builtPages() const
{
    return m_model.openSite().builtPages;
}

void TrialBuild::setBuiltPages(std::optional<std::vector<BuiltSite::Page>> value)
{
    writeEqual(m_model.openSite().builtPages, std::move(value), &TrialBuild::builtPagesChanged);
}

const std::optional<QDateTime> &TrialBuild::builtAt() const
{
    return m_model.openSite().builtAt;
}

void TrialBuild::setBuiltAt(std::optional<QDateTime> value)
{
    writeEqual(m_model.openSite().builtAt, std::move(value), &TrialBuild::builtAtChanged);
}

QString TrialBuild::buildStructureCommand()
{
    return tr("Seiten abgleichen");
}

// The folder is quoted because a temporary path containing a space would otherwise split into two
// arguments.
QString TrialBuild::buildStructureCommandLine(const QString &folder)
{
    // Only the site's own Astro runs: npx never downloads one.
    return QStringLiteral("npx --no-install astro build --outDir ") + shellQuoted(folder);
}

std::vector<SitePageNode> TrialBuild::sitePageTree() const
{
    if (!m_model.sharedRoutes())
        return {};
    const EntryURLs urls = entryURLsByFile();
    const QHash<QString, SiteRoutes::Target> &targets = m_model.routes()->targets();
    std::vector<SitePages::EntryPage> entries;
    entries.reserve(size_t(urls.size()));
    for (const auto &[collection, list] : m_model.entries()) {
        if (collection == m_model.trashCollection())
            continue;
        for (const EntryRef &entry : list) {
            const auto url = urls.constFind(entry.relativePath);
            if (url == urls.cend())
                continue;
            const auto target = targets.constFind(SiteRoutes::key(url.value()));
            // The draft mark is taken only from a target that is itself an entry; an address with
            // no target, or one of another kind, counts as no draft.
            const bool draft =
                target != targets.cend() && target->kind == SiteRoutes::Target::Kind::Entry && target->draft;
            entries.push_back({url.value(), collection, entry.relativePath, entry.title, draft});
        }
    }
    return SitePages::tree(SitePages::list(*m_model.routes(), entries, m_model.openSite().builtPages));
}

void TrialBuild::allowBuildStructure()
{
    if (!m_model.root())
        return;
    QSettings settings;
    // An unusable record reads as empty here, so the write below replaces it with a list holding
    // just this site.
    QStringList folders = consentRecord(settings);
    if (!folders.contains(*m_model.root()))
        folders << *m_model.root();
    settings.setValue(buildStructureAllowedKey(), folders);
}

bool TrialBuild::isBuildStructureAllowed() const
{
    return m_model.root() && consentRecord(QSettings()).contains(*m_model.root());
}

void TrialBuild::forgetBuildStructure(const QString &folder)
{
    QSettings settings;
    QStringList folders = consentRecord(settings);
    // Written only when the folder was listed, so forgetting an unknown site leaves the stored
    // value untouched.
    if (folders.removeAll(folder) > 0)
        settings.setValue(buildStructureAllowedKey(), folders);
}

QCoro::Task<> TrialBuild::buildStructure()
{
    // Tested before the check for running commands, so a repeated call ends quietly instead of
    // raising an error message.
    if (!m_model.root() || m_isBuildingStructure)
        co_return;
    // One command of a site at a time, across its windows.
    if (const std::optional<QString> running = m_model.commandRunningForSite()) {
        m_model.setErrorMessage(tr("Es läuft schon „%1“ in dieser Website.").arg(*running));
        co_return;
    }
    // Keeps the model, and with it this object, alive while the coroutine is suspended, even if
    // the window lets go of it.
    const std::shared_ptr<SiteModel> self = m_model.shared_from_this();
    const QString root = *m_model.root();
    const quint64 site = m_model.siteIdentity();
    // Raised before the save, so a second click meanwhile starts nothing.
    setIsBuildingStructure(true);
    m_model.setSiteCommand(buildStructureCommand());
    // Must run on each way out from here on, or the flag would block later builds. The command is
    // compared first so that a different one set meanwhile is not cleared.
    const auto finish = [this] {
        if (m_model.siteCommand() == buildStructureCommand())
            m_model.setSiteCommand(std::nullopt);
        setIsBuildingStructure(false);
    };

    // The build reads the files on disk, so edits still in memory would be missing from it. If
    // changes remain after the save, nothing is built.
    if (m_model.hasChanges()) {
        co_await m_model.save();
        // Built only for the site it was asked for, while it is open.
        if (!m_model.isOpenSite(site) || m_model.hasChanges()) {
            finish();
            co_return;
        }
    }

    // A fresh UUID gives each build its own folder, so removing it later cannot touch another
    // build's output.
    const QString folder = QDir(QDir::tempPath())
                               .filePath(QStringLiteral("ravelsund-build-") +
                                         QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    m_model.setStatus(tr("Baue die Website, um alle Seiten zu finden …"));

    std::deque<QString> lines;
    // Stays -1 when the run throws, so an exception takes the same failure path as a non-zero
    // exit.
    int exitStatus = -1;
    try {
        // Ends with the window: a closed window leaves no build behind.
        QCoro::Task<int> building = Shell::run(
            buildStructureCommandLine(folder), root,
            [&lines](const QString &line) {
                // Keeps the end of the output, where a failure usually shows: of 15 lines, the 4th
                // to the 15th remain.
                lines.push_back(line);
                if (lines.size() > keptLines)
                    lines.pop_front();
            },
            m_model.stopToken());
        exitStatus = co_await std::move(building);
    } catch (const std::exception &error) {
        lines.push_back(QString::fromLocal8Bit(error.what()));
        if (lines.size() > keptLines)
            lines.pop_front();
    }

    // A collection's base may lie outside src, so each one that is set is searched for sources
    // too.
    QStringList sourceFolders{QStringLiteral("src")};
    for (const auto &[name, source] : m_model.sources()) {
        if (!source.base.isEmpty())
            sourceFolders << source.base;
    }
    // Reading the output and removing it are disk walks: off the GUI thread.
    QFuture<BuildOutput> reading = QtConcurrent::run([folder, root, sourceFolders, read = exitStatus == 0] {
        BuildOutput output;
        if (read) {
            output.pages = BuiltSite::pages(folder);
            output.sources = PageSources::match(BuiltSite::texts(folder), root, sourceFolders);
        }
        QDir(folder).removeRecursively();
        return output;
    });
    BuildOutput output = co_await reading;

    // The window may show another site by now: the result is not its own.
    if (!m_model.isOpenSite(site)) {
        finish();
        co_return;
    }
    if (exitStatus != 0) {
        const QString tail = QStringList(lines.begin(), lines.end()).join(u'\n');
        const QString hint =
            tail.contains(QLatin1String("Cannot find")) || tail.contains(QLatin1String("not found"))
                ? QStringLiteral("\n\n") +
                      tr("Fehlen die Pakete der Website? Dann im Projektordner einmal `%1` ausführen.")
                          .arg(PackageManager::of(root).name() + QStringLiteral(" install"))
                : QString();
        m_model.setErrorMessage(
            tr("Der Build ist fehlgeschlagen (Exit %1); die Seitenliste bleibt wie sie war.").arg(exitStatus) +
            QStringLiteral("\n\n") + tail + hint);
        // Clears the progress text set before the build, which would otherwise stay beside the
        // error.
        m_model.setStatus(QString());
        finish();
        co_return;
    }

    // A page whose address matched no source keeps an empty one and still counts as built.
    for (BuiltSite::Page &page : output.pages) {
        const auto source = output.sources.find(page.url);
        page.source = source != output.sources.end() ? std::optional<QString>(source->second) : std::nullopt;
    }
    // Counted before the pages are moved away, as the vector can no longer be relied on
    // afterwards.
    const qsizetype builtCount = qsizetype(output.pages.size());
    setBuiltPages(std::move(output.pages));
    setBuiltAt(QDateTime::currentDateTimeUtc());

    // Computed after the new pages are stored, since sitePageTree compares against them; earlier,
    // the count below would reflect the previous build.
    const std::vector<SitePageNode> tree = sitePageTree();
    std::vector<const SitePageNode *> nodes;
    flatten(tree, nodes);
    // Nodes without a page merely group addresses and are not counted.
    const auto notBuilt = std::count_if(nodes.begin(), nodes.end(), [](const SitePageNode *node) {
        return node->page && node->page->build == SitePage::BuildState::notBuilt;
    });
    QString status = tr("Mit dem Build abgeglichen: %1 Seiten").arg(builtCount);
    if (notBuilt > 0)
        status += QStringLiteral(" · ") + tr("%1 bekannte Seiten werden nicht gebaut").arg(notBuilt);
    m_model.setStatus(status);
    finish();
}

// Dynamic and derived pages have no file of their own, so the page file that produces them is
// shown.
void TrialBuild::openPage(const SitePage &page)
{
    // Both go through the selection rule: unsaved edits are saved first.
    std::visit(Overloaded{
                   [this](const SitePage::Entry &entry) { m_model.revealing()->reveal(entry.path); },
                   [this](const SitePage::File &file) { m_model.showProjectFile(file.path); },
                   [this](const SitePage::Dynamic &dynamic) { m_model.showProjectFile(dynamic.file); },
                   [this](const SitePage::Derived &derived) { m_model.showProjectFile(derived.file); },
                   [](const SitePage::Built &) {},
               },
               page.kind);
}

} // namespace Ravelsund

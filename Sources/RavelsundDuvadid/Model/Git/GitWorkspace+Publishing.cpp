/*
 * Publishes the open site and turns the outcome into a status line, problem lists and warnings.
 * publish() saves and commits first, hands the checked draft to the repository, then refreshes the
 * Git state, takes in what others changed and looks for menu links that lead nowhere. Another site
 * can be opened during a wait, so the code asks again and again whether its own is still the open
 * one. reveal() leads from a single problem back to the menu node or file it belongs to.
 */
#include "Model/Git/GitWorkspace.h"

#include "Model/BusyScope.h"
#include "Model/RunningStatus.h"
#include "Model/SiteModel.h"
#include "Model/Lists/SiteReveal.h"
#include "Model/Menus/MenuLinks.h"
#include "Model/OpenSite.h"

#include "EntryDocuments/ScriptEngine.h"
#include "Foundation/CancellationError.h"
#include "ProjectModel/CollectionSource.h"
#include "SiteStructure/SiteRoutes.h"
#include "Sync/PublishBlocked.h"
#include "Sync/PublishCheck.h"
#include "Sync/UnresolvedConflicts.h"

#include <QFileInfo>
#include <QTimer>

namespace Ravelsund {

namespace {

// A place of an automatic merge ("<path>: <field>") as its last part.
QString shortPlace(const QString &place)
{
    // Splits at the last separator, so "src/a.yml: title" gives "title" even if the path holds a
    // ": " of its own. Text without a separator comes back whole.
    const qsizetype at = place.lastIndexOf(QStringLiteral(": "));
    return at < 0 ? place : place.mid(at + 2);
}

QString decidedLabel(const MergeConflict &conflict)
{
    if (conflict.field)
        return *conflict.field;
    // A side without content means that one of the two deleted the file. The label then names the
    // enclosing folder: "posts/hello/index.md" gives "hello".
    if (!conflict.server || !conflict.local) {
        const QString folder = QFileInfo(QFileInfo(conflict.path).path()).fileName();
        return SiteModel::tr("Löschen (%1)").arg(folder);
    }
    return SiteModel::tr("Text");
}

} // namespace

// Only a merge gets past the switch to the lists of automatic and decided places; the other
// actions return their fixed sentence.
QString GitWorkspace::describe(const SyncReport &report)
{
    switch (report.action) {
    case SyncReport::Action::nothing:
        return tr("Nichts Neues im Entwurf, live ist alles aktuell");
    case SyncReport::Action::pushed:
        return tr("Veröffentlicht");
    case SyncReport::Action::fastForwarded:
        return tr("Neue Änderungen vom Server übernommen");
    case SyncReport::Action::merged:
        break;
    }
    QString text = tr("Veröffentlicht und mit Änderungen anderer zusammengeführt");
    if (!report.autoMerged.isEmpty()) {
        QStringList places;
        for (const QString &place : report.autoMerged)
            places << shortPlace(place);
        text += tr(" · automatisch: %1").arg(places.join(QStringLiteral(", ")));
    }
    if (!report.resolved.empty()) {
        QStringList labels;
        for (const MergeConflict &conflict : report.resolved)
            labels << decidedLabel(conflict);
        text += tr(" · entschieden: %1").arg(labels.join(QStringLiteral(", ")));
    }
    return text;
}

// With force only the check is left out; saving, committing and the hold after a refused access
// apply all the same.
QCoro::Task<> GitWorkspace::publish(bool force)
{
    // Own references keep the repository and the engine alive across the waits, even when m_open
    // is replaced by another site.
    const std::shared_ptr<SiteRepository> site = m_open.repository;
    const std::shared_ptr<ScriptEngine> engine = m_model.sharedEngine();
    if (!site || !engine || m_model.isBusy() || m_model.mode() != SiteMode::Git)
        co_return;
    // The publication ends on its server whatever the window opens
    // meanwhile; what it says, finds and adopts is for its own site only.
    const quint64 identity = m_model.siteIdentity();
    const auto gone = [this, site, identity] { return m_open.repository != site || !m_model.isOpenSite(identity); };
    // Cleared before the save, so findings of an earlier run don't linger when this one stops
    // early.
    setPublishProblems(std::nullopt);
    setPublishWarnings(std::nullopt);
    if (m_model.hasChanges()) {
        co_await m_model.save();
        if (gone())
            co_return;
        // What could not be saved is not published: the save said why.
        if (m_model.hasChanges()) {
            if (!m_model.errorMessage())
                m_model.setStatus(tr("Erst sichern, dann veröffentlichen"));
            co_return;
        }
        if (m_model.isBusy() || m_open.repository != site)
            co_return; // something else began meanwhile
    }
    // Taken only after the save: the busy test above could otherwise not tell other work from this
    // publication.
    const BusyScope busy(m_model);
    // Its report comes after that of the save before it, and a save that
    // ends after it says nothing over it.
    const RunningStatus running(m_model, tr("Veröffentliche …"));
    // The pending timer would start a background synchronisation in the middle of the publication.
    m_draftSyncTask->stop();
    co_await commitOwnChanges();
    // The check and the merge take the site's schemas and lists: not those
    // of a site opened meanwhile.
    if (gone())
        co_return;
    // Saved and committed here; the server gets nothing until a new access
    // is given.
    if (holdsForAccess(true)) {
        try {
            co_await refreshGitState();
        } catch (...) {
        }
        co_return;
    }

    // Stays empty with force, and publishLive() then gets no check to run.
    std::optional<SiteRepository::Preflight> preflight;
    if (!force)
        preflight = PublishCheck::preflight(m_model.schemas(), engine);
    // Gathered before the wait, while the model's sources and entries are still those of this
    // site.
    const MergeFiles files = mergeFiles();
    const SiteRepository::DecideAll decideAll = decideAllQuestion();
    std::exception_ptr failure;
    try {
        QCoro::Task<SyncReport> publishing = site->publishLive(files.data, files.documents, preflight, decideAll);
        const SyncReport report = co_await publishing;
        if (gone())
            co_return;
        QString line = describe(report);
        if (force)
            line += tr(" · ohne Prüfung");
        running.report(line);
        watchBuild(true);
        // The publication has already succeeded here. A failing refresh must not reach the outer
        // handler, which would report it as a failed upload.
        try {
            co_await refreshGitState();
        } catch (...) {
        }
        if (gone())
            co_return;
        co_await m_model.adoptIncoming();
        if (gone())
            co_return;
        const std::vector<PublishProblem> dead = co_await deadMenuLinks();
        if (!dead.empty() && !gone()) {
            setPublishWarnings(dead);
            // Repeats the whole line with the count added, because a new report takes the place of
            // the earlier one.
            running.report(line + tr(" · %1 Menüpunkte führen ins Leere").arg(dead.size()));
        }
        co_return;
    } catch (...) {
        // Kept for later: a handler may not contain co_await, and explaining the failure needs
        // one.
        failure = std::current_exception();
    }
    if (gone())
        co_return;

    // The handlers below only set these flags, for the same reason; the waiting work follows after
    // them.
    bool explainIt = false;
    bool cancelled = false;
    try {
        std::rethrow_exception(failure);
    } catch (const PublishBlocked &error) {
        setPublishProblems(error.problems());
        running.report(tr("Nicht veröffentlicht: %1 Probleme würden den Build abbrechen. Deine Änderungen sind im "
                          "Entwurf gesichert.")
                           .arg(error.problems().size()));
    } catch (const UnresolvedConflicts &error) {
        running.report(tr("Nicht veröffentlicht: %1 offene Konflikte. Deine Änderungen sind im Entwurf gesichert; "
                          "erneut veröffentlichen, um zu entscheiden.")
                           .arg(qsizetype(error.fields().size()) + error.files().size()));
    } catch (const CancellationError &) {
        // The window closed while the publication waited for the user.
        cancelled = true;
    } catch (...) {
        explainIt = true;
    }
    if (explainIt) {
        const QString advice = co_await explainUpload(failure);
        if (gone())
            co_return;
        m_model.setErrorMessage(advice);
        if (m_open.refusedAccount)
            running.report(accessHeldStatus());
    }
    // After a failure the commit made above still stands, so the state is read anew. A cancelled
    // run skips this, as its window is closing.
    if (!cancelled) {
        try {
            co_await refreshGitState();
        } catch (...) {
        }
        if (!gone())
            co_await m_model.adoptIncoming();
    }
}

QCoro::Task<std::vector<PublishProblem>> GitWorkspace::deadMenuLinks()
{
    std::vector<PublishProblem> problems;
    const std::shared_ptr<const SiteRoutes> routes = m_model.sharedRoutes();
    if (!routes)
        co_return problems;
    // A copy, since the model's list may change while the loop waits for each menu's data.
    const std::vector<MenuRef> menus = m_model.menus();
    for (const MenuRef &menu : menus) {
        const std::optional<MenuLinks::MenuData> data = co_await m_model.menuLinks()->readableMenuData(menu);
        if (!data)
            continue;
        // An id such as "menus.yml#main" splits at the first '#' into file and entry; without one,
        // the whole id is the file.
        const qsizetype hash = menu.id.indexOf(u'#');
        const QString file = hash < 0 ? menu.id : menu.id.left(hash);
        const std::optional<QString> entry = hash < 0 ? std::nullopt : std::optional<QString>(menu.id.mid(hash + 1));
        for (const TreeShape::DeadLink &dead : data->shape.deadLinks(data->data, *routes)) {
            PublishProblem problem;
            problem.file = file;
            problem.entry = entry;
            problem.message = data->shape.trail(dead.path, data->data) + QStringLiteral(": ") + dead.finding.message();
            // The path is kept beside the readable message so that reveal() can select the very
            // node.
            problem.node = QList<int>(dead.path.begin(), dead.path.end());
            problems.push_back(std::move(problem));
        }
    }
    co_return problems;
}

void GitWorkspace::reveal(const PublishProblem &problem)
{
    if (problem.entry) {
        for (const auto &[name, source] : m_model.sources()) {
            if (source.loader.kind != CollectionSource::Loader::Kind::File || source.loader.text != problem.file)
                continue;
            const QString reference = problem.file + u'#' + *problem.entry;
            std::optional<SiteModel::IndexPath> node;
            if (problem.node)
                node = SiteModel::IndexPath(problem.node->begin(), problem.node->end());
            m_model.changeSelection([this, name, reference, node] {
                m_model.setSidebarSelection(SidebarItem::collection(name));
                // An entry that is already selected takes the node at once. Otherwise the node is
                // left pending, and this has to happen before the entry is selected below.
                if (m_model.openSite().selectedEntry == reference)
                    m_model.menuLinks()->setSelectedNode(node);
                else
                    m_model.menuLinks()->setPendingNode(node);
                m_model.setSelectedEntry(reference);
            });
            return;
        }
    }
    // Reached by problems without an entry and by those whose file no file-based collection loads.
    m_model.revealing()->reveal(problem.file);
}

} // namespace Ravelsund

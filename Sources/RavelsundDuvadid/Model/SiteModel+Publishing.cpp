#include "Model/SiteModel.h"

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
    const qsizetype at = place.lastIndexOf(QStringLiteral(": "));
    return at < 0 ? place : place.mid(at + 2);
}

QString decidedLabel(const MergeConflict &conflict)
{
    if (conflict.field)
        return *conflict.field;
    if (!conflict.server || !conflict.local) {
        const QString folder = QFileInfo(QFileInfo(conflict.path).path()).fileName();
        return SiteModel::tr("Löschen (%1)").arg(folder);
    }
    return SiteModel::tr("Text");
}

} // namespace

QString SiteModel::describe(const SyncReport &report)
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

QCoro::Task<> SiteModel::publish(bool force)
{
    const std::shared_ptr<SiteRepository> site = m_site;
    const std::shared_ptr<ScriptEngine> engine = m_engine;
    if (!site || !engine || m_isBusy || m_mode != SiteMode::Git)
        co_return;
    setPublishProblems(std::nullopt);
    setPublishWarnings(std::nullopt);
    if (hasChanges()) {
        co_await save();
        // What could not be saved is not published: the save said why.
        if (hasChanges()) {
            if (!m_errorMessage)
                setStatus(tr("Erst sichern, dann veröffentlichen"));
            co_return;
        }
        if (m_isBusy || m_site != site)
            co_return; // something else began meanwhile
    }
    setIsBusy(true);
    m_draftSyncTask->stop();
    co_await commitOwnChanges();

    std::optional<SiteRepository::Preflight> preflight;
    if (!force)
        preflight = PublishCheck::preflight(*m_schemas, engine);
    const MergeFiles files = mergeFiles();
    const SiteRepository::DecideAll decideAll = decideAllQuestion();
    std::exception_ptr failure;
    try {
        QCoro::Task<SyncReport> publishing = site->publishLive(files.data, files.documents, preflight, decideAll);
        const SyncReport report = co_await publishing;
        QString line = describe(report);
        if (force)
            line += tr(" · ohne Prüfung");
        setStatus(line);
        watchBuild(true);
        try {
            co_await refreshGitState();
        } catch (...) {
        }
        co_await adoptIncoming();
        const std::vector<PublishProblem> dead = co_await deadMenuLinks();
        if (!dead.empty()) {
            setPublishWarnings(dead);
            setStatus(m_status + tr(" · %1 Menüpunkte führen ins Leere").arg(dead.size()));
        }
        setIsBusy(false);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }

    bool explainIt = false;
    bool cancelled = false;
    try {
        std::rethrow_exception(failure);
    } catch (const PublishBlocked &error) {
        setPublishProblems(error.problems());
        setStatus(tr("Nicht veröffentlicht: %1 Probleme würden den Build abbrechen. Deine Änderungen sind im "
                     "Entwurf gesichert.")
                      .arg(error.problems().size()));
    } catch (const UnresolvedConflicts &error) {
        setStatus(tr("Nicht veröffentlicht: %1 offene Konflikte. Deine Änderungen sind im Entwurf gesichert; erneut "
                     "veröffentlichen, um zu entscheiden.")
                      .arg(qsizetype(error.fields().size()) + error.files().size()));
    } catch (const CancellationError &) {
        // The window closed while the publication waited for the user.
        cancelled = true;
    } catch (...) {
        explainIt = true;
    }
    if (explainIt) {
        const QString advice = co_await explainUpload(failure);
        setErrorMessage(advice);
    }
    if (!cancelled) {
        try {
            co_await refreshGitState();
        } catch (...) {
        }
        co_await adoptIncoming();
    }
    setIsBusy(false);
}

QCoro::Task<std::vector<PublishProblem>> SiteModel::deadMenuLinks()
{
    std::vector<PublishProblem> problems;
    const std::shared_ptr<const SiteRoutes> routes = m_routes;
    if (!routes)
        co_return problems;
    const std::vector<MenuRef> menus = m_menus;
    for (const MenuRef &menu : menus) {
        const std::optional<MenuData> data = co_await readableMenuData(menu);
        if (!data)
            continue;
        const qsizetype hash = menu.id.indexOf(u'#');
        const QString file = hash < 0 ? menu.id : menu.id.left(hash);
        const std::optional<QString> entry = hash < 0 ? std::nullopt : std::optional<QString>(menu.id.mid(hash + 1));
        for (const TreeShape::DeadLink &dead : data->shape.deadLinks(data->data, *routes)) {
            PublishProblem problem;
            problem.file = file;
            problem.entry = entry;
            problem.message = data->shape.trail(dead.path, data->data) + QStringLiteral(": ") + dead.finding.message();
            problem.node = QList<int>(dead.path.begin(), dead.path.end());
            problems.push_back(std::move(problem));
        }
    }
    co_return problems;
}

void SiteModel::reveal(const PublishProblem &problem)
{
    if (problem.entry) {
        for (const auto &[name, source] : m_sources) {
            if (source.loader.kind != CollectionSource::Loader::Kind::File || source.loader.text != problem.file)
                continue;
            const QString reference = problem.file + u'#' + *problem.entry;
            std::optional<IndexPath> node;
            if (problem.node)
                node = IndexPath(problem.node->begin(), problem.node->end());
            changeSelection([this, name, reference, node] {
                setSidebarSelection(SidebarItem::collection(name));
                if (m_open->selectedEntry == reference)
                    setSelectedNode(node);
                else
                    setPendingNode(node);
                setSelectedEntry(reference);
            });
            return;
        }
    }
    reveal(problem.file);
}

} // namespace Ravelsund

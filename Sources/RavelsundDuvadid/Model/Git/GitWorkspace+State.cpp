#include "Model/Git/GitWorkspace.h"

#include "Model/BusyScope.h"
#include "Model/RunningStatus.h"
#include "Model/SiteModel.h"
#include "Model/OpenSite.h"

#include "EntryDocuments/DataFile.h"
#include "Foundation/CancellationError.h"
#include "Foundation/GuiQuestion.h"
#include "Foundation/ReturnFreeMemory.h"
#include "Foundation/SiteFiles.h"
#include "Git/CommitMessage.h"
#include "Git/GeneratedPaths.h"
#include "Git/GitError.h"
#include "ProjectModel/EntryFiles.h"
#include "ProjectModel/Trash.h"
#include "Sync/UnresolvedConflicts.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace Ravelsund {

namespace {

bool isStructured(const QString &path)
{
    const std::optional<DataFile::Format> format = DataFile::formatOfPath(path);
    return format && (*format == DataFile::Format::Json || *format == DataFile::Format::Yaml);
}

// The message of a commit of the window's own changes: entries named by the
// titles the site listed when the commit began.
QString ownCommitMessage(const std::vector<FileChange> &changes, const SiteModel::EntryLists &entries,
                         const std::optional<QString> &root)
{
    if (!root)
        return SiteModel::tr("Änderungen");
    const auto listed = [&entries](const QString &path) {
        for (const auto &[collection, list] : entries) {
            for (const EntryRef &entry : list) {
                if (entry.relativePath == path)
                    return std::optional<QString>(entry.title);
            }
        }
        return std::optional<QString>();
    };
    const QDir folder(*root);
    return CommitMessage::make(
        changes,
        [&](const QString &path) {
            if (EntryFiles::hasFrontmatter(path))
                return true;
            if (!EntryFiles::isEntry(path))
                return false;
            return listed(path).has_value() || Trash::originalPath(path).has_value();
        },
        [&](const QString &path) { return listed(path).value_or(path); },
        [&](const QString &path) { return QFileInfo::exists(folder.filePath(path)); });
}

} // namespace

QCoro::Task<> GitWorkspace::refreshGitState(bool reloadLists)
{
    const std::shared_ptr<SiteRepository> site = m_open.repository;
    if (!site)
        co_return;
    // Another site opened meanwhile (its Git side, or the site as a whole):
    // nothing of this refresh is applied there.
    const quint64 identity = m_model.siteIdentity();
    const auto gone = [this, site, identity] { return m_open.repository != site || !m_model.isOpenSite(identity); };
    const bool committed = co_await commitOwnChanges();
    const DraftStatus status = co_await site->draftStatus();
    if (gone())
        co_return;
    setDraftStatus(status);
    QSet<QString> unpublished = status.unpublished - (m_open.foreignChanges - m_open.ownWrites);
    unpublished.removeIf([](const QString &path) { return GeneratedPaths::isGenerated(path); });
    setUnpublished(unpublished);
    if (reloadLists)
        co_await m_model.reloadEntries();
    if (gone())
        co_return;
    // Each number counts the files its words name: of the unpublished ones,
    // those the server's draft lacks are not uploaded yet.
    const qsizetype unpublishedCount = m_open.unpublished.size();
    const qsizetype notUploaded = (m_open.unpublished & status.notUploadedPaths).size();
    if (unpublishedCount == 0)
        setGitInfo(tr("Alles veröffentlicht"));
    else if (notUploaded == unpublishedCount)
        setGitInfo(tr("%1 Dateien im Entwurf, noch nicht hochgeladen").arg(unpublishedCount));
    else if (notUploaded > 0)
        setGitInfo(tr("%1 Dateien im Entwurf, nicht veröffentlicht, davon %2 noch nicht hochgeladen")
                       .arg(unpublishedCount)
                       .arg(notUploaded));
    else
        setGitInfo(tr("%1 Dateien im Entwurf, nicht veröffentlicht").arg(unpublishedCount));
    if (committed)
        scheduleDraftSync(m_syncDelays.afterCommit);
}

QCoro::Task<bool> GitWorkspace::commitOwnChanges()
{
    const std::shared_ptr<SiteRepository> site = m_open.repository;
    if (m_model.mode() != SiteMode::Git || !site)
        co_return false;
    const QSet<QString> skip = m_open.foreignChanges - m_open.ownWrites;
    // The commit is the site's own work and ends also when another site
    // opened meanwhile; its message names entries as this site listed them.
    const quint64 identity = m_model.siteIdentity();
    const std::shared_ptr<const SiteModel::EntryLists> entries = m_model.sharedEntries();
    const std::optional<QString> root = m_model.root();
    std::exception_ptr failure;
    try {
        const DraftStatus status = co_await site->draftStatus();
        QStringList paths;
        for (const QString &path : status.uncommitted) {
            if (!skip.contains(path) && !GeneratedPaths::isGenerated(path))
                paths << path;
        }
        if (paths.isEmpty())
            co_return false;
        const QSet<QString> wanted(paths.begin(), paths.end());
        std::vector<FileChange> changes;
        const std::vector<FileChange> all = co_await site->changes();
        for (const FileChange &change : all) {
            if (wanted.contains(change.path) || (change.oldPath && wanted.contains(*change.oldPath)))
                changes.push_back(change);
        }
        const QString message = ownCommitMessage(changes, *entries, root);
        const bool committed = co_await site->commit(paths, message);
        co_return committed;
    } catch (...) {
        failure = std::current_exception();
    }
    if (m_open.repository == site && m_model.isOpenSite(identity))
        m_model.setErrorMessage(tr("In Git sichern ist fehlgeschlagen: ") + explain(failure));
    co_return false;
}

GitWorkspace::MergeFiles GitWorkspace::mergeFiles() const
{
    MergeFiles files;
    for (const auto &[name, source] : m_model.sources()) {
        if (source.loader.kind == CollectionSource::Loader::Kind::File && isStructured(source.loader.text))
            files.data.insert(source.loader.text);
    }
    for (const auto &[collection, list] : m_model.entries()) {
        for (const EntryRef &entry : list) {
            const QString &path = entry.relativePath;
            if (path.contains(u'#') || !isStructured(path))
                continue;
            files.documents.insert(path);
            if (const std::optional<QString> original = Trash::originalPath(path))
                files.documents.insert(*original);
        }
    }
    return files;
}

void GitWorkspace::scheduleDraftSync(std::chrono::milliseconds delay)
{
    // One timer: a new schedule replaces the pending one.
    m_draftSyncTask->start(int(delay.count()));
}

SiteRepository::DecideAll GitWorkspace::decideAllQuestion()
{
    if (!m_questionContext)
        return [](const std::vector<MergeConflict> &) -> std::optional<MergeAnswers> { throw CancellationError(); };
    GuiQuestion<std::optional<MergeAnswers>, std::vector<MergeConflict>> question(
        m_questionContext, [model = QPointer<GitWorkspace>(this)](std::vector<MergeConflict> conflicts) {
            if (!model)
                throw CancellationError();
            return model->askAll(std::move(conflicts));
        });
    return [question](const std::vector<MergeConflict> &conflicts) { return question(conflicts); };
}

QCoro::Task<std::optional<MergeAnswers>> GitWorkspace::askAll(std::vector<MergeConflict> conflicts)
{
    // One question at a time: an older one still open is declined.
    if (m_conflictAnswer) {
        m_conflictAnswer->addResult(std::nullopt);
        m_conflictAnswer->finish();
    }
    auto promise = std::make_shared<QPromise<std::optional<MergeAnswers>>>();
    promise->start();
    QFuture<std::optional<MergeAnswers>> future = promise->future();
    m_conflictAnswer = promise;
    setPendingConflicts(std::move(conflicts));
    // Nothing of the model is touched after the wait: the window may be gone.
    co_return co_await future;
}

void GitWorkspace::answer(std::optional<MergeAnswers> choices)
{
    setPendingConflicts(std::nullopt);
    if (const auto promise = std::exchange(m_conflictAnswer, nullptr)) {
        promise->addResult(std::move(choices));
        promise->finish();
    }
}

void GitWorkspace::windowClosed()
{
    m_draftSyncTask->stop();
    if (m_buildTask)
        m_buildTask->request_stop();
    // A question still open ends its synchronisation as cancelled: the
    // repository's thread stops waiting, and the asker is let go.
    delete std::exchange(m_questionContext, nullptr);
    setPendingConflicts(std::nullopt);
    if (const auto promise = std::exchange(m_conflictAnswer, nullptr)) {
        promise->setException(std::make_exception_ptr(CancellationError()));
        promise->finish();
    }
}

QCoro::Task<> GitWorkspace::syncDraft(bool quiet)
{
    const std::shared_ptr<SiteRepository> site = m_open.repository;
    if (m_model.mode() != SiteMode::Git || !site || !m_questionContext)
        co_return;
    // A refused access is not sent again: nothing goes to the server until
    // a new one is given.
    if (holdsForAccess(!quiet))
        co_return;
    if (m_model.isBusy() || m_model.hasChanges()) {
        if (quiet)
            scheduleDraftSync(m_syncDelays.retry);
        else if (m_model.hasChanges())
            m_model.setStatus(tr("Erst sichern, dann abgleichen"));
        co_return;
    }
    const BusyScope busy(m_model);
    // The status line says what runs: the background synchronisation after
    // the window's own commits uploads them, any other one compares the
    // draft with the server's.
    const bool uploading = quiet && m_open.draftStatus && m_open.draftStatus->notUploaded > 0;
    const RunningStatus running(m_model, uploading ? tr("Lade den Entwurf hoch …") : tr("Gleiche mit dem Server ab …"));
    const std::optional<QString> selected = m_model.openSite().selectedEntry;
    // What the synchronisation brings is said and shown only while its site
    // is open.
    const quint64 identity = m_model.siteIdentity();
    const auto gone = [this, site, identity] { return m_open.repository != site || !m_model.isOpenSite(identity); };
    std::exception_ptr failure;
    try {
        const MergeFiles files = mergeFiles();
        const SiteRepository::DecideAll decideAll = decideAllQuestion();
        const SyncReport report = co_await site->syncDraft(files.data, files.documents, decideAll);
        if (gone())
            co_return;
        switch (report.action) {
        case SyncReport::Action::nothing:
            if (!quiet)
                running.report(tr("Auf dem neuesten Stand"));
            break;
        case SyncReport::Action::pushed:
            running.report(tr("Im Entwurf gesichert und hochgeladen (noch nicht veröffentlicht)"));
            break;
        case SyncReport::Action::fastForwarded:
            running.report(tr("Neue Änderungen anderer übernommen"));
            break;
        case SyncReport::Action::merged: {
            QString line = tr("Mit Änderungen anderer zusammengeführt und hochgeladen");
            if (!report.autoMerged.isEmpty())
                line += QStringLiteral(" · ") + report.autoMerged.join(QStringLiteral(", "));
            running.report(line);
            break;
        }
        }
        co_await refreshGitState();
        if (gone())
            co_return;
        if ((report.action == SyncReport::Action::fastForwarded || report.action == SyncReport::Action::merged)
            && selected && m_model.openSite().selectedEntry == selected) {
            // Edits made while the synchronisation ran stay; the next save
            // merges them into the file as it is now.
            co_await m_model.adoptIncoming();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && gone())
        failure = nullptr;
    if (failure) {
        bool refreshAgain = false;
        bool explainIt = false;
        try {
            std::rethrow_exception(failure);
        } catch (const UnresolvedConflicts &error) {
            running.report(tr("Nicht hochgeladen: %1 offene Konflikte. Deine Änderungen sind auf diesem Computer "
                              "gesichert; „Abgleichen“ fragt erneut.")
                               .arg(qsizetype(error.fields().size()) + error.files().size()));
        } catch (const CancellationError &) {
            // The window closed while the synchronisation waited.
        } catch (const GitError &error) {
            if (quiet && (error.kind() == GitError::Kind::forbidden || error.kind() == GitError::Kind::notFound)) {
                running.report(tr("Auf diesem Computer gesichert, Hochladen verweigert (kein Schreibrecht). "
                                  "„Abgleichen“ zeigt, woran es liegt."));
                refreshAgain = true;
            } else if (quiet && error.kind() == GitError::Kind::other) {
                running.report(tr("Auf diesem Computer gesichert, noch nicht hochgeladen (Server nicht erreichbar?)"));
                refreshAgain = true;
            } else {
                explainIt = true;
            }
        } catch (...) {
            explainIt = true;
        }
        if (refreshAgain) {
            try {
                co_await refreshGitState();
            } catch (...) {
            }
        }
        if (explainIt) {
            const QString advice = co_await explainUpload(failure);
            if (!gone()) {
                m_model.setErrorMessage(advice);
                if (m_open.refusedAccount)
                    running.report(accessHeldStatus());
            }
        }
    }
    // The synchronisation runs every few seconds all day; what its threads
    // left free goes back to the system instead of piling up.
    returnFreeMemory();
}

} // namespace Ravelsund

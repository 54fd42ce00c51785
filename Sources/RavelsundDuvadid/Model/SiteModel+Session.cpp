#include "Assistant/ClaudeSession.h"
#include "Model/Assistant/SiteAssistant.h"
#include "Model/Media/SiteMedia.h"
#include "EntryDocuments/EntryPath.h"
#include "Model/SiteModel.h"
#include "Model/Document/EntryLoading.h"
#include "Model/ProjectFiles/SiteProjectFiles.h"
#include "Model/Preview/TrialBuild.h"
#include "Model/Document/DraftValidation.h"
#include "Model/Document/DocumentSaves.h"
#include "Model/Menus/MenuLinks.h"
#include "Model/OpenSite.h"

#include "Platform/DialogPresenter.h"
#include "EntryDocuments/DataFile.h"
#include "EntryDocuments/EntryReader.h"
#include "EntryDocuments/ScriptEngine.h"
#include "Foundation/AnnouncedFields.h"
#include "Foundation/Error.h"
#include "Foundation/FileRevision.h"
#include "Foundation/SiteFiles.h"
#include "Model/Document/DocumentSession.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPromise>
#include <QTimer>
#include <QWidget>

namespace Ravelsund {

namespace {

// The values, the body and the whole text of the selected entry, and the
// version of its file they were read from.
struct Loaded
{
    QString text;
    JSONValue::Object data;
    QString body;
    FileRevision revision;
};

} // namespace

bool SiteModel::changedOnDisk() const
{
    return m_open->session->changedOnDisk;
}

quint64 SiteModel::sessionGeneration() const
{
    return m_open->session->generation;
}

bool SiteModel::isSaving() const
{
    return m_open->session->runningSave.has_value() || m_open->session->queuedSave.has_value();
}

void SiteModel::setChangedOnDisk(bool value)
{
    if (m_open->session->changedOnDisk == value)
        return;
    m_open->session->changedOnDisk = value;
    emit changedOnDiskChanged();
}

bool SiteModel::deletedOnDisk() const
{
    return m_open->session->deletedOnDisk;
}

DocumentSession::State SiteModel::documentState() const
{
    return m_open->session->state();
}

void SiteModel::setDeletedOnDisk(bool value)
{
    if (m_open->session->deletedOnDisk == value)
        return;
    m_open->session->deletedOnDisk = value;
    emit changedOnDiskChanged();
}

void SiteModel::replaceSession(std::shared_ptr<DocumentSession> session)
{
    const std::shared_ptr<DocumentSession> old = std::exchange(m_open->session, std::move(session));
    // The editor shows the new session's values: whatever differs is
    // announced, once.
    announceIf(this, old->loadedText != m_open->session->loadedText, &SiteModel::loadedTextChanged);
    announceIf(this, old->loadedData != m_open->session->loadedData, &SiteModel::loadedDataChanged);
    announceIf(this, old->loadedBody != m_open->session->loadedBody, &SiteModel::loadedBodyChanged);
    announceIf(this, old->body != m_open->session->body, &SiteModel::bodyChanged);
    announceIf(this, old->draft != m_open->session->draft, &SiteModel::draftChanged);
    announceIf(this,
               old->changedOnDisk != m_open->session->changedOnDisk
                   || old->deletedOnDisk != m_open->session->deletedOnDisk,
               &SiteModel::changedOnDiskChanged);
}

quint64 SiteModel::siteIdentity() const
{
    return m_open->identity;
}

void SiteModel::replaceOpenSite()
{
    const std::unique_ptr<OpenSite> old = std::exchange(m_open, std::make_unique<OpenSite>());
    m_open->identity = ++m_siteCount;
    m_open->session->generation = ++m_sessionCount;
    m_open->fileSession->generation = ++m_sessionCount;
    ++m_selectionGeneration;
    m_validation->clear();
    watchOpenFiles();
    // The conversation was about the site before: it ends (its turn too),
    // and its snapshot goes with it; what it changed stays on disk there.
    m_assistant->claude()->reset();
    // Announced in the order the setters would: what the site is, the
    // selection, then the values that follow from it.
    using namespace AnnouncedFields;
    const auto table = std::make_tuple(
        plain(&OpenSite::identity),
        bySignal(&OpenSite::schemas, &SiteModel::schemasChanged),
        bySignal(&OpenSite::sources, &SiteModel::sourcesChanged),
        bySignal(&OpenSite::projectConfig, &SiteModel::projectConfigChanged),
        bySignal(&OpenSite::guessedURLCollections, &SiteModel::guessedURLCollectionsChanged),
        bySignal(&OpenSite::entries, &SiteModel::entriesChanged),
        bySignal(&OpenSite::routes, &SiteModel::routesChanged),
        bySignal(&OpenSite::collectionRouteFiles, &SiteModel::collectionRouteFilesChanged),
        bySignal(&OpenSite::menus, &SiteModel::menusChanged),
        // Read on demand, with the lists.
        plain(&OpenSite::siteLanguage),
        plain(&OpenSite::listSources),
        bySignal(&OpenSite::requestedAction, &SiteModel::requestedActionChanged),
        bySignal(&OpenSite::setupCommit, &SiteModel::setupCommitChanged),
        byFunction(&OpenSite::session,
                   [this](const std::shared_ptr<DocumentSession> &before, const std::shared_ptr<DocumentSession> &now) {
                       announceIf(this, before->loadedText != now->loadedText, &SiteModel::loadedTextChanged);
                       announceIf(this, before->loadedData != now->loadedData, &SiteModel::loadedDataChanged);
                       announceIf(this, before->loadedBody != now->loadedBody, &SiteModel::loadedBodyChanged);
                       announceIf(this, before->body != now->body, &SiteModel::bodyChanged);
                       announceIf(this, before->draft != now->draft, &SiteModel::draftChanged);
                       announceIf(this, before->changedOnDisk || before->deletedOnDisk,
                                  &SiteModel::changedOnDiskChanged);
                   }),
        byFunction(&OpenSite::fileSession,
                   [this](const std::shared_ptr<DocumentSession> &before, const std::shared_ptr<DocumentSession> &now) {
                       announceIf(this, before->text != now->text, &SiteModel::fileTextChanged);
                       announceIf(this, before->loadedText != now->loadedText, &SiteModel::loadedFileTextChanged);
                   }),
        bySignal(&OpenSite::sidebarSelection, &SiteModel::sidebarSelectionChanged),
        bySignal(&OpenSite::selectedEntry, &SiteModel::selectedEntryChanged),
        bySignal(&OpenSite::selectedFile, &SiteModel::selectedFileChanged),
        bySignal(&OpenSite::selectedNode, &MenuLinks::selectedNodeChanged),
        bySignal(&OpenSite::pendingNode, &MenuLinks::pendingNodeChanged),
        bySignal(&OpenSite::backlinks, &SiteModel::backlinksChanged),
        bySignal(&OpenSite::menuPlacements, &MenuLinks::menuPlacementsChanged),
        bySignal(&OpenSite::menuTargets, &MenuLinks::menuTargetsChanged),
        bySignal(&OpenSite::mediaFiles, &SiteMedia::mediaFilesChanged),
        bySignal(&OpenSite::mediaUsage, &SiteMedia::mediaUsageChanged),
        bySignal(&OpenSite::mediaAlts, &SiteMedia::mediaAltsChanged),
        bySignal(&OpenSite::mediaEntryTitles, &SiteMedia::mediaEntryTitlesChanged),
        bySignal(&OpenSite::selectedMedia, &SiteMedia::selectedMediaChanged),
        bySignal(&OpenSite::entryMedia, &SiteMedia::entryMediaChanged),
        // What the next reading of the lists may take over unread.
        plain(&OpenSite::entryDigests),
        bySignal(&OpenSite::projectTree, &SiteProjectFiles::projectTreeChanged),
        bySignal(&OpenSite::fileIsBinary, &SiteProjectFiles::fileIsBinaryChanged),
        bySignal(&OpenSite::builtPages, &TrialBuild::builtPagesChanged),
        bySignal(&OpenSite::builtAt, &TrialBuild::builtAtChanged));
    const auto owner = [this](auto tag) {
        using Owner = typename decltype(tag)::type;
        if constexpr (std::is_same_v<Owner, SiteModel>)
            return this;
        else if constexpr (std::is_same_v<Owner, MenuLinks>)
            return m_menuLinks.get();
        else if constexpr (std::is_same_v<Owner, SiteMedia>)
            return m_media.get();
        else if constexpr (std::is_same_v<Owner, SiteProjectFiles>)
            return m_projectFiles.get();
        else {
            static_assert(std::is_same_v<Owner, TrialBuild>, "a part that shows a field of the open site");
            return m_trialBuild.get();
        }
    };
    announce(*old, *m_open, owner, table);
}

void SiteModel::beginSession()
{
    DocumentSession::Kind kind = DocumentSession::Kind::entry;
    QString file;
    if (m_open->selectedEntry) {
        const EntryPath path = EntryPath::split(*m_open->selectedEntry);
        file = path.file;
        if (path.id)
            kind = DocumentSession::Kind::dataEntry;
        else if (DataFile::formatOfPath(path.file))
            kind = DocumentSession::Kind::document;
    }
    auto session = std::make_shared<DocumentSession>(++m_sessionCount, kind, m_open->selectedEntry, file);
    // Until its load ends the editor keeps showing what it showed as loaded
    // (never as edits of this document: nothing of it is saved before the
    // load); a load that fails leaves it so.
    const DocumentSession &before = *m_open->session;
    session->loadedText = before.loadedText;
    session->loadedData = before.loadedData;
    session->loadedBody = before.loadedBody;
    session->draft = before.loadedData;
    session->body = before.loadedBody;
    replaceSession(std::move(session));
    watchOpenFiles();
}

void SiteModel::beginFileSession()
{
    const std::shared_ptr<DocumentSession> old = m_open->fileSession;
    m_open->fileSession = std::make_shared<DocumentSession>(++m_sessionCount, DocumentSession::Kind::projectFile,
                                                      m_open->selectedFile, m_open->selectedFile.value_or(QString()));
    announceIf(this, old->text != m_open->fileSession->text, &SiteModel::fileTextChanged);
    announceIf(this, old->loadedText != m_open->fileSession->loadedText, &SiteModel::loadedFileTextChanged);
}

QCoro::Task<> SiteModel::loadSelectedEntry()
{
    co_await loadSession(m_open->session, true);
}

QCoro::Task<> SiteModel::reloadSelectedEntry()
{
    co_await loadSession(m_open->session, true);
}

QCoro::Task<> SiteModel::loadSession(std::shared_ptr<DocumentSession> session, bool replace)
{
    // The media beside the entry come first, also when none is selected.
    m_media->refreshEntryMedia();
    const std::optional<QString> id = session->id;
    const std::shared_ptr<ScriptEngine> engine = m_engine;
    if (!id || !engine)
        co_return;
    const quint64 load = ++session->loads;
    m_entryLoading->begin();

    std::optional<Loaded> loaded;
    QString failure;
    try {
        Loaded result;
        const QString absolute = fileURL(*id);
        QFile file(absolute);
        if (!file.open(QIODevice::ReadOnly))
            throw Error(tr("%1 lässt sich nicht lesen: %2").arg(absolute, file.errorString()));
        const QByteArray bytes = file.readAll();
        result.revision = FileRevision::of(bytes, absolute);
        const std::optional<QString> text = SiteFiles::decodeUtf8(bytes);
        if (!text)
            throw Error(tr("%1 ist kein gültiger UTF-8-Text").arg(absolute));
        result.text = *text;

        const EntryPath path = EntryPath::split(*id);
        if (path.id) {
            const DataFile data = co_await engine->dataFile(result.text, *DataFile::formatOfPath(path.file));
            const auto entry = std::find_if(data.entries.begin(), data.entries.end(),
                                            [&](const DataFile::Entry &e) { return e.id == *path.id; });
            if (entry == data.entries.end())
                throw Error(tr("Eintrag „%1“ steht nicht mehr in der Datei").arg(*path.id));
            if (const JSONValue::Object *object = entry->data.objectValue())
                result.data = *object;
        } else if (const std::optional<EntryReader::Reading> quick = EntryReader::quick(*id, result.text)) {
            // Plain front matter is read here as the lists read it, without
            // waiting for the script.
            if (const JSONValue::Object *object = quick->data.objectValue())
                result.data = *object;
            result.body = quick->body;
        } else if (const std::optional<DataFile::Format> format = DataFile::formatOfPath(*id)) {
            result.data = co_await engine->readDocument(result.text, *format);
        } else {
            const JSONValue data = co_await engine->data(result.text);
            if (const JSONValue::Object *object = data.objectValue())
                result.data = *object;
            result.body = co_await engine->body(result.text);
        }
        loaded = std::move(result);
    } catch (const Error &error) {
        failure = error.description();
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }

    // Results belong to the session and the load they were read for: an
    // older load of the same entry (selected again since) or one overtaken
    // by a newer reload is dropped.
    const bool current = session == m_open->session && load == session->loads;
    if (current && loaded && !replace && session->loaded && (session->hasEdits() || session->isSaving())) {
        // Typed while the changed file was read: the edits stay, the
        // change on disk is marked for the banner and the save to ask about.
        setChangedOnDisk(true);
    } else if (current && loaded) {
        const bool reread = session->loaded && session->loadedText != loaded->text;
        session->revision = loaded->revision;
        session->loaded = true;
        session->incoming.reset();
        setChangedOnDisk(false);
        setDeletedOnDisk(false);
        setLoadedText(loaded->text);
        setLoadedData(loaded->data);
        setLoadedBody(loaded->body);
        setBody(session->loadedBody);
        m_menuLinks->setSelectedNode(m_open->pendingNode);
        if (m_open->pendingNode)
            m_menuLinks->setPendingNode(std::nullopt);
        setDraft(session->loadedData);
        // The values now shown are the file's: nothing of them is an edit.
        ++session->edits;
        // Another version of the file is shown: its title and values in the
        // lists follow.
        if (reread)
            launch(renewListedEntry(*id, session->file));
    } else if (current) {
        setErrorMessage(*id + QStringLiteral(": ") + failure);
    }
    if (loaded && current) {
        try {
            co_await m_menuLinks->refreshMenuPlacements();
        } catch (...) {
            // Menus that cannot be read are left out of the placements.
        }
    }
    m_entryLoading->end();
}

QCoro::Task<> SiteModel::saveSession(std::shared_ptr<DocumentSession> session)
{
    // A request while another waits joins the waiting one: it saves the
    // edits as they are when it starts, these included.
    if (session->queuedSave) {
        const QFuture<void> queued = *session->queuedSave;
        co_await queued;
        co_return;
    }
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    struct Finish
    {
        std::shared_ptr<QPromise<void>> promise;
        ~Finish() { promise->finish(); }
    } finish{done};
    if (session->runningSave) {
        session->queuedSave = done->future();
        const QFuture<void> running = *session->runningSave;
        co_await running;
        session->queuedSave.reset();
    }
    session->runningSave = done->future();
    co_await writeSession(session);
    // Cleared before the waiting ones hear of the end.
    session->runningSave.reset();
}

QCoro::Task<bool> SiteModel::settleDocument()
{
    const std::shared_ptr<DocumentSession> session = m_open->session;
    // A running or waiting save ends first; whatever was typed since is
    // saved after it.
    QCoro::Task<> waiting = DocumentSaves::settled(session);
    co_await std::move(waiting);
    if (session == m_open->session && session->hasEdits()) {
        QCoro::Task<> saving = saveSession(session);
        co_await std::move(saving);
    }
    co_return session != m_open->session || !session->hasEdits();
}

void SiteModel::changeSelection(std::function<void()> apply)
{
    // Every request is numbered; one that waits for a save applies only
    // when no later request came meanwhile.
    const quint64 request = ++m_selectionRequests;
    if (!hasChanges()) {
        apply();
        return;
    }
    launch(selectAfterSave(request, std::move(apply)));
}

QCoro::Task<> SiteModel::selectAfterSave(quint64 request, std::function<void()> apply)
{
    const QPointer<SiteModel> model(this);
    const quint64 site = siteIdentity();
    ++m_pendingSelections;
    struct Ended
    {
        QPointer<SiteModel> model;
        ~Ended()
        {
            if (model && --model->m_pendingSelections == 0)
                emit model->selectionRequestEnded();
        }
    } ended{model};
    if (hasChanges())
        co_await save();
    // Unsaved edits are saved first; the selection changes only when
    // nothing is left unsaved, no later change was asked for and the site
    // it was asked in is still open.
    if (model && request == m_selectionRequests && isOpenSite(site) && !hasChanges())
        apply();
}

void SiteModel::watchOpenFiles()
{
    const QStringList watched = m_watcher->files();
    if (!watched.isEmpty())
        m_watcher->removePaths(watched);
    if (!m_root)
        return;
    QStringList paths;
    if (m_open->session->id)
        paths << fileURL(*m_open->session->id);
    if (m_open->selectedFile)
        if (const std::optional<QString> file = SiteFiles::resolveInside(*m_root, *m_open->selectedFile))
            paths << *file;
    for (const QString &path : paths)
        if (QFileInfo(path).isFile())
            m_watcher->addPath(path);
}

void SiteModel::fileChangedOnDisk(const QString &absolute)
{
    // A file replaced whole (as every atomic write does) is no longer
    // watched under its name: watch the new one.
    if (QFileInfo(absolute).isFile() && !m_watcher->files().contains(absolute))
        m_watcher->addPath(absolute);

    if (m_open->selectedFile && m_root) {
        const std::optional<QString> file = SiteFiles::resolveInside(*m_root, *m_open->selectedFile);
        if (file == absolute && m_open->fileSession->text == m_open->fileSession->loadedText)
            m_projectFiles->loadSelectedFile();
    }

    const std::shared_ptr<DocumentSession> session = m_open->session;
    if (!session->id || !session->loaded || fileURL(*session->id) != absolute)
        return;
    const std::optional<FileRevision> now = FileRevision::read(absolute);
    if (!now) {
        // Deleted or renamed by another program: with edits the banner
        // offers to save them anew at their place or to discard them.
        if (session->hasEdits() || session->isSaving())
            setDeletedOnDisk(true);
        return;
    }
    setDeletedOnDisk(false);
    // Unchanged content: this window's own write, or a touch.
    if (session->revision && now->sameContent(*session->revision))
        return;
    if (!session->hasEdits() && !session->isSaving())
        launch(loadSession(session, false));
    else
        setChangedOnDisk(true);
}

void SiteModel::wroteSiteFile(const QString &path, const QByteArray &bytes)
{
    const std::shared_ptr<DocumentSession> session = m_open->session;
    if (!m_root || !session->id || !session->loaded || session->file != path)
        return;
    if (!session->hasEdits()) {
        launch(loadSession(session, false));
        return;
    }
    // This window's own write, not another program's: no question about it.
    // A data entry's save writes its values into the data file as it is
    // then, so the change of the file's other entries stays; any other
    // document merges its edits into the written version on its next save.
    if (session->kind != DocumentSession::Kind::dataEntry && !session->incoming)
        session->incoming = DocumentSession::Incoming{session->loadedText, session->loadedBody};
    session->revision = FileRevision::of(bytes, fileURL(*session->id));
}

QCoro::Task<> SiteModel::adoptIncoming()
{
    const std::shared_ptr<DocumentSession> session = m_open->session;
    if (!m_root || !session->id || !session->loaded)
        co_return;
    const std::optional<FileRevision> now = FileRevision::read(fileURL(*session->id));
    if (!now) {
        if (session->hasEdits())
            setDeletedOnDisk(true);
        co_return;
    }
    if (session->revision && now->sameContent(*session->revision))
        co_return;
    if (!session->hasEdits() && !session->isSaving()) {
        // Clean: the editor shows the new version.
        QCoro::Task<> loading = loadSession(session, true);
        co_await std::move(loading);
        co_return;
    }
    // Edits made meanwhile stay; the next save merges them into the file
    // as it is then (changed fields one by one, the body line by line).
    if (!session->incoming)
        session->incoming = DocumentSession::Incoming{session->loadedText, session->loadedBody};
}

QCoro::Task<> SiteModel::renewListedEntry(QString id, QString file)
{
    QCoro::Task<bool> updating = updateSavedEntry(std::move(id), std::move(file));
    const bool renewed = co_await std::move(updating);
    if (renewed)
        co_return;
    QCoro::Task<> reading = reloadEntries();
    co_await std::move(reading);
}

QCoro::Task<> SiteModel::discardEdits()
{
    const std::shared_ptr<DocumentSession> session = m_open->session;
    if (!session->id)
        co_return;
    if (session->deletedOnDisk || (m_root && !QFileInfo::exists(fileURL(*session->id)))) {
        // Nothing is left to show: the entry is let go with its edits.
        dropSelectedEntry();
        try {
            QCoro::Task<> reading = reloadEntries();
            co_await std::move(reading);
        } catch (...) {
            // The lists stay as they were; the edits are gone all the same.
        }
        co_return;
    }
    QCoro::Task<> loading = loadSession(session, true);
    co_await std::move(loading);
}

QCoro::Task<> SiteModel::keepEdits()
{
    m_open->session->overwriteAccepted = true;
    QCoro::Task<> saving = save();
    co_await std::move(saving);
}

void SiteModel::dropSelectedEntry()
{
    // The entry's file has moved or is gone: its unsaved edits go with it, so
    // nothing counts as unsaved for a file that is not there any more.
    setDraft(m_open->session->loadedData);
    setBody(m_open->session->loadedBody);
    setSelectedEntry(std::nullopt);
}

} // namespace Ravelsund

#pragma once

#include "Foundation/WriteEqual.h"
#include "EntryDocuments/DataFile.h"
#include "EntryDocuments/TreeShape.h"
#include "Model/Lists/EntryFolder.h"
#include "Model/Document/DocumentSession.h"
#include "Model/Lists/EntryRef.h"
#include "Model/Menus/MenuRef.h"
#include "Model/Lists/SidebarItem.h"
#include "Model/Lists/SidebarNode.h"
#include "Model/SiteMode.h"
#include "Model/WebsiteAction.h"
#include "ProjectModel/CollectionSchema.h"
#include "ProjectModel/CollectionSource.h"
#include "ProjectModel/JSONValue.h"
#include "ProjectModel/ProjectConfig.h"
#include "Foundation/CoalescedRun.h"
#include "Foundation/StatusLine.h"

#include <QCoroTask>
#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPromise>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <vector>

class QFileSystemWatcher;

namespace Ravelsund {

class GitWorkspace;
class TrialBuild;
class MenuLinks;
class SiteScaffolding;
class SiteProjectFiles;
class SitePreview;
class SiteCloning;
class SiteAssistant;
class SiteMedia;
class SiteTrash;
class DraftValidation;
class SiteBackups;
class SiteOpening;
class ReferenceFields;
class CollectionOverviews;
class EntryListSearch;
class SiteReveal;
class EntryLoading;
class DocumentQuestions;
struct OpenSite;
class EntryReader;
struct EntryListSources;
class FileLocks;
class ScriptEngine;
class SiteRoutes;
class TreeShape;

// The model of one main window: everything the window knows about the site it
// has open and the operations on it. Lives on the GUI thread; views read its
// properties, connect to their …Changed() signals and call its operations.
//
// Properties follow one of three write rules: most announce a write only when
// the value differs; schemas and routes announce every write; a few plain
// fields announce nothing. Entry lists, schemas and the route map are held as
// shared immutable values, so handing them to a view copies nothing.
class SiteModel : public QObject, public std::enable_shared_from_this<SiteModel>
{
    Q_OBJECT

public:
    using EntryLists = std::map<QString, std::vector<EntryRef>>;
    using Schemas = std::vector<CollectionSchema>;
    using Sources = std::map<QString, CollectionSource>;
    using PathLists = std::map<QString, QStringList>;
    using IndexPath = std::vector<int>;

    // The pseudo-collection of the project trash in `entries`.
    static QString trashCollection() { return QStringLiteral("__papierkorb"); }

    // A model is made only through create(): launched work holds it by a
    // shared pointer, which the model's own code relies on.
    using EngineFactory = std::function<std::shared_ptr<ScriptEngine>()>;
    // Creates the window's script engine; when it cannot start, the model is
    // made all the same with errorMessage "JS-Kern lädt nicht: …".
    static std::shared_ptr<SiteModel> create();
    // The same with another way to make the engine (tools and tests); a
    // factory that throws stands for a script that does not load.
    static std::shared_ptr<SiteModel> create(const EngineFactory &makeEngine);

private:
    struct Key
    {
        explicit Key() = default;
    };

public:
    // Only create() can call this (it alone has a Key).
    SiteModel(Key, const EngineFactory &makeEngine);
    ~SiteModel() override;

    // ---- The window's parts, each owned by the model ----
    // The Git side of the window: repository, draft state, synchronisation,
    // publishing and the build watch, GitHub accounts.
    GitWorkspace *git() const { return m_git.get(); }
    // The media of the open site: the library's scan, the files beside the
    // selected entry, imports and uploads.
    SiteMedia *media() const { return m_media.get(); }
    // The selected collection's reference and image fields.
    const ReferenceFields *references() const { return m_references.get(); }
    // The overview of a collection the collection view shows.
    const CollectionOverviews *overviews() const { return m_overviews.get(); }
    // The search over the entry lists.
    const EntryListSearch *search() const { return m_search.get(); }
    // Finding a site path in the window and in the file manager.
    SiteReveal *revealing() const { return m_reveal.get(); }
    // The questions about the open document, over the window.
    DocumentQuestions *questions() const { return m_questions.get(); }
    // Whether the editor shows that the selected entry is still loading.
    EntryLoading *entryLoading() const { return m_entryLoading; }
    // Opening a site folder (the folder road and the Git road) and the
    // progress of the running opening.
    SiteOpening *siteOpening() const { return m_siteOpening.get(); }
    // The site's pages (also those that serve the folders of a collection)
    // and the trial build that finds the built ones.
    TrialBuild *trialBuild() const { return m_trialBuild.get(); }
    // The site's menus: the links of entries in them, and editing the
    // selected menu entry's tree.
    MenuLinks *menuLinks() const { return m_menuLinks.get(); }
    // New entries, collections and route pages for the open site.
    SiteScaffolding *scaffolding() const { return m_scaffolding.get(); }
    // The project files of the open site: their tree, creating, renaming and
    // deleting them.
    SiteProjectFiles *project() const { return m_projectFiles.get(); }
    // The live preview's development server and the environment check.
    SitePreview *preview() const { return m_preview.get(); }
    // Cloning a site from a Git server into the websites folder.
    SiteCloning *cloning() const { return m_cloning.get(); }
    // The assistant: the window's conversation, its tasks and the discard of
    // its changes.
    SiteAssistant *assistant() const { return m_assistant.get(); }
    // The project trash of a Git working copy.
    SiteTrash *trash() const { return m_trash.get(); }
    // The validation of the selected entry's draft.
    DraftValidation *validation() const { return m_validation.get(); }
    // The backups of a plain folder and the legacy work copy beside it.
    SiteBackups *backups() const { return m_backups.get(); }

    // ---- Site and mode ----
    SiteMode mode() const { return m_mode; }
    void setMode(SiteMode value) { writeEqual(m_mode, value, &SiteModel::modeChanged); }
    const std::optional<QString> &root() const { return m_root; }
    void setRoot(std::optional<QString> value) { writeEqual(m_root, std::move(value), &SiteModel::rootChanged); }
    const std::optional<QString> &workRoot() const { return m_workRoot; }
    void setWorkRoot(std::optional<QString> value) { writeEqual(m_workRoot, std::move(value), &SiteModel::workRootChanged); }

    // ---- Project ----
    const Schemas &schemas() const;
    std::shared_ptr<const Schemas> sharedSchemas() const;
    void setSchemas(Schemas value);
    const Sources &sources() const;
    void setSources(Sources value);
    const EntryLists &entries() const;
    std::shared_ptr<const EntryLists> sharedEntries() const;
    void setEntries(EntryLists value);

    // ---- Selection and the entry being edited ----
    const std::optional<SidebarItem> &sidebarSelection() const;
    void setSidebarSelection(std::optional<SidebarItem> value);
    const std::optional<QString> &selectedEntry() const;
    void setSelectedEntry(std::optional<QString> value);
    const QString &loadedText() const;
    void setLoadedText(QString value);
    const JSONValue::Object &loadedData() const;
    void setLoadedData(JSONValue::Object value);
    const QString &loadedBody() const;
    void setLoadedBody(QString value);
    const JSONValue::Object &draft() const;
    void setDraft(JSONValue::Object value);
    const QString &body() const;
    void setBody(QString value);
    const PathLists &backlinks() const;
    void setBacklinks(PathLists value);

    // ---- Site structure ----
    const SiteRoutes *routes() const;
    std::shared_ptr<const SiteRoutes> sharedRoutes() const;
    void setRoutes(std::shared_ptr<const SiteRoutes> value);
    const PathLists &collectionRouteFiles() const;
    void setCollectionRouteFiles(PathLists value);
    const std::set<QString> &guessedURLCollections() const;
    void setGuessedURLCollections(std::set<QString> value);

    // ---- The site's menus and its configuration file ----
    const std::vector<MenuRef> &menus() const;
    void setMenus(std::vector<MenuRef> value);
    const ProjectConfig &projectConfig() const;
    void setProjectConfig(ProjectConfig value);

    // ---- Window status ----
    // The status line's last report. An operation that reports when it ends
    // takes a ticket when it begins (beginStatus) and reports with it: the
    // report of an operation that began earlier never replaces a later
    // one's. A report without a ticket is made in passing (a part's note
    // inside a save, say): it counts as the latest operation's, so the
    // report that operation makes when it ends still stands.
    const QString &status() const { return m_status.text(); }
    void setStatus(QString value) { setStatus(std::move(value), m_status.current()); }
    StatusLine::Ticket beginStatus() { return m_status.begin(); }
    void setStatus(QString value, StatusLine::Ticket ticket);
    // What the status line shows: what a running operation is doing
    // (RunningStatus), unless an operation that began later reported.
    const QString &shownStatus() const { return m_status.shown(); }
    void setRunningStatus(StatusLine::Ticket ticket, QString doing);
    void endRunningStatus(StatusLine::Ticket ticket);
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    void setErrorMessage(std::optional<QString> value) { writeEqual(m_errorMessage, std::move(value), &SiteModel::errorMessageChanged); }

    // ---- Window requests ----
    // A Website command addressed to this window; the window takes it and
    // resets it at once, so the same command can come again.
    const std::optional<WebsiteAction> &requestedAction() const;
    void setRequestedAction(std::optional<WebsiteAction> value);
    // The set-up commit the open site still lacks, as its message.
    const std::optional<QString> &setupCommit() const;
    void setSetupCommit(std::optional<QString> value);
    const std::optional<QString> &siteCommand() const { return m_siteCommand; }
    void setSiteCommand(std::optional<QString> value) { writeEqual(m_siteCommand, std::move(value), &SiteModel::siteCommandChanged); }

    // ---- Project files ----
    const std::optional<QString> &selectedFile() const;
    void setSelectedFile(std::optional<QString> value);
    const QString &fileText() const;
    void setFileText(QString value);
    const QString &loadedFileText() const;
    void setLoadedFileText(QString value);

    // ---- Script engine ----
    // The window's script engine; null when the script could not be loaded.
    ScriptEngine *engine() const { return m_engine.get(); }
    const std::shared_ptr<ScriptEngine> &sharedEngine() const { return m_engine; }
    // Waits for the engine's start on its own thread; false when it did not
    // start, and engineFailure says why.
    QCoro::Task<bool> engineReady();
    const QString &engineFailure() const { return m_engineFailure; }

    // ---- Derived values ----
    // The trash is selected (the trash item, or a collection or folder item
    // of the trash's pseudo-collection).
    bool isTrash() const;
    // The collection the sidebar selection belongs to, and its folder.
    std::optional<QString> selectedCollection() const;
    QString selectedFolder() const;
    // The first command running for this site in any open window.
    std::optional<QString> commandRunningForSite() const;

    // ---- Loading the project (SiteModel+Loading.cpp) ----
    // Reads the site's schemas, configuration and entries (an opening's
    // step; cancelled with it). A reading again of the open site (`site`,
    // its identity) stops once another site opened meanwhile.
    QCoro::Task<> loadSite(QString folder, std::optional<quint64> site = std::nullopt);
    QCoro::Task<> reloadSite();
    QCoro::Task<> reloadAfterChange();

    // ---- Entry lists (SiteModel+Entries.cpp) ----
    // Reads the lists again. One reading runs at a time; a request while one
    // runs joins the one that waits, which begins after the request. A
    // reading of a site or schemas no longer shown is not applied.
    QCoro::Task<> reloadEntries();

    // ---- Reading entries (SiteModel+Reading.cpp) ----
    // The collection's source, or the assumed "src/content/<name>" glob.
    CollectionSource source(const QString &collection) const;
    // Why a collection's entries stay unread: its folder or data file lies
    // outside the site; nothing when it lies inside.
    std::optional<QString> outsideReason(const QString &collection) const;
    QString pathInCollection(const EntryRef &entry) const;
    QCoro::Task<JSONValue> readEntry(QString text, QString path);
    // The file of an entry path: the part before a "#" that follows a data
    // file's name, else the whole path; inside the work copy when it holds the
    // file, else inside the site.
    QString fileURL(const QString &path) const;
    bool isChanged(const QString &path) const;
    bool siteFileExists(const QString &path) const;
    // The selected entry is one whole data file.
    bool isDocumentEntry() const;
    std::optional<QString> astroID(const EntryRef &entry) const;
    QStringList folders(const QString &collection) const;
    EntryFolder tree(const QString &collection) const;

    // ---- The selected entry (SiteModel+Session.cpp) ----
    QCoro::Task<> loadSelectedEntry();

    // ---- Sidebar and lists (SiteModel+Sidebar.cpp) ----
    // The collection part of the sidebar: one node per schema with its
    // folder tree.
    std::vector<SidebarNode> sidebarNodes() const;
    // The one way user-driven selection changes are applied: unsaved edits
    // are saved first, and apply runs only when nothing is left unsaved
    // (at once when there is nothing to save).
    void changeSelection(std::function<void()> apply);
    void showProjectFile(const QString &path);
    // Why a collection cannot be edited; nothing when it can.
    std::optional<QString> unsupportedReason(const QString &collection) const;
    // The entries of the selected collection's selected folder, or the trash.
    std::vector<EntryRef> visibleEntries() const;

    // The site address the preview shows: the selected entry's, else the
    // page address of the open project file (none for a dynamic route).
    std::optional<QString> duvadidPath() const;

    // ---- Launched work (SiteModel.cpp) ----
    // Starts work that nobody awaits, for a view, a timer or the model
    // itself: it is counted until it ends (finishRunningTasks waits for it),
    // and its error becomes errorMessage, which the window shows, unless the
    // guard (the view that started it) is gone by then. The model stays
    // alive until the work ends. Long work ends early when the window's stop
    // source is stopped (stopToken).
    void launch(const QObject *guard, QCoro::Task<> task);
    void launch(QCoro::Task<> task) { launch(this, std::move(task)); }
    // The launched work of all models and views that has not ended yet.
    static int runningTasks();
    // Runs the event loop until every model's launched work has ended or
    // the limit passed; after the last window, so that no work is cut off
    // halfway and no script engine outlives the application.
    static void finishRunningTasks(std::chrono::milliseconds limit);
    // The window's stop source: stopped when its window closes, or for every
    // model when the application ends. Child processes end with it.
    std::stop_token stopToken() const { return m_windowStop.get_token(); }
    void stopWork();
    // Asks every open model to stop its work (the application ends).
    static void stopAllWork();

    // The title of the window: the site folder's name, or the
    // application's own while no site is open.
    QString windowTitle() const;

    // ---- The language of the edited entry (SiteModel+Language.cpp) ----
    // A language code ("de", "en-US") for the spell checking of the selected
    // entry: its language by the site's locale settings (a leading language
    // folder, its "lang" field, else the default locale); for a site that
    // names no locales, the language its pages declare (<html lang>) or its
    // configuration names, else the desktop's language (German when the
    // desktop names none).
    QString entryLanguage() const;
    // The selected entry is an MDX file.
    bool isMDXEntry() const;

    // ---- Saving (SiteModel+Saving.cpp) ----
    // Unsaved edits of the entry or the project file.
    bool hasChanges() const;
    void revert();
    // Writes the edited entry into its file; failures go to errorMessage,
    // the result to status.
    QCoro::Task<> save();
    // A few field and body writes on a sample, so the script is warm for
    // the first save; they stop when a save begins.
    QCoro::Task<> warmUpSaving();
    // The selected entry is TOML, which the application only reads.
    bool isTOMLEntry() const;

    // A Git operation runs (opening a Git site, cloning, publishing,
    // synchronising): it holds a BusyScope while it runs.
    bool isBusy() const { return m_busyScopes > 0; }

    // ---- The selection's derived values (SiteModel+Lists.cpp) ----
    // The selected entry lies inside a shared data file.
    bool isDataEntry() const;
    // The selected collection's schema.
    std::optional<CollectionSchema> schema() const;
    // The selected collection's identifiers come from the site's own code.
    bool selectedHasCustomIDs() const;
    // The menu-tree shape of a selected data entry's schema.
    std::optional<TreeShape> treeShape() const;
    // The site address of the selected (file) entry.
    std::optional<QString> selectedEntryURL() const;

    // ==== The open document: its session, saves, selection transactions and
    // changes on disk (SiteModel+Session.cpp, SiteModel+Saving.cpp) ====
public:
    // The open entry's file was changed by another program while edits were
    // pending; the next save asks before it writes.
    bool changedOnDisk() const;
    // The generation of the current document session (a new one per
    // selection of an entry).
    quint64 sessionGeneration() const;
    // A save of the open entry runs or waits.
    bool isSaving() const;
    // Reads the open entry again from its file, dropping unsaved edits.
    QCoro::Task<> reloadSelectedEntry();
    // The open entry's file was deleted or renamed by another program while
    // edits were pending.
    bool deletedOnDisk() const;
    // loaded → edited → saving → changed on disk / deleted on disk.
    DocumentSession::State documentState() const;
    // Takes the version of the open entry's file that this window's own
    // work brought (publishing, synchronisation, the assistant, restored
    // files): without edits the editor reads it; with edits they stay and
    // the next save merges them into the file as it is then.
    QCoro::Task<> adoptIncoming();
    // Drops the edits: the file is read again, or, when it is gone, the
    // entry is let go.
    QCoro::Task<> discardEdits();
    // Saves the edits over the version on disk, or anew where the file was.
    QCoro::Task<> keepEdits();
    // A selection change waits for the save of the document shown.
    bool selectionPending() const { return m_pendingSelections > 0; }
    // Waits for the open entry's running save and saves what is left; true
    // when nothing of it is unsaved afterwards.
    QCoro::Task<bool> settleDocument();

signals:
    // changedOnDisk or deletedOnDisk changed.
    void changedOnDiskChanged();
    // A selection change that waited for a save has ended, applied or not.
    void selectionRequestEnded();

public:
    // ---- For the window's parts ----
    // Everything of the open site the window shows; replaced whole when
    // another site opens.
    OpenSite &openSite() const { return *m_open; }
    // The open site's identity, new each time another site opens. Work that
    // resumes after an await takes the identity of the site it began for
    // and drops its result where isOpenSite says that site is gone: a value
    // of one site never lands in another, also where both have a file at the
    // same path.
    quint64 siteIdentity() const;
    bool isOpenSite(quint64 identity) const { return siteIdentity() == identity; }
    // Every read-modify-write of a site file is serialized per file.
    FileLocks &fileLocks() const { return *m_fileLocks; }
    // Counts selection changes.
    quint64 selectionGeneration() const { return m_selectionGeneration; }
    // After this window wrote a site file other than through the session's
    // own save: a session on that file reads it again, or (with pending
    // edits) takes the written version as its base.
    void wroteSiteFile(const QString &path, const QByteArray &bytes);
    // Records site files the window wrote (for its own commit) and takes
    // them as they are now into the assistant's snapshot.
    void noteOwnWrites(const QStringList &paths);
    // Clears the selected entry together with its unsaved edits (its file
    // moved or is gone).
    void dropSelectedEntry();

private:
    void setDeletedOnDisk(bool value);
    // Makes the session the current one and announces the values that
    // differ from the previous one's.
    void replaceSession(std::shared_ptr<DocumentSession> session);
    void beginFileSession();
    // Another site opens: what the window showed of the site before goes
    // as a whole, and the views hear of every value that changed.
    void replaceOpenSite();
    // The lists follow a new version of an entry's file.
    QCoro::Task<> renewListedEntry(QString id, QString file);
    // A new session for the selected entry; the watcher follows its file.
    void beginSession();
    // Reads the session's file into the editor's values, when the session
    // is still the current one and no newer load of it began. A reload
    // (replace false) keeps edits made while it read and marks the change
    // on disk instead.
    QCoro::Task<> loadSession(std::shared_ptr<DocumentSession> session, bool replace);
    // The session's turn in its save queue, then its save.
    QCoro::Task<> saveSession(std::shared_ptr<DocumentSession> session);
    QCoro::Task<> writeSession(std::shared_ptr<DocumentSession> session);
    // The rest of a selection change once the old session is saved; only
    // the latest request applies.
    QCoro::Task<> selectAfterSave(quint64 request, std::function<void()> apply);
    void watchOpenFiles();
    void fileChangedOnDisk(const QString &absolute);
    void setChangedOnDisk(bool value);

    quint64 m_sessionCount = 0;      // plain
    quint64 m_siteCount = 0;         // plain: the sites opened in this window
    quint64 m_selectionGeneration = 0; // plain: counts selection changes
    quint64 m_selectionRequests = 0; // plain: the latest selection change asked for
    int m_pendingSelections = 0;     // plain: selection changes waiting for a save
    // Everything of the open site the window shows; replaced whole when
    // another site opens (replaceOpenSite).
    std::unique_ptr<OpenSite> m_open;
    EntryLoading *m_entryLoading = nullptr;
    std::unique_ptr<DocumentQuestions> m_questions;
    std::unique_ptr<FileLocks> m_fileLocks;
    QFileSystemWatcher *m_watcher = nullptr;
    // ==== end of the open-document block ====

public:
    // The display title of a site path: a listed entry's title (also after
    // it went to the project trash), else the path.
    QString title(const QString &path) const;

signals:
    void modeChanged();
    void rootChanged();
    void workRootChanged();
    void schemasChanged();
    void sourcesChanged();
    void entriesChanged();
    void sidebarSelectionChanged();
    void selectedEntryChanged();
    void loadedTextChanged();
    void loadedDataChanged();
    void loadedBodyChanged();
    void draftChanged();
    void bodyChanged();
    void backlinksChanged();
    void routesChanged();
    void collectionRouteFilesChanged();
    void guessedURLCollectionsChanged();
    void menusChanged();
    void projectConfigChanged();
    void statusChanged();
    void errorMessageChanged();
    void requestedActionChanged();
    void setupCommitChanged();
    void siteCommandChanged();
    void selectedFileChanged();
    void fileTextChanged();
    void loadedFileTextChanged();
    void isBusyChanged();

private:
    template <class T> void writeEqual(T &slot, T value, void (SiteModel::*changed)())
    {
        Ravelsund::writeEqual(this, slot, std::move(value), changed);
    }

    // Reading.
    struct DataEntry
    {
        EntryRef ref;
        DataFile::Entry entry;
    };
    // The entries of a shared data file in the file's order; empty without
    // an engine, for a file of no data format and for a missing file.
    QCoro::Task<std::vector<DataEntry>> dataEntries(QString collection, QString file);
    QString titleOf(const JSONValue &data, const QString &fallback) const;
    EntryRef makeRef(const QString &collection, const QString &path, const JSONValue &data,
                     const QString &fallbackTitle) const;

    // After a save in a plain folder: the saved entry (or its data file's
    // collection) read again and renewed in the lists, the route map and the
    // back-links, instead of reading every entry. False when that cannot be
    // done here; the caller then reloads everything.
    QCoro::Task<bool> updateSavedEntry(QString id, QString file);
    std::optional<QString> collectionListing(const QString &id) const;
    bool renewDataFile(const QString &collection, const std::vector<DataEntry> &pairs);
    bool renewEntryFile(const QString &collection, const QString &id, const JSONValue &data, const QString &body);
    std::shared_ptr<const SiteRoutes> makeRoutes(const EntryListSources &sources) const;
    void refreshMenus();
    int m_savesBegun = 0; // plain
    // One reading of the lists: reloadEntries without the queue.
    QCoro::Task<> readEntries();
    CoalescedRun m_entryReadings; // plain

    SiteMode m_mode = SiteMode::Folder;
    std::optional<QString> m_root;
    std::optional<QString> m_workRoot;
    StatusLine m_status;
    std::optional<QString> m_errorMessage;
    std::stop_source m_windowStop;              // plain
    std::optional<QString> m_siteCommand;
    friend class BusyScope;
    int m_busyScopes = 0; // plain: the BusyScopes alive
    std::shared_ptr<ScriptEngine> m_engine;
    QString m_engineFailure; // why the script engine did not start
    // Reads entry files for the lists, with a cache across openings.
    std::unique_ptr<EntryReader> m_reader;

    // ---- The window's parts ----
    // Each works on the model's values through its public interface and is
    // made in the constructor; declared last, so they end first, while those
    // values still exist.
    std::unique_ptr<GitWorkspace> m_git;
    std::unique_ptr<SiteMedia> m_media;
    std::unique_ptr<TrialBuild> m_trialBuild;
    std::unique_ptr<SiteAssistant> m_assistant;
    std::unique_ptr<SiteCloning> m_cloning;
    std::unique_ptr<SitePreview> m_preview;
    std::unique_ptr<SiteProjectFiles> m_projectFiles;
    std::unique_ptr<SiteScaffolding> m_scaffolding;
    std::unique_ptr<MenuLinks> m_menuLinks;
    std::unique_ptr<SiteTrash> m_trash;
    std::unique_ptr<DraftValidation> m_validation;
    std::unique_ptr<SiteBackups> m_backups;
    std::unique_ptr<SiteOpening> m_siteOpening;
    std::unique_ptr<ReferenceFields> m_references;
    std::unique_ptr<CollectionOverviews> m_overviews;
    std::unique_ptr<EntryListSearch> m_search;
    std::unique_ptr<SiteReveal> m_reveal;
};

} // namespace Ravelsund

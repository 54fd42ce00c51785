#pragma once

#include "EntryDocuments/DataFile.h"
#include "Git/DraftStatus.h"
#include "Git/FileChange.h"
#include "Git/GitCredentialChain.h"
#include "Hosting/GitHubDeviceFlow.h"
#include "Model/AccessRequest.h"
#include "Model/BranchChoice.h"
#include "Merge/MergeChoice.h"
#include "Model/BuildPhase.h"
#include "Hosting/BuildStatus.h"
#include "Sync/PublishProblem.h"
#include "Sync/SyncReport.h"
#include "Sync/MergeConflict.h"
#include "Sync/SiteRepository.h"
#include "EntryDocuments/TreeShape.h"
#include "EntryDocuments/ValidationReport.h"
#include "Model/EntryFolder.h"
#include "Model/CollectionOverview.h"
#include "Model/DocumentSession.h"
#include "Model/OpenSite.h"
#include "Model/EntryRef.h"
#include "Model/FolderPage.h"
#include "Model/MenuRef.h"
#include "Media/MediaLibrary.h"
#include "Model/MediaItem.h"
#include "Model/MenuTarget.h"
#include "Model/NewCollectionResult.h"
#include "Model/OpeningInfo.h"
#include "Model/ReferenceOption.h"
#include "Model/SidebarItem.h"
#include "Model/ShadowedEntry.h"
#include "Model/SidebarNode.h"
#include "Model/SiteMode.h"
#include "Model/WebsiteAction.h"
#include "ProjectModel/CollectionSchema.h"
#include "ProjectModel/CollectionSource.h"
#include "ProjectModel/EntryTemplate.h"
#include "ProjectModel/JSONValue.h"
#include "ProjectModel/ProjectConfig.h"
#include "ProjectModel/ProjectFiles.h"
#include "ProjectModel/ProjectFiles+Templates.h"
#include "Foundation/CoalescedRun.h"
#include "Foundation/FileRevision.h"
#include "SiteStructure/BuiltSite.h"
#include "SiteStructure/SitePageNode.h"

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
class QTimer;
class QWidget;

namespace Ravelsund {

class BuildStatusSource;
class ClaudeSession;
class DuvadidServer;
class EnvironmentCheck;
class EntryReader;
struct LayoutProps;
namespace CollectionScaffold {
struct Plan;
}
namespace RouteScaffold {
struct Plan;
}
struct EntryListSources;
class FileLocks;
class ScriptEngine;
class SiteRoutes;
class TreeShape;
struct EntryTemplate;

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

    // ---- Site and mode ----
    SiteMode mode() const { return m_mode; }
    void setMode(SiteMode value) { writeEqual(m_mode, value, &SiteModel::modeChanged); }
    const std::optional<QString> &root() const { return m_root; }
    void setRoot(std::optional<QString> value) { writeEqual(m_root, std::move(value), &SiteModel::rootChanged); }
    const std::optional<QString> &workRoot() const { return m_workRoot; }
    void setWorkRoot(std::optional<QString> value) { writeEqual(m_workRoot, std::move(value), &SiteModel::workRootChanged); }
    const std::optional<QString> &workCopyLocation() const { return m_workCopyLocation; }
    void setWorkCopyLocation(std::optional<QString> value) { writeEqual(m_workCopyLocation, std::move(value), &SiteModel::workCopyLocationChanged); }
    bool pendingWorkCopy() const { return m_pendingWorkCopy; }
    void setPendingWorkCopy(bool value) { writeEqual(m_pendingWorkCopy, value, &SiteModel::pendingWorkCopyChanged); }
    const std::optional<QString> &backupRoot() const { return m_backupRoot; }
    void setBackupRoot(std::optional<QString> value) { writeEqual(m_backupRoot, std::move(value), &SiteModel::backupRootChanged); }
    const QSet<QString> &backedUp() const { return m_backedUp; }
    void setBackedUp(QSet<QString> value) { writeEqual(m_backedUp, std::move(value), &SiteModel::backedUpChanged); }

    // ---- Project ----
    const Schemas &schemas() const { return *m_schemas; }
    std::shared_ptr<const Schemas> sharedSchemas() const { return m_schemas; }
    void setSchemas(Schemas value);
    const Sources &sources() const { return m_sources; }
    void setSources(Sources value) { writeEqual(m_sources, std::move(value), &SiteModel::sourcesChanged); }
    const EntryLists &entries() const { return *m_entries; }
    std::shared_ptr<const EntryLists> sharedEntries() const { return m_entries; }
    void setEntries(EntryLists value);

    // ---- Selection and the entry being edited ----
    const std::optional<SidebarItem> &sidebarSelection() const { return m_open->sidebarSelection; }
    void setSidebarSelection(std::optional<SidebarItem> value);
    const std::optional<QString> &selectedEntry() const { return m_open->selectedEntry; }
    void setSelectedEntry(std::optional<QString> value);
    const QString &loadedText() const { return m_open->session->loadedText; }
    void setLoadedText(QString value) { writeEqual(m_open->session->loadedText, std::move(value), &SiteModel::loadedTextChanged); }
    const JSONValue::Object &loadedData() const { return m_open->session->loadedData; }
    void setLoadedData(JSONValue::Object value) { writeEqual(m_open->session->loadedData, std::move(value), &SiteModel::loadedDataChanged); }
    const QString &loadedBody() const { return m_open->session->loadedBody; }
    void setLoadedBody(QString value) { writeEqual(m_open->session->loadedBody, std::move(value), &SiteModel::loadedBodyChanged); }
    const JSONValue::Object &draft() const { return m_open->session->draft; }
    void setDraft(JSONValue::Object value);
    const QString &body() const { return m_open->session->body; }
    void setBody(QString value);
    const PathLists &backlinks() const { return m_open->backlinks; }
    void setBacklinks(PathLists value) { writeEqual(m_open->backlinks, std::move(value), &SiteModel::backlinksChanged); }

    // ---- Site structure and trial build ----
    const SiteRoutes *routes() const { return m_routes.get(); }
    std::shared_ptr<const SiteRoutes> sharedRoutes() const { return m_routes; }
    void setRoutes(std::shared_ptr<const SiteRoutes> value);
    const PathLists &collectionRouteFiles() const { return m_collectionRouteFiles; }
    void setCollectionRouteFiles(PathLists value) { writeEqual(m_collectionRouteFiles, std::move(value), &SiteModel::collectionRouteFilesChanged); }
    const std::set<QString> &guessedURLCollections() const { return m_guessedURLCollections; }
    void setGuessedURLCollections(std::set<QString> value) { writeEqual(m_guessedURLCollections, std::move(value), &SiteModel::guessedURLCollectionsChanged); }
    const std::optional<std::vector<BuiltSite::Page>> &builtPages() const { return m_builtPages; }
    void setBuiltPages(std::optional<std::vector<BuiltSite::Page>> value) { writeEqual(m_builtPages, std::move(value), &SiteModel::builtPagesChanged); }
    const std::optional<QDateTime> &builtAt() const { return m_builtAt; }
    void setBuiltAt(std::optional<QDateTime> value) { writeEqual(m_builtAt, std::move(value), &SiteModel::builtAtChanged); }
    bool isBuildingStructure() const { return m_isBuildingStructure; }
    void setIsBuildingStructure(bool value) { writeEqual(m_isBuildingStructure, value, &SiteModel::isBuildingStructureChanged); }

    // ---- Menu-tree editing ----
    const std::optional<IndexPath> &selectedNode() const { return m_open->selectedNode; }
    void setSelectedNode(std::optional<IndexPath> value) { writeEqual(m_open->selectedNode, std::move(value), &SiteModel::selectedNodeChanged); }
    const std::optional<IndexPath> &pendingNode() const { return m_open->pendingNode; }
    void setPendingNode(std::optional<IndexPath> value) { writeEqual(m_open->pendingNode, std::move(value), &SiteModel::pendingNodeChanged); }
    const std::vector<MenuRef> &menus() const { return m_menus; }
    void setMenus(std::vector<MenuRef> value) { writeEqual(m_menus, std::move(value), &SiteModel::menusChanged); }
    const ProjectConfig &projectConfig() const { return m_projectConfig; }
    void setProjectConfig(ProjectConfig value) { writeEqual(m_projectConfig, std::move(value), &SiteModel::projectConfigChanged); }

    // ---- Window status ----
    const QString &status() const { return m_status; }
    void setStatus(QString value) { writeEqual(m_status, std::move(value), &SiteModel::statusChanged); }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    void setErrorMessage(std::optional<QString> value) { writeEqual(m_errorMessage, std::move(value), &SiteModel::errorMessageChanged); }

    // ---- Git working copy ----
    const QSet<QString> &ownWrites() const { return m_ownWrites; }
    void setOwnWrites(QSet<QString> value) { writeEqual(m_ownWrites, std::move(value), &SiteModel::ownWritesChanged); }
    // The commit author of the open Git site, shown in the window title.
    const QString &authorName() const { return m_authorName; }
    void setAuthorName(QString value) { writeEqual(m_authorName, std::move(value), &SiteModel::authorNameChanged); }
    const std::optional<OpeningInfo> &opening() const { return m_opening; }
    void setOpening(std::optional<OpeningInfo> value) { writeEqual(m_opening, std::move(value), &SiteModel::openingChanged); }
    const QSet<QString> &unpublished() const { return m_unpublished; }
    void setUnpublished(QSet<QString> value) { writeEqual(m_unpublished, std::move(value), &SiteModel::unpublishedChanged); }

    // ---- Window requests ----
    // A Website command addressed to this window; the window takes it and
    // resets it at once, so the same command can come again.
    const std::optional<WebsiteAction> &requestedAction() const { return m_requestedAction; }
    void setRequestedAction(std::optional<WebsiteAction> value) { writeEqual(m_requestedAction, std::move(value), &SiteModel::requestedActionChanged); }
    const std::optional<QString> &siteCommand() const { return m_siteCommand; }
    void setSiteCommand(std::optional<QString> value) { writeEqual(m_siteCommand, std::move(value), &SiteModel::siteCommandChanged); }

    // ---- Project files ----
    const std::optional<ProjectFiles::Folder> &projectTree() const { return m_projectTree; }
    void setProjectTree(std::optional<ProjectFiles::Folder> value) { writeEqual(m_projectTree, std::move(value), &SiteModel::projectTreeChanged); }
    const std::optional<QString> &selectedFile() const { return m_open->selectedFile; }
    void setSelectedFile(std::optional<QString> value);
    const QString &fileText() const { return m_open->fileSession->text; }
    void setFileText(QString value) { writeEqual(m_open->fileSession->text, std::move(value), &SiteModel::fileTextChanged); }
    const QString &loadedFileText() const { return m_open->fileSession->loadedText; }
    void setLoadedFileText(QString value) { writeEqual(m_open->fileSession->loadedText, std::move(value), &SiteModel::loadedFileTextChanged); }
    bool fileIsBinary() const { return m_fileIsBinary; }
    void setFileIsBinary(bool value) { writeEqual(m_fileIsBinary, value, &SiteModel::fileIsBinaryChanged); }

    // ---- Script engine and the loading indicator ----
    // The window's script engine; null when the script could not be loaded.
    ScriptEngine *engine() const { return m_engine.get(); }
    bool entryLoadingVisible() const { return m_entryLoadingVisible; }
    void setEntryLoadingVisible(bool value) { writeEqual(m_entryLoadingVisible, value, &SiteModel::entryLoadingVisibleChanged); }

    // ---- Derived values ----
    // The trash is selected (the trash item, or a collection or folder item
    // of the trash's pseudo-collection).
    bool isTrash() const;
    // The collection the sidebar selection belongs to, and its folder.
    std::optional<QString> selectedCollection() const;
    QString selectedFolder() const;
    // The first command running for this site in any open window.
    std::optional<QString> commandRunningForSite() const;

    // ---- Opening (SiteModel+Opening.cpp) ----
    // Opens a site folder: schemas prepared, then the folder road. A second
    // call while an opening runs is ignored. Returns when the opening ended.
    QCoro::Task<> open(QString folder);
    void cancelOpening();
    // Makes sure the collection schemas exist; nothing when they do, else the
    // German reason. Runs only the site's own installed tools; with install
    // it first installs the dependencies.
    QCoro::Task<std::optional<QString>> prepareSchemas(QString folder, bool install);
    // Opens the folder as a plain folder (also used directly, outside an
    // opening).
    QCoro::Task<> openAsFolder(QString folder);
    // Where an earlier version kept its work copy of a site folder, below
    // base: the folder name, "-" and 8 hex digits of the path's SHA-256.
    // Renames a folder of the older bare-name form to it.
    static QString workCopyFolder(const QString &siteFolder, const QString &base);
    // The regular files left in the legacy work copy, site-relative.
    QStringList workCopyFiles() const;

    // ---- Loading the project (SiteModel+Loading.cpp) ----
    QCoro::Task<> reloadSite();
    QCoro::Task<> reloadAfterChange();

    // ---- Entry lists (SiteModel+Entries.cpp) ----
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
    // An entry path split into its file and, for an entry of a shared data
    // file, the identifier after the "#".
    struct EntryPath
    {
        QString file;
        std::optional<QString> id;
    };
    static EntryPath splitEntryPath(const QString &path);

    // ---- The selected entry (SiteModel+Selection.cpp) ----
    QCoro::Task<> loadSelectedEntry();
    void loadSelectedFile();
    void refreshProjectTree();
    // The project tree of a site folder, as the sidebar shows it.
    static ProjectFiles::Folder scanProjectTree(const QString &root);
    void beginLoadingIndicator();
    void endLoadingIndicator();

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

    // ---- Project files in the sidebar and the file list (SiteModel+ProjectFiles.cpp) ----
    // The absolute path of a site-relative path under the first project root
    // that has it on disk (file or folder); nothing when none has it.
    std::optional<QString> projectFileURL(const QString &path) const;
    // The files directly in the selected project folder, site-relative.
    QStringList visibleProjectFiles() const;
    // The project tree as one sidebar node (none without a tree).
    std::vector<SidebarNode> projectNodes() const;
    // Shows the item in the file manager; nothing when it does not exist.
    void revealProjectPath(const QString &path) const;
    // The site address the preview shows: the selected entry's, else the
    // page address of the open project file (none for a dynamic route).
    std::optional<QString> duvadidPath() const;

    // ---- Live preview and environment check (SiteModel+Duvadid.cpp) ----
    // The window's development server and its check; made with the model,
    // kept for its lifetime. The server stops when another folder opens.
    DuvadidServer *duvadid() const { return m_duvadid; }
    EnvironmentCheck *environment() const { return m_environment; }
    // A request to show the window's environment check.
    bool showEnvironmentRequested() const { return m_showEnvironmentRequested; }
    void setShowEnvironmentRequested(bool value) { writeEqual(m_showEnvironmentRequested, value, &SiteModel::showEnvironmentRequestedChanged); }
    // The folder whose opening stopped because its schemas could not be
    // made (dependencies missing, Node too old or missing, a failed sync);
    // the window's check and its fixes look at it until the next opening,
    // and a successful sync there opens it.
    const std::optional<QString> &unpreparedSite() const { return m_unpreparedSite; }
    void setUnpreparedSite(std::optional<QString> value) { writeEqual(m_unpreparedSite, std::move(value), &SiteModel::unpreparedSiteChanged); }
    // The folder the window's check looks at: the unprepared one, else the
    // open site.
    std::optional<QString> checkedFolder() const { return m_unpreparedSite ? m_unpreparedSite : m_root; }

    // ---- The site's tool commands (SiteModel+Tooling.cpp) ----
    // The bytes of those site files that can be read, by site path, read on
    // a pool thread: what a command may change, kept to be written back.
    QCoro::Task<std::map<QString, QByteArray>> keepSiteFiles(QStringList paths);
    // Writes kept files back, each whole and atomically through the site's
    // write rules; every write is tried. True when all succeeded.
    QCoro::Task<bool> restoreSiteFiles(std::map<QString, QByteArray> kept);

    // ---- Pages and the trial build (SiteModel+Pages.cpp) ----
    // The site's pages as a tree of addresses: page files and routes, the
    // entries with an address (not those of the trash) and the pages of the
    // last trial build. Computed on each call: callers keep the result and
    // ask again when routes, entries or builtPages change.
    std::vector<SitePageNode> sitePageTree() const;
    // Records that the user allows trial builds of the open site.
    void allowBuildStructure();
    bool isBuildStructureAllowed() const;
    // Builds the open site once into a temporary folder (always removed
    // afterwards), matches the built pages to their sources and keeps them
    // in builtPages; the outcome goes to status or errorMessage. Does not
    // ask for consent; a second call while one runs does nothing.
    QCoro::Task<> buildStructure();
    // Opens the source of a page: the entry in the editor, a page file in
    // the project browser; nothing for a page only the build knows.
    void openPage(const SitePage &page);
    // The site command a trial build holds while it runs.
    static QString buildStructureCommand();
    // The shell command line that builds the site into folder.
    static QString buildStructureCommandLine(const QString &folder);
    // The user-defaults key of the sites that allow trial builds.
    static QString buildStructureAllowedKey() { return QStringLiteral("buildStructureAllowed"); }

    // ==== Project files: saving, creating, renaming and the reference
    // warning (SiteModel+ProjectEditing.cpp, +ProjectItems.cpp,
    // +ProjectTree.cpp) ====
    // Writes the open project file (backup, atomic write, reload); the
    // outcome goes to status or errorMessage. save() hands over to it.
    QCoro::Task<> saveFile();
    // Creates a file from a template, or a folder, in a project folder; the
    // name may hold sub-folders. True when it was created and the site read
    // again.
    QCoro::Task<bool> createProjectFile(QString folder, QString name, ProjectFiles::Template kind);
    // Gives a project file or folder a new name inside its folder (the name
    // may hold sub-folders); true when it has it now or it was unchanged.
    QCoro::Task<bool> renameProjectItem(QString path, QString name);
    // Rescans the project tree on a pool thread and applies it in one step;
    // a request while a scan runs is joined into one more scan. Ends when a
    // scan that began after the call has been applied.
    QCoro::Task<> updateProjectTree();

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
    // The desktop's language as a tag ("de", "en-GB"); German under the
    // "C" locale.
    static QString desktopLanguage();
    // The selected entry is an MDX file.
    bool isMDXEntry() const;

    // ---- Saving (SiteModel+Saving.cpp) ----
    // Unsaved edits of the entry or the project file.
    bool hasChanges() const;
    void revert();
    // Writes the edited entry into its file; failures go to errorMessage,
    // the result to status.
    QCoro::Task<> save();
    // The lines that differ, by a line diff.
    static int changedLines(const QString &oldText, const QString &newText);
    // The selected entry is TOML, which the application only reads.
    bool isTOMLEntry() const;
    // Copies a site file into this opening's backup folder before its first
    // overwrite (plain folders only). Gives the failure's text when the copy
    // failed (also shown in status); nothing when it is saved or needs none.
    std::optional<QString> backupBeforeOverwrite(const QString &path);
    void showBackupsInFinder();
    QString workCopyMessage() const;
    // Takes the legacy work copy over into the site, or puts it into the
    // desktop's trash.
    QCoro::Task<> resolveWorkCopy(bool apply);

    // Validation of the draft 0.15 s after the last edit (one timer,
    // restarted by every call).
    void scheduleValidation();

    // ---- Project items the window deletes (SiteModel+ProjectItems.cpp) ----
    // A Git operation runs (opening a Git site, publishing, synchronising).
    bool isBusy() const { return m_isBusy; }
    void setIsBusy(bool value) { writeEqual(m_isBusy, value, &SiteModel::isBusyChanged); }
    // A site is open, so its project files may be changed.
    bool canChangeProjectFiles() const { return m_root.has_value(); }
    // The folder of the project tree at a site-relative path ("" is the
    // top); nothing when the tree has no such folder.
    const ProjectFiles::Folder *projectFolder(const QString &path) const;
    // The path names a folder of the project tree (never the top).
    bool isProjectFolder(const QString &path) const;
    // Every file below a folder of the tree, site-relative; for anything
    // else the path alone.
    QStringList projectFiles(const QString &under) const;
    // Moves a project file or folder to the desktop's trash (unsaved edits
    // are saved first), then reloads; the outcome goes to status or
    // errorMessage.
    QCoro::Task<> deleteProjectItem(QString path);

private:
    // Adds the warning about files that still name the old paths to
    // errorMessage; the search reads on pool threads.
    QCoro::Task<> warnAboutReferences(QStringList names, std::optional<QString> folder, QStringList skipping);
    // The reason a site path may not be written, moved or trashed (a link
    // leading out of the site); nothing when it may.
    std::optional<QString> outsideSite(const QString &path) const;
    QCoro::Task<> scanProjectTreeNow();
    QCoro::Task<> writeProjectFile();
    // Stores a scanned tree; a selected project folder that is gone falls
    // back to the top of the site.
    void applyProjectTree(ProjectFiles::Folder tree);
    // The project roots in order: the legacy work copy (plain folders only),
    // then the site.
    QStringList projectRoots() const;

    CoalescedRun m_fileSaves;                         // plain
    CoalescedRun m_treeScans;                         // plain
    // ==== end of the project files block ====

public:

    // ---- Lists, search, folder pages, revealing and the trash ----
    // (SiteModel+Lists.cpp, SiteModel+FolderPages.cpp, SiteModel+Reveal.cpp,
    // SiteModel+Trash.cpp)

    // The entries a search text lists: without words the visible entries
    // (computed when not given); with words every entry of the selected
    // collection, all folders, or of the trash whose title, slug or path
    // holds each word (case, diacritics and width ignored).
    std::vector<EntryRef> listedEntries(const QString &search,
                                        std::optional<std::vector<EntryRef>> visible = std::nullopt) const;
    // How new entries of a collection are named, learnt from its entries.
    EntryTemplate entryTemplate(const QString &collection) const;
    // Whether new entries can be made in a collection: a glob source that
    // accepts the template's path (one folder deeper counts), and no TOML.
    bool canCreateEntries(const QString &collection) const;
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

    // Site addresses of the listed entries by relative path (glob sources
    // only), of every collection or only of one.
    using EntryURLs = QHash<QString, QString>;
    EntryURLs entryURLsByFile(const std::optional<QString> &only = std::nullopt) const;
    // The page file that serves the address above a folder's entries ("" is
    // the collection's top level), when all of them agree on that address.
    std::optional<FolderPage> folderPage(const QString &collection, const QString &folder,
                                         const std::optional<EntryURLs> &urls = std::nullopt) const;
    // The entries (of the list given, else of the collection) whose address
    // a page file serves instead.
    std::vector<ShadowedEntry> shadowed(const QString &collection,
                                        const std::optional<std::vector<EntryRef>> &among = std::nullopt) const;
    // The same for the sidebar selection; nothing for the trash.
    std::optional<FolderPage> selectedFolderPage() const;
    std::vector<ShadowedEntry> shadowedInSelectedFolder() const;

    // Selects an entry by its site path: its collection (the one with the
    // deepest base folder that holds the path) or folder in the sidebar,
    // then the entry. Nothing for a path no loaded entry has.
    void reveal(const QString &path);
    // Shows the site folder in the file manager (nothing without a site).
    void showInFinder();
    // Shows the entry's file (the given one, else the selected entry) in the
    // file manager; without one, the selected collection's folder, and last
    // the site folder.
    void revealSelectionInFinder(const std::optional<QString> &entry = std::nullopt);
    // The site paths of the files the selected entry refers to, unsaved edits
    // included: relative links of the body and relative file names among the
    // draft's strings.
    QSet<QString> usedMediaPaths() const;

    // The project trash of a Git working copy (nothing in a plain folder):
    // the selected entry into the trash, back from it, or deleted for good,
    // and the whole trash emptied. Failures go to errorMessage.
    QCoro::Task<> trashSelectedEntry();
    QCoro::Task<> restoreSelectedEntry();
    QCoro::Task<> purgeSelectedEntry();
    QCoro::Task<> emptyTrash();
    // What deleting the selected trash entry for good removes: the names of
    // every file of its folder, or the entry's trash path.
    QStringList purgeDuvadid() const;

    // ==== Media of the site (SiteModel+Media.cpp, SiteModel+MediaImport.cpp) ====
public:
    using MediaFiles = std::vector<MediaLibrary::File>;
    using MediaTable = std::map<QString, QStringList>;

    // Every media file of the site as the last scan found it.
    const MediaFiles &mediaFiles() const { return m_open->mediaFiles; }
    void setMediaFiles(MediaFiles value) { writeEqual(m_open->mediaFiles, std::move(value), &SiteModel::mediaFilesChanged); }
    // Media path to the entries that use the file.
    const MediaTable &mediaUsage() const { return m_open->mediaUsage; }
    void setMediaUsage(MediaTable value) { writeEqual(m_open->mediaUsage, std::move(value), &SiteModel::mediaUsageChanged); }
    // Media path to the alternative texts entries give the file.
    const MediaTable &mediaAlts() const { return m_open->mediaAlts; }
    void setMediaAlts(MediaTable value) { writeEqual(m_open->mediaAlts, std::move(value), &SiteModel::mediaAltsChanged); }
    // Entry path to the entry's title.
    const std::map<QString, QString> &mediaEntryTitles() const { return m_open->mediaEntryTitles; }
    void setMediaEntryTitles(std::map<QString, QString> value) { writeEqual(m_open->mediaEntryTitles, std::move(value), &SiteModel::mediaEntryTitlesChanged); }
    // The file selected in the media library.
    const std::optional<QString> &selectedMedia() const { return m_open->selectedMedia; }
    void setSelectedMedia(std::optional<QString> value) { writeEqual(m_open->selectedMedia, std::move(value), &SiteModel::selectedMediaChanged); }
    // The files beside the selected entry (refreshEntryMedia() only).
    const std::vector<MediaItem> &entryMedia() const { return m_open->entryMedia; }
    void setEntryMedia(std::vector<MediaItem> value) { writeEqual(m_open->entryMedia, std::move(value), &SiteModel::entryMediaChanged); }

    // Extensions (lower case) that never count as media beside an entry.
    static const QSet<QString> &nonMediaExtensions();
    // Files can be placed for the selected entry: an entry is selected, the
    // sidebar shows a collection or one of its folders, and the entry is
    // neither inside a shared data file, nor in the trash, nor TOML.
    bool canImportMedia() const;
    // Lists the regular files beside the selected entry (hidden files and
    // non-media extensions left out) into entryMedia.
    void refreshEntryMedia();
    // The existing public files the selected entry refers to by address, in
    // the order of their first reference.
    std::vector<MediaItem> publicMediaUsed() const;
    // Where a site path lies on disk; nothing when nothing is there.
    std::optional<QString> mediaURL(const QString &path) const;
    // How the selected entry refers to a site media path (a public file by
    // its address under the base path, else relative to the entry's
    // folder); nothing without a selected entry or for an entry inside a
    // shared data file.
    std::optional<QString> mediaReference(const QString &mediaPath) const;
    // The texts the media search looks at: the path, its alternative texts,
    // and the titles (else paths) of the entries that use it.
    QStringList mediaSearchFields(const QString &path) const;
    // The folder an upload goes into while the library shows `open`.
    QString mediaUploadFolder(const QString &open) const;

    // Copies the files beside the selected entry (or into the configured
    // import folder) and gives the references the entry writes for them, as
    // seen from the entry selected when the call began. The Git refresh and
    // the rescan run afterwards as work of their own. Failures go to
    // errorMessage, one line per file.
    QCoro::Task<QStringList> importMedia(QStringList files);
    // Copies the media among the files into the upload folder for `open`;
    // gives their site paths.
    QCoro::Task<QStringList> uploadMedia(QStringList files, QString openFolder);

    // What one copy into the site did: the written site paths, their display
    // notes, and one line per file that failed.
    struct CopyResult
    {
        QStringList paths;
        QStringList notes;
        QStringList failures;
    };
    // The copying itself, usable from any thread: each file prepared (its
    // image limit read per file), named freely against the folder's present
    // names, and written create-only into `dir`, which must stay inside the
    // site (no link leading out).
    static CopyResult copyFiles(const QString &root, const QStringList &files, const QString &dir,
                                const std::function<qint64()> &maxPixels);

signals:
    void mediaFilesChanged();
    void mediaUsageChanged();
    void mediaAltsChanged();
    void mediaEntryTitlesChanged();
    void selectedMediaChanged();
    void entryMediaChanged();

private:
    QCoro::Task<CopyResult> copyIntoSite(QStringList files, QString dir);
    // After media were copied in: the Git state refreshed (in a Git working
    // copy), then with rescan the media scanned again and the entry
    // validated.
    QCoro::Task<> afterMediaCopy(bool rescan);
    // The Git refresh after the application wrote files; the Git side of the
    // window provides it, until then nothing happens here.
    QCoro::Task<> refreshGitAfterMediaCopy();
    // The media scan of the site with the project's exclusions.
    QCoro::Task<> rescanMedia();
    QString siteBase() const;


    // ==== end of the media block ====

public:
    // ==== Validation, reference and image fields, menus, new entries and
    // address changes (SiteModel+Validation.cpp, +References.cpp, …) ====

    // -- The selected entry (SiteModel+Validation.cpp) --
    // The sorted names of the items in a folder of the site ("" for the top).
    QStringList siteFiles(const QString &folder) const;

    // -- Validation results (SiteModel+Validation.cpp) --
    // Written only by a validation run, and cleared when the selected entry
    // changes: they always belong to the entry shown.
    const std::map<QString, QStringList> &issues() const { return m_validation.issues; }
    const std::map<QString, QStringList> &warnings() const { return m_validation.warnings; }
    const std::vector<ValidationReport::Message> &messages() const { return m_validation.messages; }
    const std::vector<ValidationReport::Note> &bodyMessages() const { return m_validation.bodyMessages; }
    // A validation is scheduled or running.
    bool validationPending() const { return m_validationPending; }
    // The shown form of a message at a JSON pointer inside its field.
    static QString located(const QString &path, const QString &message, const QStringList &extra = {});

    // -- Reference and image fields (SiteModel+References.cpp) --
    std::optional<std::set<QString>> imageFields() const;
    // The absolute path of the file a field's relative link names, when it
    // exists inside the site.
    std::optional<QString> mediaFile(const QString &value) const;
    std::optional<QString> referenceTarget(const QString &field) const;
    QString referenceNote(const QString &field) const;
    std::vector<ReferenceOption> referenceOptions(const QString &collection) const;

    // -- Menu placement of the selected entry (SiteModel+Menus.cpp) --
    // The menu nodes that link to the selected entry's address.
    const std::vector<MenuPlace> &menuPlacements() const { return m_open->menuPlacements; }
    // Every place the selected entry could be linked under.
    const std::vector<MenuTarget> &menuTargets() const { return m_open->menuTargets; }
    // The places where a new entry can be linked, over all menus.
    QCoro::Task<std::vector<MenuPlace>> menuParents();
    // Links the selected (saved) entry as the last item under a place.
    QCoro::Task<> addSelectedEntry(MenuPlace place);
    // Removes a menu node with its sub-items.
    QCoro::Task<> removeFromMenu(MenuPlace place);
    QCoro::Task<> refreshMenuPlacements();

    // -- Editing the selected menu tree (SiteModel+MenuTree.cpp) --
    void moveNode(IndexPath path, IndexPath toParent, int index);
    void removeSelectedNode();
    void addNode(bool asChild);
    bool canAddChild() const;
    void moveSelectedNode(TreeShape::Step step);
    bool canMoveSelectedNode(TreeShape::Step step) const;
    // The messages of a node's own fields, by field name.
    std::map<QString, std::vector<ValidationReport::Note>> nodeMessages(const IndexPath &path) const;
    // One field of the selected node, read and written through the draft.
    std::optional<JSONValue> nodeValue(const QString &field) const;
    void setNodeValue(const QString &field, std::optional<JSONValue> value);

    // -- New entries (SiteModel+NewEntry.cpp) --
    QCoro::Task<> createEntry(QString collection, QString title, QString slug, QString path,
                              std::optional<MenuPlace> menu);
    bool hasURLPattern(const QString &collection) const;
    bool slugInUse(const QString &slug, const QString &collection) const;

    // -- Following address changes (SiteModel+AddressChanges.cpp) --
    struct AddressChange
    {
        QString file; // the changed entry's or page file's site path
        QString from;
        QString to;
        friend bool operator==(const AddressChange &, const AddressChange &) = default;
    };
    // Points menu links to the new addresses and lists the entries that
    // still link to an old one (errorMessage); gives the status part.
    QCoro::Task<QString> followAddressChanges(std::vector<AddressChange> changes);

    // ==== The assistant (SiteModel+Claude.cpp) ====

    // The window's conversation with the assistant.
    ClaudeSession *claude() const { return m_claude; }
    // Why no task can be given now, in German; nothing when one can.
    std::optional<QString> claudeUnavailableReason(const std::optional<QString> &collection, bool siteWide) const;
    // One task on a collection (or, without one, the whole site) with the
    // attached files. Saves pending edits first; afterwards the site is read
    // again, the entry the run wrote selected, the attachments placed beside
    // it and the schemas refreshed when needed. False when nothing was sent
    // (the reason is shown), so the caller can give the prompt back.
    QCoro::Task<bool> askClaude(QString prompt, std::optional<QString> collection, QString model,
                                QStringList attachments);
    // Puts back the confirmed paths of the conversation's changes and
    // forgets the conversation.
    QCoro::Task<> discardClaude(QStringList confirmed);

    // Attachments copied into a private staging folder.
    struct StagedAttachments
    {
        struct File
        {
            QString name;
            QByteArray data;
        };
        QString folder;
        std::vector<File> files;
    };
    // Prepares and copies the files; nothing for no files. Throws FileError
    // at the first file that cannot be read or written (the folder is then
    // removed again).
    static std::optional<StagedAttachments> stageAttachments(const QStringList &files);

private:
    QCoro::Task<> syncSchemasAfterClaude();
    // Records site files the window wrote (for its own commit) and takes
    // them as they are now into the assistant's snapshot.
    void noteOwnWrites(const QStringList &paths);
    // Runs a change of site files and takes what it changed into the
    // conversation's snapshot.
    QCoro::Task<> adoptingChanges(std::function<void()> change);

    ClaudeSession *m_claude = nullptr;

    // ==== end of the assistant block ====

public:
signals:
    void menuPlacementsChanged();
    void menuTargetsChanged();
    void issuesChanged();
    void warningsChanged();
    void messagesChanged();
    void bodyMessagesChanged();
    void validationPendingChanged();

private:
    void startValidation();
    QCoro::Task<> runValidation(std::shared_ptr<DocumentSession> session);
    QCoro::Task<> validateOnce(std::shared_ptr<DocumentSession> session);
    void applyValidation(ValidationReport report);
    void updateValidationPending();
    void warmValidators();

    struct MenuData
    {
        QString text;
        JSONValue::Object data;
        TreeShape shape;
    };
    using MenuChange = std::function<std::optional<JSONValue::Object>(const JSONValue::Object &, const TreeShape &)>;
    QCoro::Task<std::optional<MenuData>> menuData(MenuRef menu);
    QString placeTrail(const MenuRef &menu, const IndexPath &path, const JSONValue::Object &data,
                       const TreeShape &shape) const;
    QCoro::Task<> addToMenu(QString label, QString url, MenuPlace place);
    // Gives the failure's text when the change could not be written.
    QCoro::Task<std::optional<QString>> changeMenu(MenuRef menu, QString status, MenuChange change);
    QCoro::Task<int> relinkMenus(QString from, QString to, QStringList *failures = nullptr);
    // -- Steps the trash and menu operations share (SiteModel+Trash.cpp, +Menus.cpp) --
    // Runs one change of the trash, then lets go of the selected entry and
    // reads the lists again. A failure of either goes to errorMessage after
    // failurePrefix; true when both went through.
    QCoro::Task<bool> changeTrash(QString failurePrefix, std::function<void()> change);
    // After a change of the trash: the selected entry let go and the lists
    // read again, as changeTrash.
    QCoro::Task<bool> reloadAfterTrashChange(QString failurePrefix);
    // The menu's data; nothing also when it cannot be read (such a menu is
    // passed over).
    QCoro::Task<std::optional<MenuData>> readableMenuData(MenuRef menu);
    QCoro::Task<std::optional<QString>> dateSample(QString collection, CollectionSchema schema);
    struct ServingPage
    {
        QString url;
        QString pageFile;
    };
    std::optional<ServingPage> pageServingNewEntry(const QString &collection, const QString &path,
                                                   const JSONValue::Object &data) const;

    ValidationReport m_validation;
    bool m_validationPending = false;
    int m_validationRuns = 0;          // plain: runs past their pause
    quint64 m_selectionGeneration = 0; // plain: counts selection changes
    bool m_validatorsWarmed = false;   // plain

    // ==== end of the validation, menus and new entries block ====

    // ==== Collections and route pages (SiteModel+Collections.cpp) ====
public:
    // Adds a collection to the content configuration (or writes a new one),
    // makes its folder, lets the site's own Astro generate its schema, then
    // reloads, creates the first entry and selects the collection's
    // overview. What it wrote is rolled back when the schema does not come.
    QCoro::Task<NewCollectionResult> createCollection(CollectionScaffold::Plan plan, QString firstTitle);
    // The site's package.json lists the MDX integration.
    bool hasMDX() const;
    // The names a new collection may not take.
    std::set<QString> takenCollectionNames() const;
    // The major version of the Astro installed in the site's node_modules.
    std::optional<int> astroMajorVersion() const;
    // The configuration file a creation edits or writes.
    QString overviewConfigFile() const;
    // The lines of a failed "astro sync" worth showing: from the first line
    // that mentions an error (else the last eight) up to a stack trace,
    // without "at " lines, at most 14.
    static QString syncExcerpt(const QStringList &lines);

    // Why no route pages can be made for a collection; nothing when they can.
    std::optional<QString> routeBlocker(const QString &collection) const;
    // The site's layouts under src/layouts, site-relative, in natural order.
    QStringList layoutFiles() const;
    // The props a layout takes; nothing when it cannot be found or read.
    std::optional<LayoutProps> layoutProps(const QString &path) const;
    // Writes the route pages in the layout's indentation and quotes, never
    // over an existing file; nothing on success, else the German failure.
    QCoro::Task<std::optional<QString>> createRoute(RouteScaffold::Plan plan);

    // The facts and notes of one collection; nothing without its schema.
    std::optional<CollectionOverview> overview(const QString &collection, bool withFolderPages) const;

private:
    // The pages that serve the collection's folders, "" (the top) first.
    std::vector<CollectionOverview::FolderPage> folderPages(const QString &collection) const;
    // The marker of a creation while it writes and its sync runs.
    static QString createCollectionCommand();
    // ==== end of the collections block ====

    // ==== Git working copy: opening, own commits, synchronisation, conflicts,
    // advice on failures and the window's GitHub accounts
    // (SiteModel+GitOpening.cpp, +GitState.cpp, +GitAdvice.cpp, +GitHub.cpp) ====
public:
    using CredentialSource = GitCredentialChain::Source;

    // The open Git site's repository; none outside Git mode.
    const std::shared_ptr<SiteRepository> &site() const { return m_site; }
    void setSite(std::shared_ptr<SiteRepository> value) { writeEqual(m_site, std::move(value), &SiteModel::siteChanged); }
    const std::shared_ptr<GitCredentialChain> &credentialChain() const { return m_credentialChain; }
    void setCredentialChain(std::shared_ptr<GitCredentialChain> value) { writeEqual(m_credentialChain, std::move(value), &SiteModel::credentialChainChanged); }
    // Paths already changed by someone else when the site opened.
    const QSet<QString> &foreignChanges() const { return m_foreignChanges; }
    void setForeignChanges(QSet<QString> value) { writeEqual(m_foreignChanges, std::move(value), &SiteModel::foreignChangesChanged); }
    const std::optional<DraftStatus> &draftStatus() const { return m_draftStatus; }
    void setDraftStatus(std::optional<DraftStatus> value) { writeEqual(m_draftStatus, std::move(value), &SiteModel::draftStatusChanged); }
    // The draft summary of the status bar.
    const QString &gitInfo() const { return m_gitInfo; }
    void setGitInfo(QString value) { writeEqual(m_gitInfo, std::move(value), &SiteModel::gitInfoChanged); }
    // The scheduled background synchronisation: one single-shot timer.
    QTimer *draftSyncTask() const { return m_draftSyncTask; }
    // Conflicts waiting for the user; the conflicts sheet is up while set.
    const std::optional<std::vector<MergeConflict>> &pendingConflicts() const { return m_pendingConflicts; }
    void setPendingConflicts(std::optional<std::vector<MergeConflict>> value) { writeEqual(m_pendingConflicts, std::move(value), &SiteModel::pendingConflictsChanged); }
    // The origin address of the open Git site, without password.
    const std::optional<QString> &siteOrigin() const { return m_siteOrigin; }
    void setSiteOrigin(std::optional<QString> value) { writeEqual(m_siteOrigin, std::move(value), &SiteModel::siteOriginChanged); }
    const std::optional<QString> &siteAccount() const { return m_siteAccount; }
    void setSiteAccountName(std::optional<QString> value) { writeEqual(m_siteAccount, std::move(value), &SiteModel::siteAccountChanged); }
    const std::optional<CredentialSource> &siteAccountSource() const { return m_siteAccountSource; }
    void setSiteAccountSource(std::optional<CredentialSource> value) { writeEqual(m_siteAccountSource, std::move(value), &SiteModel::siteAccountSourceChanged); }
    const std::optional<AccessRequest> &pendingAccess() const { return m_pendingAccess; }
    void setPendingAccess(std::optional<AccessRequest> value) { writeEqual(m_pendingAccess, std::move(value), &SiteModel::pendingAccessChanged); }
    const std::optional<BranchChoice> &pendingBranchChoice() const { return m_pendingBranchChoice; }
    void setPendingBranchChoice(std::optional<BranchChoice> value) { writeEqual(m_pendingBranchChoice, std::move(value), &SiteModel::pendingBranchChoiceChanged); }
    // The hosting service's build status of the open site; none when unknown.
    const std::shared_ptr<const BuildStatusSource> &buildClient() const { return m_buildClient; }
    void setBuildClient(std::shared_ptr<const BuildStatusSource> value) { writeEqual(m_buildClient, std::move(value), &SiteModel::buildClientChanged); }
    // The window's GitHub device flow (plain).
    const GitHubDeviceFlow &gitHub() const { return *m_gitHub; }
    void setGitHub(GitHubDeviceFlow value);
    const std::optional<QString> &gitHubLogin() const { return m_gitHubLogin; }
    void setGitHubLogin(std::optional<QString> value) { writeEqual(m_gitHubLogin, std::move(value), &SiteModel::gitHubLoginChanged); }
    const QStringList &gitHubAccounts() const { return m_gitHubAccounts; }
    void setGitHubAccounts(QStringList value) { writeEqual(m_gitHubAccounts, std::move(value), &SiteModel::gitHubAccountsChanged); }
    const std::optional<GitHubDeviceFlow::Code> &gitHubCode() const { return m_gitHubCode; }
    void setGitHubCode(std::optional<GitHubDeviceFlow::Code> value) { writeEqual(m_gitHubCode, std::move(value), &SiteModel::gitHubCodeChanged); }
    // The running (or last) sign-in; request_stop cancels it (plain).
    std::optional<std::stop_source> &signInTask() { return m_signInTask; }

    // -- Own commits and synchronisation (SiteModel+GitState.cpp) --
    struct MergeFiles
    {
        QSet<QString> data;
        QSet<QString> documents;
    };
    // Commits the window's own writes, reads the draft status, reloads the
    // lists (unless the caller just renewed them) and updates gitInfo.
    QCoro::Task<> refreshGitState(bool reloadLists = true);
    QCoro::Task<bool> commitOwnChanges();
    MergeFiles mergeFiles() const;
    void scheduleDraftSync(std::chrono::milliseconds delay);
    QCoro::Task<> syncDraft(bool quiet);
    // The conflicts sheet's answer: the choices, or none to decline.
    void answer(std::optional<MergeAnswers> choices);
    // The display title of a site path: a listed entry's title (also after
    // it went to the project trash), else the path.
    QString title(const QString &path) const;
    // The delays of the background synchronisation (tests shorten them).
    struct SyncDelays
    {
        std::chrono::milliseconds afterCommit{2000};
        std::chrono::milliseconds retry{5000};
    };
    void setSyncDelays(SyncDelays delays) { m_syncDelays = delays; }
    // The window goes: an open conflict question ends as cancelled and no
    // synchronisation starts any more.
    void windowClosed();

    // -- Advice on Git failures (SiteModel+GitAdvice.cpp) --
    static QString explain(const std::exception &error);
    static QString explain(std::exception_ptr error);
    QCoro::Task<QString> explainUpload(std::exception_ptr error);

    // -- GitHub accounts (SiteModel+GitHub.cpp) --
    using SignedIn = std::function<QCoro::Task<>(QString login)>;
    void signInToGitHub(SignedIn then = {});
    // Takes the login's token out of the keychain (and out of the user's Git
    // helper when it holds the same) and the login out of the list.
    QCoro::Task<> signOutOfGitHub(std::optional<QString> login = std::nullopt);
    QCoro::Task<std::optional<GitHubDeviceFlow::Token>> gitHubToken(std::optional<QString> login = std::nullopt);
    QCoro::Task<> setSiteAccount(std::optional<QString> account);
    // The signed-in logins are read from the keychain off the GUI thread
    // when the model is made; this ends once they are known.
    QCoro::Task<> gitHubAccountsRead();
    static void rememberGitHubAccount(const QString &login, qint64 id);
    static QString gitHubNoreplyEmail(const QString &login);
    // How the device flow waits between polls (tests wait less).
    void setDeviceFlowSleeper(GitHubDeviceFlow::Sleeper sleeper) { m_deviceFlowSleeper = std::move(sleeper); }

signals:
    void siteChanged();
    void credentialChainChanged();
    void foreignChangesChanged();
    void draftStatusChanged();
    void gitInfoChanged();
    void pendingConflictsChanged();
    void siteOriginChanged();
    void siteAccountChanged();
    void siteAccountSourceChanged();
    void pendingAccessChanged();
    void pendingBranchChoiceChanged();
    void buildClientChanged();
    void gitHubLoginChanged();
    void gitHubAccountsChanged();
    void gitHubCodeChanged();

private:
    QCoro::Task<> openGit(QString folder, QString origin);
    QString commitMessage(const std::vector<FileChange> &changes) const;
    QCoro::Task<std::optional<MergeAnswers>> askAll(std::vector<MergeConflict> conflicts);
    SiteRepository::DecideAll decideAllQuestion();
    // What the Git road replaces when it opens a site, so a failed or
    // cancelled opening can put the window back as it was.
    struct GitSnapshot;
    GitSnapshot gitSnapshot() const;
    void restore(const GitSnapshot &snapshot);
    // After a failed or cancelled Git opening.
    void putBack(const GitSnapshot &before, bool newSiteShown);

    std::shared_ptr<SiteRepository> m_site;
    std::shared_ptr<GitCredentialChain> m_credentialChain;
    QSet<QString> m_foreignChanges;
    std::optional<DraftStatus> m_draftStatus;
    QString m_gitInfo;
    QTimer *m_draftSyncTask = nullptr;
    std::optional<std::vector<MergeConflict>> m_pendingConflicts;
    std::shared_ptr<QPromise<std::optional<MergeAnswers>>> m_conflictAnswer; // plain
    std::optional<QString> m_siteOrigin;
    std::optional<QString> m_siteAccount;
    std::optional<CredentialSource> m_siteAccountSource;
    std::optional<AccessRequest> m_pendingAccess;
    std::optional<BranchChoice> m_pendingBranchChoice;
    std::shared_ptr<const BuildStatusSource> m_buildClient;
    std::unique_ptr<GitHubDeviceFlow> m_gitHub; // plain
    std::optional<QString> m_gitHubLogin;
    QStringList m_gitHubAccounts;
    std::optional<GitHubDeviceFlow::Code> m_gitHubCode;
    std::optional<std::stop_source> m_signInTask; // plain
    QFuture<void> m_gitHubAccountsRead;           // plain
    void readGitHubAccounts();
    QCoro::Task<> applyStoredGitHubAccounts(std::shared_ptr<QPromise<void>> done);
    GitHubDeviceFlow::Sleeper m_deviceFlowSleeper; // plain
    SyncDelays m_syncDelays;                        // plain
    QObject *m_questionContext = nullptr;           // plain: goes with the window

    // ==== end of the Git working copy block ====

    // ==== Publishing: publication, its problems and warnings, the build
    // watch (SiteModel+Publishing.cpp, SiteModel+Build.cpp) ====
public:
    // The problems that stopped the last publication; the problems sheet is
    // up while set.
    const std::optional<std::vector<PublishProblem>> &publishProblems() const { return m_publishProblems; }
    void setPublishProblems(std::optional<std::vector<PublishProblem>> value) { writeEqual(m_publishProblems, std::move(value), &SiteModel::publishProblemsChanged); }
    // The dead menu links found after the last publication; shown by the
    // same sheet, as warnings.
    const std::optional<std::vector<PublishProblem>> &publishWarnings() const { return m_publishWarnings; }
    void setPublishWarnings(std::optional<std::vector<PublishProblem>> value) { writeEqual(m_publishWarnings, std::move(value), &SiteModel::publishWarningsChanged); }
    // The running build watch; request_stop ends it (plain).
    const std::optional<std::stop_source> &buildTask() const { return m_buildTask; }
    // The build phase the status bar shows; none: no build line.
    const std::optional<BuildPhase> &buildPhase() const { return m_buildPhase; }
    void setBuildPhase(std::optional<BuildPhase> value) { writeEqual(m_buildPhase, std::move(value), &SiteModel::buildPhaseChanged); }
    // The last build status the host reported.
    const std::optional<BuildStatus> &buildStatus() const { return m_buildStatus; }
    void setBuildStatus(std::optional<BuildStatus> value) { writeEqual(m_buildStatus, std::move(value), &SiteModel::buildStatusChanged); }

    // Saves, commits, merges with the server, checks what goes live (unless
    // forced) and pushes to the live branch; then follows the build and
    // checks the menus. Outcomes go to status, the sheets and errorMessage.
    QCoro::Task<> publish(bool force);
    // The status line of a publication's report.
    static QString describe(const SyncReport &report);
    // The menu items that lead to no page of the site.
    QCoro::Task<std::vector<PublishProblem>> deadMenuLinks();
    // Opens the entry (or menu item) a problem concerns.
    void reveal(const PublishProblem &problem);

    // Follows the host's build of the published commit (of the live branch,
    // else of HEAD): every 10 s, up to 180 s without a report after a
    // publication, 900 s at most. Returns at once.
    void watchBuild(bool afterPublish);
    // The clock and the sleep of the build watch (tests run them in virtual
    // time). The clock keeps counting while the computer sleeps; the sleep
    // ends early with CancellationError when the token is stopped.
    struct BuildWatchTiming
    {
        std::function<std::chrono::milliseconds()> now;
        std::function<QCoro::Task<>(std::chrono::milliseconds, std::stop_token)> sleep;
        static BuildWatchTiming standard();
    };
    void setBuildWatchTiming(BuildWatchTiming timing) { m_buildWatchTiming = std::move(timing); }

signals:
    void publishProblemsChanged();
    void publishWarningsChanged();
    void buildPhaseChanged();
    void buildStatusChanged();

private:
    void reportBuildFailure(const BuildStatus &status);
    // Ends a running watch and clears its line: it belonged to the site
    // shown before.
    void endBuildWatch();
    static QCoro::Task<> runBuildWatch(QPointer<SiteModel> model, std::shared_ptr<SiteRepository> site,
                                       std::shared_ptr<GitCredentialChain> credentials,
                                       std::shared_ptr<const BuildStatusSource> client, bool afterPublish,
                                       BuildWatchTiming timing, std::stop_token stop);

    std::optional<std::vector<PublishProblem>> m_publishProblems;
    std::optional<std::vector<PublishProblem>> m_publishWarnings;
    std::optional<std::stop_source> m_buildTask; // plain
    std::optional<BuildPhase> m_buildPhase;
    std::optional<BuildStatus> m_buildStatus;
    BuildWatchTiming m_buildWatchTiming = BuildWatchTiming::standard(); // plain

    // ==== end of the publishing block ====

    // ==== The open document: its session, saves, selection transactions and
    // changes on disk (SiteModel+Session.cpp, SiteModel+Saving.cpp) ====
public:
    // The open entry's file was changed by another program while edits were
    // pending; the next save asks before it writes.
    bool changedOnDisk() const;
    // The window over which the model asks its questions.
    void setDialogWindow(QWidget *window);
    QWidget *dialogWindow() const;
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

private:
    enum class DiskAnswer { reload, overwrite, cancel };
    enum class GoneAnswer { recreate, discard, cancel };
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
    QCoro::Task<GoneAnswer> askAboutDeletionOnDisk(QString title);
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
    QCoro::Task<DiskAnswer> askAboutChangeOnDisk(QString title);
    // The rest of a selection change once the old session is saved; only
    // the latest request applies.
    QCoro::Task<> selectAfterSave(quint64 request, std::function<void()> apply);
    void watchOpenFiles();
    void fileChangedOnDisk(const QString &absolute);
    void setChangedOnDisk(bool value);
    // After this window wrote a site file other than through the session's
    // own save: a session on that file reads it again, or (with pending
    // edits) takes the written version as its base.
    void wroteSiteFile(const QString &path, const QByteArray &bytes);
    // Copies the file into the backup folder in a pool job (plain folders,
    // once per opening); the failure's text when it could not be copied.
    QCoro::Task<std::optional<QString>> backUp(QString path);

    quint64 m_sessionCount = 0;      // plain
    quint64 m_selectionRequests = 0; // plain: the latest selection change asked for
    int m_pendingSelections = 0;     // plain: selection changes waiting for a save
    // Everything of the open site the window shows; replaced whole when
    // another site opens (replaceOpenSite).
    std::unique_ptr<OpenSite> m_open;
    std::unique_ptr<FileLocks> m_fileLocks;
    QFileSystemWatcher *m_watcher = nullptr;
    QPointer<QWidget> m_dialogWindow;
    // ==== end of the open-document block ====

    // ==== Cloning a site into the websites folder (SiteModel+Clone.cpp) ====
public:
    // "git.websitesFolder" when set (read only), else "Websites" in the
    // home folder.
    static QString websitesFolder();
    // The folder name a clone of the address gets: its last path part
    // without extension; "website" for anything that names no folder.
    static QString repositoryName(const QString &url);
    // Clones from a Gitea (or any Git) server with a user name and a token,
    // the one just entered (saved to the keychain after the clone) or the
    // keychain's; writes the settings and opens the site.
    QCoro::Task<> clone(QString url, QString keychainService, QString account, std::optional<QString> newToken,
                        QString author, QString email);
    // Clones from GitHub with the signed-in account's token and opens the
    // site; nothing without a login.
    QCoro::Task<> cloneFromGitHub(QString url, QString author);
    // Why a keychain service must not give its token to this address (it
    // names another server); nothing when it may.
    static std::optional<QString> serviceRefusal(const QString &service, const QString &url);
    // Why the address is no GitHub address for the signed-in account's
    // token; nothing when it is one.
    static std::optional<QString> gitHubAddressRefusal(const QString &url);
    // Asked before a fresh clone's dependencies are installed; without one,
    // nothing is installed.
    using InstallConsent = std::function<QCoro::Task<bool>(QString command)>;
    void setCloneInstallConsent(InstallConsent consent) { m_cloneInstallConsent = std::move(consent); }

private:
    using CredentialProvider = std::function<QCoro::Task<std::optional<GitCredentials>>()>;
    // The common clone: the target folder, the clone and the schemas; the
    // working copy's folder, or none with the reason in errorMessage.
    QCoro::Task<std::optional<QString>> clone(QString url, CredentialProvider credentials);
    QCoro::Task<std::optional<QString>> prepareClonedSchemas(QString folder);
    InstallConsent m_cloneInstallConsent; // plain
    // ==== end of the cloning block ====

public:

signals:
    void modeChanged();
    void rootChanged();
    void workRootChanged();
    void workCopyLocationChanged();
    void pendingWorkCopyChanged();
    void backupRootChanged();
    void backedUpChanged();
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
    void builtPagesChanged();
    void builtAtChanged();
    void isBuildingStructureChanged();
    void selectedNodeChanged();
    void pendingNodeChanged();
    void menusChanged();
    void projectConfigChanged();
    void statusChanged();
    void errorMessageChanged();
    void ownWritesChanged();
    void authorNameChanged();
    void openingChanged();
    void unpublishedChanged();
    void requestedActionChanged();
    void siteCommandChanged();
    void showEnvironmentRequestedChanged();
    void unpreparedSiteChanged();
    void projectTreeChanged();
    void selectedFileChanged();
    void fileTextChanged();
    void loadedFileTextChanged();
    void fileIsBinaryChanged();
    void entryLoadingVisibleChanged();
    void isBusyChanged();
    // The validation timer fired: a validation run has begun.
    void validationDue();

private:
    template <class T> void writeEqual(T &slot, T value, void (SiteModel::*changed)())
    {
        if (slot == value)
            return;
        slot = std::move(value);
        emit(this->*changed)();
    }

    // Opening.
    QCoro::Task<> performOpen(QString folder);
    void setOpeningStep(const QString &step);
    void abortOpening(const QString &folder);
    // Throws the cancellation error when a running opening was cancelled.
    void checkCancelled() const;
    bool isCancelled() const;

    // Loading.
    QCoro::Task<> loadSite(QString folder);
    // Takes a site the window leaves out of the trial-build consent.
    static void forgetBuildStructure(const QString &folder);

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

    // Lists, revealing and the trash: clears the selected entry together with
    // its unsaved edits (its file moved or is gone).
    void dropSelectedEntry();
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
    // A few field and body writes on a sample, so the script is warm for
    // the first save; they stop when a save begins.
    QCoro::Task<> warmUpSaving();
    int m_savesBegun = 0; // plain
    std::shared_ptr<EntryListSources> m_listSources; // plain


    SiteMode m_mode = SiteMode::Folder;
    std::optional<QString> m_root;
    std::optional<QString> m_workRoot;
    std::optional<QString> m_workCopyLocation;
    bool m_pendingWorkCopy = false;
    std::optional<QString> m_backupRoot;
    QSet<QString> m_backedUp;
    std::shared_ptr<const Schemas> m_schemas;
    Sources m_sources;
    std::shared_ptr<const EntryLists> m_entries;
    std::shared_ptr<const SiteRoutes> m_routes;
    PathLists m_collectionRouteFiles;
    std::set<QString> m_guessedURLCollections;
    std::optional<std::vector<BuiltSite::Page>> m_builtPages;
    std::optional<QDateTime> m_builtAt;
    bool m_isBuildingStructure = false;
    std::vector<MenuRef> m_menus;
    ProjectConfig m_projectConfig;
    // The language the site's pages or configuration name, read with the
    // entries (not on every keystroke).
    std::optional<QString> m_siteLanguage;
    QString m_status;
    std::optional<QString> m_errorMessage;
    QSet<QString> m_ownWrites;
    QString m_authorName;
    std::optional<OpeningInfo> m_opening;
    std::optional<std::stop_source> m_openTask; // plain
    std::stop_source m_windowStop;              // plain
    QSet<QString> m_unpublished;
    std::optional<WebsiteAction> m_requestedAction;
    std::optional<QString> m_siteCommand;
    bool m_isBusy = false;
    std::optional<ProjectFiles::Folder> m_projectTree;
    bool m_fileIsBinary = false;
    std::shared_ptr<ScriptEngine> m_engine;
    QString m_engineFailure; // why the script engine did not start
    QTimer *m_validationTimer = nullptr;
    bool m_entryLoadingVisible = false;
    int m_activeLoads = 0;        // plain
    QTimer *m_loadingTimer = nullptr; // plain
    // Reads entry files for the lists, with a cache across openings.
    std::unique_ptr<EntryReader> m_reader;
    // The search's folded texts of each collection's entries, in list order,
    // for the entry lists they were made from.
    mutable std::shared_ptr<const EntryLists> m_searchTextsOf;
    mutable std::map<QString, std::vector<QString>> m_searchTexts;

    // ---- Live preview and environment check ----
    void setUpDuvadid();
    DuvadidServer *m_duvadid = nullptr;
    EnvironmentCheck *m_environment = nullptr;
    bool m_showEnvironmentRequested = false;
    std::optional<QString> m_unpreparedSite;
};

} // namespace Ravelsund

#include "Model/Git/GitWorkspace.h"
#include "Model/SiteModel.h"
#include "Model/Document/SiteBackups.h"

#include "Assistant/ClaudeSession.h"
#include "Platform/Launch.h"
#include "EntryDocuments/EntryReader.h"
#include "EntryDocuments/ScriptEngine.h"
#include "Foundation/CancellationError.h"
#include "Foundation/Error.h"
#include "Model/Document/DocumentSession.h"
#include "Model/Document/DraftValidation.h"
#include "Model/Preview/DuvadidServer.h"
#include "Model/Document/FileLocks.h"
#include "Model/Menus/MenuLinks.h"
#include "Model/OpenModels.h"
#include "Model/OpenSite.h"
#include "Model/Assistant/SiteAssistant.h"
#include "Model/Git/SiteCloning.h"
#include "Model/Preview/SitePreview.h"
#include "Model/ProjectFiles/SiteProjectFiles.h"
#include "Model/Opening/SiteOpening.h"
#include "Model/Lists/ReferenceFields.h"
#include "Model/Lists/CollectionOverviews.h"
#include "Model/Lists/EntryListSearch.h"
#include "Model/Lists/SiteReveal.h"
#include "Model/Document/EntryLoading.h"
#include "Model/Document/DocumentQuestions.h"
#include "Model/Scaffolding/SiteScaffolding.h"
#include "Model/Lists/SiteTrash.h"
#include "Model/Preview/TrialBuild.h"
#include "Model/Media/SiteMedia.h"
#include "SiteStructure/SiteRoutes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace Ravelsund {

std::shared_ptr<SiteModel> SiteModel::create()
{
    return create([] { return std::make_shared<ScriptEngine>(); });
}

std::shared_ptr<SiteModel> SiteModel::create(const EngineFactory &makeEngine)
{
    auto model = std::make_shared<SiteModel>(Key(), makeEngine);
    // The GitHub logins come from the keychain, which may take its time.
    model->m_git->readGitHubAccounts();
    return model;
}

SiteModel::SiteModel(Key, const EngineFactory &makeEngine)
{
    m_open = std::make_unique<OpenSite>();
    m_entryLoading = new EntryLoading(this);
    m_questions = std::make_unique<DocumentQuestions>();
    m_fileLocks = std::make_unique<FileLocks>();
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &SiteModel::fileChangedOnDisk);
    OpenModels::add(this);
    // Opening a site; the parts follow its progress.
    m_siteOpening = std::make_unique<SiteOpening>(*this);
    // The Git side: the synchronisation's timer, the build watch, the
    // questions the repository's thread puts to this window and the GitHub
    // accounts signed in on this computer.
    m_git = std::make_unique<GitWorkspace>(*this);
    m_media = std::make_unique<SiteMedia>(*this);
    // The assistant's conversation; files the window writes while it holds
    // a snapshot are taken into it.
    m_assistant = std::make_unique<SiteAssistant>(*this);
    m_cloning = std::make_unique<SiteCloning>(*this);
    m_preview = std::make_unique<SitePreview>(*this);
    m_projectFiles = std::make_unique<SiteProjectFiles>(*this);
    m_scaffolding = std::make_unique<SiteScaffolding>(*this);
    m_menuLinks = std::make_unique<MenuLinks>(*this);
    m_trialBuild = std::make_unique<TrialBuild>(*this);
    m_trash = std::make_unique<SiteTrash>(*this);
    // The draft's validation; its validators are made once a site is open.
    m_validation = std::make_unique<DraftValidation>(*this);
    m_backups = std::make_unique<SiteBackups>(*this);
    m_references = std::make_unique<ReferenceFields>(*this);
    m_overviews = std::make_unique<CollectionOverviews>(*this);
    m_search = std::make_unique<EntryListSearch>(*this);
    m_reveal = std::make_unique<SiteReveal>(*this);

    // The engine comes last; without it the window still opens and says why.
    try {
        m_engine = makeEngine();
        m_reader = std::make_unique<EntryReader>(m_engine);
    } catch (const Error &error) {
        m_engineFailure = error.description();
        m_errorMessage = tr("JS-Kern lädt nicht: %1").arg(m_engineFailure);
    } catch (const std::exception &error) {
        m_engineFailure = QString::fromUtf8(error.what());
        m_errorMessage = tr("JS-Kern lädt nicht: %1").arg(m_engineFailure);
    }
}

SiteModel::~SiteModel()
{
    // Whatever still runs for this model (a child process) ends with it.
    m_windowStop.request_stop();
    OpenModels::remove(this);
    // The build watch and an open conflict question end with the window.
    m_git->letGo();
}

const std::optional<SidebarItem> &SiteModel::sidebarSelection() const
{
    return m_open->sidebarSelection;
}

const std::optional<QString> &SiteModel::selectedEntry() const
{
    return m_open->selectedEntry;
}

const QString &SiteModel::loadedText() const
{
    return m_open->session->loadedText;
}

void SiteModel::setLoadedText(QString value)
{
    writeEqual(m_open->session->loadedText, std::move(value), &SiteModel::loadedTextChanged);
}

const JSONValue::Object &SiteModel::loadedData() const
{
    return m_open->session->loadedData;
}

void SiteModel::setLoadedData(JSONValue::Object value)
{
    writeEqual(m_open->session->loadedData, std::move(value), &SiteModel::loadedDataChanged);
}

const QString &SiteModel::loadedBody() const
{
    return m_open->session->loadedBody;
}

void SiteModel::setLoadedBody(QString value)
{
    writeEqual(m_open->session->loadedBody, std::move(value), &SiteModel::loadedBodyChanged);
}

const JSONValue::Object &SiteModel::draft() const
{
    return m_open->session->draft;
}

const QString &SiteModel::body() const
{
    return m_open->session->body;
}

const SiteModel::PathLists &SiteModel::backlinks() const
{
    return m_open->backlinks;
}

void SiteModel::setBacklinks(SiteModel::PathLists value)
{
    writeEqual(m_open->backlinks, std::move(value), &SiteModel::backlinksChanged);
}

const std::optional<QString> &SiteModel::selectedFile() const
{
    return m_open->selectedFile;
}

const QString &SiteModel::fileText() const
{
    return m_open->fileSession->text;
}

void SiteModel::setFileText(QString value)
{
    writeEqual(m_open->fileSession->text, std::move(value), &SiteModel::fileTextChanged);
}

const QString &SiteModel::loadedFileText() const
{
    return m_open->fileSession->loadedText;
}

void SiteModel::setLoadedFileText(QString value)
{
    writeEqual(m_open->fileSession->loadedText, std::move(value), &SiteModel::loadedFileTextChanged);
}

const SiteModel::Schemas &SiteModel::schemas() const
{
    return *m_open->schemas;
}

std::shared_ptr<const SiteModel::Schemas> SiteModel::sharedSchemas() const
{
    return m_open->schemas;
}

const SiteModel::Sources &SiteModel::sources() const
{
    return m_open->sources;
}

void SiteModel::setSources(Sources value)
{
    writeEqual(m_open->sources, std::move(value), &SiteModel::sourcesChanged);
}

const SiteModel::EntryLists &SiteModel::entries() const
{
    return *m_open->entries;
}

std::shared_ptr<const SiteModel::EntryLists> SiteModel::sharedEntries() const
{
    return m_open->entries;
}

const SiteRoutes *SiteModel::routes() const
{
    return m_open->routes.get();
}

std::shared_ptr<const SiteRoutes> SiteModel::sharedRoutes() const
{
    return m_open->routes;
}

const SiteModel::PathLists &SiteModel::collectionRouteFiles() const
{
    return m_open->collectionRouteFiles;
}

void SiteModel::setCollectionRouteFiles(PathLists value)
{
    writeEqual(m_open->collectionRouteFiles, std::move(value), &SiteModel::collectionRouteFilesChanged);
}

const std::set<QString> &SiteModel::guessedURLCollections() const
{
    return m_open->guessedURLCollections;
}

void SiteModel::setGuessedURLCollections(std::set<QString> value)
{
    writeEqual(m_open->guessedURLCollections, std::move(value), &SiteModel::guessedURLCollectionsChanged);
}

const std::vector<MenuRef> &SiteModel::menus() const
{
    return m_open->menus;
}

void SiteModel::setMenus(std::vector<MenuRef> value)
{
    writeEqual(m_open->menus, std::move(value), &SiteModel::menusChanged);
}

const ProjectConfig &SiteModel::projectConfig() const
{
    return m_open->projectConfig;
}

void SiteModel::setProjectConfig(ProjectConfig value)
{
    writeEqual(m_open->projectConfig, std::move(value), &SiteModel::projectConfigChanged);
}

void SiteModel::setStatus(QString value, StatusLine::Ticket ticket)
{
    // Announced when the report or what the line shows changed.
    const QString text = m_status.text();
    const QString shown = m_status.shown();
    m_status.write(ticket, std::move(value));
    if (m_status.text() != text || m_status.shown() != shown)
        emit statusChanged();
}

void SiteModel::setRunningStatus(StatusLine::Ticket ticket, QString doing)
{
    const QString before = m_status.shown();
    m_status.setRunning(ticket, std::move(doing));
    if (m_status.shown() != before)
        emit statusChanged();
}

void SiteModel::endRunningStatus(StatusLine::Ticket ticket)
{
    const QString before = m_status.shown();
    m_status.endRunning(ticket);
    if (m_status.shown() != before)
        emit statusChanged();
}

const std::optional<WebsiteAction> &SiteModel::requestedAction() const
{
    return m_open->requestedAction;
}

void SiteModel::setRequestedAction(std::optional<WebsiteAction> value)
{
    writeEqual(m_open->requestedAction, std::move(value), &SiteModel::requestedActionChanged);
}

const std::optional<QString> &SiteModel::setupCommit() const
{
    return m_open->setupCommit;
}

void SiteModel::setSetupCommit(std::optional<QString> value)
{
    writeEqual(m_open->setupCommit, std::move(value), &SiteModel::setupCommitChanged);
}

void SiteModel::setSchemas(Schemas value)
{
    // Schemas have no equality: every write is announced.
    m_open->schemas = std::make_shared<const Schemas>(std::move(value));
    emit schemasChanged();
}

void SiteModel::setEntries(EntryLists value)
{
    if (*m_open->entries == value)
        return;
    m_open->entries = std::make_shared<const EntryLists>(std::move(value));
    emit entriesChanged();
}

void SiteModel::setRoutes(std::shared_ptr<const SiteRoutes> value)
{
    m_open->routes = std::move(value);
    emit routesChanged();
}

void SiteModel::setSidebarSelection(std::optional<SidebarItem> value)
{
    const bool changed = m_open->sidebarSelection != value;
    writeEqual(m_open->sidebarSelection, std::move(value), &SiteModel::sidebarSelectionChanged);
    // Another place in the sidebar: nothing stays selected in the lists.
    if (changed) {
        setSelectedEntry(std::nullopt);
        setSelectedFile(std::nullopt);
    }
}

void SiteModel::setSelectedEntry(std::optional<QString> value)
{
    if (m_open->selectedEntry == value)
        return;
    m_open->selectedEntry = std::move(value);
    // A document of its own: loads, saves and validations started for the
    // entry before act on that one only.
    beginSession();
    ++m_selectionGeneration;
    m_validation->clear();
    emit selectedEntryChanged();
    launch(loadSelectedEntry());
}

void SiteModel::setDraft(JSONValue::Object value)
{
    if (m_open->session->draft != value)
        ++m_open->session->edits;
    writeEqual(m_open->session->draft, std::move(value), &SiteModel::draftChanged);
    m_validation->schedule();
}

void SiteModel::setBody(QString value)
{
    if (m_open->session->body == value)
        return;
    ++m_open->session->edits;
    m_open->session->body = std::move(value);
    emit bodyChanged();
    m_validation->schedule();
}

void SiteModel::setSelectedFile(std::optional<QString> value)
{
    if (m_open->selectedFile == value)
        return;
    m_open->selectedFile = std::move(value);
    beginFileSession();
    emit selectedFileChanged();
    m_projectFiles->loadSelectedFile();
    watchOpenFiles();
}


bool SiteModel::isTrash() const
{
    if (!m_open->sidebarSelection)
        return false;
    switch (m_open->sidebarSelection->kind) {
    case SidebarItem::Kind::Trash:
        return true;
    case SidebarItem::Kind::Collection:
    case SidebarItem::Kind::Folder:
        return m_open->sidebarSelection->name == trashCollection();
    default:
        return false;
    }
}

std::optional<QString> SiteModel::selectedCollection() const
{
    return m_open->sidebarSelection ? m_open->sidebarSelection->selectedCollection() : std::nullopt;
}

QString SiteModel::selectedFolder() const
{
    return m_open->sidebarSelection ? m_open->sidebarSelection->selectedFolder() : QString();
}

std::optional<QString> SiteModel::commandRunningForSite() const
{
    if (!m_root)
        return std::nullopt;
    // Sites are compared by their real folder: a window that opened the site
    // through a symbolic link works on the same files. A folder that is gone
    // is compared by its cleaned path.
    const auto folder = [](const QString &root) {
        const QString canonical = QFileInfo(root).canonicalFilePath();
        return canonical.isEmpty() ? QDir::cleanPath(QDir(root).absolutePath()) : canonical;
    };
    std::optional<QString> site;
    for (const SiteModel *model : OpenModels::all()) {
        if (!model->m_root || !model->m_siteCommand)
            continue;
        if (!site)
            site = folder(*m_root);
        if (folder(*model->m_root) == *site)
            return model->m_siteCommand;
    }
    return std::nullopt;
}

QCoro::Task<bool> SiteModel::engineReady()
{
    if (m_engine && m_engineFailure.isEmpty()) {
        // The engine starts on its own thread; a script that does not load
        // shows here, before anything of the site is read.
        try {
            co_await m_engine->ready();
        } catch (const Error &error) {
            m_engineFailure = error.description();
        } catch (const std::exception &error) {
            m_engineFailure = QString::fromUtf8(error.what());
        }
    }
    co_return m_engine && m_engineFailure.isEmpty();
}

QString SiteModel::windowTitle() const
{
    if (!m_root)
        return tr("Ravelsund CMS – Vorschau");
    const QString folder = QFileInfo(QDir::cleanPath(*m_root)).fileName();
    if (m_mode == SiteMode::Git)
        return folder + QStringLiteral(" · ") + m_git->authorName();
    return folder;
}

void SiteModel::launch(const QObject *guard, QCoro::Task<> task)
{
    // The model stays alive while the work runs (the report holds it until
    // the work ends); an error of work whose view is gone is only logged.
    Ravelsund::launch(guard, std::move(task),
                      [model = QPointer<SiteModel>(this), keep = weak_from_this().lock()](const QString &error) {
                          if (model)
                              model->setErrorMessage(error);
                      });
}

int SiteModel::runningTasks()
{
    return launchedTasks();
}

void SiteModel::finishRunningTasks(std::chrono::milliseconds limit)
{
    finishLaunchedTasks(limit);
}

void SiteModel::stopWork()
{
    // Everything the window started ends with it: its commands and checks
    // (through the stop token), the conversation's agent and the preview
    // server, each with its process group.
    m_windowStop.request_stop();
    m_git->stopBuildWatch();
    m_siteOpening->cancelOpening();
    m_assistant->claude()->end();
    m_preview->duvadid()->shutdown();
}

void SiteModel::stopAllWork()
{
    for (SiteModel *model : OpenModels::all())
        model->stopWork();
}

void SiteModel::noteOwnWrites(const QStringList &paths)
{
    QSet<QString> writes = m_git->ownWrites();
    for (const QString &path : paths)
        writes.insert(path);
    m_git->setOwnWrites(std::move(writes));
    // Every write of the window, also a second one of the same path or one
    // of a path written before the conversation began, is the person's own
    // and goes into the conversation's snapshot as it is now.
    m_assistant->claude()->adopt(paths);
}

} // namespace Ravelsund

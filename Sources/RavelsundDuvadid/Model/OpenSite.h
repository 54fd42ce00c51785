#pragma once

#include "Media/MediaLibrary.h"
#include "Model/Document/DocumentSession.h"
#include "Model/Lists/EntryRef.h"
#include "Model/Lists/SidebarItem.h"
#include "Model/Media/MediaItem.h"
#include "Model/Menus/MenuPlace.h"
#include "Model/Menus/MenuRef.h"
#include "Model/Menus/MenuTarget.h"
#include "Model/WebsiteAction.h"
#include "ProjectModel/CollectionSchema.h"
#include "ProjectModel/CollectionSource.h"
#include "ProjectModel/ProjectConfig.h"
#include "ProjectModel/ProjectFiles.h"
#include "SiteStructure/BuiltSite.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace Ravelsund {

class EntryDigests;
struct EntryListSources;
class SiteRoutes;

// What belongs to the one site a window has open and shows: the project as
// read (schemas, entry lists, routes, menus, configuration), the open
// document's sessions, the selection in the sidebar, the lists and the
// editor, the media state, the project tree and the trial build's pages.
// The model holds one and replaces it whole when another site opens, so
// nothing of the site before is reset by hand or left behind; the
// replacement announces every field through its table, which names each
// field (a field without a line there does not compile). The Git side of
// the site is the Git workspace's own value (GitSite), replaced the same way.
struct OpenSite
{
    // The site's identity in its window: a new one each time another site
    // opens (SiteModel::siteIdentity).
    quint64 identity = 0;

    // The project as the window read it: the collections' schemas and
    // sources, the configuration, the entry lists with the route map made
    // from them, the menus, and the language the site's pages name.
    std::shared_ptr<const std::vector<CollectionSchema>> schemas =
        std::make_shared<const std::vector<CollectionSchema>>();
    std::map<QString, CollectionSource> sources;
    ProjectConfig projectConfig;
    std::set<QString> guessedURLCollections;
    std::shared_ptr<const std::map<QString, std::vector<EntryRef>>> entries =
        std::make_shared<const std::map<QString, std::vector<EntryRef>>>();
    std::shared_ptr<const SiteRoutes> routes;
    std::map<QString, QStringList> collectionRouteFiles;
    std::vector<MenuRef> menus;
    std::optional<QString> siteLanguage;
    // What the last reading of the lists was made from.
    std::shared_ptr<EntryListSources> listSources;
    // A Website command for the window that it has not taken yet.
    std::optional<WebsiteAction> requestedAction;
    // The message of the set-up commit a new site still lacks (Git knew no
    // name or e-mail when it was made); the window offers to make it.
    std::optional<QString> setupCommit;

    // The selected entry's session and the open project file's.
    std::shared_ptr<DocumentSession> session = std::make_shared<DocumentSession>();
    std::shared_ptr<DocumentSession> fileSession =
        std::make_shared<DocumentSession>(0, DocumentSession::Kind::projectFile, std::nullopt, QString());

    std::optional<SidebarItem> sidebarSelection;
    std::optional<QString> selectedEntry;
    std::optional<QString> selectedFile;
    // The selected menu node of a menu entry, and the one to select once
    // the entry's load ends.
    std::optional<std::vector<int>> selectedNode;
    std::optional<std::vector<int>> pendingNode;
    // The entries that link to each path of the selected entry.
    std::map<QString, QStringList> backlinks;
    std::vector<MenuPlace> menuPlacements;
    std::vector<MenuTarget> menuTargets;

    // Media.
    std::vector<MediaLibrary::File> mediaFiles;
    std::map<QString, QStringList> mediaUsage;
    std::map<QString, QStringList> mediaAlts;
    std::map<QString, QString> mediaEntryTitles;
    std::optional<QString> selectedMedia;
    std::vector<MediaItem> entryMedia;

    // What the last reading of the entry lists made of each entry.
    std::shared_ptr<EntryDigests> entryDigests;

    // The project tree the sidebar shows, and whether the open project
    // file is binary.
    std::optional<ProjectFiles::Folder> projectTree;
    bool fileIsBinary = false;
    // The last trial build's pages and when it ended.
    std::optional<std::vector<BuiltSite::Page>> builtPages;
    std::optional<QDateTime> builtAt;
};

} // namespace Ravelsund

#pragma once

#include "Media/MediaLibrary.h"
#include "Model/Document/DocumentSession.h"
#include "Model/Media/MediaItem.h"
#include "Model/Menus/MenuPlace.h"
#include "Model/Menus/MenuTarget.h"
#include "Model/Lists/SidebarItem.h"
#include "ProjectModel/ProjectFiles.h"
#include "SiteStructure/BuiltSite.h"

#include <QDateTime>

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace Ravelsund {

class EntryDigests;

// What belongs to the one site a window has open and shows: the open
// document's sessions, the selection in the sidebar, the lists and the
// editor, the media state, the project tree and the trial build's pages.
// The model holds one and replaces it whole when another site opens, so
// nothing of the site before is reset by hand or left behind.
struct OpenSite
{
    OpenSite()
        : session(std::make_shared<DocumentSession>()),
          fileSession(std::make_shared<DocumentSession>(0, DocumentSession::Kind::projectFile, std::nullopt, QString()))
    {
    }

    // The selected entry's session and the open project file's.
    std::shared_ptr<DocumentSession> session;
    std::shared_ptr<DocumentSession> fileSession;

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

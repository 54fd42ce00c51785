#pragma once

#include <QStackedWidget>

namespace Ravelsund {

class CollectionInfoView;
class EntryListView;
class MediaLibraryView;
class PagesView;
class ProjectFileList;
class SiteModel;
class WindowViewState;

// The middle column of a site window: the project file list while a project
// folder is selected in the sidebar, the entry list for every other
// selection (a collection, a folder, the trash, or none), the media library
// while the media item is selected, a collection's overview while that
// is selected, and the page tree for the pages item.
class ListColumn : public QStackedWidget
{
    Q_OBJECT
public:
    ListColumn(SiteModel *model, WindowViewState *state, QWidget *parent = nullptr);

    EntryListView *entryList() const { return m_entries; }
    ProjectFileList *fileList() const { return m_files; }
    // The media library while the sidebar's media item is selected.
    MediaLibraryView *mediaLibrary() const { return m_media; }
    CollectionInfoView *collectionInfo() const { return m_info; }
    // The page tree while the sidebar's pages item is selected.
    PagesView *pages() const { return m_pages; }

private:
    void showSelection();

    SiteModel *m_model;
    EntryListView *m_entries;
    ProjectFileList *m_files;
    MediaLibraryView *m_media = nullptr;
    CollectionInfoView *m_info;
    PagesView *m_pages;
};

} // namespace Ravelsund

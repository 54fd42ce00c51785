#pragma once

#include <QStackedWidget>

namespace Ravelsund {

class CollectionInfoView;
class EntryListView;
class ProjectFileList;
class SiteModel;
class WindowViewState;

// The middle column of a site window: the project file list while a project
// folder is selected in the sidebar, the entry list for every other
// selection (a collection, a folder, the trash, or none), and a collection's
// overview while that is selected.
class ListColumn : public QStackedWidget
{
    Q_OBJECT
public:
    ListColumn(SiteModel *model, WindowViewState *state, QWidget *parent = nullptr);

    EntryListView *entryList() const { return m_entries; }
    ProjectFileList *fileList() const { return m_files; }
    CollectionInfoView *collectionInfo() const { return m_info; }

private:
    void showSelection();

    SiteModel *m_model;
    EntryListView *m_entries;
    ProjectFileList *m_files;
    CollectionInfoView *m_info;
};

} // namespace Ravelsund

#pragma once

#include <QWidget>

#include <optional>

class QListView;
class QMenu;
class QModelIndex;
class QToolButton;

namespace Ravelsund {

class ListHeader;
class ListSelection;
class ProjectFileListModel;
class SiteModel;
class ContentUnavailableView;
class WindowViewState;

// The list column while a project folder is selected in the sidebar: the
// files directly in that folder under a header with the folder's name, the
// number of files and the buttons "Neue Datei" and "Im Dateimanager zeigen".
// Selecting a row makes it the model's selected file through the model's
// selection rule.
class ProjectFileList : public QWidget
{
    Q_OBJECT
public:
    ProjectFileList(SiteModel *model, WindowViewState *state, QWidget *parent = nullptr);

    ProjectFileListModel *rows() const { return m_rows; }
    QListView *list() const { return m_list; }
    ListHeader *header() const { return m_header; }
    ContentUnavailableView *emptyView() const { return m_empty; }
    QToolButton *newFileButton() const { return m_newFile; }
    QToolButton *revealButton() const { return m_reveal; }
    // The folder the header stands for ("" for the site folder).
    QString folder() const;
    // The context menu of a row (caller owns it).
    QMenu *contextMenu(const QModelIndex &index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showHeader();
    void revealFromHeader();
    void placeEmptyView();

    SiteModel *m_model;
    WindowViewState *m_state;
    ProjectFileListModel *m_rows;
    ListHeader *m_header;
    QListView *m_list;
    ContentUnavailableView *m_empty;
    QToolButton *m_newFile;
    QToolButton *m_reveal;
    ListSelection *m_selection;
};

} // namespace Ravelsund

#pragma once

#include <QWidget>

#include <optional>

class QAction;
class QListView;
class QMenu;
class QModelIndex;
class QToolButton;
class QVBoxLayout;

namespace Ravelsund {

class EntryListModel;
class ListHeader;
class ListSelection;
class SearchField;
class SiteModel;
class ContentUnavailableView;
class WindowViewState;

// The list column for a collection, one of its folders, the trash or no
// selection: a header with the title, the number of entries and the buttons
// "Neuer Eintrag" and "Im Dateimanager zeigen", hints about addresses a fixed page
// serves, the search field, and the entries. A message stands over the list
// when there is nothing to show. Selecting a row goes through the model's
// selection rule.
class EntryListView : public QWidget
{
    Q_OBJECT
public:
    EntryListView(SiteModel *model, WindowViewState *state, QWidget *parent = nullptr);

    EntryListModel *rows() const { return m_rows; }
    QListView *list() const { return m_list; }
    ListHeader *header() const { return m_header; }
    SearchField *searchField() const { return m_search; }
    ContentUnavailableView *emptyView() const { return m_empty; }
    QToolButton *newEntryButton() const { return m_newEntry; }
    QToolButton *revealButton() const { return m_reveal; }
    QWidget *routeHints() const { return m_hints; }
    // The context menu of a row (caller owns it).
    QMenu *contextMenu(const QModelIndex &index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showList();
    void showRouteHints();
    void selectionKeyChanged();
    void placeEmptyView();
    void newEntry();

    SiteModel *m_model;
    WindowViewState *m_state;
    EntryListModel *m_rows;
    ListHeader *m_header;
    QToolButton *m_newEntry;
    QToolButton *m_reveal;
    QToolButton *m_claude; // the assistant toggle
    QWidget *m_hints;
    QVBoxLayout *m_hintRows;
    SearchField *m_search;
    QListView *m_list;
    ContentUnavailableView *m_empty;
    ListSelection *m_selection;
    std::optional<QString> m_key; // the collection key the search belongs to
};

} // namespace Ravelsund

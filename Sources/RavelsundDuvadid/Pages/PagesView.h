#pragma once

#include "SiteStructure/SitePage.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>

class QGridLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QStandardItem;
class QStandardItemModel;
class QTreeView;

namespace Ravelsund {

class BusyIndicator;
class ContentUnavailableView;
class SiteModel;
struct SitePageNode;

// The open site's pages as a tree of addresses, with a bar above that
// offers the trial build (asking for consent once per site) and tells how
// the tree was found. Clicking a page opens its source. The tree is read
// from the model when its inputs change, not on each paint.
class PagesView : public QWidget
{
    Q_OBJECT
public:
    explicit PagesView(SiteModel *model, QWidget *parent = nullptr);
    ~PagesView() override;

    QTreeView *tree() const { return m_tree; }
    QStandardItemModel *rows() const { return m_rows; }
    ContentUnavailableView *emptyView() const { return m_empty; }
    QLabel *barText() const { return m_barText; }
    QLabel *barSymbol() const { return m_barSymbol; }
    // The bar's button; hidden while a build runs or another command of the
    // site runs.
    QPushButton *buildButton() const { return m_button; }
    // "Es läuft schon „…“ in dieser Website." in place of the button.
    QLabel *blockedLabel() const { return m_blocked; }
    BusyIndicator *busyIndicator() const { return m_busy; }
    // The consent alert is shown.
    bool isAskingToBuild() const { return m_askBuild; }
    // How often the tree was read from the model (tests, benchmarks).
    int treeReads() const { return m_treeReads; }

    // Reads the tree now (also done on the model's signals, once per turn
    // of the event loop while the view is visible).
    void refreshTree();

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refreshBar();
    void placeButton();
    void scheduleTreeRefresh();
    void followOtherWindows();
    void startBuild();
    void open(const QModelIndex &index);
    QStandardItem *row(const SitePageNode &node);
    static QCoro::Task<> askToBuild(QPointer<PagesView> view, std::shared_ptr<SiteModel> model);

    SiteModel *m_model;
    QGridLayout *m_barLayout;
    QLabel *m_barSymbol;
    BusyIndicator *m_busy;
    QLabel *m_barText;
    QPushButton *m_button;
    QLabel *m_blocked;
    QStackedWidget *m_content;
    ContentUnavailableView *m_empty;
    QTreeView *m_tree;
    QStandardItemModel *m_rows;
    QHash<QString, SitePage> m_pages; // by node id
    bool m_askBuild = false;
    bool m_buttonBelow = false;
    bool m_treeDirty = true;
    bool m_treeQueued = false;
    int m_treeReads = 0;
};

} // namespace Ravelsund

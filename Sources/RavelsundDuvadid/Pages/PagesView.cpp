/*
 * Shows the site's pages as a tree below a bar that says whether the list was matched with a build
 * and offers to start one. Signals of the model and its trial build drive both: the bar is
 * refreshed at once, the tree at most once per turn of the event loop and only while the view is
 * visible. A tree refresh replaces the rows together with m_pages, which maps node ids to pages,
 * and a click finds its page there. The button builds directly once the user has agreed, and asks
 * first otherwise.
 */
#include "Pages/PagesView.h"

#include "Model/OpenModels.h"
#include "Model/SiteModel.h"
#include "Model/Preview/TrialBuild.h"
#include "Pages/PageRow.h"
#include "Pages/PageRowDelegate.h"
#include "Platform/BusyIndicator.h"
#include "Platform/ContentUnavailableView.h"
#include "Platform/DialogPresenter.h"
#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace Ravelsund {

namespace {

constexpr int barSymbolSize = 16;

// The bar across the top: one shade off the content, a hairline below.
class Bar : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // The colours are looked up at each paint, so a changed palette shows with the next one.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), SemanticColors::color(SemanticColor::sidebarBackground, palette()));
        painter.fillRect(QRect(0, height() - 1, width(), 1),
                         SemanticColors::color(SemanticColor::separator, palette()));
    }
};

QFont callout(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(12);
    return font;
}

// The colour stays set on the widget itself, so a text whose colour depends on the state needs a
// call at each change.
void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

// The ids of the expanded rows below parent.
void collectExpanded(const QTreeView *tree, const QStandardItemModel *rows, const QModelIndex &parent,
                     QSet<QString> &into)
{
    for (int i = 0; i < rows->rowCount(parent); ++i) {
        const QModelIndex index = rows->index(i, 0, parent);
        // Only expanded rows are descended into, so what was open inside a closed folder is not
        // remembered.
        if (tree->isExpanded(index)) {
            into.insert(index.data(PageRow::NodeID).toString());
            collectExpanded(tree, rows, index, into);
        }
    }
}

// The counterpart of collectExpanded, parents before children. Ids that no longer exist are passed
// over, and rows that are new stay collapsed.
void restoreExpanded(QTreeView *tree, const QStandardItemModel *rows, const QModelIndex &parent,
                     const QSet<QString> &ids)
{
    for (int i = 0; i < rows->rowCount(parent); ++i) {
        const QModelIndex index = rows->index(i, 0, parent);
        if (ids.contains(index.data(PageRow::NodeID).toString())) {
            tree->expand(index);
            restoreExpanded(tree, rows, index, ids);
        }
    }
}

} // namespace

PagesView::PagesView(SiteModel *model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("pagesView"));
    setWindowTitle(tr("Seiten"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new Bar(this);
    bar->setObjectName(QStringLiteral("buildBar"));
    // Symbol and text side by side; the button beside them where the
    // column is wide, below them at the trailing edge where it is narrow.
    m_barLayout = new QGridLayout(bar);
    m_barLayout->setContentsMargins(10, 10, 10, 10);
    m_barLayout->setHorizontalSpacing(8);
    m_barLayout->setVerticalSpacing(8);
    m_barSymbol = new QLabel(bar);
    m_barSymbol->setFixedSize(barSymbolSize, barSymbolSize);
    m_busy = new BusyIndicator(barSymbolSize, bar);
    m_barText = new QLabel(bar);
    m_barText->setObjectName(QStringLiteral("buildBarText"));
    m_barText->setFont(callout(font()));
    m_barText->setWordWrap(true);
    // Ignored keeps the text's own width out of the layout, so a long sentence wraps instead of
    // holding the column wide.
    m_barText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_button = new QPushButton(bar);
    m_button->setObjectName(QStringLiteral("buildButton"));
    m_blocked = new QLabel(bar);
    m_blocked->setObjectName(QStringLiteral("buildBlocked"));
    m_blocked->setFont(callout(font()));
    m_blocked->setWordWrap(true);
    m_blocked->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextColor(m_blocked, SemanticColors::color(SemanticColor::secondaryText, palette()));
    // Symbol and busy indicator share one cell, as refreshBar shows just one of them at a time.
    auto *symbols = new QHBoxLayout;
    symbols->setContentsMargins(0, 0, 0, 0);
    symbols->addWidget(m_barSymbol);
    symbols->addWidget(m_busy);
    m_barLayout->addLayout(symbols, 0, 0, Qt::AlignTop);
    m_barLayout->addWidget(m_barText, 0, 1);
    m_barLayout->setColumnStretch(1, 1);
    // Neither the button nor the blocked text is in the grid yet; this call puts them there for
    // the first time.
    placeButton();
    layout->addWidget(bar);

    m_content = new QStackedWidget(this);
    m_empty =
        new ContentUnavailableView(QStringLiteral("globe"), tr("Keine Seiten gefunden"),
                                   tr("In src/pages liegt keine Seite, und kein Eintrag hat eine Adresse."), m_content);
    m_rows = new QStandardItemModel(this);
    m_tree = new QTreeView(m_content);
    m_tree->setObjectName(QStringLiteral("pageTree"));
    m_tree->setModel(m_rows);
    m_tree->setHeaderHidden(true);
    // The view does not take ownership of a delegate, so the tree is given as its parent.
    m_tree->setItemDelegate(new PageRowDelegate(m_tree));
    m_tree->setFrameShape(QFrame::NoFrame);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setMouseTracking(true);
    m_tree->setAccessibleName(tr("Seiten"));
    m_content->addWidget(m_empty);
    m_content->addWidget(m_tree);
    layout->addWidget(m_content, 1);

    // A click opens the page's source; Enter does the same.
    connect(m_tree, &QTreeView::clicked, this, &PagesView::open);
    connect(m_tree, &QTreeView::activated, this, &PagesView::open);
    connect(m_button, &QPushButton::clicked, this, &PagesView::startBuild);

    for (auto signal : {&SiteModel::routesChanged, &SiteModel::entriesChanged})
        connect(m_model, signal, this, &PagesView::scheduleTreeRefresh);
    // builtPagesChanged is connected twice: here for the rows, below for the number of pages in
    // the bar.
    connect(m_model->trialBuild(), &TrialBuild::builtPagesChanged, this, &PagesView::scheduleTreeRefresh);
    for (auto signal : {&TrialBuild::isBuildingStructureChanged, &TrialBuild::builtAtChanged,
                        &TrialBuild::builtPagesChanged})
        connect(m_model->trialBuild(), signal, this, &PagesView::refreshBar);
    for (auto signal : {&SiteModel::siteCommandChanged, &SiteModel::rootChanged})
        connect(m_model, signal, this, &PagesView::refreshBar);
    // The tree is not read here; showEvent does that when it is marked dirty.
    refreshBar();
}

PagesView::~PagesView() = default;

// Catches up on what was missed while hidden: windows opened since, the state of the bar, and tree
// changes that scheduleTreeRefresh only noted in m_treeDirty.
void PagesView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followOtherWindows();
    refreshBar();
    if (m_treeDirty)
        refreshTree();
}

bool PagesView::event(QEvent *event)
{
    // Another window may have started or ended a command of the site.
    if (event->type() == QEvent::WindowActivate) {
        followOtherWindows();
        refreshBar();
    }
    // The activation is only watched. Every event still has to reach the base class, which passes
    // it on to handlers such as showEvent and resizeEvent.
    return QWidget::event(event);
}

void PagesView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeButton();
}

// Runs at each resize but moves the widgets only when the width crosses the limit: from 519 to 520
// the button goes from below the text to beside it, from 520 to 900 nothing happens. The indexOf
// test lets the first call through, whatever m_buttonBelow holds then.
void PagesView::placeButton()
{
    const bool narrow = width() < 520;
    if (m_barLayout->indexOf(m_button) >= 0 && narrow == m_buttonBelow)
        return;
    m_buttonBelow = narrow;
    m_barLayout->removeWidget(m_button);
    m_barLayout->removeWidget(m_blocked);
    if (narrow) {
        // Button and blocked text are put in the same cell; refreshBar never shows both.
        m_barLayout->addWidget(m_button, 1, 1, Qt::AlignRight);
        m_barLayout->addWidget(m_blocked, 1, 1);
    } else {
        m_barLayout->addWidget(m_button, 0, 2, Qt::AlignVCenter);
        m_barLayout->addWidget(m_blocked, 0, 2);
    }
    // With its Ignored policy the label asks for no width, and beside the text the stretch goes to
    // column 1, so it needs a minimum there. Below the text it sits in the stretched column
    // itself.
    m_blocked->setMinimumWidth(narrow ? 0 : 200);
}

// Called again at each show and activation, so that windows opened in the meantime are followed
// too. UniqueConnection drops the repeats; it works with member functions but not with lambdas, so
// the slot has to stay a method.
void PagesView::followOtherWindows()
{
    for (SiteModel *other : OpenModels::all()) {
        // The constructor has already connected the view's own model.
        if (other == m_model)
            continue;
        connect(other, &SiteModel::siteCommandChanged, this, &PagesView::refreshBar, Qt::UniqueConnection);
        connect(other, &SiteModel::rootChanged, this, &PagesView::refreshBar, Qt::UniqueConnection);
    }
}

// Sets the whole bar from the current state, so any signal can lead here and the order of signals
// does not matter. There are three states: building, matched with a build, and not matched;
// outside a build, a running command of the site replaces the button by a text.
void PagesView::refreshBar()
{
    const bool building = m_model->trialBuild()->isBuildingStructure();
    const auto &builtAt = m_model->trialBuild()->builtAt();
    const auto &builtPages = m_model->trialBuild()->builtPages();
    m_busy->setVisible(building);
    m_barSymbol->setVisible(!building);
    if (building) {
        m_barText->setText(tr("Baue die Website …"));
        setTextColor(m_barText, palette().color(QPalette::Text));
        m_button->hide();
        m_blocked->hide();
        // The hidden button keeps its old text and palette; the next refresh after the build sets
        // them before showing it again.
        return;
    }

    // The text needs the time from one and the count from the other, so with only one of them set
    // the bar reads as not matched.
    const bool matched = builtAt && builtPages;
    QString symbol;
    QColor symbolColor;
    if (matched) {
        symbol = QStringLiteral("checkmark.seal");
        symbolColor = SemanticColors::color(SemanticColor::green, palette());
        const QString time = QLocale(QLocale::German).toString(builtAt->toLocalTime().time(), QLocale::ShortFormat);
        m_barText->setText(tr("Mit Build von %1 abgeglichen: %2 Seiten").arg(time).arg(builtPages->size()));
        setTextColor(m_barText, palette().color(QPalette::Text));
        // Room for two lines and 2 pixels more: a line spacing of 15 gives 32. The longer text of
        // the other branch gets three lines.
        m_barText->setMaximumHeight(QFontMetrics(m_barText->font()).lineSpacing() * 2 + 2);
        m_button->setText(tr("Neu abgleichen"));
        m_button->setToolTip(QString());
        // An empty palette takes back the accent colours set in the other branch, and the button
        // inherits its colours again.
        m_button->setPalette(QPalette());
    } else {
        symbol = QStringLiteral("info.circle");
        symbolColor = SemanticColors::color(SemanticColor::secondaryText, palette());
        m_barText->setText(tr("Ohne Build bestimmt: Seiten aus dynamischen Routen und Paketen fehlen evtl."));
        setTextColor(m_barText, symbolColor);
        m_barText->setMaximumHeight(QFontMetrics(m_barText->font()).lineSpacing() * 3 + 2);
        m_button->setText(tr("Mit Build abgleichen"));
        m_button->setToolTip(tr("Baut die Website einmal (astro build, in einen temporären Ordner) und ergänzt die "
                                "Liste um alle Seiten, die wirklich entstehen"));
        // The prominent form: filled with the accent colour.
        QPalette prominent = palette();
        prominent.setColor(QPalette::Button, palette().color(QPalette::Highlight));
        prominent.setColor(QPalette::ButtonText, palette().color(QPalette::HighlightedText));
        m_button->setPalette(prominent);
    }
    m_barSymbol->setPixmap(SymbolIcon::icon(symbol, symbolColor).pixmap(barSymbolSize, barSymbolSize));
    m_barSymbol->setProperty(SymbolIcon::symbolProperty, symbol);

    // While another command of the site runs, a build would wait for it:
    // the bar says so instead of offering the button.
    const std::optional<QString> running = m_model->root() ? m_model->commandRunningForSite() : std::nullopt;
    // Without an open root no command is looked up, and the button is shown.
    m_button->setVisible(!running);
    m_blocked->setVisible(running.has_value());
    if (running)
        m_blocked->setText(tr("Es läuft schon „%1“ in dieser Website.").arg(*running));
}

// Merges bursts of changes: if routes, entries and built pages change in one turn of the event
// loop, the first signal queues the timer and the others only set the flag, so the tree is read
// once. While the view is hidden nothing is queued, and showEvent reads the tree later.
void PagesView::scheduleTreeRefresh()
{
    m_treeDirty = true;
    if (m_treeQueued || !isVisible())
        return;
    m_treeQueued = true;
    // With this as its context the call is dropped if the view is destroyed first.
    QTimer::singleShot(0, this, [this] {
        m_treeQueued = false;
        // Checked again because the view may have been hidden since, or showEvent may already have
        // read the tree.
        if (m_treeDirty && isVisible())
            refreshTree();
    });
}

// Builds the item of a node with everything below it, and enters each page it meets in m_pages.
// The item belongs to the caller until it is appended to a parent. A node with a page can have
// children as well, so the children are handled outside the branch.
QStandardItem *PagesView::row(const SitePageNode &node)
{
    auto *item = new QStandardItem;
    item->setData(node.id, PageRow::NodeID);
    if (node.page) {
        const SitePage &page = *node.page;
        const QString title = PageRow::title(node, page);
        item->setText(title);
        item->setData(PageRow::symbol(page), PageRow::Symbol);
        item->setData(PageRow::detail(page), PageRow::Detail);
        item->setData(PageRow::badge(page), PageRow::Badge);
        item->setData(true, PageRow::HasPage);
        item->setToolTip(PageRow::help(page));
        item->setData(title + QStringLiteral(", ") + page.url, Qt::AccessibleTextRole);
        // Only nodes with a page are entered, which is how open tells them from folders.
        m_pages.insert(node.id, page);
    } else {
        // Detail and Badge are left unset for a folder and read back as empty strings.
        item->setText(node.name);
        item->setData(QStringLiteral("folder"), PageRow::Symbol);
        item->setData(false, PageRow::HasPage);
        item->setData(node.name, Qt::AccessibleTextRole);
    }
    if (node.children) {
        for (const SitePageNode &child : *node.children)
            item->appendRow(row(child));
    }
    return item;
}

// Replaces all rows, then puts back the expansion, the current row and the scroll position. Model
// indexes do not survive the rebuild, so the first two are remembered by node id.
void PagesView::refreshTree()
{
    // Cleared before the read, so a change signalled during it marks the tree dirty again.
    m_treeDirty = false;
    ++m_treeReads;
    const std::vector<SitePageNode> nodes = m_model->trialBuild()->sitePageTree();

    QSet<QString> expanded;
    collectExpanded(m_tree, m_rows, {}, expanded);
    const int scroll = m_tree->verticalScrollBar()->value();
    // Without a current row the index is invalid and the id empty, so nothing is selected again
    // below.
    const QString current = m_tree->currentIndex().data(PageRow::NodeID).toString();

    // Emptied together with the rows and filled again by row(), so that map and tree come from the
    // same read.
    m_pages.clear();
    m_rows->clear();
    QStandardItem *top = m_rows->invisibleRootItem();
    QList<QStandardItem *> items;
    items.reserve(qsizetype(nodes.size()));
    for (const SitePageNode &node : nodes)
        items << row(node);
    // The items are complete with their children before they enter the model, so the view hears of
    // one insertion and not of one for each row.
    top->appendRows(items);

    restoreExpanded(m_tree, m_rows, {}, expanded);
    if (!current.isEmpty()) {
        // The search is recursive because the row may lie inside a folder, and stops at the first
        // hit. If the node is gone, no row becomes current.
        const QModelIndexList hits =
            m_rows->match(m_rows->index(0, 0), PageRow::NodeID, current, 1, Qt::MatchExactly | Qt::MatchRecursive);
        if (!hits.isEmpty())
            m_tree->setCurrentIndex(hits.first());
    }
    // Has to come last: the scroll bar limits the value to its range, which depends on the
    // expanded rows, and setting the current row can scroll by itself.
    m_tree->verticalScrollBar()->setValue(scroll);
    // The cast gives both branches a common type, which the two widget classes lack on their own.
    m_content->setCurrentWidget(nodes.empty() ? static_cast<QWidget *>(m_empty) : m_tree);
}

// A folder has no entry in m_pages, so a click on one ends at the lookup.
void PagesView::open(const QModelIndex &index)
{
    const auto page = m_pages.constFind(index.data(PageRow::NodeID).toString());
    if (page == m_pages.cend())
        return;
    // A copy: opening changes the sidebar, which may rebuild the rows.
    const SitePage chosen = page.value();
    m_model->trialBuild()->openPage(chosen);
}

// Does nothing while a build runs or the question is still up, so repeated clicks open no second
// question. With consent already given the build starts at once.
void PagesView::startBuild()
{
    if (m_model->trialBuild()->isBuildingStructure() || m_askBuild)
        return;
    if (m_model->trialBuild()->isBuildStructureAllowed()) {
        m_model->trialBuild()->launch(m_model->trialBuild()->buildStructure());
        return;
    }
    // Set before the launch so that it holds from the moment the question is on its way;
    // askToBuild takes it back.
    m_askBuild = true;
    m_model->launch(this, askToBuild(this, m_model->shared_from_this()));
}

// View and model are passed by value and live in the coroutine's frame across the wait. The view
// can be destroyed while the question is up and then reads as null; the model is kept alive by the
// shared pointer.
QCoro::Task<> PagesView::askToBuild(QPointer<PagesView> view, std::shared_ptr<SiteModel> model)
{
    AlertRequest alert;
    alert.title = tr("Website zum Abgleich bauen?");
    alert.message =
        tr("Der Build führt auch die Erweiterungen (Integrationen) der Website aus. Sie können mehr tun als "
           "bauen, etwa andere Projekte bauen oder Dateien außerhalb schreiben. Das ist Sache der Website; "
           "Ravelsund kann es nicht verhindern. Die Zusage gilt für diese Website, bis du sie wechselst.");
    alert.buttons = {AlertRequest::Button{tr("Bauen")},
                     AlertRequest::Button{tr("Abbrechen"), AlertRequest::Role::cancel}};
    // The consent is for the site asked about, never for one opened while
    // the question was up.
    const quint64 site = model->siteIdentity();
    QCoro::Task<int> asking = DialogPresenter::shared().present(view ? view->window() : nullptr, alert);
    const int answer = co_await std::move(asking);
    // Reset before the answer is looked at, so the button can ask again after a refusal too.
    if (view)
        view->m_askBuild = false;
    // Consent is answer 0, and "Bauen" stands first in the list of buttons; whoever reorders them
    // has to change this test as well.
    if (answer != 0 || !model->isOpenSite(site))
        co_return;
    // The consent is recorded before the build starts; startBuild asks for it through
    // isBuildStructureAllowed at the next click.
    model->trialBuild()->allowBuildStructure();
    // The build belongs to the window, not to this view: leaving the view
    // does not stop it.
    model->trialBuild()->launch(model->trialBuild()->buildStructure());
}

} // namespace Ravelsund

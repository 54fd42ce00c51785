/*
 * Shows the sidebar rows as a tree and keeps its selection in step with the site model, which has
 * the last word. A click becomes a request to the model, and the view then shows whatever
 * selection the model holds; changes made elsewhere arrive through the model's signal. While the
 * view itself moves the selection, m_syncing keeps that from being sent back as a request.
 * Expansion is remembered by item and not by index, so it can be put back after the rows were
 * replaced.
 */
#include "Window/SidebarView.h"
#include "Model/Scaffolding/SiteScaffolding.h"

#include "Platform/SemanticColor.h"
#include "Model/SiteModel.h"
#include "Window/ProjectMenus.h"
#include "Window/RowRoles.h"
#include "Window/SidebarModel.h"
#include "Window/SidebarRowDelegate.h"
#include "Window/WindowViewState.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QHBoxLayout>
#include <QToolButton>
#include "Platform/SymbolIcon.h"

namespace Ravelsund {

SidebarView::SidebarView(SiteModel *model, WindowViewState *state, QWidget *parent)
    : QTreeView(parent), m_model(model), m_state(state), m_rows(new SidebarModel(model, this))
{
    setObjectName(QStringLiteral("sidebar"));
    setAccessibleName(tr("Seitenleiste"));
    setModel(m_rows);
    setItemDelegate(new SidebarRowDelegate(this));
    setHeaderHidden(true);
    setFrameShape(QFrame::NoFrame);
    setIndentation(14);
    setRootIsDecorated(false);
    // The delegate gives section headers another height than ordinary rows, so the tree has to ask
    // for each row's height.
    setUniformRowHeights(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideRight);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setMinimumWidth(180);

    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        const QModelIndex index = indexAt(at);
        if (QMenu *menu = contextMenu(index)) {
            // popup returns at once, so the menu cannot be deleted here; it deletes itself when it
            // closes.
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(viewport()->mapToGlobal(at));
        }
    });
    // Each item is in at most one of the two sets, as both handlers add to one and remove from the
    // other. Rows opened by code, such as the parents of a selection, are recorded here as well.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        if (const auto item = m_rows->item(index)) {
            m_expanded.insert(*item);
            m_collapsed.remove(*item);
        }
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        if (index.data(RowRoles::Section).toBool()) {
            // Runs inside the collapsed signal and reopens the section at once. The return keeps
            // the header out of the remembered rows.
            setExpanded(index, true); // sections stay open
            return;
        }
        if (const auto item = m_rows->item(index)) {
            m_collapsed.insert(*item);
            m_expanded.remove(*item);
        }
    });
    connect(m_rows, &SidebarModel::rowsReplaced, this, &SidebarView::restoreRows);
    connect(m_model, &SiteModel::sidebarSelectionChanged, this, &SidebarView::showModelSelection);
    // The signal only reports later replacements, so the rows present from the start are handled
    // by this call.
    restoreRows();
}

// Runs at construction and after each replacement of the rows, when the old indexes no longer
// hold. It restores expansion first, then the header button, then the selection.
void SidebarView::restoreRows()
{
    m_syncing = true;
    // Sections stay open; the project's top folder opens the first time it
    // appears; other rows keep what the user chose.
    for (int section = 0; section < m_rows->rowCount(); ++section) {
        const QModelIndex sectionIndex = m_rows->index(section, 0);
        setExpanded(sectionIndex, true);
        // A std::function because the lambda calls itself by name.
        std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
            for (int row = 0; row < m_rows->rowCount(parent); ++row) {
                const QModelIndex index = m_rows->index(row, 0, parent);
                const auto item = m_rows->item(index);
                // The top folder is the project item with an empty name. It opens unless the user
                // has collapsed it, while other rows open only if they are in m_expanded.
                const bool projectTop = item && item->kind == SidebarItem::Kind::Project && item->name.isEmpty();
                if (item && m_expanded.contains(*item))
                    setExpanded(index, true);
                else if (projectTop && !m_collapsed.contains(*item))
                    setExpanded(index, true);
                // Goes down into closed rows too, so a folder opened inside a collapsed one is
                // still open when its parent is opened later.
                walk(index);
            }
        };
        walk(sectionIndex);
    }
    // Must come before showModelSelection, which sets and clears the same flag itself; the flag
    // does not nest.
    m_syncing = false;
    installCollectionsButton();
    showModelSelection();
}

void SidebarView::installCollectionsButton()
{
    const QModelIndex header = m_rows->collectionsSection();
    // No section means no site. A button that is already there is kept, so repeated calls do not
    // stack widgets on the header.
    if (!header.isValid() || indexWidget(header))
        return;
    // The header row keeps its painted title; the button sits at its end.
    auto *bar = new QWidget(this);
    bar->setAutoFillBackground(false);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 4, 0);
    layout->addStretch(1);
    auto *add = new QToolButton(bar);
    add->setObjectName(QStringLiteral("newCollection"));
    add->setAutoRaise(true);
    // A click on the button leaves the keyboard focus where it was.
    add->setFocusPolicy(Qt::NoFocus);
    add->setIcon(SymbolIcon::icon(QStringLiteral("plus"), SemanticColors::color(SemanticColor::secondaryText, palette())));
    add->setProperty("symbol", QStringLiteral("plus"));
    add->setIconSize(QSize(14, 14));
    add->setFixedSize(22, 22);
    add->setText(tr("Neue Collection …"));
    add->setAccessibleName(tr("Neue Collection …"));
    add->setToolTip(tr("Neue Collection in content.config.ts anlegen (prüft mit astro sync)"));
    add->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Only the window's view state changes here; the button does not create the collection itself.
    connect(add, &QToolButton::clicked, this, [this] { m_state->setShowNewCollection(true); });
    layout->addWidget(add, 0, Qt::AlignBottom);
    // The view takes ownership of the bar and places it over the header row.
    setIndexWidget(header, bar);
}

// One-way step from model to view. An item without a row, or no selection at all, clears the view
// and leaves the model untouched.
void SidebarView::showModelSelection()
{
    m_syncing = true;
    const std::optional<SidebarItem> &selection = m_model->sidebarSelection();
    const QModelIndex index = selection ? m_rows->indexOf(*selection) : QModelIndex();
    if (index.isValid()) {
        // Open the rows above it, so the selection can be seen.
        for (QModelIndex above = index.parent(); above.isValid(); above = above.parent())
            setExpanded(above, true);
        // This triggers selectionChanged, where m_syncing stops it from becoming a new request to
        // the model.
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        scrollTo(index);
    } else {
        selectionModel()->clearSelection();
        // Clearing the selection leaves the current index in place, so it is reset separately;
        // otherwise the keyboard would go on from the old row.
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
    m_syncing = false;
}

void SidebarView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    // The base class comes first and in every case, since it repaints the rows even when the view
    // is syncing.
    QTreeView::selectionChanged(selected, deselected);
    if (m_syncing)
        return;
    const QModelIndexList rows = selectionModel()->selectedRows();
    requestSelection(rows.isEmpty() ? std::nullopt : m_rows->item(rows.first()));
}

// Headers and invalid indexes are ignored. The rest takes the same path as a click, through
// selectionChanged, so the model may still refuse it.
void SidebarView::choose(const QModelIndex &index)
{
    if (index.isValid() && (m_rows->flags(index) & Qt::ItemIsSelectable))
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

void SidebarView::requestSelection(const std::optional<SidebarItem> &item)
{
    // Equal also covers nothing against nothing. Stopping here keeps a repeated click from
    // starting another selection change.
    if (item == m_model->sidebarSelection()) {
        return;
    }
    // The model decides: at once, after a save, or (when that fails) not at
    // all. Until it has changed, the rows show its current selection.
    m_model->changeSelection([model = m_model, item] { model->setSidebarSelection(item); });
    // If collection B is clicked while A has to be saved first, the row jumps back to A here. It
    // moves to B when sidebarSelectionChanged reports the change.
    showModelSelection();
}

void SidebarView::newEntryHere(const SidebarItem &item)
{
    // Everything happens inside the callback, so the sheet is not requested if the change is
    // refused. The item is captured by value because the callback may run after a save.
    m_model->changeSelection([model = m_model, state = m_state, item] {
        model->setSidebarSelection(item);
        // The selection is read back and not taken from the item, as the model decides what it
        // became. A collection row gives an empty folder.
        const std::optional<SidebarItem> &now = model->sidebarSelection();
        state->setNewEntryFolder(now && now->kind == SidebarItem::Kind::Folder ? now->folder : QString());
        state->setShowNewEntry(true);
    });
}

QMenu *SidebarView::contextMenu(const QModelIndex &index)
{
    const std::optional<SidebarItem> item = m_rows->item(index);
    // Section headers and empty space have no item and so get no menu.
    if (!item)
        return nullptr;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("sidebarMenu"));
    switch (item->kind) {
    case SidebarItem::Kind::Collection:
    case SidebarItem::Kind::Folder: {
        // Locked collections take no new entries; their folders only ask
        // whether the collection takes new entries at all.
        const bool locked = item->kind == SidebarItem::Kind::Collection && m_rows->isLocked(index);
        if (!locked && m_model->scaffolding()->canCreateEntries(item->name)) {
            QAction *action = menu->addAction(tr("Neuer Eintrag hier …"));
            if (!m_state->canPresent(WindowViewState::Sheet::NewEntry)) {
                action->setEnabled(false);
                action->setToolTip(WindowViewState::unavailableReason());
                // Menus hide the tooltips of their actions by default, so the reason for the
                // disabled entry would not show without this.
                menu->setToolTipsVisible(true);
            }
            connect(action, &QAction::triggered, this, [this, item = *item] { newEntryHere(item); });
        }
        ProjectMenus::addFolderItems(menu, *m_model, *m_state, *item);
        break;
    }
    case SidebarItem::Kind::Project:
        ProjectMenus::addFolderItems(menu, *m_model, *m_state, *item);
        ProjectMenus::addChangeItems(menu, *m_model, *m_state, item->name);
        break;
    default:
        break;
    }
    // Kinds without entries of their own end up here. The menu is deleted because the caller gets
    // nullptr and could not free it.
    if (menu->isEmpty()) {
        delete menu;
        return nullptr;
    }
    return menu;
}

void SidebarView::drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const
{
    // Section headers have no disclosure: they are always open.
    if (index.data(RowRoles::Section).toBool())
        return;
    QTreeView::drawBranches(painter, rect, index);
}

} // namespace Ravelsund

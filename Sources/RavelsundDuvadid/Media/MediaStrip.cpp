/*
 * Shows an entry's media as one horizontal row of tiles from which files can be previewed or their
 * references inserted. Changes in the model lead to rebuild(), which computes the tile list anew
 * and refills the items only when it differs from m_tiles. The item roles then carry each tile's
 * path, file and reference to the click and menu handlers, which pass on the path and look the
 * tile up again with tileOf(), because a rebuild replaces m_tiles. m_previewed names the tile
 * whose popover is open and must agree with the SelectedRole marks on the items.
 */
#include "Media/MediaStrip.h"
#include "Model/Media/MediaItem.h"

#include "Platform/SemanticColor.h"
#include "Platform/Workspace.h"
#include "Media/MediaDuvadid.h"
#include "Media/MediaImport.h"
#include "Media/MediaLargePreview.h"
#include "Media/MediaTileDelegate.h"
#include "Media/ThumbnailCache.h"
#include "Model/Media/SiteMedia.h"
#include "Model/SiteModel.h"

#include <QApplication>
#include <QFileInfo>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace Ravelsund {

namespace {

// The tiles as a list whose drag carries the Markdown of the file.
class StripItems : public QStandardItemModel
{
public:
    using QStandardItemModel::QStandardItemModel;

    QStringList mimeTypes() const override { return {QStringLiteral("text/plain")}; }

    // Gives one line of Markdown per index, built from the reference that rebuild() stored, with
    // no newline after the last. The caller takes ownership of the returned data.
    QMimeData *mimeData(const QModelIndexList &indexes) const override
    {
        QStringList lines;
        for (const QModelIndex &index : indexes)
            lines << MediaImport::markdown(index.data(MediaTileDelegate::ReferenceRole).toString());
        auto *data = new QMimeData;
        data->setText(lines.join(u'\n'));
        return data;
    }
};

// The band's background, one shade off the text's.
class Band : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // The colors are looked up at every paint, so a changed palette takes effect with the next
    // repaint. The separator runs along the top pixel row, which the layout's top margin of 4
    // keeps free of tiles.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), SemanticColors::color(SemanticColor::sidebarBackground, palette()));
        painter.setPen(SemanticColors::color(SemanticColor::separator, palette()));
        painter.drawLine(rect().topLeft(), rect().topRight());
    }
};

} // namespace

// The model is not owned and is read at every rebuild, so it must outlive the strip's use of it.
// onInsert may be empty; callers of it check first. The closing rebuild() needs the view, the
// items and the delegate to be in place.
MediaStrip::MediaStrip(SiteModel *model, bool showUnused, InsertAction onInsert, QWidget *parent)
    : QWidget(parent), m_model(model), m_showUnused(showUnused), m_onInsert(std::move(onInsert))
{
    setObjectName(QStringLiteral("mediaStrip"));
    setAccessibleName(tr("Medien des Eintrags"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *band = new Band(this);
    outer->addWidget(band);
    auto *layout = new QVBoxLayout(band);
    layout->setContentsMargins(7, 4, 7, 0);

    m_items = new StripItems(this);
    m_delegate = new MediaTileDelegate(QSize(80, 60), 0.55, this);
    m_view = new QListView(band);
    m_view->setObjectName(QStringLiteral("mediaStripTiles"));
    m_view->setModel(m_items);
    m_view->setItemDelegate(m_delegate);
    m_view->setViewMode(QListView::ListMode);
    m_view->setFlow(QListView::LeftToRight);
    // Together with the left-to-right flow this keeps a single row, so surplus tiles widen the
    // scroll range instead of starting a second line.
    m_view->setWrapping(false);
    m_view->setUniformItemSizes(true);
    m_view->setSpacing(5);
    m_view->setFrameShape(QFrame::NoFrame);
    // Makes the scroll bar count pixels; mapWheel() computes its target in that unit.
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The view keeps no selection of its own; the marked tile is held in SelectedRole, which the
    // preview code sets and clears.
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setDragEnabled(true);
    m_view->setDragDropMode(QAbstractItemView::DragOnly);
    m_view->setMouseTracking(true);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    m_view->viewport()->setAutoFillBackground(false);
    m_view->setAutoFillBackground(false);
    // Wheel and resize events of a scroll area arrive at its viewport, so the filter has to sit
    // there and not on the view.
    m_view->viewport()->installEventFilter(this);
    connect(&ThumbnailCache::shared(), &ThumbnailCache::ready, m_view->viewport(), qOverload<>(&QWidget::update));
    layout->addWidget(m_view);

    // A click waits for a possible second one: the double click wins.
    m_clickTimer = new QTimer(this);
    m_clickTimer->setSingleShot(true);
    m_clickTimer->setInterval(QApplication::doubleClickInterval());
    connect(m_clickTimer, &QTimer::timeout, this, [this] { preview(m_clickedPath); });
    connect(m_view, &QListView::clicked, this, [this](const QModelIndex &index) {
        m_clickedPath = index.data(MediaTileDelegate::PathRole).toString();
        m_clickTimer->start();
    });
    connect(m_view, &QListView::doubleClicked, this, [this](const QModelIndex &index) {
        // Stops the wait begun by the first click; otherwise the preview would open after the
        // insertion.
        m_clickTimer->stop();
        insert(index.data(MediaTileDelegate::PathRole).toString());
    });
    connect(m_view, &QListView::customContextMenuRequested, this, [this](const QPoint &at) {
        // The position is in viewport coordinates, as indexAt() expects. Between or beside the
        // tiles the index is invalid and no menu opens.
        const QModelIndex index = m_view->indexAt(at);
        if (!index.isValid())
            return;
        QMenu *menu = contextMenu(index.data(MediaTileDelegate::PathRole).toString(), this);
        // popup() returns at once, so the menu has to delete itself when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_view->viewport()->mapToGlobal(at));
    });

    connect(m_model->media(), &SiteMedia::entryMediaChanged, this, &MediaStrip::rebuild);
    // The list deduces one type, so a signal added here needs the same signature as the others.
    for (auto signal : {&SiteModel::bodyChanged, &SiteModel::draftChanged, &SiteModel::selectedEntryChanged,
                        &SiteModel::routesChanged})
        connect(m_model, signal, this, &MediaStrip::rebuild);
    rebuild();
}

// The popover is disconnected before it is deleted, so that nothing it emits on the way out
// reaches handlers that touch the items. The large preview is a child of the window, not of the
// strip, and is therefore closed explicitly.
MediaStrip::~MediaStrip()
{
    if (m_popover)
        m_popover->disconnect(this);
    delete m_popover;
    if (m_largePreview)
        m_largePreview->close();
}

MediaDuvadid *MediaStrip::popover() const
{
    return m_popover.data();
}

MediaLargePreview *MediaStrip::largePreview() const
{
    return m_largePreview.data();
}

void MediaStrip::setShowUnused(bool showUnused)
{
    if (m_showUnused == showUnused)
        return;
    m_showUnused = showUnused;
    rebuild();
}

// Order: used files of the entry, used public files, then the unused files if wanted. With entry
// files a, b, c, of which a and c are used, and a public file p, the result is a, c, p, and b
// follows when showUnused is set. Turning unused files on thus never moves the used ones.
std::vector<MediaStrip::Tile> MediaStrip::tilesFor(const SiteModel &model, bool showUnused)
{
    const QSet<QString> used = model.media()->usedMediaPaths();
    const std::vector<MediaItem> publicItems = model.media()->publicMediaUsed();
    std::vector<Tile> tiles;
    for (const MediaItem &item : model.media()->entryMedia()) {
        if (used.contains(item.path))
            tiles.push_back({item, true});
    }
    for (const MediaItem &item : publicItems)
        tiles.push_back({item, true});
    if (showUnused) {
        for (const MediaItem &item : model.media()->entryMedia()) {
            if (!used.contains(item.path))
                tiles.push_back({item, false});
        }
    }
    return tiles;
}

// An absolute reference wins if the item has one; otherwise the file name alone is put behind
// "./", so a path ending in "bilder/foto.jpg" becomes "./foto.jpg".
QString MediaStrip::insertionReference(const MediaItem &item)
{
    return item.absoluteRef ? *item.absoluteRef : QStringLiteral("./") + QFileInfo(item.url).fileName();
}

QString MediaStrip::toolTip(const MediaItem &item, bool used)
{
    const QString name = QFileInfo(item.url).fileName();
    return used ? tr("%1 · Klick: Vorschau, Doppelklick: einfügen").arg(name)
                : tr("%1 · nicht verwendet · Klick: Vorschau, Doppelklick: einfügen").arg(name);
}

// Runs on every model signal and also after a viewport resize, so the items are left alone when
// the tiles are equal, while height and visibility are worked out each time.
void MediaStrip::rebuild()
{
    std::vector<Tile> tiles = tilesFor(*m_model, m_showUnused);
    if (tiles != m_tiles || m_items->rowCount() != int(tiles.size())) {
        // Read before clear(), since emptying the items can move the scroll bar.
        const int offset = m_view->horizontalScrollBar()->value();
        m_tiles = std::move(tiles);
        m_items->clear();
        for (const Tile &tile : m_tiles) {
            auto *row = new QStandardItem(QFileInfo(tile.item.url).fileName());
            row->setData(tile.item.path, MediaTileDelegate::PathRole);
            row->setData(tile.item.url, MediaTileDelegate::FileRole);
            row->setData(tile.used ? QString() : tr("nicht verwendet"), MediaTileDelegate::CaptionRole);
            row->setData(tile.used, MediaTileDelegate::UsedRole);
            // With no preview open the empty optional equals no path, so no tile is marked;
            // otherwise the mark survives the refill.
            row->setData(m_previewed == tile.item.path, MediaTileDelegate::SelectedRole);
            row->setData(insertionReference(tile.item), MediaTileDelegate::ReferenceRole);
            row->setData(toolTip(tile.item, tile.used), Qt::ToolTipRole);
            row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsDragEnabled);
            m_items->appendRow(row);
        }
        m_view->horizontalScrollBar()->setValue(offset);
        // Looks in the new m_tiles: a popover whose file has left the strip is closed.
        if (m_previewed && !tileOf(*m_previewed))
            closePopover();
    }
    const bool empty = m_tiles.empty();
    // A visible scroll bar adds its height to the band, so it does not take room from the tiles.
    const int bar = m_view->horizontalScrollBar()->isVisible() ? m_view->horizontalScrollBar()->sizeHint().height() : 0;
    setFixedHeight(empty ? 0 : bandHeight + bar);
    setVisible(!empty);
}

// The pointer leads into m_tiles and holds only until the next rebuild; code that runs later keeps
// the path instead. Null if no tile has the path.
const MediaStrip::Tile *MediaStrip::tileOf(const QString &path) const
{
    for (const Tile &tile : m_tiles) {
        if (tile.item.path == path)
            return &tile;
    }
    return nullptr;
}

void MediaStrip::closePopover()
{
    m_previewed.reset();
    if (m_popover) {
        // Disconnecting first keeps the dismissed handler from running for a close made here; the
        // marks are cleared below instead.
        m_popover->disconnect(this);
        m_popover->close();
    }
    for (int row = 0; row < m_items->rowCount(); ++row)
        m_items->item(row)->setData(false, MediaTileDelegate::SelectedRole);
}

void MediaStrip::preview(const QString &path)
{
    // The click timer delays this call, so the tile may have gone in the meantime.
    const Tile *tile = tileOf(path);
    if (!tile)
        return;
    const Tile chosen = *tile;
    // Must come before m_previewed is set, because it resets it.
    closePopover();
    m_previewed = path;
    QModelIndex index;
    for (int row = 0; row < m_items->rowCount(); ++row) {
        const bool match = m_items->item(row)->data(MediaTileDelegate::PathRole).toString() == path;
        m_items->item(row)->setData(match, MediaTileDelegate::SelectedRole);
        if (match)
            index = m_items->index(row, 0);
    }
    m_popover = new MediaDuvadid(chosen.item, chosen.used, this);
    // Covers a popover that goes away by itself; closePopover() cuts this connection before its
    // own close.
    connect(m_popover, &MediaDuvadid::dismissed, this, [this] {
        m_previewed.reset();
        for (int row = 0; row < m_items->rowCount(); ++row)
            m_items->item(row)->setData(false, MediaTileDelegate::SelectedRole);
    });
    // The tile is looked up when the button is used, as a rebuild may have replaced it. If it is
    // gone, the reference stays empty and nothing is inserted.
    connect(m_popover, &MediaDuvadid::insertRequested, this, [this, path] {
        const Tile *found = tileOf(path);
        const QString reference = found ? insertionReference(found->item) : QString();
        closePopover();
        if (!reference.isEmpty() && m_onInsert)
            m_onInsert(reference);
    });
    connect(m_popover, &MediaDuvadid::largePreviewRequested, this, [this, path] {
        closePopover();
        showLarge(path);
    });
    QRect anchor = m_view->visualRect(index);
    // Only the corner is mapped to the screen; the size stays. A tile at (105, 5) in a viewport at
    // (300, 700) gives an anchor at (405, 705).
    anchor = QRect(m_view->viewport()->mapToGlobal(anchor.topLeft()), anchor.size());
    m_popover->popUp(anchor);
}

void MediaStrip::insert(const QString &path)
{
    const Tile *tile = tileOf(path);
    if (!tile)
        return;
    const QString reference = insertionReference(tile->item);
    closePopover();
    if (m_onInsert)
        m_onInsert(reference);
}

// Hands over the files of all tiles with the position of the chosen one, so for tiles a, b, c and
// the path of b, current is 1.
void MediaStrip::showLarge(const QString &path)
{
    QStringList files;
    int current = 0;
    for (const Tile &tile : m_tiles) {
        if (tile.item.path == path)
            current = int(files.size());
        files << tile.item.url;
    }
    // Without the tile check a vanished path would leave current at 0 and show the first file.
    if (files.isEmpty() || !tileOf(path))
        return;
    if (m_largePreview)
        m_largePreview->close();
    m_quickLook = files.at(current);
    m_largePreview = new MediaLargePreview(files, current, window());
    connect(m_largePreview, &QObject::destroyed, this, [this] { m_quickLook.reset(); });
    m_largePreview->show();
}

// Returns an empty menu, not null, for an unknown path. The actions capture the path or a copy of
// the file, never the tile pointer, since a rebuild can happen while the menu is open.
QMenu *MediaStrip::contextMenu(const QString &path, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    const Tile *tile = tileOf(path);
    if (!tile)
        return menu;
    const QString file = tile->item.url;
    menu->addAction(tr("Vorschau"), this, [this, path] { preview(path); });
    menu->addAction(tr("Großansicht"), this, [this, path] { showLarge(path); });
    menu->addAction(tr("An der Cursorposition einfügen"), this, [this, path] {
        if (const Tile *found = tileOf(path); found && m_onInsert)
            m_onInsert(insertionReference(found->item));
    });
    menu->addSeparator();
    menu->addAction(tr("Öffnen"), this, [file] { Workspace::shared().openFile(file); });
    menu->addAction(tr("Im Dateimanager zeigen"), this, [file] { Workspace::shared().revealFiles({file}); });
    return menu;
}

int MediaStrip::offset() const
{
    return m_view->horizontalScrollBar()->value();
}

int MediaStrip::maxOffset() const
{
    return std::max(0, m_view->horizontalScrollBar()->maximum());
}

// Turns a mainly vertical wheel movement into horizontal scrolling and tells whether it did.
// Sideways or evenly diagonal movement, and a row that fits entirely, yield false.
bool MediaStrip::mapWheel(QPoint angleDelta, QPoint pixelDelta)
{
    const bool precise = !pixelDelta.isNull();
    // Lines for a notched wheel: a notch (120) is three lines.
    const double dy = precise ? pixelDelta.y() : angleDelta.y() / 40.0;
    const double dx = precise ? pixelDelta.x() : angleDelta.x() / 40.0;
    if (std::abs(dy) <= std::abs(dx) || maxOffset() <= 0)
        return false;
    // A line is 12 pixels, so one notch gives 3 * 12 = 36: from offset 100, a delta of +120 leads
    // to 64 and -120 to 136. At either end the target is clamped but the movement still counts as
    // handled.
    const double delta = precise ? dy : dy * 12;
    const int target = int(std::lround(std::clamp(offset() - delta, 0.0, double(maxOffset()))));
    m_view->horizontalScrollBar()->setValue(target);
    return true;
}

bool MediaStrip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view->viewport() && event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (mapWheel(wheel->angleDelta(), wheel->pixelDelta())) {
            wheel->accept();
            return true;
        }
        // Passed on to the views behind the band.
        wheel->ignore();
        return false;
    }
    // The scroll bar's appearance or disappearance resizes the viewport, and the band's height
    // depends on it. The rebuild waits for the event loop, so the height is not changed in the
    // middle of the resize.
    if (watched == m_view->viewport() && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, &MediaStrip::rebuild);
    return QWidget::eventFilter(watched, event);
}

} // namespace Ravelsund

#pragma once

#include "Model/Media/MediaItem.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QListView;
class QStandardItemModel;
class QTimer;

namespace Ravelsund {

class MediaDuvadid;
class MediaLargePreview;
class MediaTileDelegate;
class SiteModel;

// The band of thumbnails under an entry's text: the files beside the entry
// that it uses, then the public files it uses, then (when asked) the files
// beside it that it does not use, dimmed. A click opens the preview popover,
// a double click inserts the file at the cursor, a drag carries its Markdown;
// a vertical wheel turn over the band scrolls it sideways. Absent (no
// height) while it has no files.
class MediaStrip : public QWidget
{
    Q_OBJECT

public:
    using InsertAction = std::function<void(const QString &reference)>;

    MediaStrip(SiteModel *model, bool showUnused, InsertAction onInsert, QWidget *parent = nullptr);
    ~MediaStrip() override;

    void setShowUnused(bool showUnused);
    bool showUnused() const { return m_showUnused; }

    struct Tile
    {
        MediaItem item;
        bool used = true;
        friend bool operator==(const Tile &, const Tile &) = default;
    };
    // The tiles shown now, in order.
    const std::vector<Tile> &tiles() const { return m_tiles; }
    // The files the band shows for the model's state, in order.
    static std::vector<Tile> tilesFor(const SiteModel &model, bool showUnused);
    // "./name" for a file beside the entry, else its public address.
    static QString insertionReference(const MediaItem &item);
    // The tooltip of a tile.
    static QString toolTip(const MediaItem &item, bool used);

    QListView *view() const { return m_view; }
    const std::optional<QString> &previewed() const { return m_previewed; }
    MediaDuvadid *popover() const;
    MediaLargePreview *largePreview() const;
    const std::optional<QString> &quickLook() const { return m_quickLook; }

    // The actions of a tile (clicks and the context menu end here).
    void preview(const QString &path);
    void insert(const QString &path);
    void showLarge(const QString &path);
    // The context menu of the tile of a path.
    class QMenu *contextMenu(const QString &path, QWidget *parent);

    // The band's horizontal offset and how far it can go.
    int offset() const;
    int maxOffset() const;
    // A wheel turn over the band: sideways when it is mostly vertical and
    // the tiles do not all fit; true when the band took it. Notched wheels
    // move 12 px per line (a notch is three lines).
    bool mapWheel(QPoint angleDelta, QPoint pixelDelta);

    static constexpr int bandHeight = 112;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    const Tile *tileOf(const QString &path) const;
    void closePopover();

    SiteModel *m_model;
    bool m_showUnused;
    InsertAction m_onInsert;
    std::vector<Tile> m_tiles;
    QListView *m_view;
    QStandardItemModel *m_items;
    MediaTileDelegate *m_delegate;
    QTimer *m_clickTimer;
    QString m_clickedPath;
    std::optional<QString> m_previewed;
    std::optional<QString> m_quickLook;
    QPointer<MediaDuvadid> m_popover;
    QPointer<MediaLargePreview> m_largePreview;
};

} // namespace Ravelsund

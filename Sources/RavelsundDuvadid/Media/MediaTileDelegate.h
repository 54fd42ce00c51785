#pragma once

#include <QSize>
#include <QStyledItemDelegate>

namespace Ravelsund {

// Draws one tile of the media strip or the media library: the thumbnail in a
// rounded frame (accent border while selected), the name below it and a
// caption line, the whole tile dimmed for a file that is not used. A folder
// tile shows the folder symbol instead of a thumbnail.
class MediaTileDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    enum Role {
        PathRole = Qt::UserRole + 1, // site path (the tile's identity)
        FileRole,                    // the file on disk; empty: no file there
        CaptionRole,                 // the second line, empty for none
        UsedRole,                    // false dims the tile
        SelectedRole,                // accent border
        FolderRole,                  // a folder tile
        ReferenceRole,               // the strip: the insertion reference
    };

    // thumbnail: the frame and requested size of the picture; dimmed: the
    // opacity of an unused tile.
    MediaTileDelegate(QSize thumbnail, qreal dimmed, QObject *parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    QSize thumbnailSize() const { return m_thumbnail; }
    // The rectangle of the thumbnail inside a tile's rectangle.
    QRect thumbnailRect(const QRect &tile) const;

private:
    QSize m_thumbnail;
    qreal m_dimmed;
};

} // namespace Ravelsund

#pragma once

#include <QIcon>
#include <QStyledItemDelegate>

class QAbstractItemView;

namespace Ravelsund {

// Draws one entry: the title in at most two lines, below it the path in a
// smaller secondary line elided in the middle, and the pencil badge of a
// changed entry at the trailing edge. Row heights come from font metrics
// alone, so a long list lays out without reading any entry.
class EntryRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit EntryRowDelegate(QAbstractItemView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int textWidth(int rowWidth, bool badge) const;
    QFont captionFont(const QFont &base) const;

    QAbstractItemView *m_view;
    mutable QIcon m_badge;
    mutable QIcon m_selectedBadge;
};

} // namespace Ravelsund

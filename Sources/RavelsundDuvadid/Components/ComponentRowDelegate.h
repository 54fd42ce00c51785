#pragma once

#include <QStyledItemDelegate>

class QAbstractItemView;

namespace Ravelsund {

// Draws a component list's rows as ComponentRow lays them out: the name
// (display role) in medium weight, below it the caption (captionRole) in
// at most two secondary lines. Heights come from
// font metrics and the list's width, without a widget per row.
class ComponentRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // The item roles the rows are read from, besides the display role.
    enum Role : int {
        pathRole = Qt::UserRole,        // QString: the component's path
        captionRole = Qt::UserRole + 1, // QString: ComponentRow::caption
    };

    explicit ComponentRowDelegate(QAbstractItemView *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QAbstractItemView *m_view;
};

} // namespace Ravelsund

#pragma once

#include <QStyledItemDelegate>

namespace Ravelsund {

// Draws one row of the menu outline: the node's label, its link in small
// secondary text (which gives way first when room is short, cut in the
// middle), and a badge when the node has messages: a red triangle for
// errors, an orange circle for warnings only.
class TreeCell : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QString badgeSymbol(bool error)
    {
        return error ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("exclamationmark.circle");
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

} // namespace Ravelsund

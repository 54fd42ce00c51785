#pragma once

#include <QHash>
#include <QIcon>
#include <QStyledItemDelegate>

namespace Ravelsund {

// Draws one row of the page tree: the origin's symbol in an 18-pixel
// column, the title over a smaller secondary detail line elided in the
// middle, and a yellow capsule badge at the trailing edge. A folder row is
// its name beside a folder symbol, both secondary.
class PageRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit PageRowDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    static QFont captionFont(const QFont &base);
    static QFont badgeFont(const QFont &base);

private:
    QIcon symbolIcon(const QString &symbol, const QColor &color) const;

    mutable QHash<QString, QIcon> m_icons; // by symbol and colour
};

} // namespace Ravelsund

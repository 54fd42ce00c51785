/*
 * Paints list rows that look like ComponentRow without making widgets, by calling its font and
 * line-cutting functions. sizeHint reserves the height and paint fills it, so both have to use the
 * same paddings and the same text width, or the last caption line is cut or leaves a gap.
 */
#include "Components/ComponentRowDelegate.h"

#include "Components/ComponentRow.h"
#include "Platform/RowBackground.h"

#include <QAbstractItemView>
#include <QPainter>

namespace Ravelsund {

namespace {

constexpr int padX = 10;
constexpr int padY = 6; // the row's own 2 points and the list's spacing
constexpr int lineGap = 2;

int textWidth(int rowWidth)
{
    // A viewport 260 wide leaves 240 for the texts; the floor of 40 takes over below 60.
    return std::max(40, rowWidth - 2 * padX);
}

} // namespace

ComponentRowDelegate::ComponentRowDelegate(QAbstractItemView *view) : QStyledItemDelegate(view), m_view(view) {}

QSize ComponentRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QFont caption = ComponentRow::captionFont(option.font);
    // The height depends on where the caption wraps, so it is worked out for the width the view
    // has now and holds only for that width.
    const int rowWidth = m_view->viewport()->width();
    const qsizetype lines =
        ComponentRow::captionLines(index.data(captionRole).toString(), caption, textWidth(rowWidth)).size();
    // A name 16 high with two caption lines of 14 gives 6 + 16 + 2 + 28 + 6 = 58.
    const int height = padY + QFontMetrics(ComponentRow::nameFont(option.font)).height() + lineGap +
                       int(lines) * QFontMetrics(caption).lineSpacing() + padY;
    return {rowWidth, height};
}

void ComponentRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    // Fills opt with the item's text, font and state, which the background drawing and the fonts
    // below read.
    initStyleOption(&opt, index);
    const RowBackground row = RowBackground::draw(painter, opt);
    const QString &name = row.text;
    const QColor &text = row.primary;
    const QColor &secondary = row.secondary;
    painter->save();
    const QRect area = opt.rect.adjusted(padX, padY, -padX, -padY);

    const QFont nameFont = ComponentRow::nameFont(opt.font);
    const QFontMetrics nameMetrics(nameFont);
    painter->setFont(nameFont);
    painter->setPen(text);
    painter->drawText(QRect(area.left(), area.top(), area.width(), nameMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, nameMetrics.elidedText(name, Qt::ElideRight, area.width()));

    const QFont caption = ComponentRow::captionFont(opt.font);
    const QFontMetrics captionMetrics(caption);
    painter->setFont(caption);
    painter->setPen(secondary);
    int y = area.top() + nameMetrics.height() + lineGap;
    // The caption is cut again at the painted width, which equals the one in sizeHint as long as
    // the row spans the viewport.
    for (const QString &line :
         ComponentRow::captionLines(index.data(captionRole).toString(), caption, area.width())) {
        painter->drawText(QRect(area.left(), y, area.width(), captionMetrics.lineSpacing()),
                          Qt::AlignLeft | Qt::AlignVCenter, line);
        y += captionMetrics.lineSpacing();
    }
    painter->restore();
}

} // namespace Ravelsund

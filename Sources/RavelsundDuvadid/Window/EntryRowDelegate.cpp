/*
 * Measures and paints the rows of an entry list. The view asks sizeHint for a height first, and
 * paint later fills that rectangle, so the paddings, the line gap, the caption font and the
 * one-or-two-line decision have to change in both together. Title and colours in paint come from
 * the row background drawn first, which knows the selection; badge and subtitle are read from the
 * index.
 */
#include "Window/EntryRowDelegate.h"

#include "Platform/RowBackground.h"
#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"
#include "Window/RowRoles.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QTextLayout>

namespace Ravelsund {

namespace {

constexpr int padX = 12;
constexpr int padY = 7;
constexpr int badgeSize = 16;
constexpr int lineGap = 2;

} // namespace

EntryRowDelegate::EntryRowDelegate(QAbstractItemView *view) : QStyledItemDelegate(view), m_view(view) {}

QFont EntryRowDelegate::captionFont(const QFont &base) const
{
    QFont font = base;
    font.setPixelSize(11);
    return font;
}

int EntryRowDelegate::textWidth(int rowWidth, bool badge) const
{
    // A badge costs its 16 pixels plus a gap of 8: a 300 pixel row leaves 276 for text without one
    // and 252 with one. The floor of 40 keeps the width positive in a very narrow view.
    return std::max(40, rowWidth - 2 * padX - (badge ? badgeSize + 8 : 0));
}

QSize EntryRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QFontMetrics title(option.font);
    const QFontMetrics caption(captionFont(option.font));
    // The viewport gives the width, so a title may need one line or two depending on how wide the
    // view is when the height is asked for.
    const int rowWidth = m_view->viewport()->width();
    const bool badge = !index.data(RowRoles::Badge).toString().isEmpty();
    const bool twoLines =
        title.horizontalAdvance(index.data(Qt::DisplayRole).toString()) > textWidth(rowWidth, badge);
    // With a title line spacing of 16 and a caption height of 14, one line gives 7 + 16 + 2 + 14 +
    // 7 = 46 pixels and two lines give 62.
    const int height = padY + title.lineSpacing() * (twoLines ? 2 : 1) + lineGap + caption.height() + padY;
    return {rowWidth, height};
}

void EntryRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const RowBackground row = RowBackground::draw(painter, opt);
    const QString &title = row.text;
    const bool selected = row.selected;
    const QColor &text = row.primary;
    const QColor &secondary = row.secondary;
    const QPalette &palette = opt.palette;
    painter->save();

    const bool badge = !index.data(RowRoles::Badge).toString().isEmpty();
    QRect area = opt.rect.adjusted(padX, padY, -padX, -padY);
    if (badge) {
        // QRect::right() is the last pixel inside the rectangle, so the + 1 lets a 16 pixel badge
        // end exactly on the area's last column.
        const QRect badgeRect(area.right() - badgeSize + 1, opt.rect.center().y() - badgeSize / 2, badgeSize,
                              badgeSize);
        // Each selection state has its own icon, built when first needed and reused by later
        // paints; the const paint can fill them because they are mutable.
        QIcon &icon = selected ? m_selectedBadge : m_badge;
        if (icon.isNull()) {
            icon = SymbolIcon::icon(QStringLiteral("pencil.circle.fill"),
                                    selected ? text : SemanticColors::color(SemanticColor::tint, palette));
        }
        icon.paint(painter, badgeRect);
        area.setRight(badgeRect.left() - 8);
    }

    // Title: one line, or two with the second elided at its end.
    const QFontMetrics metrics(opt.font);
    painter->setFont(opt.font);
    painter->setPen(text);
    int y = area.top();
    if (metrics.horizontalAdvance(title) <= area.width()) {
        painter->drawText(QRect(area.left(), y, area.width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                          title);
        y += metrics.lineSpacing();
    } else {
        // Only one line is laid out, just to learn where the title breaks. "Neue Seite anlegen"
        // broken after the second word gives a length of 11 with the space, so the tail is
        // "anlegen". A single overlong word breaks inside itself.
        QTextLayout layout(title, opt.font);
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(wrap);
        layout.beginLayout();
        QTextLine first = layout.createLine();
        first.setLineWidth(area.width());
        layout.endLayout();
        const QString head = title.left(first.textLength());
        const QString tail = title.mid(first.textLength()).trimmed();
        painter->drawText(QRect(area.left(), y, area.width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                          head.trimmed());
        y += metrics.lineSpacing();
        painter->drawText(QRect(area.left(), y, area.width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(tail, Qt::ElideRight, area.width()));
        y += metrics.lineSpacing();
    }

    // Subtitle: the path, elided in the middle.
    const QFont caption = captionFont(opt.font);
    const QFontMetrics captionMetrics(caption);
    painter->setFont(caption);
    painter->setPen(secondary);
    painter->drawText(QRect(area.left(), y + lineGap, area.width(), captionMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      captionMetrics.elidedText(index.data(RowRoles::Subtitle).toString(), Qt::ElideMiddle,
                                                area.width()));
    painter->restore();
}

} // namespace Ravelsund

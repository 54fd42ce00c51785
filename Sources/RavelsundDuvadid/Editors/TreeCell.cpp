/*
 * Paints one row of the outline tree in layers. The style draws the background and selection
 * first; then an optional badge is set at the right edge, the title at the left, and the detail in
 * the space between. Label, detail and flag are read from the index through the roles of
 * OutlineTreeModel. Each layer narrows the room for the next, so the order of the steps matters.
 */
#include "Editors/TreeCell.h"

#include "Platform/SemanticColor.h"
#include "Platform/SymbolIcon.h"
#include "Editors/OutlineTreeModel.h"

#include <QApplication>
#include <QPainter>

namespace Ravelsund {

void TreeCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    // The style would otherwise draw the label too, beneath the text painted below.
    base.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);

    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    QRect room = option.rect.adjusted(2, 0, -4, 0);
    const int badgeSize = 14;
    const QVariant flag = index.data(OutlineTreeModel::FlagRole);
    // The flag has three states: an invalid value shows no badge, true a red one and false an
    // orange one.
    if (flag.isValid()) {
        const bool error = flag.toBool();
        const QColor colour = SemanticColors::color(error ? SemanticColor::red : SemanticColor::orange, option.palette);
        const QRect badge(room.right() - badgeSize, room.center().y() - badgeSize / 2, badgeSize, badgeSize);
        SymbolIcon::icon(badgeSymbol(error), colour).paint(painter, badge);
        // In a row from 0 to 199, room ends at 195, the badge starts at 181 and the text must end
        // at 173.
        room.setRight(badge.left() - 8);
    }

    const QString title = index.data(Qt::DisplayRole).toString();
    const QString detail = index.data(OutlineTreeModel::DetailRole).toString();
    QFont titleFont = option.font;
    QFont detailFont = option.font;
    detailFont.setPixelSize(11);
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics detailMetrics(detailFont);
    const QColor textColour =
        option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    QColor detailColour = selected ? textColour : SemanticColors::color(SemanticColor::secondaryText, option.palette);

    // The title keeps its room first; the link takes what is left.
    const int titleWidth = std::min(titleMetrics.boundingRect(title).width() + 4, room.width());
    painter->setFont(titleFont);
    painter->setPen(textColour);
    painter->drawText(QRect(room.left(), room.top(), titleWidth, room.height()), Qt::AlignVCenter | Qt::AlignLeft,
                      titleMetrics.elidedText(title, Qt::ElideRight, titleWidth));
    const int detailLeft = room.left() + titleWidth + 8;
    const int detailWidth = room.right() - detailLeft;
    // A title that fills the room makes detailWidth negative, and the detail is then left out.
    if (!detail.isEmpty() && detailWidth > 16) {
        painter->setFont(detailFont);
        painter->setPen(detailColour);
        // Elided in the middle, so both the start and the end of the detail stay readable.
        painter->drawText(QRect(detailLeft, room.top(), detailWidth, room.height()), Qt::AlignVCenter | Qt::AlignLeft,
                          detailMetrics.elidedText(detail, Qt::ElideMiddle, detailWidth));
    }
    painter->restore();
}

QSize TreeCell::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // 28 is a minimum; a larger font still gets a taller row.
    size.setHeight(std::max(size.height(), 28));
    return size;
}

} // namespace Ravelsund

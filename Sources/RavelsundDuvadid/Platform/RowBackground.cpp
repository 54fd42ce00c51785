/*
 * Paints the style's panel for a list row and hands back what the caller needs to draw its own
 * texts over it. The caller's option is changed on the way: its text moves into the result and its
 * icon is dropped.
 */
#include "Platform/RowBackground.h"

#include "Platform/SemanticColor.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace Ravelsund {

RowBackground RowBackground::draw(QPainter *painter, QStyleOptionViewItem &option)
{
    RowBackground row;
    row.text = option.text;
    option.text.clear();
    option.icon = QIcon();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);
    row.selected = option.state & QStyle::State_Selected;
    const QPalette &palette = option.palette;
    row.primary = palette.color(row.selected ? QPalette::HighlightedText : QPalette::Text);
    // On a selection both texts take the highlighted text colour, since the secondary colour is
    // chosen against the window background and not against the highlight.
    row.secondary = row.selected ? palette.color(QPalette::HighlightedText)
                                 : SemanticColors::color(SemanticColor::secondaryText, palette);
    return row;
}

} // namespace Ravelsund

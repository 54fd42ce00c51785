#pragma once

#include <QColor>
#include <QString>

class QPainter;
class QStyleOptionViewItem;

namespace Ravelsund {

// How every list row of the window starts: the style's item background
// (selection, hover, focus) drawn without the item's text and icon, and the
// colours the row's own texts take over it.
struct RowBackground
{
    QString text;     // the item's display text, taken out of the option
    bool selected = false;
    QColor primary;   // titles
    QColor secondary; // captions and details

    // Draws the background for option (already initialised for the item)
    // and clears its text and icon.
    static RowBackground draw(QPainter *painter, QStyleOptionViewItem &option);
};

} // namespace Ravelsund

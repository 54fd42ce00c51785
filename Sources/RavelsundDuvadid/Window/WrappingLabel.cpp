#include "Window/WrappingLabel.h"

namespace Ravelsund {

WrappingLabel::WrappingLabel(QWidget *parent) : QLabel(parent)
{
    setWordWrap(true);
}

QSize WrappingLabel::sizeHint() const
{
    // The width of the text on one line; the height its lines take there.
    const QMargins margins = contentsMargins();
    const int width = fontMetrics().horizontalAdvance(text()) + margins.left() + margins.right() + 2 * margin() + 1;
    return QSize(width, heightForWidth(width));
}

} // namespace Ravelsund

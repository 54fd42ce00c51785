#include "Foundation/WindowFit.h"

#include <algorithm>

namespace Ravelsund::WindowFit {

QRect fitted(QRect wanted, const QMargins &frame, const QRect &area)
{
    if (area.isEmpty())
        return wanted;
    const QRect room = area.marginsRemoved(frame);
    wanted.setWidth(std::min(wanted.width(), room.width()));
    wanted.setHeight(std::min(wanted.height(), room.height()));
    wanted.moveLeft(std::clamp(wanted.left(), room.left(), room.right() - wanted.width() + 1));
    wanted.moveTop(std::clamp(wanted.top(), room.top(), room.bottom() - wanted.height() + 1));
    return wanted;
}

} // namespace Ravelsund::WindowFit

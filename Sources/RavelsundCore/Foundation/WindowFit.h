#pragma once

#include <QMargins>
#include <QRect>

namespace Ravelsund::WindowFit {

// The place of a window whose inside is `wanted` and whose frame is
// `frame`, as near to `wanted` as `area` allows: shrunk to the area when
// larger, then moved so that the whole frame lies inside it. An empty area
// leaves the window as wanted.
QRect fitted(QRect wanted, const QMargins &frame, const QRect &area);

} // namespace Ravelsund::WindowFit

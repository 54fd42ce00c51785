#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace Ravelsund::WindowPlacement {

// The available area (without panels and docks) of the screen the window of
// `widget` shows on; empty when there is no screen.
QRect availableArea(const QWidget *widget);

// The frame the window manager puts around a window like `widget`'s: taken
// from that window once it is shown, else none.
QMargins frameMargins(const QWidget *widget);

// Places the top-level `window` (not yet shown, or shown) over the window
// of `over`: centred on it, on its screen, wholly inside that screen's
// available area.
void placeOver(QWidget *window, const QWidget *over);

} // namespace Ravelsund::WindowPlacement

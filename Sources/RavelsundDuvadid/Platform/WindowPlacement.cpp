#include "Platform/WindowPlacement.h"

#include "Foundation/WindowFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace Ravelsund::WindowPlacement {

QRect availableArea(const QWidget *widget)
{
    if (!widget)
        return {};
    const QWidget *window = widget->window();
    // The screen under the window's middle: a window moved to another screen
    // belongs to that one, also before the system says so.
    const QScreen *screen = QGuiApplication::screenAt(window->frameGeometry().center());
    if (!screen)
        screen = window->screen();
    return screen ? screen->availableGeometry() : QRect();
}

QMargins frameMargins(const QWidget *widget)
{
    if (!widget || !widget->window()->isVisible())
        return {};
    const QWidget *window = widget->window();
    const QRect frame = window->frameGeometry();
    const QRect inside = window->geometry();
    return {inside.left() - frame.left(), inside.top() - frame.top(), frame.right() - inside.right(),
            frame.bottom() - inside.bottom()};
}

namespace {

// Puts the window's inside at `place`: a window's position is its frame's.
void apply(QWidget *window, const QRect &place, const QMargins &frame)
{
    // A window smaller than it would like is still no larger than the area.
    if (window->minimumWidth() > place.width() || window->minimumHeight() > place.height())
        window->setMinimumSize(std::min(window->minimumWidth(), place.width()),
                               std::min(window->minimumHeight(), place.height()));
    if (window->size() != place.size())
        window->resize(place.size());
    window->move(place.topLeft() - QPoint(frame.left(), frame.top()));
}

} // namespace

void placeOver(QWidget *window, const QWidget *over)
{
    if (!window || !over)
        return;
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    const QWidget *main = over->window();
    // The new window's frame is like the main window's.
    const QMargins frame = window->isVisible() ? frameMargins(window) : frameMargins(main);
    QRect wanted(QPoint(), window->size());
    wanted.moveCenter(main->geometry().center());
    apply(window, WindowFit::fitted(wanted, frame, availableArea(main)), frame);
}

} // namespace Ravelsund::WindowPlacement

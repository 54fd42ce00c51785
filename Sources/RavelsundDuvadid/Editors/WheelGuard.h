#pragma once

class QWidget;

namespace Ravelsund {

// Controls of a scrolling form (choices, dates) take the mouse wheel only
// while they have the focus, which a click or the keyboard gives them; the
// wheel over any other control scrolls the form, so rolling through the
// fields never changes a value on the way.
namespace WheelGuard {

void install(QWidget *control);

} // namespace WheelGuard
} // namespace Ravelsund

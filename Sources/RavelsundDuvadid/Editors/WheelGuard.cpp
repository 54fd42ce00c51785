/*
 * Keeps the wheel from changing form controls without focus by sending the event to the nearest
 * scroll area around them. One shared event filter serves every control passed to install().
 */
#include "Editors/WheelGuard.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace Ravelsund::WheelGuard {

namespace {

class Filter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        auto *control = qobject_cast<QWidget *>(watched);
        if (!control || control->hasFocus())
            return false;
        // The scroll area around takes it, as if the pointer were over an
        // empty spot of the form.
        for (QWidget *up = control->parentWidget(); up; up = up->parentWidget()) {
            if (auto *area = qobject_cast<QAbstractScrollArea *>(up)) {
                QCoreApplication::sendEvent(area->viewport(), event);
                return true;
            }
        }
        // With no scroll area around, the event is still kept from the control, but left
        // unaccepted.
        event->ignore();
        return true;
    }
};

Filter *sharedFilter()
{
    // The application owns the filter; the QPointer turns null with it, so a later application
    // object gets a new one.
    static QPointer<Filter> filter;
    if (!filter)
        filter = new Filter(QCoreApplication::instance());
    return filter;
}

} // namespace

void install(QWidget *control)
{
    // StrongFocus excludes focus by wheel, which would defeat the filter's focus check.
    control->setFocusPolicy(Qt::StrongFocus);
    control->installEventFilter(sharedFilter());
}

} // namespace Ravelsund::WheelGuard

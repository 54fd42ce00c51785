#pragma once

#include <QFrame>

namespace Ravelsund {

// The editors of objects, lists and dictionaries inside a field row: each
// re-reads its binding on refresh and updates its rows in place.
class NestedEditor : public QFrame
{
    Q_OBJECT

public:
    using QFrame::QFrame;
    virtual void refresh() = 0;

    // Takes a widget out of the form and deletes it once control is back in
    // the event loop: the widget may hold the button whose click (or the
    // field whose edit) is being handled right now.
    static void discard(QWidget *widget)
    {
        if (!widget)
            return;
        widget->hide();
        widget->setParent(nullptr);
        widget->deleteLater();
    }
};

} // namespace Ravelsund

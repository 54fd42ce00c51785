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
};

} // namespace Ravelsund

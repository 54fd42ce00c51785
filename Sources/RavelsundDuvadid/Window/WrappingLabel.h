#pragma once

#include <QLabel>

namespace Ravelsund {

// A label whose text stands on one line while its row has the room, and
// wraps onto further lines only when it has not.
class WrappingLabel : public QLabel
{
    Q_OBJECT

public:
    explicit WrappingLabel(QWidget *parent = nullptr);

    QSize sizeHint() const override;
};

} // namespace Ravelsund

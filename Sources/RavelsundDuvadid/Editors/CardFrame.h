#pragma once

#include <QFrame>

namespace Ravelsund {

// The framed box of the nested editors: the card background with a thin
// separator-coloured border and rounded corners, drawn by the frame itself
// (a style sheet would restyle every widget inside the card and make
// building the form slow).
class CardFrame : public QFrame
{
    Q_OBJECT

public:
    explicit CardFrame(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace Ravelsund

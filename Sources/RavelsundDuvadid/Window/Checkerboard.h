#pragma once

#include <QSize>
#include <QWidget>

class QPainter;

namespace Ravelsund {

// The background of a picture preview: squares of 8 × 8 in two shades of
// grey, so transparent parts of the picture show as such.
class Checkerboard : public QWidget
{
    Q_OBJECT

public:
    static constexpr int squareSize = 8;

    explicit Checkerboard(QWidget *parent = nullptr);

    // Columns and rows of squares drawn for a size: the last ones reach past
    // the edge.
    static QSize squares(QSize size);
    static void paint(QPainter &painter, QSize size);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace Ravelsund

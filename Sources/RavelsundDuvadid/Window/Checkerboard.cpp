/*
 * Fills an area with alternating squares; paint() is static, so other code can draw the same
 * pattern with its own painter.
 */
#include "Window/Checkerboard.h"

#include <QPainter>

namespace Ravelsund {

Checkerboard::Checkerboard(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize Checkerboard::squares(QSize size)
{
    // The division rounds down, so one is added: 20 pixels give 20 / 8 + 1 = 3 squares, which
    // cover 24.
    return {size.width() / squareSize + 1, size.height() / squareSize + 1};
}

void Checkerboard::paint(QPainter &painter, QSize size)
{
    QColor dark(Qt::gray);
    dark.setAlphaF(0.18);
    QColor light(Qt::gray);
    light.setAlphaF(0.06);
    const QSize count = squares(size);
    for (int row = 0; row < count.height(); ++row) {
        for (int column = 0; column < count.width(); ++column)
            painter.fillRect(column * squareSize, row * squareSize, squareSize, squareSize,
                             (row + column) % 2 == 0 ? dark : light);
    }
}

void Checkerboard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, size());
}

} // namespace Ravelsund

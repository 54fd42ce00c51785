/*
 * Paints the card straight from the widget's current palette at each paint event, so no colour is
 * stored here.
 */
#include "Editors/CardFrame.h"

#include "Platform/SemanticColor.h"

#include <QPainter>

namespace Ravelsund {

namespace {

constexpr qreal cornerRadius = 8;

} // namespace

CardFrame::CardFrame(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("card"));
    setFrameShape(QFrame::NoFrame);
}

void CardFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &colours = palette();
    painter.setPen(QPen(SemanticColors::color(SemanticColor::separator, colours), 1));
    painter.setBrush(SemanticColors::color(SemanticColor::cardBackground, colours));
    // The one-unit pen is centred on the outline, so each edge moves in by half: at width 100 it
    // runs from 0.5 to 99.5 and nothing is clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
}

} // namespace Ravelsund

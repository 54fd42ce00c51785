/*
 * Floats a busy card over the widget given as its parent and keeps it centred while that widget
 * resizes. setShown records the wanted state and runs one animation for both directions, whose
 * values drive an opacity effect. The widget itself is hidden only once a fade-out has ended. All
 * geometry comes from place(), which runs before the card is shown and again for resizes of the
 * parent seen by the event filter.
 */
#include "Window/EntryLoadingIndicator.h"

#include "Platform/SemanticColor.h"
#include "Platform/BusyIndicator.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace Ravelsund {

EntryLoadingIndicator::EntryLoadingIndicator(QWidget *over)
    : QWidget(over), m_opacity(new QGraphicsOpacityEffect(this)), m_fade(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("entryLoadingIndicator"));
    setAccessibleName(tr("Eintrag lädt"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->addWidget(new BusyIndicator(20, this));
    m_opacity->setOpacity(0);
    setGraphicsEffect(m_opacity);
    m_fade->setDuration(150);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_opacity->setOpacity(value.toReal());
    });
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        // Both directions end here, so m_shown tells a finished fade-out, which must hide the
        // card, from a finished fade-in.
        if (!m_shown)
            hide();
    });
    over->installEventFilter(this);
    hide();
}

void EntryLoadingIndicator::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    m_fade->stop();
    // Starting at the current opacity makes a reversal smooth: stopped at 0.4 while fading in, the
    // card goes from 0.4 to 0 without a jump.
    m_fade->setStartValue(m_opacity->opacity());
    m_fade->setEndValue(shown ? 1.0 : 0.0);
    if (shown) {
        place();
        show();
        raise();
    }
    m_fade->start();
}

bool EntryLoadingIndicator::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void EntryLoadingIndicator::place()
{
    const QSize size = sizeHint();
    resize(size);
    move((parentWidget()->width() - size.width()) / 2, (parentWidget()->height() - size.height()) / 2);
}

void EntryLoadingIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The half-pixel inset puts the one-pixel outline inside the widget, where it is neither
    // clipped nor blurred across two pixels.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    QColor fill = palette().color(QPalette::Window);
    fill.setAlpha(235);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(SemanticColors::color(SemanticColor::separator, palette()), 1));
    painter.drawPath(shape);
}

} // namespace Ravelsund

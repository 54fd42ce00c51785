#include "Window/PublishProblemRow.h"

#include "Platform/SemanticColor.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace Ravelsund {

PublishProblemRow::PublishProblemRow(const QString &place, const QString &message, QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("publishProblemRow"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(place);
    setAccessibleDescription(message);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 5, 8, 5);
    column->setSpacing(2);
    m_place = new QLabel(place, this);
    m_place->setObjectName(QStringLiteral("problemPlace"));
    m_place->setTextFormat(Qt::PlainText);
    m_place->setWordWrap(true);
    QFont bold = m_place->font();
    bold.setBold(true);
    m_place->setFont(bold);
    m_message = new QLabel(message, this);
    m_message->setObjectName(QStringLiteral("problemMessage"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    QPalette secondary = m_message->palette();
    secondary.setColor(QPalette::WindowText, SemanticColors::color(SemanticColor::secondaryText, palette()));
    m_message->setPalette(secondary);
    for (QLabel *label : {m_place, m_message}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        column->addWidget(label);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
}

QString PublishProblemRow::place() const
{
    return m_place->text();
}

QString PublishProblemRow::message() const
{
    return m_message->text();
}

void PublishProblemRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovered || isDown()) {
        QColor tint = SemanticColors::color(SemanticColor::tint, palette());
        tint.setAlphaF(isDown() ? 0.18 : 0.10);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }
    if (hasFocus()) {
        QPen pen(SemanticColors::color(SemanticColor::tint, palette()));
        pen.setWidthF(1.5);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
    }
}

void PublishProblemRow::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PublishProblemRow::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace Ravelsund

/*
 * Splits a list of messages into an error list and a warning list, sizes the scrolling strip by
 * their number and hides it when there are none. setMessages() is the one way in; the stored
 * messages then decide the tint that paintEvent() picks through hasErrors().
 */
#include "Window/BodyWarnings.h"

#include "Platform/SemanticColor.h"
#include "Editors/IssueList.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace Ravelsund {

BodyWarnings::BodyWarnings(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("bodyWarnings"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 1, 0, 0); // the divider over the top edge
    outer->setSpacing(0);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);

    auto *content = new QWidget(m_scroll);
    content->setAutoFillBackground(false);
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(12, 6, 12, 6);
    stack->setSpacing(2);
    m_errors = new IssueList(false, content);
    m_warnings = new IssueList(true, content);
    stack->addWidget(m_errors);
    stack->addWidget(m_warnings);
    stack->addStretch(1);
    m_scroll->setWidget(content);
    outer->addWidget(m_scroll);
    setVisible(false);
}

int BodyWarnings::maximumHeightFor(int count)
{
    // Four messages give 4 * 18 + 14 = 86; five would give 104 and are held to 96, as is any
    // higher count.
    return std::min(count * 18 + 14, 96);
}

bool BodyWarnings::hasErrors() const
{
    return std::any_of(m_messages.begin(), m_messages.end(), [](const Message &m) { return !m.isWarning; });
}

void BodyWarnings::setMessages(std::vector<Message> messages)
{
    // An unchanged list skips the relayout; an empty first list ends here too, and the strip stays
    // hidden as the constructor left it.
    if (messages == m_messages)
        return;
    m_messages = std::move(messages);
    QStringList errors;
    QStringList warnings;
    for (const Message &message : m_messages)
        (message.isWarning ? warnings : errors) << message.text;
    m_errors->setMessages(errors);
    m_warnings->setMessages(warnings);
    const int count = int(m_messages.size());
    m_scroll->setFixedHeight(maximumHeightFor(count));
    setAccessibleName(tr("Links im Text: %1 Hinweise").arg(count));
    setVisible(count > 0);
    // The tint may switch between red and orange while size and visibility stay the same, so a
    // repaint has to be asked for.
    update();
}

void BodyWarnings::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor tint = SemanticColors::color(hasErrors() ? SemanticColor::red : SemanticColor::orange, palette());
    tint.setAlphaF(0.08);
    painter.fillRect(rect(), tint);
    painter.fillRect(QRect(0, 0, width(), 1), SemanticColors::color(SemanticColor::separator, palette()));
}

} // namespace Ravelsund

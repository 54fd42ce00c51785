#include "AssistantPanel/PromptField.h"

#include <QKeyEvent>

namespace Ravelsund {

PromptField::PromptField(QWidget *parent) : GrowingTextEdit(parent)
{
    setObjectName(QStringLiteral("claudePrompt"));
    setMaximumLines(8);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    QFont body = font();
    body.setPixelSize(13);
    setFont(body);
    connect(this, &QPlainTextEdit::textChanged, this, &PromptField::fitPlaceholder);
}

void PromptField::fitPlaceholder()
{
    // An empty field shows its whole hint, on two lines when it needs them.
    const bool wraps = document()->isEmpty() &&
                       fontMetrics().horizontalAdvance(placeholderText()) > viewport()->width() - 8;
    setMinimumLines(wraps ? 2 : 1);
}

void PromptField::resizeEvent(QResizeEvent *event)
{
    GrowingTextEdit::resizeEvent(event);
    fitPlaceholder();
}

void PromptField::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !(event->modifiers() & Qt::ShiftModifier)) {
        // Strg+Return is the send button's shortcut; it submits too.
        emit submitted();
        event->accept();
        return;
    }
    if (enter) {
        insertPlainText(QStringLiteral("\n"));
        event->accept();
        return;
    }
    GrowingTextEdit::keyPressEvent(event);
}

} // namespace Ravelsund

#include "Editors/GrowingTextEdit.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>

#include <algorithm>

namespace Ravelsund {

GrowingTextEdit::GrowingTextEdit(QWidget *parent) : QPlainTextEdit(parent)
{
    setTabChangesFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    connect(this, &QPlainTextEdit::blockCountChanged, this, &GrowingTextEdit::updateHeight);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &GrowingTextEdit::updateHeight);
    updateHeight();
}

int GrowingTextEdit::heightForLines() const
{
    // Visual lines, wrapped ones included.
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid() && lines < m_maximumLines; block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    lines = std::clamp(std::max(lines, m_minimumLines), 1, m_maximumLines);
    const int lineHeight = fontMetrics().lineSpacing();
    const QMargins margins = contentsMargins();
    return lines * lineHeight + int(2 * document()->documentMargin()) + margins.top() + margins.bottom();
}

void GrowingTextEdit::updateHeight()
{
    // Up to six lines the field grows and shows no scroll bar; beyond, it
    // scrolls.
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid() && lines <= m_maximumLines; block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    setVerticalScrollBarPolicy(lines > m_maximumLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    const int height = heightForLines();
    if (height != this->height())
        setFixedHeight(height);
}

void GrowingTextEdit::setMinimumLines(int lines)
{
    if (lines == m_minimumLines)
        return;
    m_minimumLines = std::max(1, lines);
    updateHeight();
}

void GrowingTextEdit::setMaximumLines(int lines)
{
    m_maximumLines = std::max(1, lines);
    updateHeight();
}

QSize GrowingTextEdit::sizeHint() const
{
    return {QPlainTextEdit::sizeHint().width(), heightForLines()};
}

QSize GrowingTextEdit::minimumSizeHint() const
{
    return {60, heightForLines()};
}

void GrowingTextEdit::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    updateHeight();
}

} // namespace Ravelsund

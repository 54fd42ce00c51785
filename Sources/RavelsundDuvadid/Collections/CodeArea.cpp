/*
 * Wraps a read-only plain text editor in a frame that paints its own rounded background. The
 * editor is made transparent so that this fill shows through, and setText() replaces the content
 * without sending the reader back to the top.
 */
#include "Collections/CodeArea.h"

#include "Platform/SemanticColor.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QVBoxLayout>

namespace Ravelsund {

CodeArea::CodeArea(int height, QWidget *parent) : QFrame(parent), m_text(new QPlainTextEdit(this))
{
    setFixedHeight(height);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    m_text->setReadOnly(true);
    m_text->setFrameShape(QFrame::NoFrame);
    // Long lines keep their shape and are reached by the horizontal bar, which appears only when
    // needed.
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_text->viewport()->setAutoFillBackground(false);
    m_text->setAutoFillBackground(false);
    m_text->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(11);
    m_text->setFont(font);
    // The layout's margins already give the padding; the document's own margin would add to it.
    m_text->document()->setDocumentMargin(0);
    // Generated pages indent with tabs: four columns each, as editors show them.
    m_text->setTabStopDistance(QFontMetricsF(font).horizontalAdvance(u' ') * 4);
    layout->addWidget(m_text);
}

void CodeArea::setText(const QString &text)
{
    // Unchanged text returns early, which also leaves a selection made by the user intact.
    if (m_text->toPlainText() == text)
        return;
    // Keep the reader's place while the text follows the form.
    const int scrolled = m_text->verticalScrollBar()->value();
    // Replacing the text resets the scroll position, so the value is read before and set after.
    // The scroll bar clamps it if the new text is shorter.
    m_text->setPlainText(text);
    m_text->verticalScrollBar()->setValue(scrolled);
}

QString CodeArea::text() const
{
    return m_text->toPlainText();
}

void CodeArea::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The fill is the text colour at low opacity, so it follows the palette: 10 % on dark, 6 % on
    // light.
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(SemanticColors::isDark(palette()) ? 0.10 : 0.06);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

} // namespace Ravelsund

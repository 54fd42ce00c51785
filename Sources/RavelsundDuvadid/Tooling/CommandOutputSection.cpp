/*
 * Shows the tail of a command's output in a read-only text view and batches lines that arrive in
 * quick succession. The first line goes straight into the view; later ones wait in m_pending until
 * a zero timer calls flush, which adds them at the end or, after a long burst, replaces the whole
 * text. setLog and clear drop waiting lines, so none of them can turn up in the new text. m_empty
 * decides both whether the section is visible and which way append takes.
 */
#include "Tooling/CommandOutputSection.h"

#include "Collections/CollectionWidgets.h"
#include "Platform/SemanticColor.h"
#include "Tooling/CommandLog.h"

#include <QBoxLayout>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>

namespace Ravelsund {

CommandOutputSection::CommandOutputSection(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("commandOutput"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QBoxLayout *card = CollectionWidgets::section(tr("Ausgabe"), column, this);
    card->setContentsMargins(8, 6, 2, 6);

    m_text = new QPlainTextEdit(card->parentWidget());
    m_text->setObjectName(QStringLiteral("outputText"));
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The document drops its oldest line itself once it holds this many.
    m_text->setMaximumBlockCount(shownLines);
    m_text->setFixedHeight(textHeight);
    m_text->document()->setDocumentMargin(2);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    m_text->setFont(mono);
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::Text, SemanticColors::color(SemanticColor::secondaryText, palette));
    palette.setColor(QPalette::Base, Qt::transparent);
    m_text->setPalette(palette);
    m_text->viewport()->setAutoFillBackground(false);
    card->addWidget(m_text);
    hide();
}

void CommandOutputSection::setLog(const CommandLog &log)
{
    // m_flushQueued stays as it is: a timer already under way finds nothing waiting, or flushes
    // what was appended meanwhile.
    m_pending.clear();
    m_pendingCount = 0;
    m_text->setPlainText(log.last(shownLines).join(QLatin1Char('\n')));
    m_empty = log.isEmpty();
    setVisible(!m_empty);
    scrollToBottom();
}

void CommandOutputSection::append(const QString &line)
{
    if (m_empty) {
        // The first line shows at once: the sheet grows with it.
        m_text->setPlainText(line);
        m_empty = false;
        show();
        scrollToBottom();
        return;
    }
    m_pending.append(line);
    ++m_pendingCount;
    if (!m_flushQueued) {
        m_flushQueued = true;
        // The timer fires once control is back in the event loop, so one serves all lines appended
        // until then. flush or clear may have run first, hence the second look at the flag.
        QTimer::singleShot(0, this, [this] {
            if (m_flushQueued)
                flush();
        });
    }
}

void CommandOutputSection::flush()
{
    m_flushQueued = false;
    if (m_pendingCount == 0)
        return;
    const QString text = m_pending.lines().join(QLatin1Char('\n'));
    // The count includes lines the queue has already dropped. With 250 waiting, the newest 200
    // replace the text; with 80 waiting and 150 shown, they are inserted and the block limit drops
    // the oldest 30.
    const bool replace = m_pendingCount >= shownLines;
    m_pending.clear();
    m_pendingCount = 0;
    // Follows the newest line only while the reader has not scrolled up.
    QScrollBar *bar = m_text->verticalScrollBar();
    // Read before the text changes: an insertion raises the maximum, and a reader at the bottom
    // would then seem to have scrolled up.
    const bool atBottom = replace || bar->value() >= bar->maximum();
    if (replace) {
        m_text->setPlainText(text);
    } else {
        QTextCursor cursor(m_text->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QLatin1Char('\n') + text);
    }
    if (atBottom)
        scrollToBottom();
}

void CommandOutputSection::clear()
{
    m_pending.clear();
    m_pendingCount = 0;
    m_flushQueued = false;
    m_text->clear();
    m_empty = true;
    hide();
}

QString CommandOutputSection::text() const
{
    const_cast<CommandOutputSection *>(this)->flush();
    return m_empty ? QString() : m_text->toPlainText();
}

void CommandOutputSection::scrollToBottom()
{
    QScrollBar *bar = m_text->verticalScrollBar();
    bar->setValue(bar->maximum());
}

} // namespace Ravelsund

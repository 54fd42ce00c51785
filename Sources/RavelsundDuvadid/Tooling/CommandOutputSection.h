#pragma once

#include "Tooling/CommandLog.h"

#include <QWidget>

class QPlainTextEdit;

namespace Ravelsund {

// The section "Ausgabe" of a tool sheet: the newest lines of a command's
// output as one selectable monospaced text, kept scrolled to the bottom
// while the reader is there. Nothing is shown while there is no line.
// Appending a line is constant work, whatever came before: lines wait in a
// bounded queue and go into the text together once the event loop comes
// round, so a burst of output costs one insertion of at most the shown
// number of lines; the oldest line beyond that number is dropped, nothing
// is joined again.
class CommandOutputSection : public QWidget
{
    Q_OBJECT
public:
    static constexpr int shownLines = 200;
    static constexpr int textHeight = 180;

    explicit CommandOutputSection(QWidget *parent = nullptr);

    // Shows the newest lines of the log in place of what was shown.
    void setLog(const CommandLog &log);
    void append(const QString &line);
    void clear();

    bool isEmpty() const { return m_empty; }
    // The text shown: the lines joined by line feeds (waiting lines
    // included).
    QString text() const;
    QPlainTextEdit *textView() const { return m_text; }
    // Puts the waiting lines into the text now.
    void flush();

private:
    void scrollToBottom();

    QPlainTextEdit *m_text;
    bool m_empty = true;
    // Lines not in the text yet, and whether the text is replaced by them
    // (a burst longer than the shown lines).
    CommandLog m_pending{shownLines};
    int m_pendingCount = 0;
    bool m_flushQueued = false;
};

} // namespace Ravelsund

#pragma once

#include <QWidget>

class QPlainTextEdit;

namespace Ravelsund {

class CommandLog;

// The section "Ausgabe" of a tool sheet: the newest lines of a command's
// output as one selectable monospaced text, kept scrolled to the bottom
// while the reader is there. Nothing is shown while there is no line.
// Appending a line is constant work, whatever came before: the oldest line
// beyond the shown number is dropped, nothing is joined again.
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
    // The text shown: the lines joined by line feeds.
    QString text() const;
    QPlainTextEdit *textView() const { return m_text; }

private:
    void scrollToBottom();

    QPlainTextEdit *m_text;
    bool m_empty = true;
};

} // namespace Ravelsund

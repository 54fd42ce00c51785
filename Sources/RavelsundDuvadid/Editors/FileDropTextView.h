#pragma once

#include "Editors/DisplayFormats.h"
#include "Editors/FormatCommand.h"
#include "Foundation/TextRange.h"

#include <QPlainTextEdit>
#include <QStringList>
#include <functional>
#include <optional>

class QMenu;

namespace Ravelsund {

// The plain-text view of the Markdown and code editor. It takes dropped
// files when drops are enabled (the insertion point follows the pointer),
// turns Ctrl+B, Ctrl+I and Ctrl+K into format commands in Markdown mode, and
// names each undo step (the format commands give theirs).
//
// Its text is exactly the string it was given: line feeds stay line feeds
// and no character is replaced (unlike toPlainText(), plainText() keeps
// non-breaking spaces).
class FileDropTextView : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit FileDropTextView(QWidget *parent = nullptr);

    // Called with the dropped files (absolute paths) and the character index
    // of the drop point; absent means files drop as in a plain text view.
    std::function<void(const QStringList &files, qsizetype index)> onDropFiles;
    // Called for the format shortcuts.
    std::function<void(const FormatCommand &command)> onFormat;
    // Called to add entries at the top of the context menu for the character
    // index under the pointer.
    std::function<void(QMenu *menu, qsizetype index)> onContextMenu;
    bool dropsEnabled = true;
    bool styleAsMarkdown = true;

    QString plainText() const;
    TextRange selectedRange() const;
    void selectRange(TextRange range);

    // The number of the first line on screen, and how many lines fit on
    // the screen if none wrapped.
    int firstLineOnScreen() const;
    int linesOnScreen() const;

    // The name the next undo step gets (given before the edit is made).
    void setNextUndoActionName(const QString &name) { m_nextUndoName = name; }
    // The names of the step that undo would revert and redo would repeat;
    // empty for a step without a name or when there is none.
    QString undoActionName() const;
    QString redoActionName() const;
    // "Rückgängig: Fett", "Wiederholen: Fett", or the bare words.
    QString undoText() const;
    QString redoText() const;
    // Forgets every undo step.
    void clearUndo();

    // The display formats of the view's lines (styling, colours, spelling).
    DisplayFormats &displayFormats() { return m_display; }

    // The format command of a key press, or none: exactly Ctrl with B, I or K.
    static std::optional<FormatCommand> formatShortcut(const QKeyEvent *event);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    bool handlesFormatShortcuts() const;
    // Keeps plainText() up to date with a change of the document.
    void followChange(int position, int removed, int added);
    static QStringList fileURLs(const QMimeData *data);

    DisplayFormats m_display;
    mutable QString m_text; // plainText(), while m_textKnown
    mutable bool m_textKnown = false;
    QString m_nextUndoName;
    QList<std::pair<int, QString>> m_undoNames; // undo state after each step, and its name; oldest first
};

} // namespace Ravelsund

#include "Editors/EditorController.h"

#include "Editors/FileDropTextView.h"
#include "Editors/FormatCommand.h"
#include "EntryDocuments/MarkdownFormat.h"

#include <QTextBlock>
#include <QTextCursor>

namespace Ravelsund {

EditorController::EditorController(QObject *parent) : QObject(parent) {}

void EditorController::perform(const FormatCommand &command)
{
    if (!m_textView || m_textView->isReadOnly())
        return;
    const QString text = m_textView->toPlainText();
    const TextRange selection = m_textView->selectedRange();
    TextEdit edit;
    switch (command.kind) {
    case FormatCommand::Inline:
        edit = MarkdownFormat::toggle(command.inlineFormat, text, selection);
        break;
    case FormatCommand::Block:
        edit = MarkdownFormat::setBlock(command.block, text, selection);
        break;
    case FormatCommand::Link:
        edit = MarkdownFormat::link(text, selection);
        break;
    }
    apply(edit, command.actionName());
}

void EditorController::apply(const TextEdit &edit, const QString &actionName)
{
    FileDropTextView *view = m_textView;
    if (!view)
        return;
    // The view's consent: a read-only view takes no edit.
    if (view->isReadOnly())
        return;
    QTextDocument *document = view->document();
    const qsizetype length = document->characterCount() - 1;
    const qsizetype from = qBound<qsizetype>(0, edit.range.location, length);
    const qsizetype to = qBound<qsizetype>(from, edit.range.end(), length);

    // One edit block is one undo step of its own: it never merges with the
    // typing before it or after it.
    view->setNextUndoActionName(actionName);
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.setPosition(int(from));
    cursor.setPosition(int(to), QTextCursor::KeepAnchor);
    cursor.insertText(edit.replacement);
    // The document would merge typing right after the block into its last
    // insertion: end the block on a removal, so the next typing starts a
    // step of its own. (A character inserted and removed again changes
    // nothing in the text.)
    cursor.insertText(QString(QChar(0x200b)));
    cursor.deletePreviousChar();
    cursor.endEditBlock();

    const qsizetype newLength = document->characterCount() - 1;
    const qsizetype start = qBound<qsizetype>(0, edit.selection.location, newLength);
    const qsizetype end = qBound<qsizetype>(start, edit.selection.end(), newLength);
    QTextCursor selection(document);
    selection.setPosition(int(start));
    selection.setPosition(int(end), QTextCursor::KeepAnchor);
    view->setTextCursor(selection);
    view->setFocus(Qt::OtherFocusReason);
}

void EditorController::insertOnOwnLine(const QString &text, qsizetype index, const QString &actionName)
{
    FileDropTextView *view = m_textView;
    if (!view)
        return;
    const QString current = view->toPlainText();
    const qsizetype at = qBound<qsizetype>(0, index, current.size());
    const QString prefix = at > 0 && current[at - 1] != QLatin1Char('\n') ? QStringLiteral("\n") : QString();
    const QString suffix =
        at < current.size() && current[at] != QLatin1Char('\n') ? QStringLiteral("\n") : QString();
    const qsizetype caret = at + prefix.size() + text.size();
    apply(TextEdit{{at, 0}, prefix + text + suffix, {caret, 0}}, actionName);
}

} // namespace Ravelsund

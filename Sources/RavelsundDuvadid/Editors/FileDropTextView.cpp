#include "Editors/FileDropTextView.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

namespace Ravelsund {

FileDropTextView::FileDropTextView(QWidget *parent) : QPlainTextEdit(parent), m_display(document())
{
    // (connected first, so every other listener reads the new text)
    connect(document(), &QTextDocument::contentsChange, this, &FileDropTextView::followChange);
    // Each undo step the document adds gets the name given for it, if any,
    // under the document's undo state after it. (The document counts its
    // inner commands: one step of an edit block may be several. Typing that
    // merges into the last step adds none.)
    connect(document(), &QTextDocument::undoCommandAdded, this, [this] {
        const int state = document()->availableUndoSteps();
        while (!m_undoNames.isEmpty() && m_undoNames.last().first >= state)
            m_undoNames.removeLast();
        m_undoNames.append({state, m_nextUndoName});
        m_nextUndoName.clear();
    });
}

void FileDropTextView::followChange(int position, int removed, int added)
{
    // A keystroke changes a few characters: they are changed in the text
    // kept, instead of copying the whole document out again. A large change
    // (a paste, a new text) is read whole when the text is next asked for.
    constexpr int largestFollowed = 4096;
    if (!m_textKnown)
        return;
    const QTextDocument *document = this->document();
    const qsizetype length = qsizetype(document->characterCount()) - 1;
    if (position < 0 || removed < 0 || added < 0 || added > largestFollowed
        || qsizetype(position) + removed > m_text.size()
        || m_text.size() - removed + added != length) {
        m_textKnown = false;
        return;
    }
    QString inserted(added, Qt::Uninitialized);
    for (int i = 0; i < added; ++i) {
        const QChar c = document->characterAt(position + i);
        inserted[i] = c == QChar::ParagraphSeparator ? QChar(u'\n') : c;
    }
    // (a change of the display formats marks its lines as changed with the
    // same characters: the text, perhaps shared, stays untouched then)
    if (removed == added && QStringView(m_text).mid(position, removed) == QStringView(inserted))
        return;
    m_text.replace(position, removed, inserted);
}

QString FileDropTextView::plainText() const
{
    if (!m_textKnown) {
        m_text = document()->toRawText();
        m_text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        m_textKnown = true;
    }
    return m_text;
}

TextRange FileDropTextView::selectedRange() const
{
    const QTextCursor cursor = textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

void FileDropTextView::selectRange(TextRange range)
{
    const int length = document()->characterCount() - 1;
    QTextCursor cursor(document());
    cursor.setPosition(int(qBound<qsizetype>(0, range.location, qsizetype(length))));
    cursor.setPosition(int(qBound<qsizetype>(0, range.end(), qsizetype(length))), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

int FileDropTextView::firstLineOnScreen() const
{
    const QTextBlock top = firstVisibleBlock();
    return top.isValid() ? top.blockNumber() : 0;
}

int FileDropTextView::linesOnScreen() const
{
    return viewport()->height() / qMax(1, fontMetrics().lineSpacing()) + 1;
}

QString FileDropTextView::undoActionName() const
{
    const int state = document()->availableUndoSteps();
    for (const auto &[after, name] : m_undoNames) {
        if (after == state)
            return name;
    }
    return {};
}

QString FileDropTextView::redoActionName() const
{
    if (document()->availableRedoSteps() == 0)
        return {};
    const int state = document()->availableUndoSteps();
    for (const auto &[after, name] : m_undoNames) {
        if (after > state)
            return name;
    }
    return {};
}

QString FileDropTextView::undoText() const
{
    const QString name = undoActionName();
    return name.isEmpty() ? tr("Rückgängig") : tr("Rückgängig: %1").arg(name);
}

QString FileDropTextView::redoText() const
{
    const QString name = redoActionName();
    return name.isEmpty() ? tr("Wiederholen") : tr("Wiederholen: %1").arg(name);
}

void FileDropTextView::clearUndo()
{
    document()->clearUndoRedoStacks();
    m_undoNames.clear();
    m_nextUndoName.clear();
}

std::optional<FormatCommand> FileDropTextView::formatShortcut(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (modifiers != Qt::ControlModifier)
        return std::nullopt;
    switch (event->key()) {
    case Qt::Key_B:
        return FormatCommand::inlined(MarkdownFormat::Inline::Strong);
    case Qt::Key_I:
        return FormatCommand::inlined(MarkdownFormat::Inline::Emphasis);
    case Qt::Key_K:
        return FormatCommand::link();
    default:
        return std::nullopt;
    }
}

bool FileDropTextView::handlesFormatShortcuts() const
{
    return hasFocus() && !isReadOnly() && styleAsMarkdown && onFormat;
}

bool FileDropTextView::event(QEvent *event)
{
    // Claim the format shortcuts before a window shortcut takes them.
    if (event->type() == QEvent::ShortcutOverride && handlesFormatShortcuts() &&
        formatShortcut(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QPlainTextEdit::event(event);
}

void FileDropTextView::keyPressEvent(QKeyEvent *event)
{
    if (handlesFormatShortcuts()) {
        if (const std::optional<FormatCommand> command = formatShortcut(event)) {
            onFormat(*command);
            event->accept();
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

QStringList FileDropTextView::fileURLs(const QMimeData *data)
{
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    }
    return files;
}

void FileDropTextView::dragEnterEvent(QDragEnterEvent *event)
{
    if (dropsEnabled && !fileURLs(event->mimeData()).isEmpty()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    QPlainTextEdit::dragEnterEvent(event);
}

void FileDropTextView::dragMoveEvent(QDragMoveEvent *event)
{
    if (dropsEnabled && !fileURLs(event->mimeData()).isEmpty()) {
        // The insertion point follows the pointer.
        setTextCursor(cursorForPosition(event->position().toPoint()));
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    QPlainTextEdit::dragMoveEvent(event);
}

void FileDropTextView::dropEvent(QDropEvent *event)
{
    const QStringList files = fileURLs(event->mimeData());
    if (dropsEnabled && !files.isEmpty() && onDropFiles) {
        const qsizetype index = cursorForPosition(event->position().toPoint()).position();
        setFocus(Qt::OtherFocusReason);
        event->setDropAction(Qt::CopyAction);
        event->accept();
        onDropFiles(files, index);
        return;
    }
    QPlainTextEdit::dropEvent(event);
}

void FileDropTextView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu(event->pos());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (onContextMenu)
        onContextMenu(menu, cursorForPosition(event->pos()).position());
    menu->popup(event->globalPos());
}

} // namespace Ravelsund

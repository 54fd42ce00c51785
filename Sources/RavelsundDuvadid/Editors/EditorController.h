#pragma once

#include "EntryDocuments/TextEdit.h"

#include <QObject>
#include "Editors/FileDropTextView.h"

#include <QPointer>

namespace Ravelsund {

struct FormatCommand;

// The window's handle to its text editor: the format panel, the format
// shortcuts, the media strip and file drops change the text through it, each
// change one undo step with its name. The editor connects its text view
// whenever it is built; the controller never owns it, and while there is
// none every operation does nothing.
class EditorController : public QObject
{
    Q_OBJECT

public:
    explicit EditorController(QObject *parent = nullptr);

    FileDropTextView *textView() const { return m_textView; }
    void setTextView(FileDropTextView *textView) { m_textView = textView; }

    // Computes the command's edit of the whole text and selection and
    // applies it; nothing without a text view or when it is read-only.
    void perform(const FormatCommand &command);

    // One undoable edit named actionName: replaces the edit's range, selects
    // its selection and gives the text view the keyboard focus. Nothing when
    // the text view refuses the change (read-only).
    void apply(const TextEdit &edit, const QString &actionName);

    // Inserts the text as a line of its own at the index (clamped to the
    // text), with line feeds before and after where the neighbours are not
    // line feeds; the caret stands right after the inserted text.
    void insertOnOwnLine(const QString &text, qsizetype index, const QString &actionName);

private:
    QPointer<FileDropTextView> m_textView;
};

} // namespace Ravelsund

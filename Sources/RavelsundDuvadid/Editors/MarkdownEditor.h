#pragma once

#include "EntryDocuments/MarkdownSpanCache.h"
#include "Foundation/TextRange.h"
#include "SyntaxLanguage.h"

#include <QPointer>
#include <QTimer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Ravelsund {

class EditorController;
class FileDropTextView;
class SpellChecker;
class SyntaxColoring;

// The plain-text editor of an entry body or a project file, in Markdown mode
// (styled, spell-checked, with the format shortcuts) or code mode (the code
// font, coloured when a language is given). It edits one string: setText()
// brings in the bound value from outside, and every change by the user or a
// command is written back at once through textEdited(). Each editor has an
// undo history of its own, which an outside change of the text clears.
class MarkdownEditor : public QWidget
{
    Q_OBJECT

public:
    using DropHandler = std::function<void(const QStringList &files, qsizetype index)>;

    explicit MarkdownEditor(EditorController *controller, QWidget *parent = nullptr);
    ~MarkdownEditor() override;

    FileDropTextView *textView() const { return m_view; }
    EditorController *controller() const { return m_controller; }

    // The bound text from outside. Only a text that differs from the
    // editor's replaces it: the caret stays where it was (at most at the
    // end), the undo history is cleared, and the text is styled anew.
    void setText(const QString &text);
    QString text() const;

    // Binds the editor to a string property of another object: the editor
    // shows get() now and whenever `changed` fires, and each edit calls
    // set(). (The source announces its own writes; equal texts are ignored.)
    template <class Source, class Signal>
    void bindText(Source *source, Signal changed, std::function<QString()> get, std::function<void(const QString &)> set)
    {
        setText(get());
        connect(source, changed, this, [this, get] { setText(get()); });
        connect(this, &MarkdownEditor::textEdited, source, [set](const QString &text) { set(text); });
    }

    bool isEditable() const { return m_editable; }
    void setEditable(bool editable);
    // Files dropped on the editor go to the handler; none (the default)
    // lets files drop as in a plain text view.
    void setDropHandler(DropHandler handler);
    bool isMarkdown() const { return m_markdown; }
    void setMarkdown(bool markdown);
    std::optional<SyntaxLanguage> codeLanguage() const { return m_codeLanguage; }
    void setCodeLanguage(std::optional<SyntaxLanguage> language);
    void setController(EditorController *controller);

    // MDX: the import and export statements at the top are code, without
    // Markdown styling or spell checking.
    void setMDX(bool mdx);
    bool isMDX() const { return m_spans.isMDX(); }
    // The text is a whole file (the raw view): its front matter block is
    // shown as code, not read as Markdown.
    void setFrontMatter(bool frontMatter);
    bool hasFrontMatter() const { return m_spans.hasFrontMatter(); }
    // The language whose dictionary checks the spelling ("de", "en-US");
    // German until set. No dictionary for it: no spell checking.
    void setSpellingLanguage(const QString &language);
    QString spellingLanguage() const { return m_spellingLanguage; }

    // The running syntax colouring, if any (for tests).
    SyntaxColoring *coloring() const { return m_coloring.get(); }
    // The misspelt words marked so far (for tests and the context menu).
    std::vector<TextRange> misspellings() const;

    // The pause after typing before the whole text is parsed once more
    // (typing parses only the blocks around each edit).
    static constexpr int wholeRestyleDelayMs = 300;

    // Lines above and below the screen that are spell-checked along with it.
    static constexpr int spellingMarginLines = 60;

signals:
    // The user or a command changed the text: the new whole text.
    void textEdited(const QString &text);

private:
    // Restyles the whole text.
    void restyle();
    // Restyles after the edits the document reported since the last time.
    void restyleAfterEdit();
    // Finds the prose to spell-check; edited: the range an edit restyled,
    // whose lines alone are checked again (nothing: every line).
    void findProse(std::optional<TextRange> edited = std::nullopt);
    void textDidChange();
    void updateColoring(bool textChanged);
    void checkSpellingOnScreen();
    void addSpellingSuggestions(class QMenu *menu, qsizetype index);
    void applyDrops();

    FileDropTextView *m_view = nullptr;
    QPointer<EditorController> m_controller;
    std::unique_ptr<SyntaxColoring> m_coloring;
    DropHandler m_onDropFiles;
    bool m_editable = true;
    bool m_markdown = true;
    std::optional<SyntaxLanguage> m_codeLanguage;
    bool m_replacing = false;   // setText is changing the text
    QString m_lineEnding;       // "\r\n" when the bound text has Windows line ends
    MarkdownSpanCache m_spans;              // Markdown mode: the spans of the text
    std::optional<TextRange> m_pendingEdit; // the edit reported before textChanged: (position, removed)…
    qsizetype m_pendingAdded = 0;           // … and the length that replaced it
    bool m_severalEdits = false;            // more than one edit reported: restyle in full
    QTimer m_wholeRestyle;                  // a whole parse once typing pauses
    std::vector<TextRange> m_prose; // plain words' ranges of the last styling
    int m_spellingGeneration = 0;
    QString m_spellingLanguage = QStringLiteral("de");
    SpellChecker *m_checker = nullptr;
};

} // namespace Ravelsund

#include "Editors/MarkdownEditor.h"

#include "Platform/SemanticColor.h"
#include "Editors/EditorController.h"
#include "Editors/FileDropTextView.h"
#include "Editors/MarkdownStyler.h"
#include "Editors/SpellChecker.h"
#include "Editors/SyntaxColoring.h"
#include "EntryDocuments/ProseWords.h"

#include <QMenu>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QVBoxLayout>
#include <algorithm>

namespace Ravelsund {

MarkdownEditor::MarkdownEditor(EditorController *controller, QWidget *parent)
    : QWidget(parent), m_view(new FileDropTextView(this)), m_controller(controller)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setFocusProxy(m_view);
    m_checker = SpellChecker::forLanguage(m_spellingLanguage);

    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setFont(MarkdownStyler::baseFont());
    m_view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_view->document()->setDocumentMargin(12);
    m_view->setAccessibleName(tr("Text des Eintrags"));
    m_view->setTabChangesFocus(false);
    m_view->styleAsMarkdown = m_markdown;
    m_view->onDropFiles = [this](const QStringList &files, qsizetype index) {
        // The handler of the latest configuration.
        if (m_onDropFiles)
            m_onDropFiles(files, index);
    };
    m_view->onFormat = [this](const FormatCommand &command) {
        if (m_controller)
            m_controller->perform(command);
    };
    m_view->onContextMenu = [this](QMenu *menu, qsizetype index) { addSpellingSuggestions(menu, index); };
    applyDrops();

    connect(m_view->document(), &QTextDocument::contentsChange, this, [this](int position, int removed, int added) {
        if (m_replacing)
            return;
        if (m_coloring)
            m_coloring->documentChanged(position, removed, added);
        if (m_pendingEdit)
            m_severalEdits = true;
        m_pendingEdit = TextRange{position, removed};
        m_pendingAdded = added;
    });
    connect(m_view, &QPlainTextEdit::textChanged, this, &MarkdownEditor::textDidChange);
    connect(m_view, &QPlainTextEdit::updateRequest, this, [this] { checkSpellingOnScreen(); });

    // (the parser places a few inlines of malformed text by its
    // neighbours: a whole parse after a pause settles them)
    m_wholeRestyle.setSingleShot(true);
    m_wholeRestyle.setInterval(wholeRestyleDelayMs);
    connect(&m_wholeRestyle, &QTimer::timeout, this, [this] {
        if (m_markdown)
            restyle();
    });

    restyle();
    updateColoring(true);
    if (m_controller)
        m_controller->setTextView(m_view);
}

MarkdownEditor::~MarkdownEditor() = default;

QString MarkdownEditor::text() const
{
    QString text = m_view->plainText();
    if (!m_lineEnding.isEmpty())
        text.replace(QLatin1Char('\n'), m_lineEnding);
    return text;
}

void MarkdownEditor::setText(const QString &text)
{
    if (text == this->text())
        return;
    // The view keeps line feeds only: Windows line ends are shown as line
    // feeds and written back as they came.
    QString shown = text;
    m_lineEnding.clear();
    if (shown.contains(QLatin1Char('\r'))) {
        if (shown.contains(QLatin1String("\r\n")))
            m_lineEnding = QStringLiteral("\r\n");
        shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    }
    const qsizetype caret = m_view->textCursor().position();
    {
        const QScopedValueRollback guard(m_replacing, true);
        m_view->document()->setPlainText(shown);
        m_view->document()->setModified(false);
        m_view->clearUndo();
    }
    QTextCursor cursor(m_view->document());
    cursor.setPosition(int(qMin<qsizetype>(caret, m_view->document()->characterCount() - 1)));
    m_view->setTextCursor(cursor);
    restyle();
    updateColoring(true);
}

void MarkdownEditor::textDidChange()
{
    if (m_replacing)
        return;
    if (m_markdown)
        restyleAfterEdit();
    m_pendingEdit.reset();
    m_severalEdits = false;
    emit textEdited(text());
}

void MarkdownEditor::setEditable(bool editable)
{
    m_editable = editable;
    m_view->setReadOnly(!editable);
    // A read-only view still lets its text be selected and copied.
    m_view->setTextInteractionFlags(editable ? Qt::TextEditorInteraction
                                             : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    applyDrops();
}

void MarkdownEditor::setDropHandler(DropHandler handler)
{
    m_onDropFiles = std::move(handler);
    applyDrops();
}

void MarkdownEditor::applyDrops()
{
    m_view->dropsEnabled = m_onDropFiles && m_editable;
}

void MarkdownEditor::setMarkdown(bool markdown)
{
    if (markdown == m_markdown)
        return;
    m_markdown = markdown;
    m_view->styleAsMarkdown = markdown;
    // A mode change restyles the whole text, even when it is unchanged.
    restyle();
    updateColoring(true);
}

void MarkdownEditor::setMDX(bool mdx)
{
    if (mdx == m_spans.isMDX())
        return;
    m_spans.setMDX(mdx);
    if (m_markdown)
        restyle();
}

void MarkdownEditor::setFrontMatter(bool frontMatter)
{
    if (frontMatter == m_spans.hasFrontMatter())
        return;
    m_spans.setFrontMatter(frontMatter);
    if (m_markdown)
        restyle();
}

void MarkdownEditor::setSpellingLanguage(const QString &language)
{
    if (language == m_spellingLanguage)
        return;
    m_spellingLanguage = language;
    m_checker = SpellChecker::forLanguage(language);
    // Every line is checked again with the other dictionary.
    findProse();
}

void MarkdownEditor::setCodeLanguage(std::optional<SyntaxLanguage> language)
{
    if (language == m_codeLanguage)
        return;
    m_codeLanguage = language;
    updateColoring(false);
}

void MarkdownEditor::setController(EditorController *controller)
{
    if (m_controller == controller)
        return;
    if (m_controller && m_controller->textView() == m_view)
        m_controller->setTextView(nullptr);
    m_controller = controller;
    if (m_controller)
        m_controller->setTextView(m_view);
}

void MarkdownEditor::updateColoring(bool textChanged)
{
    const std::optional<SyntaxLanguage> language = m_markdown ? std::nullopt : m_codeLanguage;
    if (!language) {
        m_coloring.reset();
        return;
    }
    if (m_coloring && m_coloring->language() == *language) {
        if (textChanged)
            m_coloring->reset();
        return;
    }
    m_coloring = SyntaxColoring::create(*language, m_view);
    if (m_coloring)
        m_coloring->reset();
    else
        m_view->displayFormats().clear(DisplayFormats::Style);
}

void MarkdownEditor::restyle()
{
    m_wholeRestyle.stop();
    m_pendingEdit.reset();
    m_severalEdits = false;
    if (m_markdown) {
        m_spans.setText(m_view->plainText());
        MarkdownStyler::apply(m_view, nullptr, &m_spans.spans());
    } else {
        m_spans.setText(QString());
        MarkdownStyler::apply(m_view);
    }
    findProse();
}

void MarkdownEditor::restyleAfterEdit()
{
    if (!m_pendingEdit || m_severalEdits) {
        restyle();
        return;
    }
    const TextRange changed =
        m_spans.applyEdit(m_view->plainText(), m_pendingEdit->location, m_pendingEdit->length, m_pendingAdded);
    MarkdownStyler::restyle(m_view, m_spans.spans(), changed);
    findProse(changed);
    if (changed.length < m_view->document()->characterCount() - 1)
        m_wholeRestyle.start();
}

void MarkdownEditor::findProse(std::optional<TextRange> edited)
{
    m_prose.clear();
    if (m_markdown) {
        m_prose = m_spans.prose();
        // Front matter (in a project file) is not prose.
        const qsizetype frontMatter = ProseWords::frontMatterLength(m_view->plainText());
        if (frontMatter > 0)
            std::erase_if(m_prose, [&](const TextRange &range) { return range.location < frontMatter; });
    }
    if (!m_markdown || !m_checker) {
        // (an edit adds no marks: those of every line went before)
        ++m_spellingGeneration;
        if (!edited)
            m_view->displayFormats().clear(DisplayFormats::Spelling);
        return;
    }
    if (edited) {
        // The prose of the other lines is as it was, and their marks move
        // with them: only the lines the edit restyled are checked again.
        QTextDocument *document = m_view->document();
        for (QTextBlock block = document->findBlock(int(edited->location));
             block.isValid() && block.position() <= edited->end(); block = block.next())
            block.setUserState(-1);
    } else {
        ++m_spellingGeneration;
    }
    checkSpellingOnScreen();
}

void MarkdownEditor::checkSpellingOnScreen()
{
    SpellChecker *checker = m_checker;
    if (!m_markdown || !checker)
        return;
    QTextDocument *document = m_view->document();
    const int first = qMax(0, m_view->firstLineOnScreen() - spellingMarginLines);
    const int last = qMin(document->blockCount() - 1,
                          m_view->firstLineOnScreen() + m_view->linesOnScreen() + spellingMarginLines);
    QString text;
    QTextCharFormat mark;
    mark.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    mark.setUnderlineColor(SemanticColors::color(SemanticColor::red, m_view->palette()));
    for (QTextBlock block = document->findBlockByNumber(first); block.isValid() && block.blockNumber() <= last;
         block = block.next()) {
        if (block.userState() == m_spellingGeneration)
            continue;
        block.setUserState(m_spellingGeneration);
        if (text.isNull())
            text = m_view->plainText();
        const qsizetype start = block.position();
        const qsizetype end = start + block.length() - 1;
        // The prose ranges that meet this line, cut to it.
        std::vector<TextRange> prose;
        auto range = std::lower_bound(m_prose.begin(), m_prose.end(), start,
                                      [](const TextRange &r, qsizetype at) { return r.end() <= at; });
        for (; range != m_prose.end() && range->location < end; ++range) {
            const qsizetype a = qMax(range->location, start);
            const qsizetype b = qMin(range->end(), end);
            if (b > a)
                prose.push_back({a, b - a});
        }
        QList<QTextLayout::FormatRange> marks;
        for (const TextRange &word : ProseWords::words(text, prose)) {
            if (!checker->isCorrect(text.mid(word.location, word.length)))
                marks.append({int(word.location - start), int(word.length), mark});
        }
        m_view->displayFormats().set(block, DisplayFormats::Spelling, marks);
    }
}

std::vector<TextRange> MarkdownEditor::misspellings() const
{
    std::vector<TextRange> result;
    QTextDocument *document = m_view->document();
    for (QTextBlock block = document->firstBlock(); block.isValid(); block = block.next()) {
        for (const QTextLayout::FormatRange &range : m_view->displayFormats().formats(block, DisplayFormats::Spelling))
            result.push_back({block.position() + range.start, range.length});
    }
    return result;
}

void MarkdownEditor::addSpellingSuggestions(QMenu *menu, qsizetype index)
{
    SpellChecker *checker = m_checker;
    if (!m_markdown || !checker || !m_editable)
        return;
    for (const TextRange &word : misspellings()) {
        if (index < word.location || index > word.end())
            continue;
        const QString misspelt = m_view->plainText().mid(word.location, word.length);
        const QStringList suggestions = checker->suggestions(misspelt);
        QAction *first = menu->actions().isEmpty() ? nullptr : menu->actions().first();
        if (suggestions.isEmpty()) {
            QAction *none = new QAction(tr("Keine Vorschläge"), menu);
            none->setEnabled(false);
            menu->insertAction(first, none);
        }
        for (const QString &suggestion : suggestions) {
            QAction *action = new QAction(suggestion, menu);
            QFont bold = action->font();
            bold.setBold(true);
            action->setFont(bold);
            connect(action, &QAction::triggered, this, [this, word, misspelt, suggestion] {
                // Only when the word is still there as it was.
                if (m_view->plainText().mid(word.location, word.length) != misspelt || !m_controller)
                    return;
                m_controller->apply(TextEdit{word, suggestion, {word.location + suggestion.size(), 0}},
                                    tr("Rechtschreibung"));
            });
            menu->insertAction(first, action);
        }
        menu->insertSeparator(first);
        return;
    }
}

} // namespace Ravelsund

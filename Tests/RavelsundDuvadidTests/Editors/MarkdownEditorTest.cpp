#include "EditorTestSupport.h"

#include "Editors/FormatCommand.h"
#include "Editors/SyntaxColoring.h"
#include "Model/SiteModel.h"

#include <QMimeData>
#include <QTextBlock>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

using namespace Ravelsund;
using Ravelsund::Testing::EditorFixture;

namespace {

void type(FileDropTextView *view, const QString &text)
{
    QTest::keyClicks(view, text);
}

} // namespace

TEST(MarkdownEditor, TypingWritesTheBindingAndKeepsTheUndoHistory)
{
    EditorFixture f(QStringLiteral("Hallo"));
    f.view()->moveCursor(QTextCursor::End);
    type(f.view(), QStringLiteral(" Welt"));
    EXPECT_EQ(f.source.text(), QStringLiteral("Hallo Welt"));
    // Every keystroke was written at once, and the echo of the source
    // changed nothing: the typing is still undoable.
    EXPECT_EQ(f.source.writes, 1 + 5);
    ASSERT_GT(f.undoSteps(), 0);
    f.view()->undo();
    EXPECT_EQ(f.source.text(), QStringLiteral("Hallo"));
}

TEST(MarkdownEditor, AnOutsideChangeClampsTheCaretAndClearsUndo)
{
    EditorFixture f(QStringLiteral("Ein langer erster Text"));
    f.view()->moveCursor(QTextCursor::End);
    type(f.view(), QStringLiteral("!"));
    ASSERT_GT(f.undoSteps(), 0);

    f.source.setText(QStringLiteral("Kurz"));
    EXPECT_EQ(f.view()->plainText(), QStringLiteral("Kurz"));
    EXPECT_EQ(f.view()->textCursor().position(), 4);
    EXPECT_EQ(f.undoSteps(), 0);
    EXPECT_EQ(f.view()->undoText(), QStringLiteral("Rückgängig"));

    // A caret inside the new text stays where it was.
    f.view()->selectRange({2, 0});
    f.source.setText(QStringLiteral("Kurze Zeit"));
    EXPECT_EQ(f.view()->textCursor().position(), 2);
}

TEST(MarkdownEditor, KeepsTheTextExactlyAsBound)
{
    // Windows line ends and non-breaking spaces come back as they were.
    const QString text = QStringLiteral("a\r\nb\u00a0c\r\n");
    EditorFixture f(text);
    EXPECT_EQ(f.editor.text(), text);
    f.view()->moveCursor(QTextCursor::End);
    type(f.view(), QStringLiteral("d"));
    EXPECT_EQ(f.source.text(), text + QStringLiteral("d"));
}

// The view follows each edit in the text it keeps instead of copying the
// document out again: after every kind of edit, styled as Markdown and
// coloured as code, it is the document's text exactly.
TEST(MarkdownEditor, TheTextKeptFollowsEveryKindOfEdit)
{
    for (const bool markdown : {true, false}) {
        EditorFixture f(QStringLiteral("# Titel\n\nEin *Absatz* mit [Link](/a/).\n\n```js\nlet a = 1;\n```\nEnde\u00a0hier"));
        f.editor.setMarkdown(markdown);
        if (!markdown)
            f.editor.setCodeLanguage(SyntaxLanguage::typescript);
        FileDropTextView *view = f.view();
        const auto document = [view] {
            QString text = view->document()->toRawText();
            text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
            return text;
        };
        const std::vector<std::pair<const char *, std::function<void()>>> steps = {
            {"typing", [&] { view->selectRange({12, 0}); type(view, QStringLiteral("xy")); }},
            {"new line", [&] { QTest::keyClick(view, Qt::Key_Return); }},
            {"lines joined", [&] { QTest::keyClick(view, Qt::Key_Backspace); QTest::keyClick(view, Qt::Key_Backspace); }},
            {"selection replaced", [&] { view->selectRange({2, 10}); type(view, QStringLiteral("Neu")); }},
            {"at the end", [&] { view->moveCursor(QTextCursor::End); type(view, QStringLiteral("!")); QTest::keyClick(view, Qt::Key_Return); type(view, QStringLiteral("*")); }},
            {"at the start", [&] { view->moveCursor(QTextCursor::Start); QTest::keyClick(view, Qt::Key_Delete); }},
            {"large paste", [&] { view->selectRange({5, 3}); view->insertPlainText(QString(6000, u'a') + u'\n'); }},
            {"lines cut", [&] { view->selectRange({1, 7000}); view->cut(); }},
            {"undo", [&] { view->undo(); view->undo(); }},
            {"redo", [&] { view->redo(); }},
        };
        for (const auto &[name, step] : steps) {
            step();
            EXPECT_EQ(view->plainText(), document()) << name << (markdown ? " (Markdown)" : " (code)");
            EXPECT_EQ(f.source.text(), document()) << name;
        }
    }
}

TEST(MarkdownEditor, StylingAndColouringNeverTouchUndoOrTheModifiedFlag)
{
    for (const bool markdown : {true, false}) {
        EditorFixture f(QStringLiteral("# Titel\n\nText mit **fett** und `code`.\nconst x = 1;\n"));
        f.editor.setMarkdown(markdown);
        f.editor.setCodeLanguage(SyntaxLanguage::typescript);
        QTextDocument *document = f.view()->document();
        EXPECT_EQ(f.undoSteps(), 0) << markdown;
        EXPECT_FALSE(document->isModified()) << markdown;
        // Something was drawn differently.
        bool formatted = false;
        for (QTextBlock b = document->firstBlock(); b.isValid(); b = b.next())
            formatted = formatted || !b.layout()->formats().isEmpty();
        EXPECT_TRUE(formatted) << markdown;

        f.view()->moveCursor(QTextCursor::End);
        type(f.view(), QStringLiteral("x"));
        EXPECT_EQ(f.undoSteps(), 1) << markdown;
        if (f.editor.coloring())
            f.editor.coloring()->reset();
        EXPECT_EQ(f.undoSteps(), 1) << markdown;
        f.view()->undo();
        EXPECT_EQ(f.undoSteps(), 0) << markdown;
        EXPECT_EQ(f.source.text(), QStringLiteral("# Titel\n\nText mit **fett** und `code`.\nconst x = 1;\n"));
    }
}

// Each format command is one undo step of its own, named after it.
TEST(MarkdownEditor, FormatCommandsAreOneNamedUndoStepEach)
{
    struct Case
    {
        FormatCommand command;
        const char *result;
        const char *name;
    } cases[] = {
        {FormatCommand::inlined(MarkdownFormat::Inline::Strong), "ab **Wort**", "Fett"},
        {FormatCommand::inlined(MarkdownFormat::Inline::Emphasis), "ab *Wort*", "Kursiv"},
        {FormatCommand::inlined(MarkdownFormat::Inline::Code), "ab `Wort`", "Code"},
        {FormatCommand::inlined(MarkdownFormat::Inline::Strikethrough), "ab ~~Wort~~", "Durchgestrichen"},
        {FormatCommand::link(), nullptr, "Link"},
        {FormatCommand::blocked(MarkdownFormat::Block::heading(2)), "## ab Wort", "Überschrift 2"},
        {FormatCommand::blocked(MarkdownFormat::Block::BulletList), "- ab Wort", "Liste"},
        {FormatCommand::blocked(MarkdownFormat::Block::NumberedList), "1. ab Wort", "Nummerierte Liste"},
        {FormatCommand::blocked(MarkdownFormat::Block::Quote), "> ab Wort", "Zitat"},
        {FormatCommand::blocked(MarkdownFormat::Block::Paragraph), "ab Wort", "Absatz"},
    };
    for (const Case &c : cases) {
        EditorFixture f;
        type(f.view(), QStringLiteral("ab Wort"));
        f.view()->selectRange({3, 4});
        f.controller.perform(c.command);
        if (c.result) {
            EXPECT_EQ(f.source.text(), QString::fromUtf8(c.result)) << c.name;
        }
        EXPECT_EQ(f.view()->undoText(), QStringLiteral("Rückgängig: ") + QString::fromUtf8(c.name));
        EXPECT_TRUE(f.view()->hasFocus());
        f.view()->undo();
        EXPECT_EQ(f.source.text(), QStringLiteral("ab Wort")) << c.name;
        EXPECT_EQ(f.view()->redoText(), QStringLiteral("Wiederholen: ") + QString::fromUtf8(c.name));
        // The typing before stays a step of its own.
        f.view()->undo();
        EXPECT_EQ(f.source.text(), QString()) << c.name;
    }
}

TEST(MarkdownEditor, TypingAfterACommandIsNotMergedIntoIt)
{
    EditorFixture f;
    type(f.view(), QStringLiteral("Wort"));
    f.view()->selectRange({0, 4});
    f.controller.perform(FormatCommand::inlined(MarkdownFormat::Inline::Strong));
    f.view()->moveCursor(QTextCursor::End);
    type(f.view(), QStringLiteral(" mehr"));
    f.view()->undo();
    EXPECT_EQ(f.source.text(), QStringLiteral("**Wort**"));
    EXPECT_EQ(f.view()->undoText(), QStringLiteral("Rückgängig: Fett"));
}

TEST(MarkdownEditor, OnlyCtrlAloneWithBIOrKFormats)
{
    struct Case
    {
        Qt::KeyboardModifiers modifiers;
        Qt::Key key;
        const char *result;
    } cases[] = {
        {Qt::ControlModifier, Qt::Key_B, "**Wort**"},
        {Qt::ControlModifier, Qt::Key_I, "*Wort*"},
        {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_B, "Wort"},
        {Qt::ControlModifier | Qt::AltModifier, Qt::Key_B, "Wort"},
        {Qt::ControlModifier | Qt::MetaModifier, Qt::Key_B, "Wort"},
        {Qt::ControlModifier, Qt::Key_U, "Wort"},
    };
    for (const Case &c : cases) {
        EditorFixture f(QStringLiteral("Wort"));
        f.view()->selectRange({0, 4});
        // (as the platform sends them: a shortcut carries no printable text)
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, QString());
        QApplication::sendEvent(f.view(), &press);
        EXPECT_EQ(f.source.text(), QString::fromUtf8(c.result)) << c.result;
    }
    {
        EditorFixture f(QStringLiteral("Wort"));
        f.view()->selectRange({0, 4});
        QKeyEvent press(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier, QString());
        QApplication::sendEvent(f.view(), &press);
        EXPECT_TRUE(f.source.text().startsWith(QStringLiteral("[Wort](")));
    }
    // Code mode and a read-only editor: nothing of their own.
    for (const bool readOnly : {false, true}) {
        EditorFixture f(QStringLiteral("Wort"));
        f.editor.setMarkdown(readOnly);
        f.editor.setEditable(!readOnly);
        f.view()->selectRange({0, 4});
        QKeyEvent press(QEvent::KeyPress, Qt::Key_B, Qt::ControlModifier, QString());
        QApplication::sendEvent(f.view(), &press);
        EXPECT_EQ(f.source.text(), QStringLiteral("Wort"));
        f.controller.perform(FormatCommand::inlined(MarkdownFormat::Inline::Strong));
        EXPECT_EQ(f.source.text(), readOnly ? QStringLiteral("Wort") : QStringLiteral("**Wort**"));
    }
}

TEST(EditorController, InsertsOnALineOfItsOwn)
{
    struct Case
    {
        const char *text;
        qsizetype index;
        const char *result;
        qsizetype caret;
    } cases[] = {
        {"", 0, "![a](a.png)", 11},
        {"ab", 1, "a\n![a](a.png)\nb", 13},
        {"ab", 99, "ab\n![a](a.png)", 14},
        {"ab\n", 3, "ab\n![a](a.png)", 14},
        {"ab\ncd", 3, "ab\n![a](a.png)\ncd", 14},
        {"ab", -5, "![a](a.png)\nab", 11},
    };
    for (const Case &c : cases) {
        EditorFixture f(QString::fromUtf8(c.text));
        f.controller.insertOnOwnLine(QStringLiteral("![a](a.png)"), c.index, QStringLiteral("Bild einfügen"));
        EXPECT_EQ(f.source.text(), QString::fromUtf8(c.result)) << c.text << " @" << c.index;
        EXPECT_EQ(f.view()->textCursor().position(), c.caret) << c.text << " @" << c.index;
        EXPECT_EQ(f.view()->undoText(), QStringLiteral("Rückgängig: Bild einfügen"));
        f.view()->undo();
        EXPECT_EQ(f.source.text(), QString::fromUtf8(c.text)); // one step undid it all
    }
    // Without a text view nothing happens and nothing breaks.
    EditorController lonely;
    lonely.insertOnOwnLine(QStringLiteral("x"), 0, QStringLiteral("Bild einfügen"));
    lonely.perform(FormatCommand::link());
}

TEST(MarkdownEditor, FilesDropThroughTheHandlerAndTextDropsAsUsual)
{
    EditorFixture f(QStringLiteral("eins\nzwei\n"));
    QStringList dropped;
    qsizetype at = -1;
    f.editor.setDropHandler([&](const QStringList &files, qsizetype index) {
        dropped = files;
        at = index;
    });
    const auto drop = [&](QMimeData *data) {
        const QPoint point = f.view()->cursorRect(QTextCursor(f.view()->document()->findBlockByNumber(1))).center();
        QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.view()->viewport(), &enter);
        QDragMoveEvent move(point, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.view()->viewport(), &move);
        QDropEvent dropEvent(point, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.view()->viewport(), &dropEvent);
    };

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/bild.png"))});
    drop(&files);
    EXPECT_EQ(dropped, QStringList{QStringLiteral("/tmp/bild.png")});
    EXPECT_EQ(at, 5); // the start of the second line
    EXPECT_EQ(f.source.text(), QStringLiteral("eins\nzwei\n"));

    QMimeData text;
    text.setText(QStringLiteral("XY"));
    drop(&text);
    EXPECT_EQ(f.source.text(), QStringLiteral("eins\nXYzwei\n"));

    // Read-only or without a handler: files are not taken.
    dropped.clear();
    f.editor.setEditable(false);
    drop(&files);
    EXPECT_TRUE(dropped.isEmpty());
    f.editor.setEditable(true);
    f.editor.setDropHandler({});
    drop(&files);
    EXPECT_TRUE(dropped.isEmpty());
}

// The entry body of the window: the editor bound to the site model's body.
TEST(MarkdownEditor, EditsTheModelsBody)
{
    const std::shared_ptr<SiteModel> shared = SiteModel::create();
    SiteModel &model = *shared;
    EditorController controller;
    MarkdownEditor editor(&controller);
    editor.bindText(&model, &SiteModel::bodyChanged, [&] { return model.body(); },
                    [&](const QString &text) { model.setBody(text); });
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    editor.textView()->setFocus();

    model.setBody(QStringLiteral("Ein langer Text im Eintrag"));
    EXPECT_EQ(editor.text(), model.body());
    editor.textView()->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor.textView(), QStringLiteral(" und mehr"));
    EXPECT_EQ(model.body(), QStringLiteral("Ein langer Text im Eintrag und mehr"));
    EXPECT_TRUE(editor.textView()->document()->isUndoAvailable());

    // Another entry's body: the caret at its end, nothing to undo.
    model.setBody(QStringLiteral("Kurz"));
    EXPECT_EQ(editor.textView()->textCursor().position(), 4);
    EXPECT_FALSE(editor.textView()->document()->isUndoAvailable());
}

#include "EditorTestSupport.h"

#include "Editors/SpellChecker.h"
#include "EntryDocuments/ProseWords.h"

#include <QMenu>
#include <gtest/gtest.h>

using namespace Ravelsund;
using Ravelsund::Testing::EditorFixture;

namespace {

QStringList marked(EditorFixture &f)
{
    QStringList words;
    const QString text = f.editor.text();
    for (const TextRange &range : f.editor.misspellings())
        words.append(text.mid(range.location, range.length));
    return words;
}

} // namespace

TEST(SpellChecking, MarksMisspeltProseOnly)
{
    if (!SpellChecker::german())
        GTEST_SKIP() << "German dictionary not installed";
    EditorFixture f(QStringLiteral("# Überschrift mit Fehlr\n\n"
                                   "Ein Satz über Bäume, E-Mail und Ärger mit Tippfeler.\n\n"
                                   "`Kodefehlr` und https://example.org/fehlrr und www.beispil.de\n\n"
                                   "```\nblockfehlr\n```\n\n"
                                   "<div>htmlfehlr</div>\n\n"
                                   "[Linktxt](https://example.org/pfadfehlr)\n"));
    EXPECT_EQ(marked(f).join(u' ').toStdString(), "Fehlr Tippfeler Linktxt");
    // Marks follow the text and never become an undo step.
    f.view()->moveCursor(QTextCursor::End);
    QTest::keyClicks(f.view(), QStringLiteral("Nochein Fehhler"));
    EXPECT_TRUE(marked(f).contains(QStringLiteral("Fehhler")));
    EXPECT_FALSE(f.view()->document()->isUndoAvailable() && f.view()->undoText() != QStringLiteral("Rückgängig"));

    // Code mode checks nothing.
    f.editor.setMarkdown(false);
    EXPECT_TRUE(marked(f).isEmpty());
}

TEST(SpellChecking, SkipsFrontMatterAndSuggestsReplacements)
{
    SpellChecker *checker = SpellChecker::german();
    if (!checker)
        GTEST_SKIP() << "German dictionary not installed";
    EditorFixture f(QStringLiteral("---\ntitel: Fehlr\n---\n\nEin Fehlr.\n"));
    EXPECT_EQ(marked(f), QStringList{QStringLiteral("Fehlr")});
    EXPECT_EQ(f.editor.misspellings().front().location, 26);
    EXPECT_TRUE(checker->suggestions(QStringLiteral("Fehlr")).contains(QStringLiteral("Fehler")));
    EXPECT_TRUE(checker->isCorrect(QStringLiteral("Straße")));

    // Picking a suggestion replaces the word as one undo step.
    QMenu menu;
    menu.addAction(QStringLiteral("Kopieren"));
    f.view()->onContextMenu(&menu, 26);
    QAction *fix = nullptr;
    for (QAction *action : menu.actions()) {
        if (action->text() == QStringLiteral("Fehler"))
            fix = action;
    }
    ASSERT_NE(fix, nullptr);
    fix->trigger();
    EXPECT_EQ(f.source.text(), QStringLiteral("---\ntitel: Fehlr\n---\n\nEin Fehler.\n"));
    EXPECT_EQ(f.view()->undoText(), QStringLiteral("Rückgängig: Rechtschreibung"));
}

TEST(ProseWords, SplitsLettersAndLeavesOutAddressesAndNumbers)
{
    const QString text = QStringLiteral("E-Mail geht’s a 3D x2 bis www.x.de, mail@x.de und https://a.b/c Ende-");
    std::vector<TextRange> prose{{0, text.size()}};
    QStringList words;
    for (const TextRange &w : ProseWords::words(text, prose))
        words.append(text.mid(w.location, w.length));
    EXPECT_EQ(words, (QStringList{QStringLiteral("E-Mail"), QStringLiteral("geht’s"), QStringLiteral("bis"),
                                  QStringLiteral("und"), QStringLiteral("Ende")}));
    EXPECT_EQ(ProseWords::frontMatterLength(QStringLiteral("---\na: 1\n---\nText")), 13);
    EXPECT_EQ(ProseWords::frontMatterLength(QStringLiteral("+++\na = 1\n+++")), 13);
    EXPECT_EQ(ProseWords::frontMatterLength(QStringLiteral("---\nnie geschlossen")), 0);
    EXPECT_EQ(ProseWords::frontMatterLength(QStringLiteral("Text\n---\n")), 0);
}

/*
 * Checks which words the editor marks as misspelt, what it offers instead, and how a dictionary is
 * chosen for a language. Tests that need real dictionaries put Markdown into an EditorFixture,
 * read the marks back through marked(), and skip themselves where a dictionary is not installed.
 * Word splitting and the choice of a dictionary name are tested without one, on plain strings and
 * on empty files in a temporary folder.
 */
#include "EditorTestSupport.h"

#include "Editors/SpellChecker.h"
#include "EntryDocuments/ProseWords.h"

#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;
using Ravelsund::Testing::EditorFixture;

namespace {

// Cuts the marked ranges out of the current text, so that tests compare words instead of offsets.
// The result is a copy and must be fetched again after a change.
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
    // Misspellings sit in inline code, bare addresses, a fenced block, HTML and a link target,
    // where none may be marked. The text of a link is prose, so Linktxt is expected while
    // pfadfehlr is not.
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
    // Offsets count from the start of the whole text: 4 for the opening fence, 13 for the title
    // line, 4 for the closing fence, 1 for the blank line and 4 for "Ein " give 26.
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
    // The lone letter a is dropped, as are 3D and x2 for their digits, and the addresses go as a
    // whole. A hyphen or apostrophe stays inside a word, but the trailing one of "Ende-" is cut
    // off.
    EXPECT_EQ(words, (QStringList{QStringLiteral("E-Mail"), QStringLiteral("geht’s"), QStringLiteral("bis"),
                                  QStringLiteral("und"), QStringLiteral("Ende")}));
    // The length includes the line break after the closing fence: 4 + 5 + 4 = 13. In the next case
    // the text ends at the fence, so 4 + 6 + 3 = 13. An unclosed block, or a fence below the first
    // line, counts as 0.
    EXPECT_EQ(ProseWords::frontMatterLength(QStringLiteral("---\na: 1\n---\nText")), 13);
    EXPECT_EQ(ProseWords::frontMatterLength(QStringLiteral("+++\na = 1\n+++")), 13);
    EXPECT_EQ(ProseWords::frontMatterLength(QStringLiteral("---\nnie geschlossen")), 0);
    EXPECT_EQ(ProseWords::frontMatterLength(QStringLiteral("Text\n---\n")), 0);
}

TEST(SpellChecking, FollowsTheLanguageOfTheEntry)
{
    if (!SpellChecker::forLanguage(QStringLiteral("en")) || !SpellChecker::german())
        GTEST_SKIP() << "English or German dictionary not installed";
    EditorFixture f(QStringLiteral("The quick brown fox jumps over the lazy dog. Thiss is wrong.\n"));
    // German marks nearly every English word.
    EXPECT_GT(marked(f).size(), 5);
    f.editor.setSpellingLanguage(QStringLiteral("en"));
    EXPECT_EQ(marked(f), QStringList{QStringLiteral("Thiss")});
    f.editor.setSpellingLanguage(QStringLiteral("en-US"));
    EXPECT_EQ(marked(f), QStringList{QStringLiteral("Thiss")});
    // No dictionary for the language: no marks at all.
    f.editor.setSpellingLanguage(QStringLiteral("tlh"));
    EXPECT_TRUE(marked(f).isEmpty());
    f.editor.setSpellingLanguage(QStringLiteral("de"));
    EXPECT_GT(marked(f).size(), 5);
}

TEST(SpellChecking, PicksTheDictionaryOfTheRegionElseTheLanguage)
{
    QTemporaryDir folder;
    for (const char *name : {"de_DE", "de_CH", "en_US", "en_GB", "pt_BR"}) {
        for (const char *extension : {".aff", ".dic"}) {
            // Opening for writing creates the file. It stays empty, since the choice goes by file
            // names.
            QFile file(folder.filePath(QString::fromLatin1(name) + QString::fromLatin1(extension)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    QFile lonely(folder.filePath(QStringLiteral("fr_FR.dic"))); // without its .aff
    ASSERT_TRUE(lonely.open(QIODevice::WriteOnly));
    // de-AT has no files here and falls back to de_DE, not to de_CH. EN_us shows that case and
    // separator do not matter. fr finds nothing, as a .dic without its .aff does not count.
    const std::pair<const char *, const char *> cases[] = {
        {"de", "de_DE"},    {"de-CH", "de_CH"}, {"de-AT", "de_DE"}, {"en", "en_US"}, {"en-GB", "en_GB"},
        {"EN_us", "en_US"}, {"pt", "pt_BR"},    {"fr", ""},         {"", ""},        {"tlh", ""},
    };
    for (const auto &[language, dictionary] : cases)
        EXPECT_EQ(SpellChecker::dictionaryName(QString::fromLatin1(language), {folder.path()}),
                  QString::fromLatin1(dictionary))
            << language;
}

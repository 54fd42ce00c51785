/*
 * Cuts search text into folded words and looks those words up in the optional texts of an entry.
 * The first test fixes the word lists that words() gives. The second passes such lists on to
 * matches(), so its table covers both steps at once, and its words may be found in different
 * texts.
 */
#include "ProjectModel/EntrySearch.h"

#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

TEST(EntrySearch, SplitsAndFoldsWords)
{
    EXPECT_EQ(EntrySearch::words(""), QStringList());
    // The ideographic space U+3000 separates words like a blank or a tab, and blank input gives an
    // empty list, not one empty word.
    EXPECT_EQ(EntrySearch::words(" \t\n\u3000 "), QStringList());
    EXPECT_EQ(EntrySearch::words("  Über\tMUSIK  "), (QStringList{"uber", "musik"}));
    EXPECT_EQ(EntrySearch::words("Ｒｅｉｓｅ café"), (QStringList{"reise", "cafe"}));
}

TEST(EntrySearch, EveryWordSomewhereInTheTexts)
{
    struct Case
    {
        const char *search;
        std::vector<std::optional<QString>> texts;
        bool matches;
    };
    const Case cases[] = {
        {"", {QString("x")}, true},
        {"über", {QString("UBER ALLES")}, true},
        {"uber", {QString("Über uns")}, true},
        {"ÜBER", {QString("über")}, true},
        // Diacritics are dropped, not spelt out: ü is u, not ue.
        {"über", {QString("UEBER")}, false},
        {"reise köln", {QString("Reise"), std::nullopt, QString("nach-koeln/köln.md")}, true},
        {"ｍｕｓｉｋ", {QString("Musik")}, true},
        {"a b", {QString("a")}, false},
        {"musik", {std::nullopt}, false},
        // A word never spans two texts.
        {"ab", {QString("a"), QString("b")}, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(EntrySearch::matches(EntrySearch::words(QString::fromUtf8(c.search)), c.texts), c.matches)
            << c.search;
    }
}

} // namespace

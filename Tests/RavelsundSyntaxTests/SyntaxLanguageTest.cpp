/*
 * Pins down the small value types under the highlighter: the names and lookups of languages, the
 * kind of a token and the set of changed offsets. The three language lookups differ on purpose in
 * what they accept, and the tables list accepted and refused spellings side by side. The offset
 * set is tested through its ranges, which must come out sorted and joined whatever the order of
 * insertion.
 */
#include "SyntaxLanguage.h"
#include "SyntaxOffsetSet.h"
#include "SyntaxToken.h"

#include <gtest/gtest.h>

using namespace Ravelsund;
using L = SyntaxLanguage;

// The list is compared in order, so adding, renaming or moving a language fails here until the
// expected list follows. This lookup takes exact names only: neither other capitals nor short
// forms such as "ts" are accepted.
TEST(SyntaxLanguage, RawValuesRoundTripInDeclarationOrder)
{
    const QStringList expected = {"astro", "typescript", "javascript", "css",  "json", "html",
                                  "yaml",  "xml",        "scss",       "bash", "toml"};
    QStringList raw;
    for (SyntaxLanguage language : allSyntaxLanguages) {
        raw << toString(language);
        EXPECT_EQ(syntaxLanguageFromString(toString(language)), language);
    }
    EXPECT_EQ(raw, expected);
    EXPECT_EQ(syntaxLanguageFromString("TypeScript"), std::nullopt);
    EXPECT_EQ(syntaxLanguageFromString("ts"), std::nullopt);
    EXPECT_EQ(syntaxLanguageFromString(""), std::nullopt);
}

// Extensions come without their dot and in any case: "TS" is found, ".ts" is not. Some are refused
// here although the injection lookup knows the same word, such as "tsx", "jsx" and "sass".
TEST(SyntaxLanguage, FileExtensions)
{
    const std::vector<std::pair<const char *, std::optional<L>>> cases = {
        {"astro", L::astro},    {"ts", L::typescript}, {"TS", L::typescript},  {"mts", L::typescript},
        {"cts", L::typescript}, {"js", L::javascript}, {"mjs", L::javascript}, {"cjs", L::javascript},
        {"css", L::css},        {"json", L::json},     {"jsonc", L::json},     {"webmanifest", L::json},
        {"html", L::html},      {"HTM", L::html},      {"yml", L::yaml},       {"yaml", L::yaml},
        {"svg", L::xml},        {"xml", L::xml},       {"rss", L::xml},        {"atom", L::xml},
        {"plist", L::xml},      {"scss", L::scss},     {"sh", L::bash},        {"bash", L::bash},
        {"zsh", L::bash},       {"command", L::bash},  {"toml", L::toml},      {"md", std::nullopt},
        {"mdx", std::nullopt},  {"tsx", std::nullopt}, {"jsx", std::nullopt},  {"sass", std::nullopt},
        {"", std::nullopt},     {".ts", std::nullopt},
    };
    for (const auto &[extension, language] : cases)
        EXPECT_EQ(syntaxLanguageForFileExtension(extension), language) << extension;
}

// These are names found inside a document, so the lookup is more generous: "TSX" counts as
// TypeScript and "Sass" as SCSS. An unknown name gives nullopt, not some default language.
TEST(SyntaxLanguage, InjectionNames)
{
    const std::vector<std::pair<const char *, std::optional<L>>> cases = {
        {"typescript", L::typescript},
        {"ts", L::typescript},
        {"TSX", L::typescript},
        {"javascript", L::javascript},
        {"js", L::javascript},
        {"jsx", L::javascript},
        {"css", L::css},
        {"scss", L::scss},
        {"Sass", L::scss},
        {"json", L::json},
        {"astro", L::astro},
        {"html", L::html},
        {"yaml", L::yaml},
        {"yml", L::yaml},
        {"xml", L::xml},
        {"svg", L::xml},
        {"bash", L::bash},
        {"sh", L::bash},
        {"shell", L::bash},
        {"zsh", L::bash},
        {"toml", L::toml},
        {"regex", std::nullopt},
        {"jsdoc", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &[name, language] : cases)
        EXPECT_EQ(syntaxLanguageForInjectionName(name), language) << name;
}

// Empty components are skipped, so "..x.y" gives "x". A name made of dots alone has no component
// to offer and is returned whole.
TEST(SyntaxToken, KindIsTheFirstNonEmptyComponent)
{
    const std::vector<std::pair<const char *, const char *>> cases = {
        {"keyword", "keyword"},  {"tag.error", "tag"}, {"variable.builtin", "variable"},
        {".builtin", "builtin"}, {"..x.y", "x"},       {"", ""},
        {"...", "..."},
    };
    for (const auto &[name, kind] : cases)
        EXPECT_EQ(SyntaxToken({}, name).kind(), QString(kind)) << name;
}

// The range {13, 2} starts right where 10..12 ends, and the two become 10..14. The last one,
// 3..30, then overlaps 2..3 at one end and 30..34 at the other, so everything merges into 2..34,
// which is 33 offsets.
TEST(SyntaxOffsetSet, JoinsTouchingAndOverlappingRanges)
{
    SyntaxOffsetSet set;
    set.insert(SyntaxRange{10, 3}); // 10..12
    set.insert(SyntaxRange{20, 0}); // nothing
    set.insert(SyntaxRange{2, 2});  // 2..3
    set.insert(SyntaxRange{13, 2}); // touches 10..12
    set.insert(SyntaxRange{30, 5});
    set.insert(SyntaxRange{3, 28}); // swallows everything from 3 to 30
    EXPECT_EQ(set.ranges(), (QList<SyntaxRange>{{2, 33}}));
    // The count is of offsets, not of ranges.
    EXPECT_EQ(set.count(), 33);

    // Inserted out of order but listed sorted. Offset 7 is missing, so 5..6 and 8 do not touch and
    // stay apart.
    SyntaxOffsetSet gaps;
    gaps.insert(SyntaxRange{5, 2});
    gaps.insert(SyntaxRange{1, 1});
    gaps.insert(8);
    EXPECT_EQ(gaps.ranges(), (QList<SyntaxRange>{{1, 1}, {5, 2}, {8, 1}}));
    for (qsizetype offset : {1, 5, 6, 8})
        EXPECT_TRUE(gaps.contains(offset)) << offset;
    for (qsizetype offset : {0, 2, 4, 7, 9})
        EXPECT_FALSE(gaps.contains(offset)) << offset;
}

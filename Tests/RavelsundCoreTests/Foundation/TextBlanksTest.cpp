#include "Foundation/TextBlanks.h"

#include <gtest/gtest.h>

using namespace Ravelsund;

// The two trims differ only in what counts as a blank: .gitignore lines drop
// plain spaces and tabs, typed addresses also drop no-break and ideographic
// spaces. Neither touches line breaks or blanks inside the text.
TEST(TextBlanks, trimmingKeepsItsOwnSenseOfBlank)
{
    const QString text = QStringLiteral("\u00A0\t a b \t\u3000");
    EXPECT_EQ(TextBlanks::trimBlanksAndTabs(text), QStringLiteral("\u00A0\t a b \t\u3000"));
    EXPECT_EQ(TextBlanks::trimSpaceSeparatorsAndTabs(text), QStringLiteral("a b"));

    EXPECT_EQ(TextBlanks::trimBlanksAndTabs(QStringLiteral(" \t.astro/ \t")), QStringLiteral(".astro/"));
    EXPECT_EQ(TextBlanks::trimBlanksAndTabs(QStringLiteral(" \n x")), QStringLiteral("\n x"));
    EXPECT_EQ(TextBlanks::trimSpaceSeparatorsAndTabs(QStringLiteral("\u00A0\n x\n")), QStringLiteral("\n x\n"));
    EXPECT_EQ(TextBlanks::trimBlanksAndTabs(QStringLiteral(" \t ")), QString());
    EXPECT_EQ(TextBlanks::trimSpaceSeparatorsAndTabs(QStringLiteral("\u2003\t")), QString());
}

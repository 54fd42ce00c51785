#include "Layer/TextPosition.h"

#include <gtest/gtest.h>

using namespace Ravelsund;

TEST(TextPosition, LineStartsFollowLineFeedsOnly)
{
    EXPECT_EQ(TextPosition::lineStarts(u""), (std::vector<qsizetype>{0}));
    EXPECT_EQ(TextPosition::lineStarts(u"a\nbc\r\nd\re\n"), (std::vector<qsizetype>{0, 2, 6, 10}));
}

TEST(TextPosition, PointsCountBytesOfUtf16)
{
    const QString text = QString::fromUtf8("a😀b\ncd\n");
    const auto starts = TextPosition::lineStarts(text);
    auto point = [&](qsizetype offset) {
        const TSPoint p = TextPosition::point(offset, starts);
        return std::make_pair(p.row, p.column);
    };
    EXPECT_EQ(point(0), std::make_pair(0u, 0u));
    EXPECT_EQ(point(3), std::make_pair(0u, 6u)); // after the surrogate pair
    EXPECT_EQ(point(4), std::make_pair(0u, 8u)); // the line feed itself
    EXPECT_EQ(point(5), std::make_pair(1u, 0u)); // first character after it
    EXPECT_EQ(point(6), std::make_pair(1u, 2u));
    EXPECT_EQ(point(8), std::make_pair(2u, 0u)); // end of text
}

// Updating the line starts for an edit must give what counting the new text
// gives: line feeds removed, inserted, replaced, at the start and at the end.
TEST(TextPosition, EditedLineStartsMatchARecount)
{
    struct Edit
    {
        QString text;
        qsizetype start;
        qsizetype removed;
        QString inserted;
    };
    const Edit edits[] = {
        {"a\nb\nc\n", 1, 1, ""},       // joins two lines
        {"a\nb\nc\n", 2, 0, "x\ny\n"}, // adds two lines in the middle
        {"a\nb\nc\n", 0, 0, "\n"},     // a line feed at the very start
        {"a\nb\nc", 5, 0, "\n"},       // and at the very end
        {"a\nb\nc\n", 1, 4, "\n\n\n"}, // replaces line feeds by more
        {"\n\n\n", 0, 3, ""},          // removes every line
        {"ab\ncd\nef", 2, 3, "Z"},     // replaced text ends after a line start
        {"ab\ncd\nef", 4, 0, "xyz"},   // no line feed involved
    };
    for (const Edit &edit : edits) {
        std::vector<qsizetype> starts = TextPosition::lineStarts(edit.text);
        const QString newText = QString(edit.text).replace(edit.start, edit.removed, edit.inserted);
        TextPosition::editLineStarts(starts, newText, edit.start, edit.start + edit.removed,
                                     edit.start + edit.inserted.size());
        EXPECT_EQ(starts, TextPosition::lineStarts(newText)) << edit.text.toStdString() << " at " << edit.start;
    }
}

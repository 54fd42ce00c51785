#include "Foundation/AnnouncedFields.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

using namespace Ravelsund;

namespace {

// A value replaced as a whole, with fields of the kinds the window's values
// hold.
struct Sample
{
    quint64 identity = 0;
    std::optional<QString> selection;
    std::map<QString, QStringList> lists;
    std::shared_ptr<const std::vector<int>> shared = std::make_shared<const std::vector<int>>();
    bool flag = false;
};

// Two objects that show the sample, each recording its announcements.
struct Shown
{
    QStringList *heard;
    void selectionChanged() { *heard << QStringLiteral("selection"); }
    void listsChanged() { *heard << QStringLiteral("lists"); }
};
struct Other
{
    QStringList *heard;
    void sharedChanged() { *heard << QStringLiteral("shared"); }
};

} // namespace

TEST(AnnouncedFields, EveryFieldThatDiffersIsAnnouncedInTheTablesOrder)
{
    using namespace AnnouncedFields;
    QStringList heard;
    Shown shown{&heard};
    Other other{&heard};
    const auto owners = [&](auto tag) {
        if constexpr (std::is_same_v<typename decltype(tag)::type, Shown>)
            return &shown;
        else
            return &other;
    };
    QStringList flags;
    const auto table = std::make_tuple(
        plain(&Sample::identity), bySignal(&Sample::shared, &Other::sharedChanged),
        bySignal(&Sample::selection, &Shown::selectionChanged), bySignal(&Sample::lists, &Shown::listsChanged),
        byFunction(&Sample::flag, [&](bool before, bool now) { flags << QStringLiteral("%1→%2").arg(before).arg(now); }));

    Sample before;
    before.identity = 1;
    before.selection = QStringLiteral("a");
    Sample now;
    now.identity = 2;
    now.selection = QStringLiteral("a");
    now.lists[QStringLiteral("blog")] = {QStringLiteral("eins")};
    now.flag = true;
    announce(before, now, owners, table);
    // A fresh shared value is another value, even when both are empty.
    EXPECT_EQ(heard, (QStringList{"shared", "lists"}));
    EXPECT_EQ(flags, QStringList{"0→1"});

    heard.clear();
    flags.clear();
    announce(now, now, owners, table);
    EXPECT_EQ(heard, QStringList());
    EXPECT_EQ(flags, QStringList{"1→1"}) << "a field's own function hears every replacement";
}

TEST(AnnouncedFields, ATableWithoutALineForEachFieldIsRefused)
{
    using namespace AnnouncedFields;
    // What announce() asserts when it compiles: a field added to the value
    // without its line leaves the table one short.
    using Full = decltype(std::make_tuple(plain(&Sample::identity), plain(&Sample::selection), plain(&Sample::lists),
                                          plain(&Sample::shared), plain(&Sample::flag)));
    using Short = decltype(std::make_tuple(plain(&Sample::identity), plain(&Sample::selection), plain(&Sample::lists),
                                           plain(&Sample::shared)));
    EXPECT_EQ(fieldCount<Sample>(), 5u);
    EXPECT_TRUE((std::apply([](auto... lines) { return namesEveryField<Sample, decltype(lines)...>(); }, Full())));
    EXPECT_FALSE((std::apply([](auto... lines) { return namesEveryField<Sample, decltype(lines)...>(); }, Short())));
}

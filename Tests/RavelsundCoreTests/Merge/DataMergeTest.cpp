// The structured three-way merge on its own: a table of small cases, each with
// the merged value and the three lists it must leave behind.

#include "Merge/DataMerge.h"
#include "Support/CaseLabel.h"

#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

std::optional<JSONValue> json(const char *text)
{
    if (!text)
        return std::nullopt;
    return JSONValue::parse(QByteArray(text));
}

struct MergeCase
{
    const char *name;
    const char *base, *server, *local; // nullptr: missing
    const char *expected;              // nullptr: absent
    QStringList autoMerged;
    QStringList conflicts; // locations left open
    QStringList resolved;  // locations decided
    std::optional<MergeChoice> answer = std::nullopt;
};

void PrintTo(const MergeCase &c, std::ostream *os)
{
    *os << c.name;
}

class DataMergeCases : public ::testing::TestWithParam<MergeCase>
{
};

QStringList locations(const std::vector<DataMerge::Conflict> &list)
{
    QStringList result;
    for (const auto &c : list)
        result << c.location;
    return result;
}

TEST_P(DataMergeCases, mergesAndRecords)
{
    const MergeCase &c = GetParam();
    DataMerge merge([&c](const QString &) { return c.answer; });
    const std::optional<JSONValue> result = merge.merge(json(c.base), json(c.server), json(c.local), {});
    const std::optional<JSONValue> expected = json(c.expected);
    EXPECT_EQ(result.has_value(), expected.has_value());
    if (result && expected) {
        EXPECT_EQ(*result, *expected) << result->toJson().constData();
    }
    EXPECT_EQ(merge.autoMerged(), c.autoMerged);
    EXPECT_EQ(locations(merge.conflicts()), c.conflicts);
    EXPECT_EQ(locations(merge.resolved()), c.resolved);
}

const MergeCase cases[] = {
    {"sameChangeBothSides", R"({"a":1})", R"({"a":2})", R"({"a":2})", R"({"a":2})", {}, {}, {}},
    {"serverDeletesUnchangedField", R"({"a":1,"b":1})", R"({"b":1})", R"({"a":1,"b":1})", R"({"b":1})", {}, {}, {}},
    {"localDeletesUnchangedField", R"({"a":1,"b":1})", R"({"a":1,"b":2})", R"({"b":1})", R"({"b":2})", {"a"}, {}, {}},
    {"onlyLocalChangedTakesTheWholeValue", R"({"a":1})", R"({"a":1})", R"({"b":1})", R"({"b":1})", {""}, {}, {}},
    {"serverDeletesLocallyChangedField",
     R"({"a":1,"b":1})",
     R"({"b":2})",
     R"({"a":5,"b":1})",
     R"({"b":2})",
     {},
     {"a"},
     {}},
    {"serverDeletesLocallyChangedFieldLocalWins",
     R"({"a":1,"b":1})",
     R"({"b":2})",
     R"({"a":5,"b":1})",
     R"({"a":5,"b":2})",
     {},
     {},
     {"a"},
     MergeChoice::local},
    {"bothAddDifferentScalars", R"({})", R"({"a":"x","s":1})", R"({"a":"y"})", R"({"a":"x","s":1})", {}, {"a"}, {}},
    {"bothAddObjectsMergedByKey",
     R"({})",
     R"({"o":{"x":1}})",
     R"({"o":{"y":2}})",
     R"({"o":{"x":1,"y":2}})",
     {"o › y"},
     {},
     {}},
    {"typesNeverMerge",
     R"({"n":1,"z":0})",
     R"({"n":"1","z":1})",
     R"({"n":2,"z":0})",
     R"({"n":"1","z":1})",
     {},
     {"n"},
     {}},
    {"scalarListsAsSets",
     R"({"t":["a","b"],"z":0})",
     R"({"t":["a","b","c"],"z":1})",
     R"({"t":["b","d"],"z":0})",
     R"({"t":["b","c","d"],"z":1})",
     {"t"},
     {},
     {}},
    {"positionalListsSameLength",
     R"({"l":[{"v":1},{"v":1}]})",
     R"({"l":[{"v":2},{"v":1}]})",
     R"({"l":[{"v":1},{"v":3}]})",
     R"({"l":[{"v":2},{"v":3}]})",
     {"l › Nr. 2"},
     {},
     {}},
    {"positionalListsDifferentLength",
     R"({"l":[{"v":1}]})",
     R"({"l":[{"v":2}]})",
     R"({"l":[{"v":1},{"v":3}],"x":1})",
     R"({"l":[{"v":2}],"x":1})",
     {"x"},
     {"l"},
     {}},
    {"emptyIdIsNoIdentity",
     R"({"l":[{"id":"","slug":"a","v":1}]})",
     R"({"l":[{"id":"","slug":"a","v":2}]})",
     R"({"l":[{"id":"","slug":"a","v":1,"w":1}]})",
     R"({"l":[{"id":"","slug":"a","v":2,"w":1}]})",
     {"l › a › w"},
     {},
     {}},
    {"repeatedIdIsNoIdentity",
     R"({"l":[{"id":"x","name":"a","v":1},{"id":"x","name":"b","v":1}]})",
     R"({"l":[{"id":"x","name":"a","v":2},{"id":"x","name":"b","v":1}]})",
     R"({"l":[{"id":"x","name":"a","v":1},{"id":"x","name":"b","v":3}]})",
     R"({"l":[{"id":"x","name":"a","v":2},{"id":"x","name":"b","v":3}]})",
     {"l › b"},
     {},
     {}},
    {"keyedReorderedOnlyLocally",
     R"({"l":[{"id":"a","v":1},{"id":"b"}]})",
     R"({"l":[{"id":"a","v":2},{"id":"b"}]})",
     R"({"l":[{"id":"b"},{"id":"a","v":1}]})",
     R"({"l":[{"id":"b"},{"id":"a","v":2}]})",
     {"l › Reihenfolge"},
     {},
     {}},
    {"keyedReorderedDifferently",
     R"({"l":[{"id":"a"},{"id":"b"},{"id":"c"}]})",
     R"({"l":[{"id":"b"},{"id":"a"},{"id":"c"}]})",
     R"({"l":[{"id":"a"},{"id":"c"},{"id":"b"}]})",
     R"({"l":[{"id":"b"},{"id":"a"},{"id":"c"}]})",
     {},
     {"l › Reihenfolge"},
     {}},
    {"localAdditionAfterItsNeighbour",
     R"({"l":[{"id":"a"},{"id":"b"}]})",
     R"({"l":[{"id":"a"},{"id":"s"},{"id":"b"}]})",
     R"({"l":[{"id":"a"},{"id":"n"},{"id":"b"}]})",
     R"({"l":[{"id":"a"},{"id":"s"},{"id":"n"},{"id":"b"}]})",
     {"l › n (neu)"},
     {},
     {}},
    {"localRemovalOfUnchangedElement",
     R"({"l":[{"id":"a"},{"id":"b"}]})",
     R"({"l":[{"id":"a"},{"id":"b"},{"id":"c"}]})",
     R"({"l":[{"id":"a"}]})",
     R"({"l":[{"id":"a"},{"id":"c"}]})",
     {"l › b (entfernt)"},
     {},
     {}},
    {"addedOnBothSidesUnderOneId",
     R"({"l":[]})",
     R"({"l":[{"id":"a","x":1}]})",
     R"({"l":[{"id":"a","y":2}]})",
     R"({"l":[{"id":"a","x":1,"y":2}]})",
     {"l › a › y"},
     {},
     {}},
    {"conflictAtTheTop", R"(1)", R"(2)", R"(3)", R"(2)", {}, {""}, {}},
    {"nullIsAValueMissingIsNot", R"({"a":null,"z":0})", R"({"z":1})", R"({"a":null,"z":0})", R"({"z":1})", {}, {}, {}},
    {"composedAndDecomposedTextAreEqual",
     R"({"a":"x"})",
     "{\"a\":\"\\u00e9\"}",
     "{\"a\":\"e\\u0301\"}",
     "{\"a\":\"\\u00e9\"}",
     {},
     {},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Table, DataMergeCases, ::testing::ValuesIn(cases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DataMerge, identityKeyNeedsObjectsAndElements)
{
    const JSONValue::Array empty, scalars{JSONValue("a")};
    const JSONValue::Array named{JSONValue(JSONValue::Object{{"name", "x"}})};
    EXPECT_EQ(DataMerge::identityKey({&empty, &empty}), std::nullopt);
    EXPECT_EQ(DataMerge::identityKey({&scalars}), std::nullopt);
    EXPECT_EQ(DataMerge::identityKey({&named, &empty}), QStringLiteral("name"));
}

TEST(DataMerge, asksEachPlaceOnceInWalkOrderAndKeyedOrderLast)
{
    QStringList asked;
    DataMerge merge([&asked](const QString &location) {
        asked << location;
        return std::optional<MergeChoice>(MergeChoice::server);
    });
    const auto base = json(R"({"b":1,"a":1,"l":[{"id":"x","v":1},{"id":"y","v":1},{"id":"z","v":1}]})");
    const auto server = json(R"({"b":2,"a":2,"l":[{"id":"y","v":2},{"id":"x","v":2},{"id":"z","v":1}]})");
    const auto local = json(R"({"b":3,"a":3,"l":[{"id":"x","v":3},{"id":"z","v":1},{"id":"y","v":3}]})");
    merge.merge(base, server, local, {QStringLiteral("Start")});
    EXPECT_EQ(asked, QStringList({"Start › a", "Start › b", "Start › l › y › v", "Start › l › x › v",
                                  "Start › l › Reihenfolge"}));
    EXPECT_EQ(merge.resolved().size(), 5u);
    EXPECT_TRUE(merge.conflicts().empty());
    EXPECT_EQ(merge.resolved().back().server, json(R"(["y","x","z"])"));
}

TEST(DataMerge, keyedPairsKeepTheFirstOfRepeatedKeys)
{
    DataMerge merge;
    const DataMerge::Pairs base{{"a", 1}}, server{{"a", 1}, {"a", 9}}, local{{"a", 2}, {"b", 3}};
    const DataMerge::Pairs result = merge.mergeKeyed(base, server, local, {});
    EXPECT_EQ(result, (DataMerge::Pairs{{"a", 2}, {"b", 3}}));
    EXPECT_EQ(merge.autoMerged(), QStringList({"a", "b (neu)"}));
}

} // namespace

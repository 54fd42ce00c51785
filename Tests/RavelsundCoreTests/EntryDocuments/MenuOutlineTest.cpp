#include "EntryDocuments/MenuOutline.h"

#include "FieldBuilders.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace Ravelsund;
using namespace Ravelsund::Testing;
using Object = JSONValue::Object;

namespace {

// Two levels: top-level nodes may have children, children may not.
TreeShape menuShape()
{
    return *TreeShape::detect(
        {field("nav", listOf({field("label"), field("href"),
                              field("children", listOf({field("label"), field("href")}))}))});
}

JSONValue json(const char *text)
{
    return JSONValue::fromQJsonValue(QJsonDocument::fromJson(text).object());
}

// nav: A, B (B1, B2), C.
Object menu()
{
    return *json(R"({"nav":[{"label":"A"},{"label":"B","children":[{"label":"B1"},{"label":"B2"}]},{"label":"C"}]})")
                .objectValue();
}

struct DropCase
{
    const char *name;
    IndexPath dragged;
    IndexPath parent;
    int childIndex;
    std::optional<TreeShape::Target> expected;
};

class MenuOutlineDrop : public ::testing::TestWithParam<DropCase>
{
};

TEST_P(MenuOutlineDrop, ResolvesWhereTheNodeGoes)
{
    const DropCase &drop = GetParam();
    EXPECT_EQ(MenuOutline::dropTarget(menuShape(), menu(), drop.dragged, drop.parent, drop.childIndex), drop.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuOutlineDrop,
    ::testing::Values(
        // Onto a row that takes children: its last child.
        DropCase{"OntoRowAppendsAsLastChild", {0}, {1}, -1, TreeShape::Target{{1}, 2}},
        // Between rows: as proposed.
        DropCase{"BetweenRowsAsProposed", {2}, {}, 0, TreeShape::Target{{}, 0}},
        DropCase{"BetweenChildrenAsProposed", {0}, {1}, 1, TreeShape::Target{{1}, 1}},
        // Onto the root list itself: the end of the root list.
        DropCase{"OntoRootListAppends", {1, 0}, {}, -1, TreeShape::Target{{}, 3}},
        // A row on the deepest level takes no child: just after it.
        DropCase{"OntoDeepestRowGoesAfterIt", {0}, {1, 0}, -1, TreeShape::Target{{1}, 1}},
        // A node with children under a node would be too deep: after it.
        DropCase{"SubtreeTooDeepGoesAfterTheRow", {1}, {0}, -1, TreeShape::Target{{}, 1}},
        // Into its own subtree: refused, also after retargeting.
        DropCase{"OntoOwnDescendantRefused", {1}, {1, 0}, -1, std::nullopt},
        // Onto itself: just after itself, which leaves it where it is.
        DropCase{"OntoItselfStaysInPlace", {1}, {1}, -1, TreeShape::Target{{}, 2}},
        // Between the children of a row, where the subtree cannot live.
        DropCase{"BetweenTooDeepChildrenRefused", {1}, {0}, 0, std::nullopt},
        DropCase{"MissingNodeRefused", {7}, {}, 0, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MenuOutline, LabelsAndLinksOfRows)
{
    const struct
    {
        const char *node;
        QString label;
        QString detail;
    } cases[] = {
        {R"({"label":"Start","href":"/"})", "Start", "/"},
        // An empty label is no title, even when "title" has one.
        {R"({"label":"","title":"Titel"})", "(ohne Titel)", ""},
        // A label that is no text gives way to the title.
        {R"({"label":5,"title":"Titel"})", "Titel", ""},
        {R"({"name":"Name","url":"/u"})", "Name", "/u"},
        {R"({"href":"/h","url":"/u"})", "(ohne Titel)", "/h"},
        {R"({"href":3,"url":"/u"})", "(ohne Titel)", "/u"},
    };
    for (const auto &c : cases) {
        const JSONValue node = json(c.node);
        EXPECT_EQ(MenuOutline::label(node), c.label) << c.node;
        EXPECT_EQ(MenuOutline::detail(node), c.detail) << c.node;
    }
}

TEST(MenuOutline, DragTextRoundTripsAndSkipsWhatIsNoNumber)
{
    EXPECT_EQ(MenuOutline::dragText({2, 0}), "2,0");
    EXPECT_EQ(MenuOutline::draggedPath("2,0"), (IndexPath{2, 0}));
    EXPECT_EQ(MenuOutline::draggedPath("1,a,2"), (IndexPath{1, 2}));
    EXPECT_EQ(MenuOutline::draggedPath(",3,,"), (IndexPath{3}));
    EXPECT_EQ(MenuOutline::draggedPath(""), std::nullopt);
    EXPECT_EQ(MenuOutline::draggedPath("x,y"), std::nullopt);
}

TEST(MenuOutline, FlagsNodesWithErrorsOrOnlyWarnings)
{
    const auto flags = MenuOutline::flaggedNodes(menuShape(), menu(), [](const IndexPath &path) {
        std::vector<std::pair<QString, bool>> messages;
        if (path == IndexPath{0})
            messages = {{"leer", true}};
        if (path == IndexPath{1, 1})
            messages = {{"leer", true}, {"fehlt", false}};
        return messages;
    });
    EXPECT_EQ(flags, (MenuOutline::Flags{{{0}, false}, {{1, 1}, true}}));
    // The signature changes with the flags, not only with the data.
    EXPECT_NE(MenuOutline::signature(menu(), flags), MenuOutline::signature(menu(), {}));
    EXPECT_EQ(MenuOutline::signature(menu(), flags), MenuOutline::signature(menu(), flags));
}

} // namespace

/*
 * Checks tree-shaped lists in form data: finding the shape from field definitions, reading nodes
 * by index path, and moving, inserting, removing and changing them. Most tests build the same
 * two-level shape with menuShape(), parse the menu text with json() and compare the result as an
 * outline string, so structure and order show up in one line. The edits return new data instead of
 * changing their input, which lets a test use one parsed object for several calls. A step such as
 * Up or Indent is first turned into a target, and that target is then handed to move().
 */
#include "EntryDocuments/TreeShape.h"

#include "FieldBuilders.h"

#include <gtest/gtest.h>
#include <ostream>

using namespace Ravelsund;
using namespace Ravelsund::Testing;
using Object = JSONValue::Object;
using Step = TreeShape::Step;

namespace {

// Keeps the order of the fields, so comparing the result with a list of names also checks the
// order within a level.
std::vector<QString> names(const std::vector<Field> &fields)
{
    std::vector<QString> result;
    for (const Field &f : fields)
        result.push_back(f.name);
    return result;
}

// A menu of two levels: label and href at each, children only on top.
TreeShape menuShape(bool childrenRequired = false)
{
    // The inner list repeats label and href because detection needs nodes of the same kind on both
    // levels. The optional is dereferenced without a check, so these fields must stay a shape that
    // detect() accepts. The flag ends up in childRequired[0]; the entry for the deepest level
    // stays false.
    return *TreeShape::detect(
        {field("nav", listOf({field("label", FieldKind::text(), true), field("href"),
                              field("children", listOf({field("label", FieldKind::text(), true), field("href")}),
                                    childrenRequired)}))});
}

// nav: A, B (children B1, B2), C — written with the labels only.
const char *menu = R"({"nav":[{"label":"A"},{"label":"B","children":[{"label":"B1"},{"label":"B2"}]},{"label":"C"}],
                       "title":"Hauptmenü"})";

// The labels of a menu in outline form: "A B(B1 B2) C".
QString outline(const JSONValue::Array &list)
{
    QStringList parts;
    for (const JSONValue &node : list) {
        // A node without a label prints as "?". A label that is present must be text, since its
        // string value is dereferenced directly.
        QString part = node.find("label") ? *node.find("label")->stringValue() : QStringLiteral("?");
        // Parentheses depend on children being an array, not on it having entries, so a child list
        // left behind empty would show as "A()" and fail the comparison.
        const JSONValue *children = node.find("children");
        if (children && children->arrayValue())
            part += "(" + outline(*children->arrayValue()) + ")";
        parts << part;
    }
    return parts.join(' ');
}

// Takes whole data and needs nav to be present as an array; data without it cannot be outlined.
QString outline(const Object &data)
{
    return outline(*data.at("nav").arrayValue());
}

TEST(TreeShapeDetect, FindsRootChildFieldAndLevels)
{
    const std::vector<Field> fields{
        field("title"), field("items", listOf({field("label"), field("href"),
                                               field("children", listOf({field("label"), field("href")}))}))};
    const auto shape = TreeShape::detect(fields);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->rootField, "items");
    EXPECT_EQ(shape->childField, "children");
    ASSERT_EQ(shape->maxDepth(), 2);
    // The child field is kept apart from the level's own fields, so "children" does not appear
    // among the names.
    EXPECT_EQ(names(shape->levels[0]), (std::vector<QString>{"label", "href"}));
    EXPECT_EQ(names(shape->levels[1]), (std::vector<QString>{"label", "href"}));
    // One entry per level: does its child list have to be present? The last level has no child
    // list and gets false.
    EXPECT_EQ(shape->childRequired, (std::vector<bool>{false, false}));
    EXPECT_EQ(menuShape(true).childRequired, (std::vector<bool>{true, false}));
}

TEST(TreeShapeDetect, FollowsTheChildFieldDownAndStopsAtOtherKinds)
{
    // Only the child list of the second level is marked as required, so the flag has to turn up at
    // index 1 of three and nowhere else.
    const auto deep = TreeShape::detect({field(
        "nav",
        listOf({field("label"),
                field("children", listOf({field("label"), field("children", listOf({field("label")}), true)}))}))});
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->maxDepth(), 3);
    EXPECT_EQ(deep->childRequired, (std::vector<bool>{false, true, false}));

    // A dictionary of objects under the child name at the second level ends the tree.
    const auto dictionary = TreeShape::detect({field(
        "nav",
        listOf({field("label"),
                field("children", listOf({field("label"), field("children", FieldKind::dictionary(FieldKind::object(
                                                                                {field("label")})))}))}))});
    ASSERT_TRUE(dictionary);
    EXPECT_EQ(dictionary->maxDepth(), 2);
    // The dictionary is not merely left unfollowed: it is also missing from the fields of the
    // level, although it was defined there.
    EXPECT_EQ(names(dictionary->levels[1]), std::vector<QString>{"label"});
}

TEST(TreeShapeDetect, RecognisesOnlyNodesOfTheSameKind)
{
    // The comparison of levels has a direction. With the child field set aside, an inner node may
    // have fewer fields than the outer one ({label} within {label, href}) but none that the outer
    // lacks ({label, icon} within {label}), and it may not be left with no fields at all. Among
    // several candidates the order of definition decides: a.x comes before a.y and b.z.
    struct
    {
        const char *name;
        std::vector<Field> fields;
        std::optional<std::pair<QString, QString>> found; // root and child field
    } cases[] = {
        {"innerHasAnExtraField",
         {field("nav", listOf({field("label"), field("sub", listOf({field("label"), field("icon")}))}))},
         std::nullopt},
        {"innerHasOnlyTheChildField",
         {field("nav", listOf({field("label"), field("sub", listOf({field("sub", listOf({field("label")}))}))}))},
         std::nullopt},
        {"outerHasMoreFields",
         {field("nav", listOf({field("label"), field("href"), field("sub", listOf({field("label")}))}))},
         std::pair<QString, QString>{"nav", "sub"}},
        {"listOfTextsIsNoTree", {field("nav", FieldKind::list(FieldKind::text()))}, std::nullopt},
        {"firstRootAndFirstChildWin",
         {field("a",
                listOf({field("label"), field("x", listOf({field("label")})), field("y", listOf({field("label")}))})),
          field("b", listOf({field("label"), field("z", listOf({field("label")}))}))},
         std::pair<QString, QString>{"a", "x"}},
        {"laterRootWhenTheFirstFails",
         {field("a", listOf({field("label")})),
          field("b", listOf({field("label"), field("z", listOf({field("label")}))}))},
         std::pair<QString, QString>{"b", "z"}},
    };
    for (const auto &c : cases) {
        const auto shape = TreeShape::detect(c.fields);
        EXPECT_EQ(shape.has_value(), c.found.has_value()) << c.name;
        // EXPECT_EQ above reports a mismatch but does not stop the test, so both optionals must be
        // checked before they are dereferenced.
        if (shape && c.found) {
            EXPECT_EQ(shape->rootField, c.found->first) << c.name;
            EXPECT_EQ(shape->childField, c.found->second) << c.name;
        }
    }
}

TEST(TreeShapeReading, WalksPathsAndMeasuresHeights)
{
    const TreeShape shape = menuShape();
    const Object data = json(menu);
    // Paths hold zero-based positions, one per level. The empty path stands for the root list
    // itself, so {} yields the top nodes and {1} the children of B.
    EXPECT_EQ(outline(shape.children({}, data)), "A B(B1 B2) C");
    EXPECT_EQ(outline(shape.children({1}, data)), "B1 B2");
    // A leaf, a missing node, a path leading below a leaf and a root that is no array all give an
    // empty list, so callers can loop without checking first.
    EXPECT_TRUE(shape.children({0}, data).empty());
    EXPECT_TRUE(shape.children({7}, data).empty());
    EXPECT_TRUE(shape.children({1, 0, 0}, data).empty());
    EXPECT_TRUE(shape.children({}, json(R"({"nav":"kein Array"})")).empty());

    EXPECT_EQ(*shape.node({1, 1}, data)->find("label"), JSONValue("B2"));
    // The empty path names the root list, which is not a node, so there is nothing to return.
    EXPECT_FALSE(shape.node({}, data));
    EXPECT_FALSE(shape.node({1, 2}, data));

    // Height counts the node itself: B is 1 plus 1 for its children, which makes 2. Values without
    // children count as 1, even if they are not objects.
    EXPECT_EQ(shape.height(*shape.node({1}, data)), 2);
    EXPECT_EQ(shape.height(*shape.node({0}, data)), 1);
    EXPECT_EQ(shape.height(JSONValue("kein Objekt")), 1);
    EXPECT_EQ(shape.height(JSONValue(Object{})), 1);

    std::vector<IndexPath> paths;
    for (const auto &entry : shape.allNodes(data))
        paths.push_back(entry.path);
    // Parents come before their children and siblings keep their order, the same order in which a
    // menu is read from top to bottom.
    EXPECT_EQ(paths, (std::vector<IndexPath>{{0}, {1}, {1, 0}, {1, 1}, {2}}));
}

TEST(TreeShapeReading, PointersHaveTheFormOfValidationPaths)
{
    TreeShape shape = menuShape();
    shape.childField = "children";
    // The root field comes first, and the child field stands between every two indexes. No data is
    // passed in, so the pointer follows from the path alone: {0, 2, 3} gets one although this
    // shape has only two levels.
    EXPECT_EQ(shape.pointer({}), "/nav");
    EXPECT_EQ(shape.pointer({1, 0}), "/nav/1/children/0");
    EXPECT_EQ(shape.pointer({0, 2, 3}), "/nav/0/children/2/children/3");
}

// Both path and parent refer to the data before the move, newPath to the data after it. The
// position at counts in the list as it was before the node is taken out: moving A from 0 to 2
// means "before C", and once A is gone that is index 1, giving B A C.
struct MoveCase
{
    const char *name;
    IndexPath path;
    IndexPath parent;
    int at;
    std::optional<QString> outline; // nothing: refused
    IndexPath newPath;
};

// GoogleTest finds this overload through the namespace of MoveCase and prints the name of a case
// in place of its raw bytes.
void PrintTo(const MoveCase &c, std::ostream *out)
{
    *out << c.name;
}

class TreeShapeMove : public ::testing::TestWithParam<MoveCase>
{
};

TEST_P(TreeShapeMove, MovesWholeSubtrees)
{
    const MoveCase &c = GetParam();
    const TreeShape shape = menuShape();
    const Object data = json(menu);
    const auto moved = shape.move(c.path, c.parent, c.at, data);
    // canMove() gets no position because a position never causes a refusal: 99 is clamped to the
    // end. Its answer must match that of move(), or a move would be offered and then fail.
    EXPECT_EQ(shape.canMove(c.path, c.parent, data), c.outline.has_value());
    // Has to be an ASSERT: the block below dereferences c.outline after testing only moved.
    ASSERT_EQ(moved.has_value(), c.outline.has_value());
    if (moved) {
        EXPECT_EQ(outline(moved->data), *c.outline);
        EXPECT_EQ(moved->path, c.newPath);
        EXPECT_EQ(moved->data.at("title"), JSONValue("Hauptmenü"));
    }
}

// Taking a node out can shift its new parent: when A goes into C, C slides from 2 to 1, so the new
// path is {1, 0} and not {2, 0}. Depth is judged for the whole subtree: B has height 2, so below A
// it would need three levels where the shape has two. The names become part of the test names, so
// they must be unique and free of spaces and dashes.
INSTANTIATE_TEST_SUITE_P(Cases, TreeShapeMove,
                         ::testing::Values(MoveCase{"withinTheRootForward", {0}, {}, 2, "B(B1 B2) A C", {1}},
                                           MoveCase{"withinTheRootBackward", {2}, {}, 0, "C A B(B1 B2)", {0}},
                                           MoveCase{"intoALaterSibling", {0}, {2}, 0, "B(B1 B2) C(A)", {1, 0}},
                                           MoveCase{"intoAnEarlierSibling", {2}, {0}, 0, "A(C) B(B1 B2)", {0, 0}},
                                           MoveCase{"childUpToTheRoot", {1, 0}, {}, 0, "B1 A B(B2) C", {0}},
                                           MoveCase{
                                               "lastChildLeavesNoEmptyList", {1, 1}, {2}, 0, "A B(B1) C(B2)", {2, 0}},
                                           MoveCase{"withinChildren", {1, 1}, {1}, 0, "A B(B2 B1) C", {1, 0}},
                                           MoveCase{"positionClampedToTheEnd", {0}, {}, 99, "B(B1 B2) C A", {2}},
                                           MoveCase{"intoItself", {1}, {1}, 0, std::nullopt, {}},
                                           MoveCase{"intoItsOwnSubtree", {1}, {1, 0}, 0, std::nullopt, {}},
                                           MoveCase{"subtreeTooDeep", {1}, {0}, 0, std::nullopt, {}},
                                           MoveCase{"belowTheDeepestLevel", {0}, {1, 0}, 0, std::nullopt, {}},
                                           MoveCase{"noSuchNode", {5}, {}, 0, std::nullopt, {}},
                                           MoveCase{"noSuchParent", {0}, {7}, 0, std::nullopt, {}},
                                           MoveCase{"theRootItself", {}, {0}, 0, std::nullopt, {}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(TreeShapeMoveRefused, IntoAValueThatIsNoNodeKeepsTheData)
{
    // The parent at index 1 exists but is a string and cannot hold a child list, which differs
    // from the missing parent among the cases above.
    const Object data = json(R"({"nav":[{"label":"A"},"kein Knoten"]})");
    EXPECT_FALSE(menuShape().canMove({0}, {1}, data));
    EXPECT_FALSE(menuShape().move({0}, {1}, 0, data));
}

TEST(TreeShapeSteps, TargetsFeedMoves)
{
    const TreeShape shape = menuShape();
    const Object data = json(menu);
    // Down for A must give index 2, not 1, because move() counts positions before removal. Outdent
    // puts B1 right behind its former parent B, and Indent makes C the last child of the sibling
    // before it. Without such a sibling, at the end of a list or already at the top, there is no
    // target.
    struct
    {
        IndexPath path;
        Step step;
        std::optional<QString> outline;
        IndexPath newPath;
    } cases[] = {
        {{2}, Step::Up, "A C B(B1 B2)", {1}},
        {{0}, Step::Down, "B(B1 B2) A C", {1}},
        {{1, 0}, Step::Down, "A B(B2 B1) C", {1, 1}},
        {{1, 0}, Step::Outdent, "A B(B2) B1 C", {2}},
        {{2}, Step::Indent, "A B(B1 B2 C)", {1, 2}},
        {{1, 1}, Step::Indent, std::nullopt, {}}, // B1 would need a third level
        {{1}, Step::Indent, std::nullopt, {}},    // B's children would need a third level
        {{0}, Step::Up, std::nullopt, {}},
        {{0}, Step::Indent, std::nullopt, {}},
        {{2}, Step::Down, std::nullopt, {}},
        {{1, 1}, Step::Down, std::nullopt, {}},
        {{0}, Step::Outdent, std::nullopt, {}},
        {{}, Step::Up, std::nullopt, {}},
        {{9}, Step::Up, std::nullopt, {}},
    };
    for (const auto &c : cases) {
        const auto target = shape.target(c.path, c.step, data);
        ASSERT_EQ(target.has_value(), c.outline.has_value()) << int(c.step);
        if (!target)
            continue;
        // The target is passed on unchanged, so target() and move() must count positions in the
        // same way.
        const auto moved = shape.move(c.path, target->parent, target->index, data);
        ASSERT_TRUE(moved);
        EXPECT_EQ(outline(moved->data), *c.outline) << int(c.step);
        EXPECT_EQ(moved->path, c.newPath) << int(c.step);
    }
}

TEST(TreeShapeEdits, RemovingWritesBackTheChildList)
{
    const Object data = json(R"({"nav":[{"label":"A","children":[{"label":"A1"}]},{"label":"B"},{"label":"C"}]})");
    // When the last child goes, an optional child list is dropped along with its key, while a
    // required one stays as an empty array so that the node still has the field.
    const Object optional = menuShape(false).remove({0, 0}, data);
    EXPECT_EQ(JSONValue(optional), JSONValue::parse(R"({"nav":[{"label":"A"},{"label":"B"},{"label":"C"}]})"));
    const Object required = menuShape(true).remove({0, 0}, data);
    EXPECT_EQ(JSONValue(required),
              JSONValue::parse(R"({"nav":[{"label":"A","children":[]},{"label":"B"},{"label":"C"}]})"));

    EXPECT_EQ(menuShape().remove({5}, data), data);
    EXPECT_EQ(menuShape().remove({}, data), data);
    EXPECT_EQ(menuShape().remove({0, 5}, data), data);
    // The root list is written back even if there was nothing to remove, so missing nav turns into
    // an empty array.
    EXPECT_EQ(JSONValue(menuShape().remove({0}, json(R"({"title":"x"})"))),
              JSONValue::parse(R"({"title":"x","nav":[]})"));
    // A parent path into a value that is not a list leaves the data alone.
    EXPECT_EQ(menuShape().remove({0, 0}, json(R"({"nav":"x"})")), json(R"({"nav":"x"})"));
}

TEST(TreeShapeEdits, InsertingClampsThePositionAndReplacesBrokenChildLists)
{
    const TreeShape shape = menuShape();
    const JSONValue node = JSONValue::parse(R"({"label":"N"})");
    // Positions outside the list are clamped: -3 becomes 0, and 99 becomes 2, the end of B's
    // children.
    EXPECT_EQ(outline(shape.insert(node, {}, -3, json(menu))), "N A B(B1 B2) C");
    EXPECT_EQ(outline(shape.insert(node, {1}, 99, json(menu))), "A B(B1 B2 N) C");
    // A missing root list is created, and a child list that is not an array is replaced by a new
    // one holding just the node.
    EXPECT_EQ(outline(shape.insert(node, {}, 0, json(R"({})"))), "N");
    EXPECT_EQ(outline(shape.insert(node, {0}, 0, json(R"({"nav":[{"label":"A","children":"kaputt"}]})"))), "A(N)");
    // A node that is not an object is never rewritten.
    EXPECT_EQ(shape.insert(node, {0}, 0, json(R"({"nav":["A"]})")), json(R"({"nav":["A"]})"));
}

TEST(TreeShapeEdits, SetFieldsNeverTakesOverAChildList)
{
    const TreeShape shape = menuShape();
    const Object fields = json(R"({"label":"Neu","href":"/neu","children":[{"label":"fremd"}]})");
    // The children among the new fields are ignored: B keeps B1 and B2, and A, which had none,
    // does not gain any.
    EXPECT_EQ(outline(shape.setFields(fields, {1}, json(menu))), "A Neu(B1 B2) C");
    const Object leaf = shape.setFields(fields, {0}, json(menu));
    EXPECT_EQ(outline(leaf), "Neu B(B1 B2) C");
    EXPECT_EQ(*shape.node({0}, leaf), JSONValue::parse(R"({"label":"Neu","href":"/neu"})"));
    EXPECT_EQ(shape.setFields(fields, {}, json(menu)), json(menu));
    EXPECT_EQ(shape.setFields(fields, {3}, json(menu)), json(menu));
}

TEST(TreeShapeEdits, EmptyNodesHoldTheRequiredFields)
{
    const TreeShape shape = menuShape();
    // Only label is required, so href and the optional child list are left out. A level beyond the
    // deepest, such as 7, still yields a node.
    EXPECT_EQ(JSONValue(shape.emptyNode(0)), JSONValue::parse(R"({"label":""})"));
    EXPECT_EQ(JSONValue(shape.emptyNode(7)), JSONValue::parse(R"({"label":""})"));
    const auto optional =
        TreeShape::detect({field("nav", listOf({field("label"), field("c", listOf({field("label")}))}))});
    EXPECT_TRUE(optional->emptyNode(1).empty());

    EXPECT_EQ(shape.labelField(1), "label");
    EXPECT_EQ(shape.linkField(0), "href");
    EXPECT_EQ(shape.linkField(2), std::nullopt);
    const auto german =
        TreeShape::detect({field("menu", listOf({field("name"), field("titel"), field("link"), field("url"),
                                                 field("sub", listOf({field("titel")}))}))});
    // A preferred name wins over the order of definition: titel is chosen although name comes
    // first, and url although link does. Level 1 has titel only, so it has no link field.
    EXPECT_EQ(german->labelField(0), "titel");
    EXPECT_EQ(german->linkField(0), "url");
    EXPECT_EQ(german->linkField(1), std::nullopt);
}

TEST(TreeShapeLinks, ParentsAreTheNodesThatMayTakeChildren)
{
    // B1 and B2 are missing because they sit on the deepest level. The empty path is included even
    // without any nodes, as the root list can always take one.
    EXPECT_EQ(menuShape().parents(json(menu)), (std::vector<IndexPath>{{}, {0}, {1}, {2}}));
    EXPECT_EQ(menuShape().parents(json("{}")), (std::vector<IndexPath>{{}}));
}

TEST(TreeShapeLinks, TrailNamesEachLevelByLabelOrPosition)
{
    const TreeShape shape = menuShape();
    const Object data = json(R"({"nav":[{"label":"A"},{"label":""},{"label":"C","children":[{"href":"/x"},5]}]})");
    // Positions are shown counting from 1, so index 0 reads "Nr. 1". They stand in for a missing
    // label and for a value that is no object, whereas an empty label is taken as it is. At a node
    // that does not exist the trail ends, leaving just "C" for {2, 7}.
    EXPECT_EQ(shape.trail({2, 0}, data), QString::fromUtf8("C › Nr. 1"));
    EXPECT_EQ(shape.trail({2, 1}, data), QString::fromUtf8("C › Nr. 2"));
    EXPECT_EQ(shape.trail({1}, data), "");
    EXPECT_EQ(shape.trail({2, 7}, data), "C");
    EXPECT_EQ(shape.trail({}, data), "");
}

} // namespace

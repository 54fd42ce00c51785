/*
 * Feeds an OutlineTree a fixed menu of two levels and records what it reports through its
 * callbacks. Input goes in as a whole Configuration through update(), and selections, moves,
 * deletions and announcements come back through the callbacks. The tests record moves and
 * deletions without applying them, so the tree keeps its data and each step starts from the same
 * nodes. Selections and moves are reported on a later turn of the event loop, so the tests wait
 * before they check them.
 */
#include "Editors/OutlineTree.h"

#include "Editors/OutlineTreeModel.h"

#include <QAction>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>

namespace Ravelsund {
namespace {

Field textField(const char *name)
{
    Field field;
    field.name = QString::fromLatin1(name);
    field.kind = FieldKind::text();
    return field;
}

// Builds a list whose elements are objects with the given fields. Nesting one call in another
// gives the tree its second level.
Field listField(const char *name, std::vector<Field> fields)
{
    Field field;
    field.name = QString::fromLatin1(name);
    field.kind = FieldKind::list(FieldKind::object(std::move(fields)));
    return field;
}

// One reported move: the node's path, the path of its new parent, and the index among that
// parent's children. An empty parent is the top level. The index counts the node as still being in
// its old place.
struct Move
{
    IndexPath path;
    IndexPath parent;
    int index;
    friend bool operator==(const Move &, const Move &) = default;
};

class OutlineTreeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The inner list has no "children" field of its own, so the shape allows two levels and no
        // third. detect() must succeed here, as its result is dereferenced unchecked.
        shape = *TreeShape::detect({listField(
            "items", {textField("label"), textField("href"),
                      listField("children", {textField("label"), textField("href")})})});
        outline.resize(400, 300);
        outline.show();
        // The click test needs a window that is laid out and on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&outline));
        configure(R"({"items":[{"label":"Start","href":"/"},
                                {"label":"News","href":"/news/","children":[{"label":"Eins"},{"label":"Zwei"}]},
                                {"label":"","title":"Kontakt","url":"/kontakt/"}]})",
                  std::nullopt);
    }

    // Replaces the whole configuration, callbacks included. Malformed JSON would not fail here but
    // give an empty object, and so a tree without nodes.
    void configure(const char *json, std::optional<IndexPath> selection)
    {
        OutlineTree::Configuration c;
        c.shape = shape;
        c.data = *JSONValue::fromQJsonValue(QJsonDocument::fromJson(json).object()).objectValue();
        c.selection = std::move(selection);
        c.onSelect = [this](std::optional<IndexPath> path) { selected.push_back(path); };
        c.onMove = [this](IndexPath path, IndexPath parent, int index) { moves.push_back({path, parent, index}); };
        c.onDelete = [this] { ++deletes; };
        c.onAnnounce = [this](const QString &text) { announced << text; };
        outline.update(std::move(c));
    }

    // Starts from the current configuration so that data, flags and callbacks stay equal and only
    // the selection differs.
    void select(IndexPath path)
    {
        OutlineTree::Configuration c = outline.configuration();
        c.selection = std::move(path);
        outline.update(std::move(c));
    }

    TreeShape shape;
    OutlineTree outline;
    std::vector<std::optional<IndexPath>> selected;
    std::vector<Move> moves;
    int deletes = 0;
    QStringList announced;
};

TEST_F(OutlineTreeTest, RowsShowLabelsLinksAndEveryLevelExpanded)
{
    EXPECT_EQ(outline.indexOf({0}).data().toString(), "Start");
    EXPECT_EQ(outline.indexOf({0}).data(OutlineTreeModel::DetailRole).toString(), "/");
    // The third node has an empty label, which shows as untitled although the node also has a
    // "title". Its address comes from "url", since it has no "href".
    EXPECT_EQ(outline.indexOf({2}).data().toString(), "(ohne Titel)");
    EXPECT_EQ(outline.indexOf({2}).data(OutlineTreeModel::DetailRole).toString(), "/kontakt/");
    EXPECT_EQ(outline.indexOf({1, 1}).data().toString(), "Zwei");
    // Nothing has expanded the row before; the tree opens it by itself.
    EXPECT_TRUE(outline.isExpanded(outline.indexOf({1})));
    EXPECT_EQ(outline.indexOf({0}).data(Qt::AccessibleTextRole).toString(), "Start, /");
    EXPECT_EQ(outline.accessibleName(), "Menübaum");
}

TEST_F(OutlineTreeTest, OnlyAChangeOfDataOrFlagsRebuildsTheRows)
{
    const int before = outline.rebuildCount();
    select({1, 0});
    EXPECT_EQ(outline.rebuildCount(), before);
    // value(0) gives an invalid index when nothing is selected, so a lost selection fails the
    // comparison instead of crashing.
    EXPECT_EQ(outline.pathOf(outline.selectionModel()->selectedRows().value(0)), (IndexPath{1, 0}));
    // Selecting from the model is not reported back as the user's choice.
    QTest::qWait(10);
    EXPECT_TRUE(selected.empty());

    // Collapsed on purpose: the row can be open again below only because the rebuild expands it.
    outline.collapse(outline.indexOf({1}));
    OutlineTree::Configuration c = outline.configuration();
    c.flagged = {{{1, 0}, true}};
    outline.update(std::move(c));
    EXPECT_EQ(outline.rebuildCount(), before + 1);
    EXPECT_TRUE(outline.isExpanded(outline.indexOf({1})));
    // Eins has no address, so the flag's text follows the label directly.
    EXPECT_EQ(outline.indexOf({1, 0}).data(Qt::AccessibleTextRole).toString(), "Eins, Fehler");
    // The selection survives the rebuild.
    EXPECT_EQ(outline.pathOf(outline.selectionModel()->selectedRows().value(0)), (IndexPath{1, 0}));
}

TEST_F(OutlineTreeTest, ClickingARowReportsItsPathOnTheNextTurn)
{
    // visualRect() is in viewport coordinates, so the click must go to the viewport and not to the
    // tree widget.
    const QRect row = outline.visualRect(outline.indexOf({1, 1}));
    QTest::mouseClick(outline.viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_TRUE(selected.empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !selected.empty(); }, 1000));
    EXPECT_EQ(selected.back(), (IndexPath{1, 1}));
}

TEST_F(OutlineTreeTest, AltShiftArrowsStepTheSelectedNode)
{
    const struct
    {
        IndexPath node;
        Qt::Key key;
        // Without a value, the key press must not report a move.
        std::optional<Move> move;
    } cases[] = {
        {{0}, Qt::Key_Up, std::nullopt},               // the first node cannot go up: a beep
        {{0}, Qt::Key_Down, Move{{0}, {}, 2}},         // down inserts at its index plus 2
        {{2}, Qt::Key_Right, Move{{2}, {1}, 2}},       // under the node above, as its last child
        {{1, 1}, Qt::Key_Left, Move{{1, 1}, {}, 2}},   // one level higher, just after its parent
        {{1}, Qt::Key_Right, std::nullopt},            // News has children: too deep under Start
    };
    // For example, {2} goes right below {1}, which already has two children, so it is inserted at
    // index 2. {1, 1} goes left to the top level at index 2, one after its parent at 1.
    for (const auto &c : cases) {
        moves.clear();
        select(c.node);
        QTest::keyClick(&outline, c.key, Qt::AltModifier | Qt::ShiftModifier);
        // Gives a posted move time to arrive. The cases that expect none need the wait too, or a
        // late report would be counted for the next case.
        QTest::qWait(10);
        if (c.move) {
            ASSERT_EQ(moves.size(), 1u);
            EXPECT_EQ(moves[0], *c.move);
        } else {
            EXPECT_TRUE(moves.empty());
        }
    }
    // The first case is refused and announces no step, so the first text comes from moving Start
    // down.
    EXPECT_EQ(announced.value(0), "Start: Nach unten");
}

TEST_F(OutlineTreeTest, DeleteRemovesTheSelectedNodeWithAnyModifier)
{
    // Nothing is selected yet, so the key has no node to delete.
    QTest::keyClick(&outline, Qt::Key_Delete);
    EXPECT_EQ(deletes, 0);
    select({1});
    QTest::keyClick(&outline, Qt::Key_Backspace, Qt::ShiftModifier);
    // The node is still there after the first key because the callback only counts, so the second
    // key reports it again.
    QTest::keyClick(&outline, Qt::Key_Delete);
    EXPECT_EQ(deletes, 2);
}

TEST_F(OutlineTreeTest, TheContextMenuOffersTheStepsOfTheClickedRow)
{
    // Selects a different row from the one the menu is opened for, which shows that the steps
    // follow the clicked row.
    select({0});
    QMenu *menu = outline.stepMenu(outline.indexOf({1, 1}));
    const QList<QAction *> actions = menu->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Nach oben\tAlt+Umschalt+↑"));
    EXPECT_TRUE(actions[0]->isEnabled());
    EXPECT_FALSE(actions[1]->isEnabled()); // the last child cannot go down
    EXPECT_TRUE(actions[2]->isEnabled());
    EXPECT_FALSE(actions[3]->isEnabled()) << "under Eins would be a third level";
    actions[0]->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !moves.empty(); }, 1000));
    // Up inserts at the node's own index minus one: 1 - 1 = 0, still below {1}.
    EXPECT_EQ(moves[0], (Move{{1, 1}, {1}, 0}));
}

TEST_F(OutlineTreeTest, DropsCarryThePathAndGoWhereTheShapeAllows)
{
    auto *model = qobject_cast<OutlineTreeModel *>(outline.model());
    // mimeData() returns a new object that the caller owns.
    std::unique_ptr<QMimeData> drag(model->mimeData({outline.indexOf({0})}));
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->data(MenuOutline::dragType), "0");
    // Onto the deepest level: just after that row.
    EXPECT_TRUE(model->canDropMimeData(drag.get(), Qt::MoveAction, -1, 0, outline.indexOf({1, 0})));
    // Row -1 means a drop onto the given row and not between two rows. Below {1, 0} Start would be
    // on a third level, so it goes into {1} at index 0 + 1.
    EXPECT_TRUE(model->dropMimeData(drag.get(), Qt::MoveAction, -1, 0, outline.indexOf({1, 0})));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !moves.empty(); }, 1000));
    EXPECT_EQ(moves[0], (Move{{0}, {1}, 1}));

    // News with its children onto Start: after Start instead.
    std::unique_ptr<QMimeData> news(model->mimeData({outline.indexOf({1})}));
    EXPECT_TRUE(model->dropMimeData(news.get(), Qt::MoveAction, -1, 0, outline.indexOf({0})));
    // Into its own child: refused.
    EXPECT_FALSE(model->canDropMimeData(news.get(), Qt::MoveAction, -1, 0, outline.indexOf({1, 0})));
    // Plain text that looks like a path is not enough; the data must carry the tree's own drag
    // type.
    QMimeData foreign;
    foreign.setText("1");
    EXPECT_FALSE(model->canDropMimeData(&foreign, Qt::MoveAction, 0, 0, {}));
    QTest::qWait(10);
    // Two accepted drops give two moves. The canDropMimeData() calls, refused or not, report
    // nothing.
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[1], (Move{{1}, {}, 1}));
}

} // namespace
} // namespace Ravelsund

/*
 * Drives the tree editor and the node form for a menu with two levels, both working on one shared
 * model. The tests change the selection or a value through the model or a widget, then check that
 * the other side has followed: the outline, the buttons, the form's rows and the draft. Nodes are
 * named by index paths, so {1, 0} is the first child of the second top-level node. The site must
 * be open and its menu entry loaded before the two widgets are built, which SetUp takes care of.
 */
#include "Editors/TreeEditor.h"

#include "Editors/FieldRow.h"
#include "Editors/NodeForm.h"
#include "Editors/OutlineTree.h"
#include "Editors/ReferencePicker.h"
#include "Model/Lists/SidebarItem.h"
#include "Model/Menus/MenuLinks.h"
#include "Model/SiteFixture.h"
#include "Platform/ContentUnavailableView.h"

#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

namespace Ravelsund {
namespace {

// The fields with every "href", nested ones too, of the kind reference.
std::vector<Field> linksAsReferences(std::vector<Field> fields)
{
    // Works on its own copy of the fields. A list of objects is descended into by building a new
    // list kind around the changed fields. The tag is compared with List before element() is read,
    // so other kinds never get that far.
    for (Field &field : fields) {
        if (field.name == "href")
            field.kind = FieldKind::reference();
        else if (field.kind.tag() == FieldKind::Tag::List && field.kind.element()->tag() == FieldKind::Tag::Object)
            field.kind = FieldKind::list(FieldKind::object(linksAsReferences(field.kind.element()->fields())));
    }
    return fields;
}

// The menu of the verein site: Start, News (Eins).
class TreeEditorTest : public Testing::SiteFixture
{
protected:
    void SetUp() override
    {
        Testing::SiteFixture::SetUp();
        model = makeModel();
        openSite(*model, copySite("verein"));
        model->setSidebarSelection(SidebarItem::collection("menus"));
        model->setSelectedEntry(QStringLiteral("src/data/menus.json#main"));
        // The draft arrives some time after the selection, so the widgets are built only once it
        // is there. A failed ASSERT in SetUp keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model->draft().empty(); }, 10000));
        ASSERT_TRUE(model->treeShape());
        editor = std::make_unique<TreeEditor>(model.get());
        form = std::make_unique<NodeForm>(model.get());
        editor->resize(600, 400);
        editor->show();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
    }

    QString label(const IndexPath &path) const { return editor->outline()->indexOf(path).data().toString(); }

    // Declared first and so destroyed last: the editor and the form below hold only a plain
    // pointer to it.
    std::shared_ptr<SiteModel> model;
    std::unique_ptr<TreeEditor> editor;
    std::unique_ptr<NodeForm> form;
};

TEST_F(TreeEditorTest, TheButtonsEditTheDraftAndFollowTheSelection)
{
    EXPECT_EQ(label({0}), "Start");
    EXPECT_EQ(label({1, 0}), "Eins");
    EXPECT_FALSE(editor->removeButton()->isEnabled());
    EXPECT_FALSE(editor->moveButton()->isEnabled());
    EXPECT_FALSE(editor->addChildButton()->isEnabled());
    EXPECT_FALSE(form->showsNode());

    // Nothing selected: a new node at the end of the top level, selected.
    editor->addButton()->click();
    EXPECT_EQ(model->menuLinks()->selectedNode(), (IndexPath{2}));
    EXPECT_EQ(label({2}), "(ohne Titel)");
    EXPECT_TRUE(editor->removeButton()->isEnabled());
    EXPECT_TRUE(editor->addChildButton()->isEnabled());
    EXPECT_EQ(editor->outline()->pathOf(editor->outline()->selectionModel()->selectedRows().value(0)), (IndexPath{2}));

    // On the second level no further level fits.
    model->menuLinks()->setSelectedNode(IndexPath{1, 0});
    // The new node at {2} could take a child, but {1, 0} is already on the deepest level of this
    // menu.
    EXPECT_FALSE(editor->addChildButton()->isEnabled());
    editor->removeButton()->click();
    // Eins was the only child, so the selection moves up to its parent instead of to a sibling.
    EXPECT_EQ(model->menuLinks()->selectedNode(), (IndexPath{1}));
    EXPECT_FALSE(editor->outline()->indexOf({1, 0}).isValid());

    // The move menu offers the steps the selected node can take.
    model->menuLinks()->setSelectedNode(IndexPath{0});
    QMenu *moves = editor->moveButton()->menu();
    // The menu is never shown here, so the signal is sent by hand to bring its actions up to date
    // for the selected node.
    emit moves->aboutToShow();
    ASSERT_EQ(moves->actions().size(), 4);
    EXPECT_EQ(moves->actions()[0]->text(), QStringLiteral("Nach oben  Alt+Umschalt+↑"));
    // Start is the first node and cannot go up. Action 1 moves it down, which turns Start, News
    // into News, Start, and the selection goes along from {0} to {1}.
    EXPECT_FALSE(moves->actions()[0]->isEnabled());
    EXPECT_TRUE(moves->actions()[1]->isEnabled());
    moves->actions()[1]->trigger();
    EXPECT_EQ(label({1}), "Start");
    EXPECT_EQ(model->menuLinks()->selectedNode(), (IndexPath{1}));
}

TEST_F(TreeEditorTest, TheNodeFormEditsTheSelectedNode)
{
    ContentUnavailableView *empty = form->findChild<ContentUnavailableView *>();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->title(), "Kein Menüpunkt gewählt");

    model->menuLinks()->setSelectedNode(IndexPath{1});
    ASSERT_TRUE(form->showsNode());
    EXPECT_EQ(form->sectionTitle(), "Menüpunkt");
    EXPECT_EQ(form->childrenNote(), "1 Unterpunkte – im Baum ziehen zum Ändern");
    FieldRow *row = form->row("label");
    ASSERT_NE(row, nullptr);
    // The label may be edited in a multi-line or a single-line field, and the test accepts either.
    QWidget *input = row->findChild<QPlainTextEdit *>();
    if (!input)
        input = row->findChild<QLineEdit *>();
    ASSERT_NE(input, nullptr);
    input->setFocus();
    // The caret goes to the end first, so that the typed character is appended and News becomes
    // "News!".
    QTest::keyClick(input, Qt::Key_End);
    QTest::keyClicks(input, "!");
    EXPECT_EQ(label({1}), "News!");
    // The node's children stay where they were.
    EXPECT_EQ(label({1, 0}), "Eins");

    model->menuLinks()->setSelectedNode(IndexPath{1, 0});
    EXPECT_EQ(form->sectionTitle(), "Unterpunkt");
    // No note at all differs from "Keine Unterpunkte" below: that one is for a node that could
    // have children but has none.
    EXPECT_EQ(form->childrenNote(), QString()) << "the deepest level has no sub-items";
    model->menuLinks()->setSelectedNode(IndexPath{0});
    EXPECT_EQ(form->childrenNote(), "Keine Unterpunkte");
}

TEST_F(TreeEditorTest, NodeRowsSeeTheModelAsTheEntryFormsRowsDo)
{
    // The links of this menu name news entries by reference.
    model->menuLinks()->setSelectedNode(IndexPath{1, 0});
    std::vector<CollectionSchema> schemas = model->schemas();
    for (CollectionSchema &schema : schemas) {
        if (schema.name == "menus")
            schema.fields = linksAsReferences(schema.fields);
    }
    // The node is already selected at this point, so finding a picker below shows that the form's
    // rows follow a later change of schema and sources.
    model->setSchemas(schemas);
    SiteModel::Sources sources = model->sources();
    sources.at("menus").references = {{"href", "news"}};
    model->setSources(sources);
    ASSERT_TRUE(form->showsNode());
    auto *picker = form->row("href")->findChild<ReferencePicker *>();
    ASSERT_NE(picker, nullptr);
    // The stored value is an address and not the id of an entry, so the picker keeps it visible
    // and marks it as unknown.
    EXPECT_EQ(picker->currentText(), "/news/eintrag-1/ (unbekannt)");
    const int entry = picker->findData(QStringLiteral("eintrag-1"));
    ASSERT_GE(entry, 0);
    // QComboBox sends activated only when a user picks an item, so the test sends it itself. The
    // index it carries must end up as the id in the draft, and the picker must then show that id.
    emit picker->activated(entry);
    EXPECT_EQ(model->menuLinks()->nodeValue("href"), JSONValue("eintrag-1"));
    EXPECT_EQ(picker->currentData().toString(), "eintrag-1");
    // The label stays a text row.
    EXPECT_EQ(form->row("label")->findChild<ReferencePicker *>(), nullptr);
}

TEST_F(TreeEditorTest, AnEmptyRequiredLabelFlagsItsRowAndItsField)
{
    model->menuLinks()->setSelectedNode(IndexPath{0});
    FieldRow *row = form->row("label");
    ASSERT_NE(row, nullptr);
    model->menuLinks()->setNodeValue("label", std::nullopt);
    // Messages come from a check that finishes later, hence the wait before the outline is read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->menuLinks()->nodeMessages({0}).empty(); }, 10000));
    EXPECT_TRUE(editor->outline()->indexOf({0}).data(Qt::AccessibleTextRole).toString().endsWith("Fehler"));
}

} // namespace
} // namespace Ravelsund

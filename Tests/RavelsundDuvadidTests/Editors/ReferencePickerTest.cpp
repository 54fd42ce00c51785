/*
 * Checks how a reference to another entry is offered, picked and written. The first test runs the
 * static option rules on plain values. The others run pickers, alone or inside a FieldRow or
 * FieldForm, against the loaded "blog" site. Each widget reads and writes its value through a
 * getter and a setter, so the tests can look at the value directly after a choice.
 */
#include "Editors/FieldForm.h"
#include "Editors/FieldRow.h"
#include "Editors/ListEditor.h"
#include "Editors/ReferencePicker.h"
#include "Model/Lists/SidebarItem.h"
#include "Model/SiteFixture.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

namespace Ravelsund {
namespace {

// Keeps only the visible texts, in their order, so one comparison covers both content and order.
QStringList texts(const std::vector<ReferencePicker::Option> &options)
{
    QStringList result;
    for (const auto &option : options)
        result << option.text;
    return result;
}

TEST(ReferencePickerOptions, OffersEmptyUnknownAndEntriesByTheRules)
{
    // The second entry has the same identifier and title, and is shown once as "jonas" instead of
    // "jonas · jonas".
    const std::vector<ReferenceOption> entries{{"anna", "Anna Berg"}, {"jonas", "jonas"}};
    struct Case
    {
        const char *name;
        std::optional<JSONValue> value;
        bool required;
        QStringList expected;
        QString current;
    };
    // The dash is offered when the field is optional or has no usable identifier. An identifier
    // that no entry has comes next, then the entries in their given order. The number 3 yields no
    // identifier, so even the required field gets the dash, just as if it were empty.
    const Case cases[] = {
        {"required, empty", std::nullopt, true, {"—", "Anna Berg · anna", "jonas"}, ""},
        {"required, set", JSONValue("anna"), true, {"Anna Berg · anna", "jonas"}, "anna"},
        {"optional, set", JSONValue("anna"), false, {"—", "Anna Berg · anna", "jonas"}, "anna"},
        {"optional, unknown", JSONValue("ghost"), false, {"—", "ghost (unbekannt)", "Anna Berg · anna", "jonas"}, "ghost"},
        {"required, unknown", JSONValue("ghost"), true, {"ghost (unbekannt)", "Anna Berg · anna", "jonas"}, "ghost"},
        {"object with slug", JSONValue(JSONValue::Object{{"slug", "jonas"}}), true, {"Anna Berg · anna", "jonas"}, "jonas"},
        {"object with id", JSONValue(JSONValue::Object{{"id", "anna"}, {"collection", "authors"}}), false,
         {"—", "Anna Berg · anna", "jonas"}, "anna"},
        {"a number", JSONValue(3.0), true, {"—", "Anna Berg · anna", "jonas"}, ""},
    };
    for (const Case &c : cases) {
        // Names the case in a failure message, since all cases share the same two checks.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(texts(ReferencePicker::options(c.value, c.required, entries)), c.expected);
        EXPECT_EQ(ReferencePicker::currentID(c.value), c.current);
    }
}

class ReferenceFieldTest : public Testing::SiteFixture
{
protected:
    void SetUp() override
    {
        SiteFixture::SetUp();
        model = makeModel();
        openSite(*model, copySite("blog"));
        model->setSidebarSelection(SidebarItem::collection("blog"));
        model->setSelectedEntry(QString("src/content/blog/hallo-welt.md"));
        // The entry loads in the background, and a form built before that would find no author to
        // show.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model->draft().empty(); }, 10000));
    }

    std::shared_ptr<SiteModel> model;
};

TEST_F(ReferenceFieldTest, TheAuthorIsPickedFromTheAuthorsAndWrittenAsItsIdentifier)
{
    FieldForm form(model.get());
    form.show();
    auto *picker = form.row("author")->findChild<ReferencePicker *>();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->toolTip(), "Eintrag aus authors");
    EXPECT_EQ(picker->accessibleName(), "author, Pflichtfeld");
    // Required and set: no "—".
    ASSERT_EQ(picker->count(), 2);
    EXPECT_EQ(picker->currentText(), "Anna Berg · anna");
    // Without the dash, index 1 is the second author. The signal is sent by hand because
    // setCurrentIndex() does not emit activated().
    picker->setCurrentIndex(1);
    emit picker->activated(1);
    EXPECT_EQ(form.binding("author").get(), JSONValue("jonas"));
    // A value written elsewhere shows.
    form.binding("author").set(JSONValue("niemand"));
    // The picker follows the write by itself, without a refresh() from the test.
    EXPECT_EQ(picker->currentText(), "niemand (unbekannt)");
}

TEST_F(ReferenceFieldTest, AnOptionalReferenceIsClearedWithTheDash)
{
    JSONValue stored("ghost");
    // The picker's getter and setter refer to this variable, so it has to be declared first and
    // outlive the picker.
    std::optional<JSONValue> value = stored;
    ReferencePicker picker("autor", "authors", false,
                           {[&] { return value; }, [&](std::optional<JSONValue> v) { value = std::move(v); }},
                           model.get());
    EXPECT_EQ(picker.currentText(), "ghost (unbekannt)");
    ASSERT_EQ(picker.itemText(0), "—");
    emit picker.activated(0);
    // The dash removes the value altogether instead of storing an empty string.
    EXPECT_FALSE(value);
    // The unknown identifier is gone once it is no longer the value.
    EXPECT_EQ(picker.findText("ghost (unbekannt)"), -1);
}

TEST_F(ReferenceFieldTest, ElementsOfAListOfReferencesPickFromTheListsTarget)
{
    std::optional<JSONValue> value = JSONValue(JSONValue::Array{"anna"});
    FieldEnvironment environment;
    environment.model = model.get();
    // The element kind names no collection, so the target has to come from the environment.
    environment.referenceTarget = QString("authors");
    const Field list("mitwirkende", FieldKind::list(FieldKind::reference()), false, {}, {}, {}, {}, false);
    FieldRow row(list, {[&] { return value; }, [&](std::optional<JSONValue> v) { value = std::move(v); }},
                 environment);
    auto *picker = row.findChild<ReferencePicker *>();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->currentText(), "Anna Berg · anna");
    row.findChild<QToolButton *>("addButton")->click();
    // The value is a plain variable that sends no signals, so the row is told to read it again.
    // The added element then needs a picker of its own, which makes two.
    row.refresh();
    EXPECT_EQ(row.findChildren<ReferencePicker *>().size(), 2);
}

TEST_F(ReferenceFieldTest, AReferenceWithoutAReadableTargetIsTypedWithANote)
{
    std::optional<JSONValue> value = JSONValue("anna");
    // referenceTarget stays unset here, which is what makes the row fall back to a text field with
    // a note.
    FieldEnvironment environment;
    environment.model = model.get();
    const Field field("betreuer", FieldKind::reference(), false, {}, {}, {}, {}, false);
    FieldRow row(field, {[&] { return value; }, [&](std::optional<JSONValue> v) { value = std::move(v); }},
                 environment);
    EXPECT_FALSE(row.findChild<ReferencePicker *>());
    // The stored identifier remains visible and editable as plain text.
    EXPECT_EQ(row.findChild<QPlainTextEdit *>()->toPlainText(), "anna");
    EXPECT_EQ(row.findChild<QLabel *>("referenceNote")->text(),
              "Verweis: Ziel-Collection in content.config.ts nicht lesbar");
}

} // namespace
} // namespace Ravelsund

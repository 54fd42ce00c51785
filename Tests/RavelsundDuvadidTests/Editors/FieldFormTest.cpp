#include "Editors/DictionaryEditor.h"
#include "Editors/FieldForm.h"
#include "Editors/FieldRow.h"
#include "Editors/IssueList.h"
#include "Editors/KeyField.h"
#include "Editors/ListEditor.h"
#include "Model/SidebarItem.h"
#include "Model/SiteFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace Ravelsund {
namespace {

// The text a row labels itself with: its caption, or a switch's title, or
// the header of a nested editor.
QString rowLabel(FieldRow *row)
{
    if (auto *label = row->findChild<QLabel *>(QStringLiteral("fieldLabel")))
        return label->text();
    if (auto *box = row->findChild<QCheckBox *>())
        return box->text();
    return {};
}

class FieldFormTest : public Testing::SiteFixture
{
protected:
    void openBlogEntry(const QString &entry = QStringLiteral("src/content/blog/hallo-welt.md"))
    {
        const QString site = copySite("blog");
        model = makeModel();
        openSite(*model, site);
        model->setSidebarSelection(SidebarItem::collection("blog"));
        model->setSelectedEntry(entry);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model->draft().empty(); }, 10000));
        form = std::make_unique<FieldForm>(model.get());
        form->resize(360, 900);
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    std::optional<JSONValue> draftValue(const QString &name) const { return (*form).binding(name).get(); }

    std::shared_ptr<SiteModel> model;
    std::unique_ptr<FieldForm> form;
};

TEST_F(FieldFormTest, ShowsNoFieldsWithoutAnEntry)
{
    auto model = makeModel();
    FieldForm empty(model.get());
    EXPECT_FALSE(empty.showsFields());
    EXPECT_TRUE(empty.findChild<QLabel *>("emptyTitle")->text() == "Keine Felder");
}

TEST_F(FieldFormTest, EveryKindOfTheBlogSchemaRendersWithItsLabelInSchemaOrder)
{
    openBlogEntry();
    ASSERT_TRUE(form->showsFields());
    const auto schema = form->schema();
    ASSERT_TRUE(schema);
    for (const Field &field : schema->fields) {
        SCOPED_TRACE(field.name.toStdString());
        FieldRow *row = form->row(field.name);
        ASSERT_TRUE(row);
        EXPECT_EQ(rowLabel(row), FieldValues::label(field));
    }
    // The kinds get their controls.
    EXPECT_TRUE(form->row("title")->findChild<QPlainTextEdit *>());
    EXPECT_TRUE(form->row("rating")->findChild<QLineEdit *>());
    EXPECT_TRUE(form->row("category")->findChild<QComboBox *>());
    EXPECT_TRUE(form->row("seo")->findChild<QCheckBox *>());
    EXPECT_TRUE(form->row("tags")->findChild<ListEditor *>());
    EXPECT_TRUE(form->row("translations")->findChild<DictionaryEditor *>());
    EXPECT_EQ(form->row("title")->findChild<QPlainTextEdit *>()->toPlainText(), "Hallo Welt");
    EXPECT_EQ(form->row("description")->findChild<QLabel *>("lengthCounter")->text(), "0 / 160 Zeichen");
}

TEST_F(FieldFormTest, EditsWriteTheDraftAndKeepUnknownKeys)
{
    openBlogEntry();
    JSONValue::Object draft = model->draft();
    draft["eigenes"] = JSONValue("bleibt");
    model->setDraft(draft);

    auto *title = form->row("title")->findChild<QPlainTextEdit *>();
    title->setFocus();
    title->moveCursor(QTextCursor::End);
    QTest::keyClicks(title, "!");
    EXPECT_EQ(draftValue("title"), JSONValue("Hallo Welt!"));

    auto *rating = form->row("rating")->findChild<QLineEdit *>();
    rating->setFocus();
    QTest::keyClicks(rating, "3,5");
    EXPECT_EQ(draftValue("rating"), JSONValue(3.5));
    EXPECT_EQ(rating->text(), "3,5"); // the typed text stays while it means the stored number
    rating->selectAll();
    QTest::keyClick(rating, Qt::Key_Backspace);
    EXPECT_FALSE(draftValue("rating"));

    auto *category = form->row("category")->findChild<QComboBox *>();
    category->setCurrentIndex(category->findText("reise"));
    emit category->activated(category->currentIndex());
    EXPECT_EQ(draftValue("category"), JSONValue("reise"));

    auto *noindex = form->row("seo")->findChild<QCheckBox *>();
    noindex->click();
    EXPECT_EQ(draftValue("seo"), JSONValue(JSONValue::Object{{"noindex", true}}));

    auto *addTag = form->row("tags")->findChild<QToolButton *>("addButton");
    addTag->click();
    EXPECT_EQ(draftValue("tags"), JSONValue(JSONValue::Array{"allgemein", ""}));

    auto *addTranslation = form->row("translations")->findChild<QToolButton *>("addButton");
    addTranslation->click();
    addTranslation->click();
    EXPECT_EQ(draftValue("translations"), JSONValue(JSONValue::Object{{"neu", ""}, {"neu-2", ""}}));

    EXPECT_EQ(draftValue("eigenes"), JSONValue("bleibt"));
}

TEST_F(FieldFormTest, TypingIntoANestedFieldKeepsFocusAndCaretWhileMessagesChange)
{
    openBlogEntry();
    form->row("links")->findChild<QToolButton *>("addButton")->click();
    ASSERT_EQ(draftValue("links"), JSONValue(JSONValue::Array{JSONValue::Object{{"label", ""}, {"href", ""}}}));
    FieldRow *label = form->row("links")->findChild<FieldRow *>("label");
    ASSERT_TRUE(label);
    auto *edit = label->findChild<QPlainTextEdit *>();
    edit->setFocus();
    QTest::keyClicks(edit, "Imp");
    form->setMessages({{"links", {"links.0.href: Pflichtfeld fehlt"}}}, {});
    QTest::keyClicks(edit, "ressum");
    form->setMessages({}, {{"links", {"Link prüfen"}}});
    QTest::keyClick(edit, Qt::Key_Left);
    QTest::keyClicks(edit, "X");
    form->setMessages({}, {});

    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->textCursor().position(), 9);
    EXPECT_EQ(draftValue("links"),
              JSONValue(JSONValue::Array{JSONValue::Object{{"label", "ImpressuXm"}, {"href", ""}}}));
    // The card's title follows the label.
    EXPECT_EQ(form->row("links")->findChild<QLabel *>("itemTitle")->text(), "Nr. 1 · ImpressuXm");
}

TEST_F(FieldFormTest, MessagesReachTheirRowsAndFormErrorsShowAboveTheFields)
{
    openBlogEntry();
    form->setMessages({{"", {"Eintrag ungültig"}}, {"title", {"Zu kurz"}}}, {{"", {"nicht gezeigt"}}, {"author", {"Unbekannt"}}});
    auto *formErrors = form->findChild<IssueList *>("formErrors");
    EXPECT_EQ(formErrors->messages(), QStringList{"Eintrag ungültig"});
    EXPECT_FALSE(formErrors->isHidden());
    const auto lists = [](FieldRow *row) {
        QStringList all;
        for (IssueList *list : row->findChildren<IssueList *>())
            all += list->messages();
        return all;
    };
    EXPECT_EQ(lists(form->row("title")), QStringList{"Zu kurz"});
    EXPECT_EQ(lists(form->row("author")), QStringList{"Unbekannt"});
    for (FieldRow *row : form->findChildren<FieldRow *>())
        EXPECT_FALSE(lists(row).contains("nicht gezeigt"));
}

TEST_F(FieldFormTest, ACardRemovedWithItsOwnButtonGoesAway)
{
    openBlogEntry();
    // The button's own card goes while its click is handled.
    auto buttons = [&](const QString &field) {
        QList<QToolButton *> found;
        for (QToolButton *button : form->row(field)->findChildren<QToolButton *>())
            if (button->accessibleName() == "Entfernen" && button->isVisibleTo(form.get()))
                found << button;
        return found;
    };
    ASSERT_EQ(buttons("tags").size(), 1);
    QTest::mouseClick(buttons("tags").first(), Qt::LeftButton);
    EXPECT_EQ(draftValue("tags"), JSONValue(JSONValue::Array{}));
    form->row("translations")->findChild<QToolButton *>("addButton")->click();
    QTest::qWait(1); // new cards show once the event loop ran
    ASSERT_EQ(buttons("translations").size(), 1);
    QTest::mouseClick(buttons("translations").first(), Qt::LeftButton);
    EXPECT_EQ(draftValue("translations"), JSONValue(JSONValue::Object{}));
    QTest::qWait(1);
    EXPECT_TRUE(buttons("tags").isEmpty());
    EXPECT_TRUE(buttons("translations").isEmpty());
}

TEST(FieldRowDate, ShowsPickerButtonOrTextAndSetsAndClears)
{
    Field optionalDate("tag", FieldKind::date(), false, {}, {}, {}, {}, false);
    std::optional<JSONValue> stored;
    ValueBinding binding{[&] { return stored; }, [&](std::optional<JSONValue> value) { stored = value; }};
    FieldRow row(optionalDate, binding);
    row.show();
    auto *set = row.findChild<QPushButton *>();
    ASSERT_TRUE(set->isVisible());
    set->click();
    row.refresh();
    EXPECT_EQ(stored, JSONValue(FieldValues::dateText(FieldValues::todayUTC())));
    EXPECT_TRUE(row.findChild<QDateEdit *>()->isVisible());
    row.findChild<QToolButton *>()->click();
    EXPECT_FALSE(stored);
    stored = JSONValue("2024-05-01T10:00:00Z");
    row.refresh();
    EXPECT_TRUE(row.findChild<QLineEdit *>()->isVisible());
    EXPECT_EQ(row.findChild<QLineEdit *>()->text(), "2024-05-01T10:00:00Z");
}

} // namespace
} // namespace Ravelsund

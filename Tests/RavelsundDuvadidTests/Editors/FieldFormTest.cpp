#include "Editors/CardFrame.h"
#include "Editors/DictionaryEditor.h"
#include "Model/Document/DraftValidation.h"
#include "Editors/FieldForm.h"
#include "Editors/FieldRow.h"
#include "Editors/IssueList.h"
#include "Editors/KeyField.h"
#include "Editors/ListEditor.h"
#include "Model/Lists/SidebarItem.h"
#include "Model/SiteFixture.h"
#include "Window/SaveButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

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
    void openBlogEntry(const QString &entry = QStringLiteral("src/content/blog/hallo-welt.md"),
                       const std::function<void(const QString &)> &prepare = {})
    {
        const QString site = copySite("blog");
        if (prepare)
            prepare(site);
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

TEST_F(FieldFormTest, AWholeNumberFieldSavesWhatItShowsOrShowsTheValidationMessage)
{
    openBlogEntry();
    SaveButton save(model);
    EXPECT_EQ(save.text(), "Sichern");
    auto *readingTime = form->row("readingTime")->findChild<QLineEdit *>();
    readingTime->setFocus();
    const auto issuesOfField = [&] {
        const auto found = model->validation()->issues().find("readingTime");
        return found == model->validation()->issues().end() ? QStringList() : found->second;
    };
    const auto shownIssues = [&] {
        auto *list = form->row("readingTime")->findChild<IssueList *>();
        return list && list->isVisible() ? list->messages() : QStringList();
    };

    // Neither rounded nor dropped: the draft holds what the field shows,
    // and the validation says what is wrong with it, also on the button.
    for (const char *typed : {"9.6", "6,5", "abc"}) {
        SCOPED_TRACE(typed);
        readingTime->selectAll();
        QTest::keyClicks(readingTime, typed);
        EXPECT_EQ(readingTime->text(), typed);
        const JSONValue expected = QString(typed) == "abc" ? JSONValue("abc") : JSONValue(QString(typed).replace(',', '.').toDouble());
        EXPECT_EQ(draftValue("readingTime"), expected);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !issuesOfField().isEmpty(); }, 10000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return shownIssues() == issuesOfField(); }, 2000))
            << shownIssues().join('|').toStdString();
        EXPECT_EQ(save.text(), "Sichern (mit Fehlern)");
        EXPECT_TRUE(save.isEnabled());
    }
    readingTime->selectAll();
    QTest::keyClicks(readingTime, "7");
    EXPECT_EQ(draftValue("readingTime"), JSONValue(7.0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return issuesOfField().isEmpty(); }, 10000));
    EXPECT_EQ(save.text(), "Sichern");
}

// A date stored with its time shows as text. A date typed there the German
// way is no date the site takes: the message says which form it takes, with
// the typed day written in it.
TEST_F(FieldFormTest, AnInvalidDateSaysWhichFormTheFieldTakes)
{
    openBlogEntry(QStringLiteral("src/content/blog/hallo-welt.md"), [](const QString &site) {
        QFile file(site + "/src/content/blog/hallo-welt.md");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll().replace("date: 2024-03-04", "date: 2024-03-04T10:00:00Z");
        file.close();
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    });
    auto *date = form->row("date")->findChild<QLineEdit *>();
    ASSERT_TRUE(date && date->isVisible());
    const auto shownIssues = [&] {
        auto *list = form->row("date")->findChild<IssueList *>();
        return list && list->isVisible() ? list->messages() : QStringList();
    };
    struct Case
    {
        const char *typed;
        const char *message;
    } cases[] = {
        {"10.07.2027", "Kein gültiges Datum – die Form ist JJJJ-MM-TT, etwa 2027-07-10"},
        {"morgen", "Kein gültiges Datum – die Form ist JJJJ-MM-TT"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        date->setFocus();
        date->selectAll();
        QTest::keyClicks(date, c.typed);
        EXPECT_EQ(draftValue("date"), JSONValue(c.typed));
        EXPECT_TRUE(QTest::qWaitFor([&] { return shownIssues() == QStringList{c.message}; }, 10000))
            << shownIssues().join('|').toStdString();
    }
}

TEST_F(FieldFormTest, TheWheelScrollsTheFormAndChangesNoValueUnderThePointer)
{
    openBlogEntry();
    auto *scroll = form->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    form->resize(360, 300);
    QApplication::processEvents();
    const JSONValue::Object before = model->draft();
    const auto roll = [](QWidget *target) {
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &wheel);
    };
    QWidget *author = form->row("author")->findChild<QComboBox *>();
    QWidget *category = form->row("category")->findChild<QComboBox *>();
    QWidget *date = form->row("date")->findChild<QDateEdit *>();
    ASSERT_TRUE(author && category && date);
    for (QWidget *control : {author, category, date}) {
        scroll->ensureWidgetVisible(control);
        const int position = scroll->verticalScrollBar()->value();
        roll(control);
        EXPECT_GT(scroll->verticalScrollBar()->value(), position) << control->metaObject()->className();
    }
    EXPECT_EQ(model->draft(), before);
    EXPECT_FALSE(model->hasChanges());

    // A control the user clicked into takes the wheel.
    category->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return category->hasFocus(); }, 2000));
    roll(category);
    EXPECT_NE(model->draft(), before);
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

TEST(FieldRowDate, ADateWithATimeStaysTextWhileTyped)
{
    Field date("published", FieldKind::date(), true, {}, {}, {}, {}, false);
    std::optional<JSONValue> stored = JSONValue("2024-05-01T08:15:00Z");
    FieldRow *row = nullptr;
    // As in the form: every write refreshes the row.
    ValueBinding binding{[&] { return stored; }, [&](std::optional<JSONValue> value) {
                             stored = value;
                             row->refresh();
                         }};
    // The row among other fields, as in the form: a hidden field hands its
    // focus on to the next.
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    FieldRow &shown = *new FieldRow(date, binding, {}, &form);
    layout->addWidget(&shown);
    layout->addWidget(new QLineEdit(&form));
    row = &shown;
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    auto *text = shown.findChild<QLineEdit *>();
    ASSERT_TRUE(text && text->isVisible());
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    text->setFocus();
    text->selectAll();
    // Typed where the focus is, as the keyboard does. On the way the text
    // is a plain date ("2024-06-02"): the field stays, with the focus.
    for (const QChar c : QStringLiteral("2024-06-02T09:30:00+02:00")) {
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClicks(focus, QString(c));
    }
    EXPECT_EQ(stored, JSONValue("2024-06-02T09:30:00+02:00"));
    EXPECT_TRUE(text->hasFocus());
    EXPECT_TRUE(text->isVisible());
    EXPECT_EQ(text->text(), "2024-06-02T09:30:00+02:00");
    auto *picker = shown.findChild<QDateEdit *>();
    EXPECT_TRUE(!picker || !picker->isVisible());

    // A plain date from elsewhere (another entry) gets the picker.
    stored = JSONValue("2024-03-03");
    shown.refresh();
    picker = shown.findChild<QDateEdit *>();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->isVisible());
    EXPECT_FALSE(text->isVisible());
}

TEST(FieldRowText, TheLineFeedEndingABlockOfLinesStaysOutOfTheBox)
{
    Field text("summary", FieldKind::text(), false, {}, {}, {}, {}, false);
    std::optional<JSONValue> stored = JSONValue("Zeile eins\nZeile zwei\n");
    ValueBinding binding{[&] { return stored; }, [&](std::optional<JSONValue> value) { stored = value; }};
    FieldRow row(text, binding);
    row.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    auto *box = row.findChild<QPlainTextEdit *>();
    EXPECT_EQ(box->toPlainText(), "Zeile eins\nZeile zwei");
    box->setFocus();
    box->moveCursor(QTextCursor::End);
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, "drei");
    EXPECT_EQ(stored, JSONValue("Zeile eins\nZeile zwei\ndrei\n"));

    // A value without one gets none.
    stored = JSONValue("eine Zeile");
    row.refresh();
    box->moveCursor(QTextCursor::End);
    QTest::keyClicks(box, "!");
    EXPECT_EQ(stored, JSONValue("eine Zeile!"));
}

// "+" on a list brings the new element into view with the focus in it, so
// the first keystrokes land there, even when the list ends below the
// visible part of the form.
TEST_F(FieldFormTest, AddingAListElementShowsAndFocusesIt)
{
    openBlogEntry();
    form->resize(360, 320);
    auto *scroll = form->findChild<QScrollArea *>();
    ASSERT_TRUE(scroll);
    auto *list = form->row("tags")->findChild<ListEditor *>();
    auto *add = form->row("tags")->findChild<QToolButton *>("addButton");
    for (int i = 0; i < 6; ++i) {
        add->click();
        QTest::qWait(10);
    }
    const auto cards = list->findChildren<CardFrame *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_FALSE(cards.isEmpty());
    QWidget *last = cards.back();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() && last->isAncestorOf(QApplication::focusWidget()); }, 2000));
    const QRect shown(last->mapTo(scroll->viewport(), QPoint(0, 0)), last->size());
    EXPECT_TRUE(scroll->viewport()->rect().intersects(shown));
    QWidget *input = QApplication::focusWidget();
    EXPECT_TRUE(scroll->viewport()->rect().contains(QRect(input->mapTo(scroll->viewport(), QPoint(0, 0)), input->size())));
    QTest::keyClicks(input, "reise");
    const std::optional<JSONValue> tags = draftValue("tags");
    ASSERT_TRUE(tags && tags->arrayValue());
    EXPECT_EQ(tags->arrayValue()->size(), 7u);
    EXPECT_EQ(tags->arrayValue()->back(), JSONValue("reise"));
}

} // namespace
} // namespace Ravelsund

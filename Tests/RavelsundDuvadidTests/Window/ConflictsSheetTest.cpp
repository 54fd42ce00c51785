/*
 * Checks how merge conflicts are worded, grouped and answered in the sheet that asks the user to
 * choose between the server's and the local version. Conflicts are built by hand, shown as rows
 * under one heading per file, and decided by radio buttons or by an action for all of them. The
 * answer goes back through the model's GitWorkspace, whose pending conflicts disappear once the
 * sheet is confirmed or declined. The tests therefore watch the pending conflicts to see whether
 * an answer was given.
 */
#include "Model/Git/GitWorkspace.h"
#include "Model/SiteModel.h"
#include "ProjectModel/Trash.h"
#include "Window/ConflictRow.h"
#include "Window/ConflictsSheet.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

// An empty optional for base, server or local means the field does not exist in that version.
MergeConflict fieldConflict(const QString &path, const QString &field, std::optional<JSONValue> base,
                            std::optional<JSONValue> server, std::optional<JSONValue> local)
{
    return MergeConflict{path, field, std::move(base), std::move(server), std::move(local)};
}

// An empty field marks a conflict about the text or the whole file, and an empty server or local
// value means that side deleted it. The base is fixed to "alt", so only the two sides decide the
// wording.
MergeConflict bodyConflict(const QString &path, std::optional<JSONValue> server, std::optional<JSONValue> local)
{
    return MergeConflict{path, std::nullopt, JSONValue("alt"), std::move(server), std::move(local)};
}

TEST(ConflictRowTexts, HeadingsLabelsAndValues)
{
    struct Case
    {
        MergeConflict conflict;
        QString what, server, local;
    };
    // One case for each form of wording: a field, a text deleted on the server, a text deleted
    // locally, and a text changed on both sides. In the deletion cases the button labels change
    // too, because one choice then removes the file.
    const Case cases[] = {
        {fieldConflict("a.md", "title", JSONValue("A"), JSONValue("B"), JSONValue("C")), "Feld „title“",
         "Fassung vom Server", "Meine Fassung"},
        {bodyConflict("a.md", std::nullopt, JSONValue("x")), "Von jemand anderem endgültig gelöscht, von dir geändert",
         "Löschen übernehmen", "Meine Fassung behalten"},
        {bodyConflict("a.md", JSONValue("x"), std::nullopt), "Von dir endgültig gelöscht, von jemand anderem geändert",
         "Geänderte Fassung behalten", "Trotzdem löschen"},
        {bodyConflict("a.md", JSONValue("x"), JSONValue("y")), "Text", "Fassung vom Server", "Meine Fassung"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ConflictRow::what(c.conflict), c.what);
        EXPECT_EQ(ConflictRow::labels(c.conflict).server, c.server);
        EXPECT_EQ(ConflictRow::labels(c.conflict).local, c.local);
    }

    // The same missing value reads differently by kind: "(nicht vorhanden)" for a field and
    // "(gelöscht)" for a text.
    const MergeConflict field = fieldConflict("a.md", "n", std::nullopt, std::nullopt, std::nullopt);
    const MergeConflict body = bodyConflict("a.md", std::nullopt, std::nullopt);
    // "ä" as a + combining diaeresis is one character to the reader.
    const QString combined = QString("a") + QChar(0x0308);
    // Long values are cut after 400 characters as the reader counts them. 400 times "x" stays
    // whole, while 401 times loses one and gains " …". The combined "ä" takes two QChars, so 401
    // of them are 802 units and the cut must fall at 800, not at 400, and never between a letter
    // and its diaeresis.
    const std::vector<std::tuple<const MergeConflict *, std::optional<JSONValue>, QString>> values = {
        {&field, std::nullopt, "(nicht vorhanden)"},
        {&body, std::nullopt, "(gelöscht)"},
        {&field, JSONValue(true), "ja"},
        {&field, JSONValue(false), "nein"},
        {&field, JSONValue("Text"), "Text"},
        {&field, JSONValue(3.0), "3"},
        {&field, JSONValue::parse(R"({"a":[1,"x"],"b":null})"), R"({"a":[1,"x"],"b":null})"},
        {&field, JSONValue(QString(400, 'x')), QString(400, 'x')},
        {&field, JSONValue(QString(401, 'x')), QString(400, 'x') + " …"},
        {&field, JSONValue(combined.repeated(401)), combined.repeated(400) + " …"},
    };
    for (const auto &[conflict, value, text] : values)
        EXPECT_EQ(ConflictRow::format(*conflict, value), text) << text.left(40).toStdString();
}

// Gives the model two known entries, one of them in the trash, and four conflicts over three
// files. The third file has no entry, so it has no title to show.
class ConflictsSheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model = SiteModel::create();
        SiteModel::EntryLists lists;
        lists["blog"] = {EntryRef{"blog", "src/content/blog/a.md", "Anfang"}};
        // The trashed entry is listed under its trash path, while the conflict names the original
        // path "src/content/blog/b.md". The sheet has to connect the two to find the title
        // "Weggelegt".
        lists[SiteModel::trashCollection()] = {
            EntryRef{SiteModel::trashCollection(), Trash::path("src/content/blog/b.md"), "Weggelegt"}};
        model->setEntries(lists);
    }

    std::shared_ptr<SiteModel> model;
    // Deliberately not sorted by path: b.md comes before the two conflicts of a.md, so grouping
    // has to reorder them.
    const std::vector<MergeConflict> conflicts = {
        fieldConflict("src/content/blog/b.md", "title", std::nullopt, JSONValue("B1"), JSONValue("B2")),
        fieldConflict("src/content/blog/a.md", "title", JSONValue("A"), JSONValue("A1"), JSONValue("A2")),
        bodyConflict("src/content/blog/a.md", JSONValue("s"), JSONValue("l")),
        fieldConflict("z/ünbekannt.json", "n", JSONValue(1.0), JSONValue(2.0), JSONValue(3.0)),
    };
};

TEST_F(ConflictsSheetTest, GroupsFilesByPathWithTitles)
{
    // Groups are ordered by path, and conflicts within a file keep their given order: the input b,
    // a (title), a (text), z becomes a with two conflicts, then b, then z.
    const auto groups = ConflictsSheet::groups(conflicts);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].first, "src/content/blog/a.md");
    ASSERT_EQ(groups[0].second.size(), 2u);
    EXPECT_EQ(groups[0].second[0].field, "title");
    EXPECT_EQ(groups[0].second[1].field, std::nullopt);
    EXPECT_EQ(groups[1].first, "src/content/blog/b.md");
    EXPECT_EQ(groups[2].first, "z/ünbekannt.json");

    ConflictsSheet sheet(model, conflicts);
    QStringList titles;
    for (const QLabel *label : sheet.findChildren<QLabel *>("sectionTitle"))
        titles << label->text();
    // The file without an entry falls back to its path as the heading.
    EXPECT_EQ(titles, (QStringList{"Anfang", "Weggelegt", "z/ünbekannt.json"}));
    // The title counts conflicts, not files: four places in three files.
    EXPECT_EQ(sheet.findChild<QLabel *>("conflictsTitle")->text(), "4 Stellen wurden gleichzeitig anders geändert");
    EXPECT_EQ(sheet.size(), QSize(640, 560));
    // A text conflict has no "Vorher" line; a field without base shows it absent.
    const auto rows = sheet.findChildren<ConflictRow *>();
    // Rows follow the grouped order: 0 and 1 are the title and text of a.md, 2 is the title of
    // b.md and 3 belongs to the unknown file.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[1]->findChild<QLabel *>("baseValue"), nullptr);
    EXPECT_EQ(rows[2]->findChild<QLabel *>("baseValue")->text(), "(nicht vorhanden)");
}

TEST_F(ConflictsSheetTest, PublishesOnlyWhenEveryPlaceIsDecided)
{
    bool asked = false;
    model->git()->setPendingConflicts(conflicts);
    // Connected after the conflicts were set, so only later changes count; the flag turns true
    // when the pending conflicts are gone, which means an answer was given.
    QObject::connect(model->git(), &GitWorkspace::pendingConflictsChanged, [&] { asked = !model->git()->pendingConflicts(); });
    ConflictsSheet sheet(model, conflicts);
    sheet.show();
    auto *confirm = sheet.findChild<QPushButton *>("confirmButton");
    EXPECT_FALSE(confirm->isEnabled());
    EXPECT_EQ(confirm->toolTip(), "Erst für jede Stelle entscheiden");

    const auto rows = sheet.findChildren<ConflictRow *>();
    // Decides one of four places, which must not be enough to confirm.
    rows[0]->findChild<QRadioButton *>("chooseServer")->click();
    EXPECT_EQ(sheet.choices().size(), 1u);
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_FALSE(asked) << "Return confirmed an incomplete answer";

    // Sets all places to local, including the first row, which had been decided for the server.
    sheet.findChild<QAction *>("allLocal")->trigger();
    EXPECT_TRUE(confirm->isEnabled());
    EXPECT_EQ(confirm->toolTip(), "");
    for (const MergeConflict &conflict : conflicts)
        EXPECT_EQ(sheet.choices().at(conflict.id()), MergeChoice::local);
    sheet.findChild<QAction *>("allServer")->trigger();
    for (const MergeConflict &conflict : conflicts)
        EXPECT_EQ(sheet.choices().at(conflict.id()), MergeChoice::server);
    // Checks that the radio buttons follow the action for all places, so the rows show what will
    // be sent.
    EXPECT_TRUE(rows[3]->findChild<QRadioButton *>("chooseServer")->isChecked());

    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_TRUE(asked);
    EXPECT_FALSE(model->git()->pendingConflicts());
}

// The sheet stands for a merge that waits for an answer, so a plain close must not leave it
// hanging. Escape is an answer: it declines and clears the pending conflicts.
TEST_F(ConflictsSheetTest, EscapeDeclinesAndTheWindowCannotCloseIt)
{
    model->git()->setPendingConflicts(conflicts);
    ConflictsSheet sheet(model, conflicts);
    sheet.show();
    sheet.close();
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(model->git()->pendingConflicts());
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(model->git()->pendingConflicts());
    // A second answer has nothing left to resume.
    model->git()->answer(std::nullopt);
    // Answering again with nothing pending has no effect.
    EXPECT_FALSE(model->git()->pendingConflicts());
}

} // namespace

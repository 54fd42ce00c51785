/*
 * Drives a real window through whole editing rounds, from opening a site to comparing the file on
 * disk. Each test copies a fixture site, reads the file before editing, picks an entry, acts with
 * key, mouse or wheel events, and then checks that only the intended part changed. The model links
 * all steps: widgets edit its draft and text, and saving writes them out. Opening, loading and
 * saving run asynchronously, so each helper waits for its step to end before the next may start.
 */
#include "Window/MainWindow.h"
#include "Model/Document/EntryLoading.h"
#include "Model/Menus/MenuLinks.h"
#include "Model/Opening/SiteOpening.h"

#include "Editors/FieldForm.h"
#include "Editors/FieldRow.h"
#include "Editors/EditorController.h"
#include "Editors/FileDropTextView.h"
#include "Editors/MarkdownEditor.h"
#include "Editors/OutlineTree.h"
#include "Editors/TreeEditor.h"
#include "Model/Lists/SidebarItem.h"
#include "Model/SiteFixture.h"
#include "Window/ContentView.h"
#include "Window/EditorColumn.h"
#include "Window/EntryTextEditor.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace Ravelsund {
namespace {

// A file that cannot be opened gives an empty list. A final line break gives an empty last
// element, so "a\nb\n" becomes three entries and losing the final break shows in the list's
// length.
QStringList linesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

// The numbers of the lines that differ (both texts have as many lines).
std::vector<int> changedLines(const QStringList &before, const QStringList &after)
{
    std::vector<int> changed;
    // Compares by position: a, b, c against a, x, c gives {1}. An inserted line would shift those
    // after it and make them count as changed too. Past the end of the shorter list value()
    // returns an empty string, so the loop never reads out of range.
    for (int i = 0; i < std::max(before.size(), after.size()); ++i) {
        if (before.value(i) != after.value(i))
            changed.push_back(i);
    }
    return changed;
}

// Owns the window and the path of the copied site. The helpers build on each other: openInWindow
// first, then pickEntry, then save.
class EditingIntegration : public Testing::SiteFixture
{
protected:
    void SetUp() override
    {
        Testing::SiteFixture::SetUp();
        MainWindow::setDidAutoOpen(true); // no start-up reopening
    }
    void TearDown() override
    {
        // The flag outlives this fixture's windows, so it is put back for other tests.
        MainWindow::setDidAutoOpen(false);
        SiteFixture::TearDown();
    }

    void openInWindow(const QString &name)
    {
        site = copySite(name);
        window = std::make_unique<MainWindow>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->model().launch(window->model().siteOpening()->open(site));
        // The root alone is not enough: the opening also has to have taken down its progress
        // information before the site can be used.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->model().root() && !window->model().siteOpening()->info(); }, 20000));
        // Qt gives keyboard focus only within the active window, and the typing tests depend on
        // it.
        QApplication::setActiveWindow(window.get());
    }

    // Picks an entry as the user does: the collection in the sidebar, then
    // the entry in the list.
    void pickEntry(const QString &collection, const QString &entry)
    {
        SiteModel &model = window->model();
        // The collection goes first because it decides which entries the list offers. The name is
        // captured by value, so the callback does not depend on this function's argument.
        model.changeSelection([&model, collection] { model.setSidebarSelection(SidebarItem::collection(collection)); });
        model.changeSelection([&model, entry] { model.setSelectedEntry(entry); });
        // Waits until the entry's fields are there and the loading display is gone; typing earlier
        // could reach editors that are not filled yet.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.draft().empty() && !model.entryLoading()->visible(); }, 10000));
    }

    // Saves with Ctrl+S, as a user would. If the changes are still unsaved after ten seconds, the
    // model's error message becomes the test's output.
    void save()
    {
        QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->model().hasChanges(); }, 10000))
            << window->model().errorMessage().value_or(QString()).toStdString();
    }

    QString site;
    std::unique_ptr<MainWindow> window;
};

TEST_F(EditingIntegration, TitleInTheFormAndAWordInTheTextReachTheFileAndNothingElse)
{
    openInWindow("blog");
    const QString file = site + "/src/content/blog/hallo-welt.md";
    const QStringList before = linesOf(file);
    pickEntry("blog", "src/content/blog/hallo-welt.md");

    // The title in the inspector's form.
    auto *form = window->content()->inspectorColumn()->findChild<FieldForm *>();
    ASSERT_NE(form, nullptr);
    FieldRow *title = form->row("title");
    ASSERT_NE(title, nullptr);
    // The title may be edited in a multi-line or a single-line field; the test accepts either,
    // since keys are sent to it as a plain QWidget.
    QWidget *titleEditor = title->findChild<QPlainTextEdit *>();
    if (!titleEditor)
        titleEditor = title->findChild<QLineEdit *>();
    ASSERT_NE(titleEditor, nullptr);
    titleEditor->setFocus();
    // Moves the cursor behind the existing title, so the typed words are appended.
    QTest::keyClick(titleEditor, Qt::Key_End);
    QTest::keyClicks(titleEditor, " und Meer");

    // A word in the text: "erste" becomes "neue".
    EditorColumn *column = window->content()->editorColumn();
    ASSERT_EQ(column->currentDetail(), EditorColumn::Detail::TextEditor);
    QPlainTextEdit *text = column->entryTextEditor()->editor()->textView();
    text->setFocus();
    // The found cursor has the word selected, so the typed letters replace it.
    QTextCursor cursor = text->document()->find(QStringLiteral("erste"));
    ASSERT_FALSE(cursor.isNull());
    text->setTextCursor(cursor);
    QTest::keyClicks(text, "neue");
    EXPECT_TRUE(window->model().hasChanges());

    save();
    const QStringList after = linesOf(file);
    const std::vector<int> changed = changedLines(before, after);
    // Exactly two lines may differ. Any reformatting of the other fields or the text would add to
    // the list. The indexes rise, so the title at the top of the file comes before the text.
    ASSERT_EQ(changed.size(), 2u) << after.join('\n').toStdString();
    EXPECT_EQ(after[changed[0]], "title: Hallo Welt und Meer");
    EXPECT_EQ(after[changed[1]], "Der neue Text auf diesem Blog.");
    // The list shows the new title.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Testing::SiteFixture::titles(window->model(), "blog").contains("Hallo Welt und Meer"); }, 10000));
}

TEST_F(EditingIntegration, RollingTheWheelDownTheFormChangesNothingOnDisk)
{
    openInWindow("blog");
    const QString file = site + "/src/content/blog/hallo-welt.md";
    const QStringList before = linesOf(file);
    pickEntry("blog", "src/content/blog/hallo-welt.md");
    // A low window makes the form taller than its visible area; without that the scroll bar could
    // not move.
    window->resize(1100, 520);
    QApplication::processEvents();

    auto *form = window->content()->inspectorColumn()->findChild<FieldForm *>();
    ASSERT_NE(form, nullptr);
    auto *scroll = form->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    // The pointer passes over every choice and date on the way down.
    QList<QWidget *> controls;
    // Combo boxes and date fields normally change their value on a wheel turn, which would edit
    // the entry while the user only wants to scroll.
    for (QComboBox *box : form->findChildren<QComboBox *>())
        controls << box;
    for (QDateEdit *date : form->findChildren<QDateEdit *>())
        controls << date;
    ASSERT_GE(controls.size(), 3);
    const int start = scroll->verticalScrollBar()->value();
    for (QWidget *control : controls) {
        if (!control->isVisible())
            continue;
        for (int notch = 0; notch < 2; ++notch) {
            const QPointF at(control->width() / 2.0, control->height() / 2.0);
            // An angle of -120 is one notch downwards. Each control gets two of them at its
            // centre.
            QWheelEvent wheel(at, control->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(control, &wheel);
        }
    }
    // The events were sent to the controls, so movement here shows that they passed them on to the
    // scroll area instead of using them.
    EXPECT_GT(scroll->verticalScrollBar()->value(), start);
    EXPECT_FALSE(window->model().hasChanges());

    // The next selection has nothing to save.
    pickEntry("blog", "src/content/blog/ueber-uns.md");
    // Comparing the file after leaving the entry also catches a write made on the change of
    // selection.
    EXPECT_EQ(linesOf(file), before);
}

// Returns the items of the first menu in the file. A missing file, invalid JSON or an empty list
// gives an empty array, which the size checks of the caller catch.
QJsonArray menuItems(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).array().at(0).toObject().value("items").toArray();
}

TEST_F(EditingIntegration, ANodeMovedInTheOutlineMovesAloneInTheDataFile)
{
    openInWindow("verein");
    const QString file = site + "/src/data/menus.json";
    const QJsonArray before = menuItems(file);
    // With exactly two items, moving the first one down is a plain swap, which the checks at the
    // end rely on.
    ASSERT_EQ(before.size(), 2);
    pickEntry("menus", "src/data/menus.json#main");

    EditorColumn *column = window->content()->editorColumn();
    ASSERT_EQ(column->currentDetail(), EditorColumn::Detail::TreeEditor);
    OutlineTree *outline = column->treeEditor()->outline();
    const QModelIndex start = outline->indexOf({0});
    ASSERT_EQ(start.data().toString(), "Start");
    // Item views take mouse events on their viewport, and visualRect() uses the viewport's
    // coordinates.
    QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, outline->visualRect(start).center());
    // The move acts on the selected node, so the click has to reach the model before the key is
    // pressed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->model().menuLinks()->selectedNode() == IndexPath{0}; }, 2000));
    QTest::keyClick(outline, Qt::Key_Down, Qt::AltModifier | Qt::ShiftModifier);
    // Asks the outline for a new index, because the one taken before the move may no longer be
    // valid.
    ASSERT_TRUE(QTest::qWaitFor([&] { return outline->indexOf({1}).data().toString() == "Start"; }, 2000));
    // The selection follows the moved node from position 0 to 1, so pressing the key again would
    // act on the same node.
    EXPECT_EQ(window->model().menuLinks()->selectedNode(), (IndexPath{1}));
    EXPECT_EQ(window->model().status(), "Start: Nach unten");

    save();
    const QJsonArray after = menuItems(file);
    ASSERT_EQ(after.size(), 2);
    // Comparing whole JSON values includes nested entries, so each node must have moved with
    // everything below it unchanged.
    EXPECT_EQ(after[0], before[1]);
    EXPECT_EQ(after[1], before[0]);
    // The rest of the file is as it was: the menu's title, and no other menu.
    QFile data(file);
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    const QJsonArray menus = QJsonDocument::fromJson(data.readAll()).array();
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus[0].toObject().value("title").toString(), "Hauptmenü");
    // QJsonObject returns its keys sorted, so this checks that none was added or lost, not their
    // order in the file.
    EXPECT_EQ(menus[0].toObject().keys(), (QStringList{"id", "items", "title"}));
}

} // namespace
} // namespace Ravelsund

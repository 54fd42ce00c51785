/*
 * Runs the sheets that create and rename files and entries against copies of fixture sites, first
 * as bare widgets over a model, then inside a content view and a real main window. Extra files are
 * written to the copy before the site opens, or the project tree is refreshed afterwards, so that
 * the names the sheets check are known to the model. Tables of inputs cover the rules for names.
 * The later tests follow a click through the model to the disk, and wait with a time limit
 * wherever the result arrives through the event loop.
 */
#include "Model/ProjectFiles/SiteProjectFiles.h"
#include "ProjectModel/ProjectFiles+Templates.h"
#include "Model/Opening/SiteOpening.h"
#include "Model/Scaffolding/SiteScaffolding.h"
#include "Editors/EditorController.h"
#include "Editors/FieldForm.h"
#include "Editors/FieldRow.h"
#include "Editors/FileDropTextView.h"
#include "Editors/MarkdownEditor.h"
#include "Model/SiteFixture.h"
#include "Support/RecordingDialogPresenter.h"
#include "Support/RecordingWorkspace.h"
#include "Support/TextFiles.h"
#include "Window/ContentView.h"
#include "Window/MainWindow.h"
#include "Window/NewEntrySheet.h"
#include "Window/NewFileSheet.h"
#include "Window/ProjectFileEditor.h"
#include "Window/RenameSheet.h"
#include "Window/SidebarModel.h"
#include "Window/SidebarView.h"
#include "Window/WindowViewState.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QDateTime>
#include <QRegularExpression>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <functional>

using namespace Ravelsund;
using Testing::awaitTask;
using Testing::readText;
using Testing::writeText;

namespace {

// The sheets over an open copy of a fixture site.
class ProjectSheets : public Testing::SiteFixture
{
protected:
    // The optional prepare step runs after the copy and before the model opens it, so files
    // written there are part of the site from its first reading. Without it the copy is opened
    // unchanged.
    void open(const QString &name, const std::function<void(const QString &)> &prepare = {})
    {
        m_site = copySite(name);
        if (prepare)
            prepare(m_site);
        m_model = makeModel();
        openSite(*m_model, m_site);
    }

    // isHidden asks for the widget's own state and ignores its parents, so this works on sheets
    // that are built but never shown; isVisible would be false for all their children. A name that
    // is not found counts as not shown.
    static bool shown(const QWidget *sheet, const char *name)
    {
        const auto *widget = sheet->findChild<QWidget *>(name);
        return widget && !widget->isHidden();
    }

    // The note's row carries the name and holds a label called "text". A missing or hidden row
    // gives an empty string, so the tables can write "" for "no note".
    static QString noteText(const QWidget *sheet, const char *name)
    {
        const auto *row = sheet->findChild<QWidget *>(name);
        return row && !row->isHidden() ? row->findChild<QLabel *>("text")->text() : QString();
    }

    QString m_site;
    std::shared_ptr<SiteModel> m_model;
};

// The kind is suggested from the folder when the sheet is built. After that one sheet is taken
// through a series of names, so the checks also show that its state follows later changes.
TEST_F(ProjectSheets, TheNewFileSheetSuggestsNamesAndChecksThem)
{
    open("blog");
    struct Suggestion
    {
        QString folder;
        QString title;
    };
    // The folder alone decides here, as no name is set yet. A folder below src/pages still
    // suggests a page, and public gets the same suggestion as src/components.
    for (const Suggestion &s : std::vector<Suggestion>{{"src/components", "Astro-Komponente"},
                                                        {"src/pages/blog", "Astro-Seite"},
                                                        {"src/layouts", "Astro-Layout"},
                                                        {"src/styles", "CSS"},
                                                        {"src/content/posts", "Markdown"},
                                                        {"public", "Astro-Komponente"}}) {
        NewFileSheet sheet(m_model.get(), s.folder);
        EXPECT_EQ(ProjectFiles::title(sheet.kind()), s.title) << s.folder.toStdString();
    }

    // With no name there is neither a path nor a way to create, but the hint about pages already
    // shows because of the folder.
    NewFileSheet sheet(m_model.get(), "src/pages");
    EXPECT_FALSE(shown(&sheet, "pathRow"));
    EXPECT_FALSE(sheet.findChild<QPushButton *>("create")->isEnabled());
    EXPECT_TRUE(shown(&sheet, "pageHint"));
    // Blanks alone are no error to report, yet they are no name either: the button needs a usable
    // name as well as the absence of a problem.
    sheet.setName("   ");
    EXPECT_TRUE(shown(&sheet, "pathRow")); // anything typed shows the path
    EXPECT_FALSE(sheet.problem());
    EXPECT_FALSE(sheet.findChild<QPushButton *>("create")->isEnabled());

    struct Case
    {
        ProjectFiles::Template kind;
        QString name;
        QString path;
        QString problem;
        bool pageNote;
    };
    // The name is joined to src/pages and gets the kind's extension if it has none: "kontakt"
    // becomes kontakt.astro, while "karte.html" keeps its own although a component is chosen.
    // Blanks around " notiz " are dropped, and an empty file or a folder gets no extension. A
    // slash leads into a subfolder, so "node_modules/x" is refused for its first part. The page
    // note stays away for names with a problem and for folders.
    for (const Case &c : std::vector<Case>{
             {ProjectFiles::Template::astroPage, "index", "src/pages/index.astro", "Gibt es schon", false},
             {ProjectFiles::Template::astroPage, "kontakt", "src/pages/kontakt.astro", "", true},
             {ProjectFiles::Template::astroComponent, "karte.html", "src/pages/karte.html", "", true},
             {ProjectFiles::Template::empty, " notiz ", "src/pages/notiz", "", true},
             {ProjectFiles::Template::folder, "teile", "src/pages/teile", "", false},
             {ProjectFiles::Template::css, "node_modules/x", "src/pages/node_modules/x.css",
              "Dieser Ordner ist für erzeugte Dateien reserviert", false},
         }) {
        SCOPED_TRACE(c.name.toStdString());
        // The same sheet serves all rows, so a problem or note left over from the row before would
        // fail the next one. "kontakt", for example, must clear the "Gibt es schon" of "index".
        sheet.setKind(c.kind);
        sheet.setName(c.name);
        EXPECT_EQ(sheet.findChild<QLabel *>("path")->text(), c.path);
        EXPECT_EQ(noteText(&sheet, "problem"), c.problem);
        EXPECT_EQ(noteText(&sheet, "pageNote").isEmpty(), !c.pageNote);
        EXPECT_EQ(sheet.findChild<QPushButton *>("create")->isEnabled(), c.problem.isEmpty());
        EXPECT_EQ(sheet.windowTitle(), c.kind == ProjectFiles::Template::folder ? "Neuer Ordner" : "Neue Datei");
    }

    // An empty folder means the root of the site. It is displayed as a slash, but the resulting
    // path must not begin with one.
    NewFileSheet top(m_model.get(), "");
    EXPECT_EQ(top.findChild<QLabel *>("folder")->text(), "/ (Wurzel der Site)");
    top.setName("LIESMICH.md");
    EXPECT_EQ(top.path(), "LIESMICH.md");
}

// A warning about the extension or the content leaves the button enabled, while a problem disables
// it. The cases go through a content entry, a folder, a change of letter case and a page.
TEST_F(ProjectSheets, TheRenameSheetWarnsBeforeTheUserConfirms)
{
    open("blog");
    // These files appear after the site was opened, so the tree is updated and awaited before any
    // sheet is built on them.
    writeText(m_site + "/src/content/blog/post.md", "---\ntitle: Post\n---\n");
    writeText(m_site + "/src/components/Card.astro", "<div />\n");
    awaitTask(m_model->project()->updateProjectTree());

    RenameSheet post(m_model.get(), "src/content/blog/post.md");
    EXPECT_EQ(post.name(), "post.md");
    auto *button = post.findChild<QPushButton *>("rename");
    EXPECT_FALSE(button->isEnabled()); // the same name
    EXPECT_TRUE(shown(&post, "contentNote"));
    struct Case
    {
        QString name;
        QString problem;
        bool extension;
        bool enabled;
    };
    // Changing or dropping the extension warns but does not block. An existing name and an empty
    // part between two slashes are problems. The empty name has no message and still cannot be
    // confirmed, so the button may not be derived from the message alone.
    for (const Case &c : std::vector<Case>{
             {"post.mdx", "", true, true},
             {"post.md ", "", false, true},
             {"post", "", true, true},
             {"hallo-welt.md", "Gibt es schon", false, false},
             {"a//b.md", "Leere Ordnernamen oder / am Anfang", false, false},
             {"", "", false, false},
         }) {
        SCOPED_TRACE(c.name.toStdString());
        post.setName(c.name);
        EXPECT_EQ(noteText(&post, "problem"), c.problem);
        EXPECT_EQ(shown(&post, "extensionWarning"), c.extension);
        EXPECT_EQ(button->isEnabled(), c.enabled);
    }

    // A dot in a folder's name starts no extension, so "teile.md" raises no warning here, although
    // the same ending counts for a file.
    RenameSheet folder(m_model.get(), "src/components");
    folder.setName("teile.md");
    EXPECT_FALSE(shown(&folder, "extensionWarning"));
    EXPECT_FALSE(shown(&folder, "contentNote"));
    // The name is taken relative to the parent, src: "components/x" means src/components/x, which
    // lies inside the folder being moved.
    folder.setName("components/x");
    EXPECT_EQ(noteText(&folder, "problem"), "Ein Ordner kann nicht in sich selbst verschoben werden");

    // Where the file system ignores letter case, card.astro already "exists" as the very file
    // being renamed. That must not be reported as a name already in use.
    RenameSheet card(m_model.get(), "src/components/Card.astro");
    card.setName("card.astro");
    EXPECT_EQ(noteText(&card, "problem"), ""); // letter case only

    // The expected note is asked for with the new path, so the text has to speak of start.astro
    // and not of index.astro.
    RenameSheet page(m_model.get(), "src/pages/index.astro");
    page.setName("start.astro");
    EXPECT_EQ(noteText(&page, "pageNote"), *ProjectFiles::pageNote("src/pages/start.astro"));
}

// One sheet is carried through the whole test, and later checks build on the short name and folder
// set earlier. The order of the blocks therefore matters.
TEST_F(ProjectSheets, TheNewEntrySheetFollowsTheTitleUntilTheShortNameIsTouched)
{
    // The nested entry makes "reisen" an existing folder of the collection, which the folder
    // checks further down rely on.
    open("verein", [](const QString &site) {
        writeText(site + "/src/content/news/reisen/paris.md", "---\ntitle: Paris\n---\n");
    });
    NewEntrySheet sheet(m_model.get(), "news", "gibt-es-nicht");
    EXPECT_EQ(sheet.parentFolder(), ""); // an unknown folder starts at the top
    EXPECT_TRUE(sheet.showsFolderSection());
    // The umlaut is written out as "ue", capitals become small, and the run of blank, ampersand
    // and blank shrinks to a single hyphen.
    sheet.setTitle("Über uns & Team");
    EXPECT_EQ(sheet.slug(), "ueber-uns-team");
    // Nothing of this title can go into a short name. The empty result is not reported as an
    // error, but it prevents creating, and the summary shows an ellipsis in its place.
    sheet.setTitle("!!!");
    EXPECT_EQ(sheet.slug(), "");
    EXPECT_FALSE(sheet.slugMessage());
    EXPECT_FALSE(sheet.canCreate());
    EXPECT_EQ(sheet.summary(), "Wird angelegt als `src/content/news/…`");

    struct Case
    {
        QString slug;
        QString message;
    };
    // Hyphens may stand singly between letters or digits, so a leading or doubled one is refused.
    // "eintrag-2" is well formed but taken. The last row's "a-1-b" stays in the sheet and is
    // expected again below.
    for (const Case &c : std::vector<Case>{{"Mein-Beitrag", "Nur Kleinbuchstaben, Ziffern und Bindestriche"},
                                           {"mein--beitrag", "Nur Kleinbuchstaben, Ziffern und Bindestriche"},
                                           {"-mein", "Nur Kleinbuchstaben, Ziffern und Bindestriche"},
                                           {"mein beitrag", "Nur Kleinbuchstaben, Ziffern und Bindestriche"},
                                           {"eintrag-2", "Diesen Kurznamen gibt es in „news“ schon"},
                                           {"2026", ""},
                                           {"a-1-b", ""}}) {
        SCOPED_TRACE(c.slug.toStdString());
        // Setting the short name this way counts as touching it. From here on the title no longer
        // drives it.
        sheet.editSlug(c.slug);
        EXPECT_EQ(sheet.slugMessage().value_or(QString()), c.message);
        EXPECT_EQ(sheet.canCreate(), c.message.isEmpty());
    }
    sheet.setTitle("Café am See");
    EXPECT_EQ(sheet.slug(), "a-1-b"); // touched: the title no longer changes it

    // A new folder goes below the chosen parent. Extra slashes are dropped, so "/2026//" under
    // "reisen" becomes "reisen/2026", and the folder counts as new although its parent exists.
    sheet.setParentFolder("reisen");
    EXPECT_FALSE(sheet.folderIsNew());
    sheet.setNewFolder("/2026//");
    EXPECT_EQ(sheet.cleanFolder(), "reisen/2026");
    EXPECT_TRUE(sheet.folderIsNew());
    EXPECT_EQ(sheet.findChild<QLabel *>("folderFooter")->text(), "Der Ordner „reisen/2026“ wird neu angelegt.");
    EXPECT_EQ(sheet.summary(), "Wird angelegt als `src/content/news/reisen/2026/a-1-b.md`");
    // The capital letter makes the folder name unusable, which blocks creating even though the
    // short name is fine. A slash between two well-formed parts is allowed.
    sheet.setNewFolder("Projekte");
    EXPECT_TRUE(shown(&sheet, "newFolderMessage"));
    EXPECT_FALSE(sheet.canCreate());
    sheet.setNewFolder("projekte-2026/fotos");
    EXPECT_TRUE(sheet.canCreate());

    // The menus are read when the sheet appears; the section needs an
    // address pattern for the collection as well.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet.menuParents().empty(); }, 10000));
    // Parents for the menu are known to exist at this point, so the address pattern alone decides.
    // The expectation comes from the scaffolding and holds whichever way it answers.
    EXPECT_EQ(sheet.showsMenuSection(), m_model->scaffolding()->hasURLPattern("news"));
}

// The entry is written after the click has returned, so three results are awaited in turn: the
// sheet is gone, the file exists, the entry is selected.
TEST_F(ProjectSheets, AnlegenClosesTheSheetBeforeTheEntryExists)
{
    open("verein");
    RecordingDialogPresenter presenter;
    ContentView view(m_model);
    // The view state is given no collection when it opens the sheet. The selection made here is
    // what puts the new entry under news.
    m_model->setSidebarSelection(SidebarItem::collection("news"));
    view.viewState()->setShowNewEntry(true);
    NewEntrySheet *sheet = view.newEntrySheet();
    ASSERT_NE(sheet, nullptr);
    sheet->setTitle("Sommerfest");
    QTest::mouseClick(sheet->findChild<QPushButton *>("create"), Qt::LeftButton);
    // Checked before the event loop runs again: creating must not have happened inside the click
    // itself.
    EXPECT_FALSE(QFileInfo::exists(m_site + "/src/content/news/sommerfest.md"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.newEntrySheet() && !view.viewState()->showNewEntry(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(m_site + "/src/content/news/sommerfest.md"); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_model->selectedEntry() == "src/content/news/sommerfest.md"; }, 10000));
}

// The site writes its dates with a month name: a new entry's date is today
// as a date, shown in the form's date picker, not a time of day in UTC.
TEST_F(ProjectSheets, ANewEntrysDateShowsInTheDatePicker)
{
    // The existing entries are rewritten before opening, so that the site's own dates show the
    // format with a month name.
    open("blog", [](const QString &site) {
        for (const QString entry : {"hallo-welt.md", "ueber-uns.md", "2024-05-01-erster-beitrag/index.md"}) {
            const QString path = site + "/src/content/blog/" + entry;
            QString text = readText(path);
            // The leading line break ties the match to a key at the start of a line, and the class
            // without line breaks stops it at the line's end. It is put back in the replacement.
            text.replace(QRegularExpression("\ndate: [^\n]*"), "\ndate: \"Mar 04 2024\"");
            writeText(path, text);
        }
    });
    ContentView view(m_model);
    // The view is really shown because the picker's isVisible is checked at the end, and that
    // needs visible parents too.
    view.resize(1100, 720);
    view.show();
    m_model->setSidebarSelection(SidebarItem::collection("blog"));
    view.viewState()->setShowNewEntry(true);
    NewEntrySheet *sheet = view.newEntrySheet();
    ASSERT_NE(sheet, nullptr);
    sheet->setTitle("Neuer Beitrag");
    QTest::mouseClick(sheet->findChild<QPushButton *>("create"), Qt::LeftButton);
    // Selecting the entry and filling its draft are separate conditions, and the form is of use
    // only when both hold.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return m_model->selectedEntry() == "src/content/blog/neuer-beitrag.md" && !m_model->draft().empty(); },
        10000));
    const QString today = QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate);
    const QString written = readText(m_site + "/src/content/blog/neuer-beitrag.md");
    // Quotes are optional, but the line must end right after the day. A value with a time after
    // the date would not match.
    EXPECT_TRUE(QRegularExpression("\ndate: \"?" + today + "\"?\n").match(written).hasMatch()) << written.toStdString();
    auto *form = view.inspectorColumn()->findChild<FieldForm *>();
    ASSERT_NE(form, nullptr);
    FieldRow *row = nullptr;
    // The assignment is itself the condition: row receives the pointer as soon as the form has
    // built that field.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (row = form->row("date")); }, 5000));
    auto *picker = row->findChild<QDateEdit *>();
    ASSERT_TRUE(picker && picker->isVisible());
    EXPECT_EQ(picker->date(), QDateTime::currentDateTimeUtc().date());
    // No text field of its own beside the picker's.
    for (QLineEdit *text : row->findChildren<QLineEdit *>())
        EXPECT_TRUE(text->parentWidget() == picker || !text->isVisibleTo(row)) << text->text().toStdString();
}

// The whole round in the real window: create, type, save, rename, delete.
class ProjectFilesWindow : public Testing::SiteFixture
{
protected:
    void SetUp() override
    {
        Testing::SiteFixture::SetUp();
        // The flag is static and outlives the test, so it is set before a window is made and put
        // back in TearDown.
        MainWindow::setDidAutoOpen(true);
    }
    void TearDown() override
    {
        // The window goes first, while the flag and the fixture's site are still in place.
        window.reset();
        MainWindow::setDidAutoOpen(false);
        SiteFixture::TearDown();
    }

    // Searches depth first in column 0 and compares the whole text. If several rows share it, the
    // first from the top wins, a parent before its children. An invalid index means not found.
    static QModelIndex find(const QAbstractItemModel &rows, const QString &text, const QModelIndex &parent = {})
    {
        for (int row = 0; row < rows.rowCount(parent); ++row) {
            const QModelIndex index = rows.index(row, 0, parent);
            if (index.data().toString() == text)
                return index;
            if (const QModelIndex below = find(rows, text, index); below.isValid())
                return below;
        }
        return {};
    }

    // Looks at the menu's own actions and does not descend into submenus. The caller has to check
    // for null.
    static QAction *action(QMenu *menu, const QString &text)
    {
        for (QAction *item : menu->actions())
            if (item->text() == text)
                return item;
        return nullptr;
    }

    // Neither recorder is handed to the window; being alive during the test is enough for them to
    // receive its alerts and trash requests.
    RecordingDialogPresenter presenter;
    RecordingWorkspace workspace;
    std::unique_ptr<MainWindow> window;
};

// The steps build on one another: the path made by one is what the next one works on, from
// src/components/karte.astro to src/components/ui/Karte.astro. Most preconditions are therefore
// assertions that end the test.
TEST_F(ProjectFilesWindow, ANewComponentIsTypedSavedRenamedAndDeleted)
{
    const QString site = copySite("blog");
    writeText(site + "/src/components/Card.astro", "<div />\n");
    // The import names a file that does not exist yet. It is the path the component gets by the
    // later rename, so that deleting it has a layout to report.
    writeText(site + "/src/layouts/Layout.astro",
              "---\nimport Karte from '../components/ui/Karte.astro';\n---\n<Karte />\n");
    window = std::make_unique<MainWindow>();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    SiteModel &model = window->model();
    model.launch(model.siteOpening()->open(site));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.root() && !model.siteOpening()->info(); }, 20000));
    // Key presses for a shortcut reach it only in the active window.
    QApplication::setActiveWindow(window.get());
    ContentView *content = window->content();

    // The sidebar's folder: "Neue Datei hier …".
    auto *sidebar = content->findChild<SidebarView *>();
    ASSERT_NE(sidebar, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return find(*sidebar->rows(), "components").isValid(); }, 10000));
    // Looked up again and used at once, since a model index may become invalid when the rows
    // change.
    const QModelIndex components = find(*sidebar->rows(), "components");
    std::unique_ptr<QMenu> menu(sidebar->contextMenu(components));
    ASSERT_TRUE(menu);
    QAction *newFile = action(menu.get(), "Neue Datei hier …");
    ASSERT_TRUE(newFile && newFile->isEnabled());
    newFile->trigger();
    NewFileSheet *sheet = content->newFileSheet();
    ASSERT_NE(sheet, nullptr);
    // Typed into the field itself, so the field's connection to the sheet is covered too. The
    // folder suggests a component, which turns "karte" into karte.astro.
    QTest::keyClicks(sheet->findChild<QLineEdit *>("name"), "karte");
    QTest::mouseClick(sheet->findChild<QPushButton *>("create"), Qt::LeftButton);
    // Unlike the sheet for entries, this one stays until the file is there and selected, so the
    // checks after it need no wait of their own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !content->newFileSheet(); }, 10000));
    ASSERT_EQ(model.selectedFile(), "src/components/karte.astro");
    EXPECT_EQ(model.status(), "Angelegt: src/components/karte.astro");

    // Typed into the editor and saved with Strg+S.
    auto *editor = content->findChild<ProjectFileEditor *>();
    ASSERT_NE(editor, nullptr);
    QPlainTextEdit *text = editor->editor()->textView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return text->isVisible(); }, 5000));
    text->setFocus();
    // The template's text is kept and the typing goes behind it. The checks for the file's ending
    // depend on that.
    text->moveCursor(QTextCursor::End);
    QTest::keyClicks(text, "<p>Hallo</p>");
    ASSERT_TRUE(model.hasChanges());
    QApplication::setActiveWindow(window.get()); // back from the sheet
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.hasChanges(); }, 10000))
        << model.errorMessage().value_or("-").toStdString() << " | " << model.status().toStdString() << " | "
        << presenter.requests.size() << " | " << model.fileText().toStdString();
    EXPECT_TRUE(readText(site + "/src/components/karte.astro").endsWith("<p>Hallo</p>"));
    // Typed behind the last character, the text alters a single line, hence the count of one. The
    // message has its own wait because it may follow the end of the unsaved state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.status().startsWith("Gespeichert · 1 Zeile geändert"); }, 10000))
        << model.status().toStdString();

    // Renamed into a new folder: the file stays open there.
    content->viewState()->setRenamePath("src/components/karte.astro");
    RenameSheet *rename = content->renameSheet();
    ASSERT_NE(rename, nullptr);
    auto *name = rename->findChild<QLineEdit *>("name");
    // The field starts with the current name; without selecting it the typed text would be added
    // to it.
    name->selectAll();
    // Relative to src/components this leads to src/components/ui/Karte.astro, so the folder, its
    // creation and the capital letter are covered in one rename.
    QTest::keyClicks(name, "ui/Karte.astro");
    QTest::mouseClick(rename->findChild<QPushButton *>("rename"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !content->renameSheet(); }, 10000));
    EXPECT_EQ(model.selectedFile(), "src/components/ui/Karte.astro");
    // The sidebar moves to the file's new parent folder along with the open file.
    EXPECT_EQ(model.sidebarSelection(), SidebarItem::project("src/components/ui"));
    EXPECT_TRUE(readText(site + "/src/components/ui/Karte.astro").endsWith("<p>Hallo</p>"));

    // Deleted after the confirmation: the alert names the layout.
    presenter.answers = {"In den Papierkorb legen"};
    content->viewState()->setDeletePath("src/components/ui/Karte.astro");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !workspace.trashed.isEmpty(); }, 10000));
    EXPECT_EQ(workspace.trashed, QStringList{site + "/src/components/ui/Karte.astro"});
    // The requests are searched as a whole, so the check does not depend on how many alerts came
    // or in which order.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return std::any_of(presenter.requests.cbegin(), presenter.requests.cend(),
                               [](const AlertRequest &r) { return r.message.contains("src/layouts/Layout.astro"); });
        },
        10000));
    EXPECT_FALSE(model.selectedFile());
}

} // namespace

/*
 * Drives an editor column over a copied site and checks which editor, form, preview or placeholder
 * it shows for what is chosen in the model. Data goes one way in most tests: a test changes the
 * SiteModel, the column built on that same model follows, and the test reads the widgets back;
 * typing and the banner's buttons go the other way. The site must be open and the column on screen
 * before anything is checked, which the fixture's helpers see to. Loading, validation, saving and
 * changes on disk finish later, so tests wait for them, while a changed selection is read back at
 * once. BodyWarnings, SVGDuvadid and Checkerboard are tested by themselves, without a model.
 */
#include "Window/EditorColumn.h"
#include "Model/ProjectFiles/SiteProjectFiles.h"
#include "Model/Document/DraftValidation.h"

#include "Platform/SymbolIcon.h"
#include "Editors/EditorController.h"
#include "Editors/FieldForm.h"
#include "Editors/FormatButton.h"
#include "Editors/DisplayFormats.h"
#include "Editors/FileDropTextView.h"
#include "Editors/FormatPanel.h"
#include "Editors/MarkdownEditor.h"
#include "Editors/SpellChecker.h"
#include "Model/Lists/SidebarItem.h"
#include "Model/SiteFixture.h"
#include "Support/RecordingDialogPresenter.h"
#include "Support/RecordingWorkspace.h"
#include "Editors/TreeEditor.h"
#include "Window/BodyWarnings.h"
#include "Window/Checkerboard.h"
#include "Window/DocumentBanner.h"
#include "Platform/ContentUnavailableView.h"
#include "Window/EntryTextEditor.h"
#include "Window/ProjectFileEditor.h"
#include "Window/SVGDuvadid.h"
#include "Window/WindowStatusBar.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBlock>
#include <QTest>

namespace Ravelsund {
namespace {

using Detail = EditorColumn::Detail;

// Holds the three things the tests share. They stay empty until a test opens a site, so a test
// that skips that step has no column to ask.
class EditorColumnTest : public Testing::SiteFixture
{
protected:
    // Opens the site before the column is built, so the column starts from a loaded model. An
    // ASSERT in here leaves only this helper, not the test that called it: after a failure the
    // test still runs on.
    void openVerein()
    {
        site = copySite("verein");
        model = makeModel();
        openSite(*model, site);
        column = std::make_unique<EditorColumn>(model.get());
        column->resize(900, 700);
        column->show();
        // isVisible() is true only when the parents are shown too, and typed keys need a window on
        // screen. Without this wait the visibility and focus checks would depend on timing.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(column.get()));
    }

    // Chooses the sidebar item first and the entry second, then waits up to ten seconds for the
    // draft, which is filled after the selection returns. The wait ends at the first draft that is
    // not empty, so call it while no other entry is loaded.
    void selectEntry(SidebarItem item, const QString &entry)
    {
        model->setSidebarSelection(item);
        model->setSelectedEntry(entry);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model->draft().empty(); }, 10000));
    }

    // Takes a path relative to the site, creates missing folders and replaces a file that is
    // already there. The QFile closes when the function returns, so the bytes are on disk before
    // the caller goes on.
    void writeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(site + "/" + path).path());
        QFile file(site + "/" + path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QString site;
    std::shared_ptr<SiteModel> model;
    // Keeps only a plain pointer to the model. Members are destroyed in reverse order, so
    // declaring the column after the model lets it go first.
    std::unique_ptr<EditorColumn> column;
};

// One column runs through all cases in turn, so each selection must also replace the placeholder
// of the one before.
TEST_F(EditorColumnTest, PlaceholdersSayWhatToChoose)
{
    openVerein();
    const struct
    {
        // Without a value nothing is selected in the sidebar, which must look the same as a
        // collection with no entry chosen.
        std::optional<SidebarItem> item;
        Detail detail;
        QString symbol;
        QString title;
    } cases[] = {
        {std::nullopt, Detail::EntryPlaceholder, "doc.text", "Kein Eintrag gewählt"},
        {SidebarItem::collection("news"), Detail::EntryPlaceholder, "doc.text", "Kein Eintrag gewählt"},
        {SidebarItem::project(""), Detail::ProjectPlaceholder, "doc.plaintext", "Keine Datei gewählt"},
        {SidebarItem::media(), Detail::MediaPlaceholder, "photo", "Keine Datei gewählt"},
        {SidebarItem::pages(), Detail::PagesPlaceholder, "globe", "Keine Seite gewählt"},
    };
    for (const auto &c : cases) {
        model->setSidebarSelection(c.item);
        EXPECT_EQ(column->currentDetail(), c.detail) << c.title.toStdString();
        EXPECT_TRUE(column->placeholder()->isVisible());
        EXPECT_EQ(column->placeholder()->symbol(), c.symbol);
        EXPECT_EQ(column->placeholder()->title(), c.title);
        // textEditor() reports the text view that is open for editing. With a placeholder showing
        // there must be none.
        EXPECT_EQ(column->textEditor()->textView(), nullptr);
    }
}

TEST_F(EditorColumnTest, AFileWinsOverTheEntryListButNotOverPagesOrMedia)
{
    openVerein();
    selectEntry(SidebarItem::collection("news"), "src/content/news/eintrag-1.md");
    EXPECT_EQ(column->currentDetail(), Detail::TextEditor);
    model->setSelectedFile(QStringLiteral("src/pages/index.astro"));
    EXPECT_EQ(column->currentDetail(), Detail::FileEditor);
    // The reported view has to move along with the detail: it is now the file's view and no longer
    // the entry's.
    EXPECT_EQ(column->textEditor()->textView(), column->fileEditor()->editor()->textView());
    model->setSidebarSelection(SidebarItem::media());
    // The file is chosen again after the switch to the media, so the check holds even if changing
    // the sidebar drops the selected file.
    model->setSelectedFile(QStringLiteral("src/pages/index.astro"));
    EXPECT_EQ(column->currentDetail(), Detail::MediaPlaceholder);
}

// The format of the entry decides: the .md entry opens as text with its format bar, while the
// entry in a .json file and the .yaml file show the form alone.
TEST_F(EditorColumnTest, MarkdownEntriesGetTheTextAndDataEntriesOnlyTheForm)
{
    openVerein();
    selectEntry(SidebarItem::collection("news"), "src/content/news/eintrag-1.md");
    ASSERT_EQ(column->currentDetail(), Detail::TextEditor);
    EntryTextEditor *text = column->entryTextEditor();
    EXPECT_EQ(text->editor()->text(), model->body());
    EXPECT_TRUE(text->editor()->isEditable());
    EXPECT_TRUE(text->formatBar()->isVisible());
    EXPECT_FALSE(text->trashNotice()->isVisible());
    EXPECT_EQ(column->textEditor()->textView(), text->editor()->textView());

    // Typing goes into the model's body.
    text->editor()->textView()->setFocus();
    // The cursor goes to the end first, since the check below looks for the typed letters at the
    // end of the body.
    text->editor()->textView()->moveCursor(QTextCursor::End);
    QTest::keyClicks(text->editor()->textView(), "Neu");
    EXPECT_TRUE(model->body().endsWith("Neu"));
    EXPECT_TRUE(model->hasChanges());
    // Drops the typed letters, so that the data entries below are chosen with nothing left to
    // save.
    model->revert();

    for (const QString &entry : {QStringLiteral("src/data/team.json#zora"), QStringLiteral("src/content/orte/rathaus.yaml")}) {
        // "src/data/team.json#zora" contains "team" and belongs to that collection;
        // "src/content/orte/rathaus.yaml" does not and falls to "orte".
        const QString collection = entry.contains("team") ? "team" : "orte";
        model->setSidebarSelection(SidebarItem::collection(collection));
        model->setSelectedEntry(entry);
        EXPECT_EQ(column->currentDetail(), Detail::Form) << entry.toStdString();
        EXPECT_TRUE(column->form()->isVisible());
        EXPECT_FALSE(column->entryTextEditor()->isVisible());
    }
}

// An English site without locales: its layout's <html lang={SITE.lang}>
// names "en-US" in src/config.ts, and the text is checked in English.
TEST_F(EditorColumnTest, TheTextOfAnEnglishSiteIsCheckedInEnglish)
{
    // forLanguage gives nothing when the dictionary is missing. The test is then skipped, because
    // no word could be marked.
    if (!SpellChecker::forLanguage(QStringLiteral("en-US")))
        GTEST_SKIP() << "English dictionary not installed (scripts/install-deps)";
    site = copySite("english");
    model = makeModel();
    openSite(*model, site);
    column = std::make_unique<EditorColumn>(model.get());
    column->resize(900, 700);
    column->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(column.get()));
    selectEntry(SidebarItem::collection("posts"), "src/content/posts/first-frost.md");
    EXPECT_EQ(model->entryLanguage(), "en-US");
    MarkdownEditor *editor = column->entryTextEditor()->editor();
    EXPECT_EQ(editor->spellingLanguage(), "en-US");

    editor->textView()->setFocus();
    editor->textView()->moveCursor(QTextCursor::End);
    // The leading space keeps "Thiss" apart from the last word of the body, and the words after it
    // end it as a word of its own.
    QTest::keyClicks(editor->textView(), " Thiss is wrong.");
    QStringList marked;
    for (const TextRange &range : editor->misspellings())
        marked << editor->text().mid(range.location, range.length);
    // Comparing the whole list also proves that nothing else is marked, so the body of this
    // fixture entry has to stay free of spelling mistakes.
    EXPECT_EQ(marked, QStringList{"Thiss"});
}

TEST_F(EditorColumnTest, AMenuShowsItsTree)
{
    openVerein();
    selectEntry(SidebarItem::collection("menus"), "src/data/menus.json#main");
    EXPECT_EQ(column->currentDetail(), Detail::TreeEditor);
    // Stops the test here when there is no tree editor, before the next lines call into it.
    ASSERT_NE(column->treeEditor(), nullptr);
    EXPECT_TRUE(column->treeEditor()->isVisible());
    EXPECT_TRUE(column->treeEditor()->isEnabled());
    EXPECT_EQ(column->textEditor()->textView(), nullptr);
}

TEST_F(EditorColumnTest, MessagesAboutTheTextShowUnderIt)
{
    openVerein();
    selectEntry(SidebarItem::collection("news"), "src/content/news/eintrag-1.md");
    BodyWarnings *warnings = column->entryTextEditor()->warnings();
    EXPECT_TRUE(warnings->isHidden());
    model->setBody(model->body() + QStringLiteral("\n[Weg](/gibt-es-nicht/)\n"));
    // Validation runs some time after the body changes. Once the model has its messages the widget
    // is read without another wait, so it must take them over in the same step.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->validation()->bodyMessages().empty(); }, 10000));
    EXPECT_FALSE(warnings->isHidden());
    // Has to be an ASSERT: with fewer messages in the widget, reading the first one below could
    // run past the end.
    ASSERT_EQ(warnings->messages().size(), model->validation()->bodyMessages().size());
    EXPECT_EQ(warnings->messages()[0].text, model->validation()->bodyMessages()[0].text);
    EXPECT_TRUE(warnings->messages()[0].text.startsWith("Zeile ")) << warnings->messages()[0].text.toStdString();
}

// Other tests edit this same path under "news". Here it is chosen through the trash, so the
// sidebar item and not the path makes the editor read-only.
TEST_F(EditorColumnTest, AnEntryInTheTrashIsReadOnlyUnderTheTrashNotice)
{
    openVerein();
    model->setSidebarSelection(SidebarItem::trash());
    model->setSelectedEntry(QStringLiteral("src/content/news/eintrag-1.md"));
    ASSERT_EQ(column->currentDetail(), Detail::TextEditor);
    EntryTextEditor *text = column->entryTextEditor();
    EXPECT_FALSE(text->editor()->isEditable());
    EXPECT_TRUE(text->trashNotice()->isVisible());
    EXPECT_EQ(text->trashNotice()->accessibleName(),
              "Im Papierkorb: online nicht sichtbar. Wiederherstellen oder endgültig löschen.");
    EXPECT_FALSE(text->formatBar()->isVisible());
}

TEST_F(EditorColumnTest, TheStatusBarShowsTheStatusAndHidesWithoutOne)
{
    openVerein();
    // Clears whatever opening the site may have left as status, so the bar starts out hidden.
    model->setStatus(QString());
    EXPECT_FALSE(column->statusBar()->isVisible());
    model->setStatus(QStringLiteral("Gespeichert: eintrag-1.md"));
    EXPECT_TRUE(column->statusBar()->isVisible());
    EXPECT_EQ(column->statusBar()->statusText(), "Gespeichert: eintrag-1.md");
}

TEST_F(EditorColumnTest, ALongStatusWrapsSoAllOfItStaysReadable)
{
    openVerein();
    auto *label = column->statusBar()->findChild<QLabel *>("statusText");
    ASSERT_NE(label, nullptr);
    const QString status = "Auf diesem Computer gesichert, noch nicht hochgeladen (Server nicht erreichbar?): "
                           "Der Server antwortet nicht. Ravelsund versucht es beim nächsten Sichern wieder; "
                           "Veröffentlichen lädt alles hoch, sobald er wieder erreichbar ist.";
    model->setStatus(status);
    // The unit for counting lines: a label at least two of these high has wrapped, one below that
    // shows a single line.
    const int lineHeight = label->fontMetrics().height();
    // Narrower than the text (as with the fields pane open): all of it, on
    // as many lines as it needs, a line of its own as wide as the column.
    for (const int width : {700, 420}) {
        column->resize(width, 700);
        // Delivers the waiting layout requests at once, so that the label is measured at the new
        // width.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // heightForWidth is the height the wrapped text needs at the label's present width.
        // Anything lower would cut off its last lines.
        ASSERT_TRUE(QTest::qWaitFor([&] { return label->height() >= label->heightForWidth(label->width()); }, 2000))
            << width;
        EXPECT_EQ(label->text(), status);
        EXPECT_TRUE(label->wordWrap());
        EXPECT_GE(label->height(), 2 * lineHeight) << width;
        // Leaves at most 40 pixels for everything beside the text: in a column 420 wide the label
        // must get at least 380.
        EXPECT_GE(label->width(), column->width() - 40);
    }
    EXPECT_EQ(column->statusBar()->statusText(), status);

    // Wide enough: one line.
    column->resize(2400, 700);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Going back to one line shows that the height reached in the narrow column is not kept.
    ASSERT_TRUE(QTest::qWaitFor([&] { return label->height() < 2 * lineHeight; }, 2000)) << label->height();
    EXPECT_EQ(label->text(), status);
}

TEST_F(EditorColumnTest, ProjectFilesGetTheirModeHeaderAndPicture)
{
    openVerein();
    const QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50"/>)";
    writeFile("public/logo.SVG", svg);
    // Has the same bytes as logo.SVG but is expected without highlighting and without picture: the
    // ending decides, not the content. For ".SVG" upper case makes no difference.
    writeFile("public/logo.svgz", svg);
    writeFile("README.markdown", "# Lies mich\n");
    writeFile("notes.mdoc", "Notiz\n");
    writeFile("notes.txt", "Text\n");
    writeFile("dist/alt.txt", "gebaut\n");
    model->setSidebarSelection(SidebarItem::project(""));

    const struct
    {
        QString path;
        bool markdown;
        // Without a value the file gets no code highlighting, which holds for Markdown and plain
        // text alike.
        std::optional<SyntaxLanguage> language;
        bool picture;
        bool ignored;
    } cases[] = {
        {"public/logo.SVG", false, SyntaxLanguage::xml, true, false},
        {"public/logo.svgz", false, std::nullopt, false, false},
        {"README.markdown", true, std::nullopt, false, false},
        {"notes.mdoc", true, std::nullopt, false, false},
        {"notes.txt", false, std::nullopt, false, false},
        {"src/pages/index.astro", false, SyntaxLanguage::astro, false, false},
        {"dist/alt.txt", false, std::nullopt, false, true},
    };
    for (const auto &c : cases) {
        // Adds the path to every failure in this round, as the checks themselves do not name the
        // file.
        SCOPED_TRACE(c.path.toStdString());
        model->setSelectedFile(c.path);
        ProjectFileEditor *files = column->fileEditor();
        ASSERT_NE(files, nullptr);
        EXPECT_FALSE(files->showsBinaryPreview());
        EXPECT_TRUE(files->header()->isVisible());
        EXPECT_EQ(files->editor()->text(), model->fileText());
        EXPECT_EQ(files->editor()->isMarkdown(), c.markdown);
        EXPECT_EQ(files->formatButton()->isVisible(), c.markdown);
        EXPECT_EQ(files->editor()->codeLanguage(), c.language);
        EXPECT_EQ(files->svgPreview()->isVisible(), c.picture);
        EXPECT_EQ(files->ignoredLabel()->isVisible(), c.ignored);
    }
    // A page under src/pages says what it becomes.
    model->setSelectedFile(QStringLiteral("src/pages/index.astro"));
    EXPECT_TRUE(column->fileEditor()->pageNoteLabel()->isVisible());
    EXPECT_FALSE(column->fileEditor()->pageNoteLabel()->text().isEmpty());
}

// The raw view of an entry file: the front matter is no setext heading and
// the "~" of MDX imports strikes nothing through.
TEST_F(EditorColumnTest, TheRawViewOfAnEntryShowsItsFrontMatterAndImportsAsCode)
{
    openVerein();
    // Lines count from 0 in the checks below: 1 is "title: Roh", 3 and 4 are the imports, 6 is "#
    // Titel" and 8 is the text with "~weg~".
    writeFile("src/content/news/roh.mdx", "---\ntitle: Roh\n---\nimport Karte from '~/components/Karte.astro';\n"
                                          "import Bild from '~/assets/bild.astro';\n\n# Titel\n\nText ~weg~ hier.\n");
    model->setSidebarSelection(SidebarItem::project(""));
    model->setSelectedFile(QStringLiteral("src/content/news/roh.mdx"));
    ProjectFileEditor *files = column->fileEditor();
    ASSERT_NE(files, nullptr);
    MarkdownEditor *editor = files->editor();
    ASSERT_TRUE(editor->isMarkdown());
    EXPECT_TRUE(editor->hasFrontMatter());
    EXPECT_TRUE(editor->isMDX());
    QTextDocument *document = editor->textView()->document();
    // Gives the largest font size and whether anything is struck through in one line. It asks the
    // view's display formats, where the styling is kept.
    const auto looks = [&](int line) {
        const QTextBlock block = document->findBlockByNumber(line);
        // Stays 0 when no format sets a size. Such a line has the size of the body and passes the
        // "not larger" checks.
        int largest = 0;
        bool struck = false;
        for (const QTextLayout::FormatRange &range :
             editor->textView()->displayFormats().formats(block, DisplayFormats::Style)) {
            if (range.format.hasProperty(QTextFormat::FontPixelSize))
                largest = std::max(largest, range.format.intProperty(QTextFormat::FontPixelSize));
            struck = struck || range.format.fontStrikeOut();
        }
        return std::pair{largest, struck};
    };
    // pixelSize() is -1 for a font set in points, so these comparisons need a view whose font is
    // set in pixels.
    const int body = editor->textView()->font().pixelSize();
    EXPECT_LE(looks(1).first, body) << "title: is no heading";
    // Each import holds a single "~", so a strikethrough could only come from pairing the two
    // across the lines.
    EXPECT_FALSE(looks(3).second) << "the import is not struck through";
    EXPECT_FALSE(looks(4).second);
    EXPECT_GT(looks(6).first, body) << "the body's heading keeps its looks";
    EXPECT_TRUE(looks(8).second) << "and so does its strikethrough";

    // A .md file has no statements; its front matter is data all the same.
    writeFile("src/content/news/roh.md", "---\ntitle: Roh\n---\n\nText\n");
    model->setSelectedFile(QStringLiteral("src/content/news/roh.md"));
    // The editor and its document were fetched for the .mdx file and are used again here, so the
    // column must keep both when another file is chosen.
    EXPECT_TRUE(editor->hasFrontMatter());
    EXPECT_FALSE(editor->isMDX());
    EXPECT_LE(looks(1).first, body);
}

TEST_F(EditorColumnTest, AFileThatIsNoTextGetsAPreviewWithoutHeader)
{
    openVerein();
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // QImage::save creates no folders, so the target has to exist first.
    QDir().mkpath(site + "/public");
    ASSERT_TRUE(image.save(site + "/public/bild.png"));
    // Must exist before the buttons are clicked, as it records what they open and reveal.
    RecordingWorkspace workspace;
    model->setSidebarSelection(SidebarItem::project("public"));
    model->setSelectedFile(QStringLiteral("public/bild.png"));
    // Makes sure the model takes the picture for binary, since the preview checked below depends
    // on it.
    ASSERT_TRUE(model->project()->fileIsBinary());
    ProjectFileEditor *files = column->fileEditor();
    EXPECT_TRUE(files->showsBinaryPreview());
    EXPECT_FALSE(files->header()->isVisible());
    EXPECT_EQ(column->textEditor()->textView(), nullptr);
    EXPECT_EQ(files->binaryPreview()->findChild<QLabel *>("binaryFileName")->text(), "bild.png");
    files->binaryPreview()->findChild<QPushButton *>("openFileButton")->click();
    files->binaryPreview()->findChild<QPushButton *>("revealFileButton")->click();
    ASSERT_EQ(workspace.openedFiles.size(), 1);
    EXPECT_TRUE(workspace.openedFiles[0].endsWith("/public/bild.png"));
    ASSERT_EQ(workspace.revealed.size(), 1);
    EXPECT_TRUE(workspace.revealed[0].value(0).endsWith("/public/bild.png"));
}

// The height rises from 32 for one message to 68 for three and stops at 96, so five and eight
// messages take the same room and the rest is scrolled.
TEST(BodyWarnings, GrowsWithItsMessagesAndTakesRedForAnError)
{
    BodyWarnings warnings;
    const struct
    {
        int count;
        int height;
    } heights[] = {{1, 32}, {3, 68}, {5, 96}, {8, 96}};
    for (const auto &h : heights) {
        std::vector<BodyWarnings::Message> messages;
        for (int i = 0; i < h.count; ++i)
            messages.push_back({QStringLiteral("Zeile %1: Link führt ins Leere").arg(i + 1), true});
        warnings.setMessages(messages);
        EXPECT_EQ(BodyWarnings::maximumHeightFor(h.count), h.height);
        // The height from the table is an upper limit; the scroll area may be lower when its rows
        // need less.
        EXPECT_LE(warnings.findChild<QScrollArea *>()->height(), h.height);
        EXPECT_FALSE(warnings.hasErrors());
        EXPECT_EQ(warnings.accessibleName(), QStringLiteral("Links im Text: %1 Hinweise").arg(h.count));
    }
    // The flag is true for a mere hint and false for an error. One error among the messages is
    // enough for hasErrors().
    warnings.setMessages({{"Zeile 1: Bild fehlt", false}, {"Zeile 2: Alternativtext fehlt", true}});
    EXPECT_TRUE(warnings.hasErrors());
    EXPECT_FALSE(warnings.isHidden());
    warnings.setMessages({});
    EXPECT_TRUE(warnings.isHidden());
}

TEST(SVGDuvadid, KeepsTheLastPictureDimmedWhileTheSourceIsInvalid)
{
    SVGDuvadid preview;
    preview.setSource(R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="50"/>)");
    // setSource only notes that a picture is due. Until it is rendered the chip stays empty, and
    // renderNow does the work at once instead of waiting.
    EXPECT_TRUE(preview.renderPending());
    EXPECT_EQ(preview.chipText(), QString());
    preview.renderNow();
    EXPECT_TRUE(preview.isValid());
    EXPECT_EQ(preview.chipText(), "100 × 50");
    preview.setSource("<svg");
    preview.renderNow();
    EXPECT_FALSE(preview.isValid());
    // The source no longer parses, yet the picture from the valid one is still there; only the
    // chip tells of the problem.
    EXPECT_TRUE(preview.hasImage());
    EXPECT_EQ(preview.chipText(), "SVG ist gerade ungültig");

    // A new preview has no earlier picture to fall back on, so it shows the same message without
    // an image.
    SVGDuvadid fresh;
    fresh.setSource("kein svg");
    fresh.renderNow();
    EXPECT_FALSE(fresh.hasImage());
    EXPECT_EQ(fresh.chipText(), "SVG ist gerade ungültig");
    EXPECT_EQ(fresh.accessibleName(), "Vorschau der SVG-Datei");
}

TEST(Checkerboard, DrawsSquaresPastTheEdge)
{
    // The numbers fit whole squares of 8 plus one more: 300 / 8 gives 37, so 38 across, and 150 /
    // 8 gives 18, so 19 down. A size of 16 by 8 divides evenly and still gets the extra one, 3 by
    // 2.
    EXPECT_EQ(Checkerboard::squares(QSize(300, 150)), QSize(38, 19));
    EXPECT_EQ(Checkerboard::squares(QSize(16, 8)), QSize(3, 2));
}

TEST_F(EditorColumnTest, TheBannerTellsOfAChangeOnDiskAndOffersTheWayOut)
{
    openVerein();
    const QString entry = "src/content/news/eintrag-1.md";
    selectEntry(SidebarItem::collection("news"), entry);
    DocumentBanner *banner = column->banner();
    ASSERT_TRUE(banner);
    EXPECT_FALSE(banner->isVisible());

    // Changed by another program while edits are pending.
    model->setBody(model->body() + "Mein Absatz.\n");
    // Comes after the edit to the body, so the file changes on disk while the model holds unsaved
    // text. That is the conflict the banner reports.
    writeFile(entry, "---\ntitle: Andere Fassung\n---\n\nVon woanders.\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return banner->isVisible(); }, 5000));
    EXPECT_EQ(banner->text()->text(), "Die Datei wurde von einem anderen Programm geändert. Deine Änderungen sind noch "
                                      "nicht gesichert.");
    EXPECT_EQ(banner->firstButton()->text(), "Neu laden");
    EXPECT_EQ(banner->secondButton()->text(), "Meine Fassung behalten");
    // Keeping the edits writes them over the other version, unasked.
    RecordingDialogPresenter presenter;
    banner->secondButton()->click();
    // Waits for both: no changes left and no save running. Only then is the file on disk worth
    // reading.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->hasChanges() && !model->isSaving(); }, 10000));
    // The presenter lives to the end of the test and would have recorded a question, so this
    // covers both ways out of the banner.
    EXPECT_TRUE(presenter.requests.isEmpty());
    EXPECT_FALSE(banner->isVisible());
    QFile written(site + "/" + entry);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    EXPECT_TRUE(text.contains("Mein Absatz.")) << text.toStdString();
    // Closes the file before it is removed further down, as some systems refuse to delete an open
    // one.
    written.close();

    // Gone while edits are pending: saved anew, or discarded.
    model->setBody(model->body() + "Noch einer.\n");
    QFile::remove(site + "/" + entry);
    ASSERT_TRUE(QTest::qWaitFor([&] { return banner->isVisible(); }, 5000));
    EXPECT_EQ(banner->text()->text(), "Die Datei wurde von einem anderen Programm gelöscht oder umbenannt. Deine "
                                      "Änderungen sind nur hier im Editor.");
    EXPECT_EQ(banner->firstButton()->text(), "Neu sichern");
    EXPECT_EQ(banner->secondButton()->text(), "Verwerfen");
    banner->secondButton()->click();
    // With the file gone there is no saved version to return to, so discarding also clears the
    // selection.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->selectedEntry(); }, 10000));
    EXPECT_FALSE(model->hasChanges());
    EXPECT_FALSE(banner->isVisible());
    EXPECT_TRUE(presenter.requests.isEmpty());
}

} // namespace
} // namespace Ravelsund

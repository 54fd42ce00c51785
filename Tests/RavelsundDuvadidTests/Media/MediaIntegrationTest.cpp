/*
 * Takes pictures through the whole main window, from a drop or an import to the reference in the
 * text and the copy beside the entry. openMedia() copies a site, adds media to it and opens it,
 * and pickEntry() then selects a blog entry and waits until it has loaded; the tests call them in
 * that order. Importing runs in the background, so results are waited for. The pictures to be
 * imported start out in a separate temporary folder, so what turns up in the site was put there by
 * the import.
 */
#include "Window/MainWindow.h"
#include "Model/Document/EntryLoading.h"
#include "Model/Opening/SiteOpening.h"
#include "Model/Document/DraftValidation.h"

#include "Editors/EditorController.h"
#include "Editors/FileDropTextView.h"
#include "Editors/MarkdownEditor.h"
#include "Media/ExifLocation.h"
#include "Media/MediaStrip.h"
#include "Model/Lists/SidebarItem.h"
#include "Model/SiteFixture.h"
#include "Support/HeifWriter.h"
#include "Support/MediaFiles.h"
#include "Window/ContentView.h"
#include "Window/EditorColumn.h"
#include "Window/EntryTextEditor.h"

#include <QApplication>
#include <QDropEvent>
#include <QImageReader>
#include <QMimeData>
#include <QTest>

namespace Ravelsund {
namespace {

class MediaIntegration : public Testing::SiteFixture
{
protected:
    void SetUp() override
    {
        Testing::SiteFixture::SetUp();
        // The flag is static and outlives the window, so it is set before one is built and set
        // back in TearDown for the tests that follow.
        MainWindow::setDidAutoOpen(true);
    }
    void TearDown() override
    {
        // The window goes first, while the fixture whose site it has open is still set up.
        window.reset();
        MainWindow::setDidAutoOpen(false);
        SiteFixture::TearDown();
    }

    // Returns void because the ASSERT macros need that.
    void openMedia()
    {
        site = copySite("medien");
        // The media are added before the site is opened, so that they are there when it is first
        // read.
        Testing::addFixtureMedia(site);
        window = std::make_unique<MainWindow>();
        window->resize(1280, 800);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->model().launch(window->model().siteOpening()->open(site));
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->model().root() && !window->model().siteOpening()->info(); }, 20000));
        // The save shortcut sent later needs an active window to reach its action.
        QApplication::setActiveWindow(window.get());
    }

    void pickEntry(const QString &entry)
    {
        SiteModel &model = window->model();
        // The collection is chosen before the entry, since the entry is one of its items. The
        // second function keeps its own copy of the entry's path and so does not depend on the
        // caller's string.
        model.changeSelection([&model] { model.setSidebarSelection(SidebarItem::collection("blog")); });
        model.changeSelection([&model, entry] { model.setSelectedEntry(entry); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.draft().empty() && !model.entryLoading()->visible(); }, 10000));
    }

    EntryTextEditor *textEditor() const { return window->content()->editorColumn()->entryTextEditor(); }

    QString site;
    std::unique_ptr<MainWindow> window;
    QTemporaryDir away;
};

TEST_F(MediaIntegration, APhotoDroppedOnTheTextLandsBesideTheEntryAtTheDropPoint)
{
    const std::optional<QByteArray> heic = Testing::heicOf(Testing::picture(1600, 1200));
    if (!heic)
        GTEST_SKIP() << "no HEVC encoder installed";
    const QString photo = away.filePath("IMG_0001.HEIC");
    ASSERT_TRUE(Testing::writeFile(photo, *heic));
    openMedia();
    pickEntry("src/content/blog/leer.md");
    SiteModel &model = window->model();
    ASSERT_EQ(model.body(), "Hier steht nur Text.\n");

    // Dropped at the end of the first line.
    FileDropTextView *view = textEditor()->editor()->textView();
    QTextCursor end(view->document());
    // Position 20, behind the full stop and before the line break. The cursor is a separate object
    // that serves to find the point on screen; the caret of the view does not move.
    end.setPosition(int(QString("Hier steht nur Text.").size()));
    const QPoint point = view->cursorRect(end).center();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(photo)});
    QDragEnterEvent enter(point, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // A real drag enters before it drops, so both events are sent, and to the viewport, whose
    // coordinates cursorRect() uses.
    QApplication::sendEvent(view->viewport(), &enter);
    QDropEvent drop(QPointF(point), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &drop);
    ASSERT_TRUE(drop.isAccepted());

    // The drop is accepted at once, but the reference appears only after the picture has been
    // converted and copied. If that fails, the model's error message explains the timeout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.body().contains("img-0001.jpg"); }, 15000))
        << model.errorMessage().value_or(QString()).toStdString();
    // The reference gets a line of its own after the text. IMG_0001.HEIC has become img-0001.jpg:
    // lower case, a hyphen for the underscore, and JPEG as the format.
    EXPECT_EQ(model.body(), "Hier steht nur Text.\n![](./img-0001.jpg)\n");
    const QString written = site + "/src/content/blog/img-0001.jpg";
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(QImageReader(written).format(), "jpeg");
    EXPECT_FALSE(ExifLocation::hasLocation(bytes)) << "no GPS position in the copy";

    // The validation points out the empty description; the strip shows the
    // file as used.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (const auto &message : model.validation()->bodyMessages()) {
                if (message.text.startsWith("Zeile 2: Bild ohne Beschreibung"))
                    return true;
            }
            return false;
        },
        5000));
    MediaStrip *strip = textEditor()->mediaStrip();
    ASSERT_TRUE(strip);
    ASSERT_EQ(strip->tiles().size(), 1u);
    EXPECT_EQ(strip->tiles().front().item.path, "src/content/blog/img-0001.jpg");
    EXPECT_TRUE(strip->tiles().front().used);

    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.hasChanges(); }, 10000));
    QFile entry(site + "/src/content/blog/leer.md");
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    // Reads the saved file from disk instead of asking the model. It may hold more than the body,
    // hence contains().
    EXPECT_TRUE(entry.readAll().contains("Hier steht nur Text.\n![](./img-0001.jpg)\n"));
}

TEST_F(MediaIntegration, ReferencesGoOnlyIntoTheEntryTheyWereMadeFor)
{
    openMedia();
    pickEntry("src/content/blog/leer.md");
    SiteModel &model = window->model();
    const QString picture = away.filePath("Bild.png");
    ASSERT_TRUE(Testing::writeFile(picture, Testing::encoded(Testing::picture(2000, 1500), "png")));
    // The import runs while the user moves on to another entry.
    textEditor()->importAndInsert({picture}, 0);
    pickEntry("src/content/blog/start.md");
    // Waits for the import itself, because the text shown now is expected not to change and offers
    // nothing to wait for.
    SiteModel::finishRunningTasks(std::chrono::seconds(10));
    // The copy is still made in the folder of leer.md. Only the reference is left out, so start.md
    // stays without changes.
    EXPECT_TRUE(QFileInfo::exists(site + "/src/content/blog/bild.png"));
    EXPECT_FALSE(model.body().contains("bild.png")) << "not inserted into the entry shown now";
    EXPECT_FALSE(model.hasChanges());

    // The strip inserts at the caret, as one line of its own.
    pickEntry("src/content/blog/reise/index.md");
    FileDropTextView *view = textEditor()->editor()->textView();
    QTextCursor cursor(view->document());
    cursor.setPosition(0);
    // Moving the cursor object does not move the caret until it is set on the view, and the strip
    // inserts at the caret.
    view->setTextCursor(cursor);
    textEditor()->mediaStrip()->insert("src/content/blog/reise/Karte.png");
    // Karte.png lies in the entry's own folder, so the reference is "./Karte.png". It is already
    // part of the site, so its name stays as it is, capital included.
    EXPECT_TRUE(model.body().startsWith("![](./Karte.png)\nWir sind früh losgefahren.")) << model.body().toStdString();
}

} // namespace
} // namespace Ravelsund

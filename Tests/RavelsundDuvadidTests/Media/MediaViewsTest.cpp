#include "Media/MediaDetailView.h"
#include "Media/MediaDuvadid.h"
#include "Media/MediaLargePreview.h"
#include "Media/MediaLibraryView.h"
#include "Media/MediaTileModel.h"
#include "Media/MediaStrip.h"
#include "Media/MediaThumbnail.h"
#include "Media/MediaTileDelegate.h"

#include "Platform/SymbolIcon.h"
#include "Model/SiteFixture.h"
#include "Model/Media/SiteMedia.h"
#include "Support/MediaFiles.h"
#include "Support/RecordingWorkspace.h"

#include "Platform/ContentUnavailableView.h"

#include <QComboBox>
#include <QScrollBar>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>

namespace Ravelsund {
namespace {

using Testing::awaitTask;

class MediaViews : public Testing::SiteFixture
{
protected:
    void openMedia()
    {
        site = copySite("medien");
        Testing::addFixtureMedia(site);
        model = makeModel();
        openSite(*model, site);
    }

    void selectEntry(const QString &entry)
    {
        model->setSidebarSelection(SidebarItem::collection("blog"));
        model->setSelectedEntry(entry);
        awaitTask(model->loadSelectedEntry());
    }

    static QStringList column(QAbstractItemModel *items, int role)
    {
        QStringList values;
        for (int row = 0; row < items->rowCount(); ++row)
            values << items->index(row, 0).data(role).toString();
        return values;
    }

    static QModelIndex rowOf(QAbstractItemModel *items, const QString &path)
    {
        for (int row = 0; row < items->rowCount(); ++row) {
            if (items->index(row, 0).data(MediaTileDelegate::PathRole).toString() == path)
                return items->index(row, 0);
        }
        return {};
    }

    QString outside(const QString &name, const QByteArray &bytes)
    {
        const QString path = away.filePath(name);
        Testing::writeFile(path, bytes);
        return path;
    }

    QString site;
    std::shared_ptr<SiteModel> model;
    QTemporaryDir away;
    RecordingWorkspace workspace;
};

// ---- The media strip ----

TEST_F(MediaViews, TheStripListsUsedFilesThenPublicOnesThenTheUnused)
{
    openMedia();
    selectEntry("src/content/blog/reise/index.md");
    model->setBody(model->body() + "\n![](/images/logo.png)\n");
    QStringList inserted;
    MediaStrip strip(model.get(), false, [&](const QString &reference) { inserted << reference; });
    auto *items = strip.view()->model();
    EXPECT_EQ(column(items, MediaTileDelegate::PathRole),
              (QStringList{"src/content/blog/reise/Karte.png", "src/content/blog/reise/bild.jpg",
                           "src/content/blog/reise/notizen.txt", "public/images/logo.png"}));
    EXPECT_EQ(column(items, MediaTileDelegate::ReferenceRole),
              (QStringList{"./Karte.png", "./bild.jpg", "./notizen.txt", "/images/logo.png"}));
    EXPECT_EQ(items->index(0, 0).data(Qt::ToolTipRole).toString(), "Karte.png · Klick: Vorschau, Doppelklick: einfügen");

    strip.setShowUnused(true);
    ASSERT_EQ(items->rowCount(), 5);
    const QModelIndex unused = items->index(4, 0);
    EXPECT_EQ(unused.data(MediaTileDelegate::PathRole).toString(), "src/content/blog/reise/LIZENZ");
    EXPECT_FALSE(unused.data(MediaTileDelegate::UsedRole).toBool());
    EXPECT_EQ(unused.data(MediaTileDelegate::CaptionRole).toString(), "nicht verwendet");
    EXPECT_EQ(unused.data(Qt::ToolTipRole).toString(),
              "LIZENZ · nicht verwendet · Klick: Vorschau, Doppelklick: einfügen");

    // A drag carries the Markdown of the reference.
    std::unique_ptr<QMimeData> image(items->mimeData({items->index(0, 0)}));
    EXPECT_EQ(image->text(), "![](./Karte.png)");
    std::unique_ptr<QMimeData> file(items->mimeData({items->index(2, 0)}));
    EXPECT_EQ(file->text(), "[notizen.txt](./notizen.txt)");

    // Typing a reference into the text marks the file used at once.
    model->setBody(model->body() + "\n[Lizenz](./LIZENZ)\n");
    EXPECT_TRUE(items->index(3, 0).data(MediaTileDelegate::UsedRole).toBool());

    // A double click inserts and leaves no popover open.
    strip.preview("src/content/blog/reise/Karte.png");
    ASSERT_TRUE(strip.popover());
    strip.preview("src/content/blog/reise/bild.jpg");
    EXPECT_EQ(strip.previewed(), "src/content/blog/reise/bild.jpg");
    EXPECT_TRUE(items->index(1, 0).data(MediaTileDelegate::SelectedRole).toBool());
    EXPECT_FALSE(items->index(0, 0).data(MediaTileDelegate::SelectedRole).toBool());
    strip.insert("public/images/logo.png");
    EXPECT_EQ(inserted, QStringList{"/images/logo.png"});
    EXPECT_FALSE(strip.previewed());
    QTest::qWait(10);
    EXPECT_FALSE(strip.popover());
}

TEST_F(MediaViews, AnEntryWithoutShownMediaHasNoBand)
{
    openMedia();
    selectEntry("src/content/blog/leer.md");
    MediaStrip strip(model.get(), true, {});
    EXPECT_TRUE(strip.tiles().empty());
    EXPECT_EQ(strip.height(), 0);
    EXPECT_FALSE(strip.isVisibleTo(nullptr));
    // Only unused files beside it while they are not asked for: no band.
    model->setSelectedEntry(std::nullopt);
    selectEntry("src/content/blog/reise/index.md");
    model->setBody(QString());
    model->setDraft({});
    MediaStrip hidden(model.get(), false, {});
    EXPECT_TRUE(hidden.tiles().empty());
}

TEST_F(MediaViews, AVerticalWheelTurnScrollsTheBandSideways)
{
    openMedia();
    selectEntry("src/content/blog/reise/index.md");
    MediaStrip strip(model.get(), true, {});
    strip.resize(200, MediaStrip::bandHeight);
    strip.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
    ASSERT_GT(strip.maxOffset(), 60);
    const int max = strip.maxOffset();
    struct Case
    {
        const char *name;
        int start;
        QPoint angle;
        QPoint pixels;
        bool taken;
        int expected;
    };
    const Case cases[] = {
        {"notch towards the start", 50, {0, 120}, {}, true, 14},
        {"notch towards the end", 10, {0, -120}, {}, true, 46},
        {"stops at the start", 10, {0, 120}, {}, true, 0},
        {"stops at the end", max - 10, {0, -120}, {}, true, max},
        {"precise deltas as they come", 50, {0, 20}, {0, 7}, true, 43},
        {"sideways swipe goes on", 50, {120, 0}, {}, false, 50},
        {"diagonal mostly sideways goes on", 50, {120, 60}, {}, false, 50},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        strip.view()->horizontalScrollBar()->setValue(c.start);
        EXPECT_EQ(strip.mapWheel(c.angle, c.pixels), c.taken);
        EXPECT_EQ(strip.offset(), c.expected);
    }
    // Every tile fits: the turn goes on to the views behind.
    strip.resize(1200, MediaStrip::bandHeight);
    QTest::qWait(20);
    EXPECT_EQ(strip.maxOffset(), 0);
    EXPECT_FALSE(strip.mapWheel({0, 120}, {}));
}

TEST_F(MediaViews, ThePopoverTellsSizesOriginAndUseAndInsertsOnReturn)
{
    openMedia();
    const QString picture = outside("breit.png", Testing::encoded(Testing::picture(1920, 1080), "png"));
    const QString size = QLocale().formattedDataSize(QFileInfo(picture).size(), 1, QLocale::DataSizeSIFormat);
    EXPECT_EQ(MediaDuvadid::details(picture), "1920 × 1080 px · " + size);
    const QString sound = outside("ton.mp3", Testing::mp3());
    EXPECT_EQ(MediaDuvadid::details(sound), QLocale().formattedDataSize(QFileInfo(sound).size(), 1, QLocale::DataSizeSIFormat));
    EXPECT_EQ(MediaDuvadid::details(away.filePath("fehlt.png")), "");

    MediaDuvadid publicFile({"public/images/logo.png", site + "/public/images/logo.png", "/images/logo.png"}, true);
    ASSERT_TRUE(publicFile.originLabel());
    EXPECT_EQ(publicFile.originLabel()->text(), "Aus public/, im Text als /images/logo.png");
    EXPECT_EQ(publicFile.usedLabel()->text(), "Im Eintrag verwendet");
    EXPECT_EQ(publicFile.revealButton()->toolTip(), "Im Dateimanager zeigen");

    MediaDuvadid beside({"src/content/blog/reise/LIZENZ", site + "/src/content/blog/reise/LIZENZ", std::nullopt}, false);
    EXPECT_FALSE(beside.originLabel());
    EXPECT_EQ(beside.usedLabel()->text(), "Im Eintrag nicht verwendet");
    EXPECT_EQ(beside.usedLabel()->property(SymbolIcon::symbolProperty).toString(), "circle.dashed");
    int inserts = 0;
    QObject::connect(&beside, &MediaDuvadid::insertRequested, [&] { ++inserts; });
    QTest::keyClick(&beside, Qt::Key_Return);
    EXPECT_EQ(inserts, 1);
}

TEST_F(MediaViews, TheLargePreviewStepsThroughTheFiles)
{
    openMedia();
    const QStringList files{site + "/src/content/blog/reise/Karte.png", site + "/public/docs/preise.pdf",
                            site + "/src/assets/ton/intro.mp3"};
    auto *preview = new MediaLargePreview(files, 0);
    preview->show();
    EXPECT_FALSE(preview->openButton()->isVisibleTo(preview));
    QTest::keyClick(preview, Qt::Key_Right);
    QTest::keyClick(preview, Qt::Key_Right);
    EXPECT_EQ(preview->currentFile(), files[2]);
    EXPECT_TRUE(preview->openButton()->isVisibleTo(preview)) << "a sound shows its icon with Öffnen";
    QTest::keyClick(preview, Qt::Key_Right);
    EXPECT_EQ(preview->currentIndex(), 2);
    QTest::keyClick(preview, Qt::Key_Left);
    EXPECT_EQ(preview->currentFile(), files[1]);
    preview->close();
}

// ---- The media library ----

TEST_F(MediaViews, TheLibraryListsFoldersAndFilesOfTheFolderShown)
{
    openMedia();
    MediaLibraryView library(model.get(), MediaLibraryView::Purpose::Browse);
    auto *tiles = library.tiles();
    EXPECT_EQ(column(tiles, Qt::DisplayRole), (QStringList{"public", "src"}));
    EXPECT_FALSE(library.pathButtons().first()->isEnabled()) << "Medien is the folder shown";

    library.setFolder("src/assets");
    EXPECT_EQ(column(tiles, Qt::DisplayRole), (QStringList{"ton", "hero.jpg", "unbenutzt.webp"}));
    EXPECT_EQ(column(tiles, MediaTileDelegate::CaptionRole), (QStringList{"1 Datei", "src/", "nicht verwendet"}));
    EXPECT_FALSE(tiles->index(2, 0).data(MediaTileDelegate::UsedRole).toBool());
    const QList<QPushButton *> bar = library.pathButtons();
    ASSERT_EQ(bar.size(), 3);
    EXPECT_EQ(bar[1]->text(), "src");
    EXPECT_FALSE(bar[2]->isEnabled()) << "the folder shown";
    bar[1]->click();
    EXPECT_EQ(library.folder(), "src");

    library.setFolder("src/content/blog/reise");
    EXPECT_EQ(rowOf(tiles, "src/content/blog/reise/Karte.png").data(Qt::ToolTipRole).toString(),
              "src/content/blog/reise/Karte.png\nAlt: Karte der Route");

    // Clicks: a folder opens, a file becomes the selected one, a double
    // click opens it.
    library.setFolder("");
    library.clickTile("public");
    EXPECT_EQ(library.folder(), "public");
    library.setFolder("public/images");
    library.clickTile("public/images/logo.png");
    EXPECT_EQ(model->media()->selectedMedia(), "public/images/logo.png");
    EXPECT_TRUE(rowOf(tiles, "public/images/logo.png").data(MediaTileDelegate::SelectedRole).toBool());
    EXPECT_FALSE(rowOf(tiles, "public/images/logo.svg").data(MediaTileDelegate::SelectedRole).toBool());
    library.doubleClickTile("public/images/logo.png");
    EXPECT_EQ(workspace.openedFiles, QStringList{site + "/public/images/logo.png"});
}

TEST_F(MediaViews, SearchAndTheUnusedFilterListAcrossFolders)
{
    openMedia();
    MediaLibraryView library(model.get(), MediaLibraryView::Purpose::Browse);
    auto *tiles = library.tiles();
    struct Case
    {
        QString search;
        MediaLibraryView::Filter filter;
        QString folder;
        QStringList paths;
    };
    using F = MediaLibraryView::Filter;
    const Case cases[] = {
        // One word in the path, one in an alternative text; case and
        // diacritics ignored.
        {"reise MOWEN", F::All, "", {"src/content/blog/reise/bild.jpg"}},
        // The title of the entry that uses the files.
        {"willkommen", F::All, "", {"public/docs/preise.pdf", "public/images/logo.png", "src/assets/hero.jpg"}},
        {"willkommen", F::Unused, "", {}},
        // Unused files below the folder, subfolders included.
        {"", F::Unused, "src/assets", {"src/assets/ton/intro.mp3", "src/assets/unbenutzt.webp"}},
        {"", F::Unused, "public/images", {"public/images/logo.svg"}},
        {"", F::Unused, "public/images/team", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.search + " in " + c.folder).toStdString());
        library.setFolder(c.folder);
        library.setFilter(c.filter);
        library.setSearch(c.search);
        QStringList paths = column(tiles, MediaTileDelegate::PathRole);
        std::sort(paths.begin(), paths.end());
        EXPECT_EQ(paths, c.paths);
        EXPECT_TRUE(library.isFlat());
        EXPECT_EQ(library.pathBar()->isVisibleTo(&library), c.search.isEmpty());
        if (!c.paths.isEmpty())
            EXPECT_EQ(tiles->index(0, 0).data(MediaTileDelegate::CaptionRole).toString(),
                      MediaLibrary::folder(tiles->index(0, 0).data(MediaTileDelegate::PathRole).toString()));
    }
    library.setFilter(F::Unused);
    library.setSearch("");
    library.setFolder("public/images/team");
    EXPECT_EQ(library.emptyState()->title(), "Alle Medien werden verwendet");
    library.setFilter(F::All);
    library.setSearch("gibtsnicht");
    EXPECT_EQ(library.emptyState()->title(), "Keine Ergebnisse für „gibtsnicht“");
    model->media()->setMediaFiles({});
    EXPECT_EQ(library.emptyState()->title(), "Keine Medien");
}

TEST_F(MediaViews, TheFolderFallsBackWhenItsLastFileDisappears)
{
    openMedia();
    MediaLibraryView library(model.get(), MediaLibraryView::Purpose::Browse);
    library.setFolder("src/assets/ton");
    QFile::remove(site + "/src/assets/ton/intro.mp3");
    awaitTask(model->reloadEntries());
    EXPECT_EQ(library.folder(), "");
}

TEST_F(MediaViews, PickModeChoosesInsertsAndCancels)
{
    openMedia();
    selectEntry("src/content/blog/reise/index.md");
    QStringList picks;
    MediaLibraryView library(model.get(), MediaLibraryView::Purpose::Pick, [&](const QString &path) { picks << path; });
    int cancels = 0;
    QObject::connect(&library, &MediaLibraryView::cancelled, [&] { ++cancels; });
    library.resize(700, 500);
    library.show();
    EXPECT_EQ(library.folder(), "src/content/blog/reise") << "opens at the entry's folder";
    EXPECT_EQ(library.pickBarText(), "Datei wählen");
    EXPECT_FALSE(library.insertButton()->isEnabled());

    library.setFolder("src/assets");
    library.clickTile("src/assets/hero.jpg");
    EXPECT_EQ(library.picked(), "src/assets/hero.jpg");
    EXPECT_EQ(library.pickBarText(), "../../../assets/hero.jpg");
    EXPECT_FALSE(model->media()->selectedMedia()) << "picking leaves the library's selection alone";
    EXPECT_TRUE(library.insertButton()->isEnabled());
    QTest::keyClick(&library, Qt::Key_Return);
    EXPECT_EQ(picks, QStringList{"src/assets/hero.jpg"});
    QTest::keyClick(&library, Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    library.doubleClickTile("src/assets/unbenutzt.webp");
    EXPECT_EQ(picks.last(), "src/assets/unbenutzt.webp");
    EXPECT_EQ(library.picked(), "src/assets/hero.jpg");

    // An upload chooses the new file without picking it.
    library.upload({outside("neu.png", Testing::encoded(Testing::picture(50, 40), "png"))});
    SiteModel::finishRunningTasks(std::chrono::seconds(10));
    EXPECT_EQ(library.picked(), "src/assets/neu.png");
    EXPECT_EQ(picks.size(), 2);

    // An entry whose folder holds no media opens the site folder.
    selectEntry("src/content/blog/leer.md");
    MediaLibraryView other(model.get(), MediaLibraryView::Purpose::Pick, {});
    other.show();
    EXPECT_EQ(other.folder(), "");
}

TEST_F(MediaViews, DroppedFilesAreUploadedAndAWebAddressIsRefused)
{
    openMedia();
    MediaLibraryView library(model.get(), MediaLibraryView::Purpose::Browse);
    library.resize(700, 500);
    library.show();
    library.setFolder("public/images");
    library.setSearch("logo");

    QMimeData web;
    web.setUrls({QUrl("https://example.org/bild.png")});
    QDragEnterEvent enterWeb(QPoint(50, 50), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&library, &enterWeb);
    EXPECT_FALSE(enterWeb.isAccepted());
    QDropEvent dropWeb(QPointF(50, 50), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&library, &dropWeb);
    EXPECT_FALSE(dropWeb.isAccepted());

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(outside("Eins.png", Testing::encoded(Testing::picture(40, 30), "png"))),
                   QUrl::fromLocalFile(outside("Zwei.jpg", Testing::encoded(Testing::picture(40, 30), "jpeg")))});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&library, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(library.isDropTargeted());
    EXPECT_TRUE(library.dropOverlay()->isVisible());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&library, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(library.dropOverlay()->isVisible());
    SiteModel::finishRunningTasks(std::chrono::seconds(10));
    EXPECT_TRUE(QFileInfo::exists(site + "/public/images/eins.png"));
    EXPECT_TRUE(QFileInfo::exists(site + "/public/images/zwei.jpg"));
    EXPECT_EQ(library.search(), "");
    EXPECT_EQ(library.filter(), MediaLibraryView::Filter::All);
    EXPECT_EQ(library.folder(), "public/images");
    EXPECT_EQ(model->media()->selectedMedia(), "public/images/eins.png");
}

// ---- The detail view ----

TEST_F(MediaViews, TheDetailViewShowsOriginUsersAndJumpsToAnEntry)
{
    openMedia();
    MediaDetailView detail(model.get());
    detail.resize(600, 800);
    detail.show();
    detail.setPath("public/images/logo.png");
    EXPECT_EQ(detail.nameLabel()->text(), "logo.png");
    EXPECT_EQ(detail.originLabel()->property(SymbolIcon::symbolProperty).toString(), "globe");
    EXPECT_EQ(detail.originLabel()->text(), "Aus public/: wird unverändert ausgeliefert und über die Adresse eingebunden.");
    EXPECT_EQ(detail.heading()->text(), "Verwendet in 2 Einträgen");
    QStringList rows;
    for (QPushButton *button : detail.entryButtons())
        rows << button->text();
    EXPECT_EQ(rows, (QStringList{"src/content/blog/start.md", "src/content/orte/bootshaus.toml"}));
    EXPECT_TRUE(detail.thumbnail()->isVisibleTo(&detail));
    EXPECT_TRUE(detail.nameLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);

    detail.setPath("src/assets/unbenutzt.webp");
    EXPECT_EQ(detail.originLabel()->property(SymbolIcon::symbolProperty).toString(), "wand.and.stars");
    EXPECT_EQ(detail.heading()->text(), "Von keinem Eintrag verwendet");
    EXPECT_TRUE(detail.entryButtons().isEmpty());

    detail.setPath("src/content/blog/reise/Karte.png");
    EXPECT_EQ(detail.heading()->text(), "Verwendet in 1 Eintrag");

    detail.setPath("src/assets/fehlt.webp");
    EXPECT_FALSE(detail.thumbnail()->isVisibleTo(&detail));
    EXPECT_FALSE(detail.buttonRow()->isVisibleTo(&detail));

    detail.setPath("public/images/logo.png");
    detail.entryButtons().first()->click();
    EXPECT_EQ(model->selectedEntry(), "src/content/blog/start.md");
    EXPECT_EQ(model->sidebarSelection(), SidebarItem::collection("blog"));
}

} // namespace
} // namespace Ravelsund

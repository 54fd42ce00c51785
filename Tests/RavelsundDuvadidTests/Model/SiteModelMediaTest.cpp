/*
 * Drives a SiteModel and its media part against a throwaway copy of the "medien" site and checks
 * what ends up on disk, in the lookup tables and in the messages. A test usually opens the copy,
 * selects an entry and waits for its load, because the choice of sidebar item and entry decides
 * whether files can be placed at all. Source files are made in a second temporary folder and
 * handed to an import, which answers with references for the entry, or to an upload, which answers
 * with paths in the site. Work that goes on after the awaited task, such as the rescan behind an
 * import, has to be finished explicitly before its result is checked.
 */
#include "Model/Media/SiteMedia.h"
#include "Model/Media/MediaItem.h"
#include "Model/SiteModel.h"
#include "Model/Git/GitWorkspace.h"
#include "SiteFixture.h"
#include "Support/HeifWriter.h"
#include "Support/MediaFiles.h"

#include "Media/ExifLocation.h"
#include "Media/MediaThumbnail.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Ravelsund;
using Testing::awaitTask;

namespace {

// Holds the two folders a test works with: the site copy that the model opens and a separate place
// for files that come from elsewhere. Tests reach the copy through m_site, so openMedia has to run
// before any path is built from it.
class SiteModelMedia : public Testing::SiteFixture
{
protected:
    // A copy of the media fixture with its files, opened.
    std::shared_ptr<SiteModel> openMedia(const std::function<void(const QString &)> &prepare = {})
    {
        // The order matters: prepare runs after the media files are in place but before the site
        // is opened, so a configuration or extra file it writes is already there for the first
        // load and scan.
        m_site = copySite("medien");
        Testing::addFixtureMedia(m_site);
        if (prepare)
            prepare(m_site);
        auto model = makeModel();
        openSite(*model, m_site);
        return model;
    }

    // Sets the sidebar item before the entry and returns only when the load has ended, so a test
    // can read the draft or the files beside the entry straight away.
    static void selectEntry(SiteModel &model, const QString &collection, const QString &entry)
    {
        model.setSidebarSelection(SidebarItem::collection(collection));
        model.setSelectedEntry(entry);
        awaitTask(model.loadSelectedEntry());
    }

    // The name may contain a folder, as in "eins/Foto.jpg" and "zwei/Foto.jpg". That is how a test
    // gets two sources with the same file name.
    QString outside(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_outside.filePath(name);
        Testing::writeFile(path, bytes);
        return path;
    }

    // Keeps the order of the items, so comparing the result with a list also checks the sorting.
    static QStringList paths(const std::vector<MediaItem> &items)
    {
        QStringList result;
        for (const MediaItem &item : items)
            result << item.path;
        return result;
    }

    // Set anew by each openMedia call; a test that opens several copies in turn sees only the
    // latest one here.
    QString m_site;
    // Lies apart from the site copy, so a file found in the site must have been put there by the
    // model.
    QTemporaryDir m_outside;
};

// No site is opened with openSite here: the answer has to follow from the selected sidebar item
// and entry alone, without looking at files.
TEST_F(SiteModelMedia, FilesArePlacedOnlyForEntriesOfTheirOwnFile)
{
    auto model = makeModel();
    struct Case
    {
        std::optional<SidebarItem> sidebar;
        std::optional<QString> entry;
        bool expected;
    };
    // Only a Markdown entry chosen through its collection or a folder of it passes.
    // "authors.json#anna" is one record within a data file, and the TOML entry is refused although
    // it has a file to itself. The trash and project rows carry Markdown paths too, so it is the
    // sidebar item that refuses them.
    const Case cases[] = {
        {SidebarItem::collection("blog"), "src/content/blog/hallo-welt.md", true},
        {SidebarItem::inFolder("blog", "2024"), "src/content/blog/2024/a.md", true},
        {SidebarItem::collection("blog"), std::nullopt, false},
        {SidebarItem::collection("authors"), "src/data/authors.json#anna", false},
        {SidebarItem::collection("orte"), "src/content/orte/bootshaus.toml", false},
        {SidebarItem::trash(), "src/content/blog/alt.md", false},
        {SidebarItem::project(""), "src/content/blog/hallo-welt.md", false},
        {SidebarItem::media(), std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry.value_or("(none)").toStdString());
        model->setSidebarSelection(c.sidebar);
        model->setSelectedEntry(c.entry);
        EXPECT_EQ(model->media()->canImportMedia(), c.expected);
    }
}

TEST_F(SiteModelMedia, TheFilesBesideTheEntryAreEveryRegularFileButHiddenAndTextFormats)
{
    // The odd spellings test the comparison of endings: foto.MD must count as a text format
    // despite its capitals, while foto.Png must stay in the list.
    auto model = openMedia([](const QString &site) {
        Testing::writeFile(site + "/src/content/blog/reise/foto.MD", "x");
        Testing::writeFile(site + "/src/content/blog/reise/foto.Png", Testing::encoded(Testing::picture(20, 20), "png"));
    });
    selectEntry(*model, "blog", "src/content/blog/reise/index.md");
    // The expected order puts capitals before small letters, so Karte.png and LIZENZ come ahead of
    // bild.jpg. A file without an ending and a .txt file are listed as well; the strip is not
    // limited to media as the library is.
    EXPECT_EQ(paths(model->media()->entryMedia()),
              (QStringList{"src/content/blog/reise/Karte.png", "src/content/blog/reise/LIZENZ",
                           "src/content/blog/reise/bild.jpg", "src/content/blog/reise/foto.Png",
                           "src/content/blog/reise/notizen.txt"}));
    for (const MediaItem &item : model->media()->entryMedia()) {
        // A file beside the entry is addressed relatively and so has no absolute reference; its
        // url is the plain path on disk.
        EXPECT_FALSE(item.absoluteRef);
        EXPECT_EQ(item.url, m_site + "/" + item.path);
    }

    // Entries that cannot take media list nothing beside them.
    struct Case
    {
        SidebarItem sidebar;
        QString entry;
    };
    const Case cases[] = {
        {SidebarItem::collection("team"), "src/data/team.json#anna"},
        {SidebarItem::collection("orte"), "src/content/orte/bootshaus.toml"},
        {SidebarItem::project("src/content/blog/reise"), "src/content/blog/reise/index.md"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        model->setSidebarSelection(c.sidebar);
        model->setSelectedEntry(c.entry);
        // The load is awaited before the check, so an empty list means that the entry takes no
        // media and not that its files are still to come.
        awaitTask(model->loadSelectedEntry());
        EXPECT_FALSE(model->media()->canImportMedia());
        EXPECT_TRUE(model->media()->entryMedia().empty());
    }
}

TEST_F(SiteModelMedia, AReloadGathersUsageAltTextsTitlesAndTheScan)
{
    auto model = openMedia([](const QString &site) {
        // The pattern takes out everything below public/video, which is why clip.mp4 is the file
        // to look for later.
        Testing::writeFile(site + "/.ravelsund.json", R"({"media": {"exclude": ["public/video/**"]}})");
    });
    QStringList files;
    // The scan's files are reduced to their paths, as only presence matters in these checks and
    // not order.
    for (const MediaLibrary::File &file : model->media()->mediaFiles())
        files << file.path;
    EXPECT_TRUE(files.contains("src/content/blog/reise/Karte.png"));
    EXPECT_TRUE(files.contains("public/docs/preise.pdf"));
    EXPECT_TRUE(files.contains("src/assets/ton/intro.mp3"));
    EXPECT_FALSE(files.contains("public/video/clip.mp4")) << "excluded by the project configuration";
    EXPECT_FALSE(files.contains("src/content/blog/reise/notizen.txt"));

    const auto &usage = model->media()->mediaUsage();
    // Turns a missing key into an empty list, so a file nobody uses reads the same whether the
    // table lacks it or holds no users for it.
    const auto users = [&](const QString &path) {
        const auto found = usage.find(path);
        return found == usage.end() ? QStringList() : found->second;
    };
    // The keys are paths from the site folder however the entry wrote its reference, and the users
    // are entry ids. A record of a data file therefore appears with its fragment, as in
    // "src/data/team.json#anna".
    EXPECT_EQ(users("src/content/blog/reise/Karte.png"), QStringList{"src/content/blog/reise/index.md"});
    EXPECT_EQ(users("src/content/blog/reise/galerie/strand.png"), QStringList{"src/content/blog/reise/index.md"});
    EXPECT_EQ(users("src/assets/hero.jpg"), QStringList{"src/content/blog/start.md"});
    EXPECT_EQ(users("public/images/logo.png"),
              (QStringList{"src/content/blog/start.md", "src/content/orte/bootshaus.toml"}));
    EXPECT_EQ(users("public/images/team/anna.jpg"), QStringList{"src/data/team.json#anna"});
    EXPECT_TRUE(users("src/assets/unbenutzt.webp").isEmpty());

    // find and end come from separate calls, which only works because both refer to the same
    // table; iterators of two copies must not be compared.
    const auto alts = [&](const QString &path) {
        const auto found = model->media()->mediaAlts().find(path);
        return found == model->media()->mediaAlts().end() ? QStringList() : found->second;
    };
    EXPECT_EQ(alts("src/content/blog/reise/Karte.png"), QStringList{"Karte der Route"});
    EXPECT_EQ(alts("src/content/blog/reise/bild.jpg"), QStringList{"Möwen über dem Hafen"});
    EXPECT_EQ(alts("src/content/blog/reise/galerie/strand.png"), QStringList{"Strand am Morgen"});
    EXPECT_EQ(alts("public/images/team/anna.jpg"), QStringList{"Anna am Steg"});

    EXPECT_EQ(model->media()->mediaEntryTitles().at("src/content/blog/start.md"), "Willkommen");
    // The fields come in a fixed order: the path, then the alternative texts, then the title of
    // each user in the order of the usage table. For the logo that gives its path, "Logo",
    // "Willkommen" and the title of the bootshaus entry.
    EXPECT_EQ(model->media()->mediaSearchFields("public/images/logo.png"),
              (QStringList{"public/images/logo.png", "Logo", "Willkommen",
                           model->media()->mediaEntryTitles().at("src/content/orte/bootshaus.toml")}));

    // A used file whose user has no known title shows the user's path.
    auto titles = model->media()->mediaEntryTitles();
    // Only the title is taken away, on a copy that is then set as a whole. The usage table still
    // names the entry, so the search needs something to show in its place.
    titles.erase("src/content/orte/bootshaus.toml");
    model->media()->setMediaEntryTitles(titles);
    EXPECT_EQ(model->media()->mediaSearchFields("public/images/logo.png").last(), "src/content/orte/bootshaus.toml");

    // The selected file goes when a reload no longer finds it.
    model->media()->setSelectedMedia("src/assets/unbenutzt.webp");
    // The first reload is the counter-check: with the file still there the selection has to
    // survive. Without it, a reload that always cleared the selection would pass too.
    awaitTask(model->reloadEntries());
    EXPECT_EQ(model->media()->selectedMedia(), "src/assets/unbenutzt.webp");
    QFile::remove(m_site + "/src/assets/unbenutzt.webp");
    awaitTask(model->reloadEntries());
    EXPECT_FALSE(model->media()->selectedMedia());
}

// There is no reloadEntries call in this test, so the tables can only be right if the save itself
// brings them up to date.
TEST_F(SiteModelMedia, ASaveRenewsTheSavedEntrysUsageAltTextsAndTitle)
{
    auto model = openMedia();
    // Takes the table as an argument because usage and alternative texts share one type; a missing
    // key reads as an empty list.
    const auto table = [](const SiteMedia::MediaTable &table, const QString &path) {
        const auto found = table.find(path);
        return found == table.end() ? QStringList() : found->second;
    };

    // A body entry: one file no longer used, another newly used with its
    // alternative text, and a new title.
    selectEntry(*model, "blog", "src/content/blog/start.md");
    // The draft is taken as a copy, changed and set back whole, so the fields not touched here
    // keep their values in the saved file.
    JSONValue::Object draft = model->draft();
    draft["title"] = JSONValue(QStringLiteral("Hallo Meer"));
    model->setDraft(draft);
    // The relative path starts at the entry's folder: from src/content/blog, "../../" leads to
    // src, and so the picture is src/assets/unbenutzt.webp. The new body no longer names hero.jpg,
    // which start.md alone had used.
    model->setBody("![Logo](/images/logo.png)\n![Möwe im Wind](../../assets/unbenutzt.webp)\n");
    awaitTask(model->save());
    ASSERT_FALSE(model->errorMessage()) << model->errorMessage()->toStdString();
    EXPECT_TRUE(table(model->media()->mediaUsage(), "src/assets/hero.jpg").isEmpty());
    EXPECT_TRUE(table(model->media()->mediaAlts(), "src/assets/hero.jpg").isEmpty());
    EXPECT_EQ(table(model->media()->mediaUsage(), "src/assets/unbenutzt.webp"), QStringList{"src/content/blog/start.md"});
    EXPECT_EQ(table(model->media()->mediaAlts(), "src/assets/unbenutzt.webp"), QStringList{"Möwe im Wind"});
    // Other entries' uses stay.
    EXPECT_EQ(table(model->media()->mediaUsage(), "public/images/logo.png"),
              (QStringList{"src/content/blog/start.md", "src/content/orte/bootshaus.toml"}));
    EXPECT_EQ(model->media()->mediaEntryTitles().at("src/content/blog/start.md"), "Hallo Meer");

    // An entry of a shared data file: its photo and alternative text change.
    selectEntry(*model, "team", "src/data/team.json#anna");
    // The draft has to be fetched again after the change of entry; the variable still holds the
    // fields of start.md, and setting those would write them into Anna's record.
    draft = model->draft();
    draft["photo"] = JSONValue(QStringLiteral("/images/logo.png"));
    draft["photoAlt"] = JSONValue(QStringLiteral("Anna mit Logo"));
    model->setDraft(draft);
    awaitTask(model->save());
    ASSERT_FALSE(model->errorMessage()) << model->errorMessage()->toStdString();
    EXPECT_TRUE(table(model->media()->mediaUsage(), "public/images/team/anna.jpg").isEmpty());
    EXPECT_TRUE(table(model->media()->mediaAlts(), "public/images/team/anna.jpg").isEmpty());
    // The save adds one user to a file that already had two, so it must merge into the list and
    // not replace it.
    EXPECT_EQ(table(model->media()->mediaUsage(), "public/images/logo.png"),
              (QStringList{"src/content/blog/start.md", "src/content/orte/bootshaus.toml", "src/data/team.json#anna"}));
    // The texts are expected in alphabetical order and not in that of the users: start.md comes
    // before team.json, yet its "Logo" stands second.
    EXPECT_EQ(table(model->media()->mediaAlts(), "public/images/logo.png"), (QStringList{"Anna mit Logo", "Logo"}));
}

TEST_F(SiteModelMedia, PublicFilesAreTheExistingOnesTheEntryAddressesOnceEach)
{
    auto model = openMedia();
    selectEntry(*model, "blog", "src/content/blog/leer.md");
    // Only the first address counts. "//cdn.example.org/x.png" begins with a slash but names
    // another host, "/seite.md" is no media file, and "/fehlt.png" does not exist under public.
    model->setBody("![](/images/logo.png)\n[a](//cdn.example.org/x.png) [b](/seite.md) ![](/fehlt.png)\n");
    JSONValue::Object draft = model->draft();
    // The same logo again, now with a query. The query has to be cut off before the file is looked
    // up and compared, or the logo would be missed here or listed twice.
    draft["cover"] = JSONValue(QStringLiteral("/images/logo.png?v=2"));
    JSONValue::Object person;
    // The photo sits in an object within a list, so the search has to go down through nested
    // values and not stop at the top-level fields.
    person["bild"] = JSONValue(QStringLiteral("/images/team/anna.jpg"));
    draft["leute"] = JSONValue(JSONValue::Array{JSONValue(person)});
    model->setDraft(draft);

    // Nothing has been saved at this point: the files come from the draft and body as they are
    // being edited.
    const std::vector<MediaItem> items = model->media()->publicMediaUsed();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].path, "public/images/logo.png");
    // The reference leaves out the public folder, since its contents are served from the root of
    // the site, and carries no query.
    EXPECT_EQ(items[0].absoluteRef, "/images/logo.png");
    EXPECT_EQ(items[0].url, m_site + "/public/images/logo.png");
    EXPECT_EQ(items[1].path, "public/images/team/anna.jpg");

    // The relative files the entry names, existing or not.
    model->setBody("![](./a.png) ![](../x/b.jpg) ![](/images/logo.png) ![](../../../../c.png)");
    EXPECT_EQ(model->media()->usedMediaPaths(), (QSet<QString>{"src/content/blog/a.png", "src/content/x/b.jpg"}));
    // A file under public gets a rooted address, any other one a path relative to the selected
    // entry: from src/content/blog up to src and down into assets.
    EXPECT_EQ(model->media()->mediaReference("public/images/logo.png"), "/images/logo.png");
    EXPECT_EQ(model->media()->mediaReference("src/assets/hero.jpg"), "../../assets/hero.jpg");
    EXPECT_EQ(model->media()->mediaURL("src/assets/hero.jpg"), m_site + "/src/assets/hero.jpg");
    // There is an answer only for a file that exists, and none for a path that climbs out of the
    // site folder first, whatever it names after that.
    EXPECT_FALSE(model->media()->mediaURL("src/assets/fehlt.jpg"));
    EXPECT_FALSE(model->media()->mediaURL("../medien/src/assets/hero.jpg"));
}

TEST_F(SiteModelMedia, AnImportedPhotoIsConvertedScaledNamedAndReferencedBesideTheEntry)
{
    const std::optional<QByteArray> heic = Testing::heicOf(Testing::picture(4000, 3000));
    // Writing the HEIC source needs an encoder that not every machine has; the test is then
    // skipped, not failed.
    if (!heic)
        GTEST_SKIP() << "no HEVC encoder installed";
    auto model = openMedia();
    selectEntry(*model, "blog", "src/content/blog/reise/index.md");
    const QString photo = outside("IMG_0001.HEIC", *heic);

    // The name is put in small letters, its underscore becomes a hyphen and the ending follows the
    // converted format: IMG_0001.HEIC turns into img-0001.jpg. The answer is the reference as the
    // entry would write it.
    EXPECT_EQ(awaitTask(model->media()->importMedia({photo})), QStringList{"./img-0001.jpg"});
    EXPECT_FALSE(model->errorMessage());
    // 4000 × 3000 is scaled by 0.6 to 2400 × 1800, which keeps the proportions. The last part
    // reminds the user that the entry itself is not saved by an import.
    EXPECT_EQ(model->status(), "Neben dem Eintrag abgelegt: img-0001.jpg (in JPEG umgewandelt, verkleinert auf "
                               "2400 × 1800 px) · Eintrag noch sichern");
    const QString written = m_site + "/src/content/blog/reise/img-0001.jpg";
    QImageReader reader(written);
    EXPECT_EQ(reader.format(), "jpeg");
    EXPECT_EQ(reader.size(), QSize(2400, 1800));
    // The strip sees the new file at once; the rescan follows.
    EXPECT_TRUE(paths(model->media()->entryMedia()).contains("src/content/blog/reise/img-0001.jpg"));
    // The library is renewed by a task that outlives importMedia. Without this wait the next check
    // could still see the old list.
    SiteModel::finishRunningTasks(std::chrono::seconds(10));
    EXPECT_TRUE(std::any_of(model->media()->mediaFiles().begin(), model->media()->mediaFiles().end(),
                            [](const MediaLibrary::File &f) { return f.path == "src/content/blog/reise/img-0001.jpg"; }));
    // The import reports the new path as a write of the app itself, under its path from the site
    // folder.
    EXPECT_TRUE(model->git()->ownWrites().contains("src/content/blog/reise/img-0001.jpg"));
}

TEST_F(SiteModelMedia, NamesAreFreeAndNoFileIsEverReplaced)
{
    auto model = openMedia();
    selectEntry(*model, "blog", "src/content/blog/reise/index.md");
    const QByteArray first = Testing::jpegWithExif(Testing::picture(300, 200), 1, true);
    const QString a = outside("eins/Foto.jpg", first);
    const QString b = outside("zwei/Foto.jpg", Testing::encoded(Testing::picture(200, 300), "jpeg"));
    // Both sources want foto.jpg. The second one has to see the file the first has just taken, so
    // free names must be settled file by file and not once for the whole batch.
    EXPECT_EQ(awaitTask(model->media()->importMedia({a, b})), (QStringList{"./foto.jpg", "./foto-2.jpg"}));
    const QString folder = m_site + "/src/content/blog/reise/";
    // Read after the first import and before the next, so the comparison below shows whether a
    // later copy touched this file.
    const QByteArray kept = [&] {
        QFile file(folder + "foto.jpg");
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    EXPECT_EQ(awaitTask(model->media()->importMedia({a})), QStringList{"./foto-3.jpg"});
    QFile again(folder + "foto.jpg");
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), kept) << "the first copy stays as it was";
    // The photograph's position does not travel into the site.
    EXPECT_FALSE(ExifLocation::hasLocation(kept));

    // A dangling link holds its name too: nothing is written through it.
    const QString target = m_outside.filePath("gefangen.jpg");
    // QFileInfo::exists follows links and says no for a dangling one, so a check built on it would
    // find foto-4.jpg free, and writing there would create the target outside the site. The name
    // has to count as taken, which makes the copy foto-5.jpg.
    QFile::link(target, folder + "foto-4.jpg");
    EXPECT_EQ(awaitTask(model->media()->importMedia({b})), QStringList{"./foto-5.jpg"});
    EXPECT_FALSE(QFileInfo::exists(target));
}

// Two different pictures bear the same path one after the other, so a thumbnail remembered by its
// path alone would show the wrong one.
TEST_F(SiteModelMedia, ANewImportUnderAFreedNameShowsItsOwnThumbnail)
{
    auto model = openMedia();
    selectEntry(*model, "blog", "src/content/blog/reise/index.md");
    // Format_RGB32 ignores the alpha byte, so 0xFF0000 without one is plain red.
    const auto plain = [](QRgb colour) {
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(colour);
        return Testing::encoded(image, "png");
    };
    // Reduces the centre pixel to full red, full blue, both or none, so small colour shifts from
    // scaling do not matter and the alpha byte falls away. No picture yet gives 0, which keeps the
    // waits below going.
    const auto middle = [](const QImage &image) -> QRgb {
        if (image.isNull())
            return 0;
        const QRgb pixel = image.pixel(image.width() / 2, image.height() / 2);
        return (qRed(pixel) > 127 ? 0xFF0000 : 0) | (qBlue(pixel) > 127 ? 0x0000FF : 0);
    };
    const QString path = m_site + "/src/content/blog/reise/foto.png";
    ASSERT_EQ(awaitTask(model->media()->importMedia({outside("rot/Foto.png", plain(0xFF0000))})), QStringList{"./foto.png"});
    MediaThumbnail thumbnail(QSize(80, 60), false);
    thumbnail.resize(80, 60);
    thumbnail.show();
    // The picture arrives later, hence the wait that keeps events running. Red has to be seen
    // first, or the second half would not prove that an old picture was replaced.
    thumbnail.setFile(path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return middle(thumbnail.image()) == 0xFF0000; }, 10000));

    // The file goes; the next import takes its name.
    ASSERT_TRUE(QFile::remove(path));
    // Lets the work behind the first import end before the name is used again, so that none of it
    // falls into the second import.
    SiteModel::finishRunningTasks(std::chrono::seconds(10));
    ASSERT_EQ(awaitTask(model->media()->importMedia({outside("blau/Foto.png", plain(0x0000FF))})), QStringList{"./foto.png"});
    // The path is the same as before, so setting it must not be taken for no change.
    thumbnail.setFile(path);
    EXPECT_TRUE(QTest::qWaitFor([&] { return middle(thumbnail.image()) == 0x0000FF; }, 10000))
        << "the picture of the new file, not the one that had the name before";
}

TEST_F(SiteModelMedia, TheImportFolderOfTheConfigurationOrBesideTheEntry)
{
    struct Case
    {
        const char *config;
        QString folder;
        QString statusStart;
    };
    // Slashes at both ends are dropped, so "/public/bilder/" means public/bilder. The word
    // "entry", an empty value and a folder outside the site all lead back to the entry's own
    // folder, as does having no configuration, which nullptr stands for.
    const Case cases[] = {
        {R"({"media": {"importTo": "/public/bilder/"}})", "public/bilder", "In public/bilder abgelegt: "},
        {R"({"media": {"importTo": "entry"}})", "src/content/blog/reise", "Neben dem Eintrag abgelegt: "},
        {R"({"media": {"importTo": ""}})", "src/content/blog/reise", "Neben dem Eintrag abgelegt: "},
        {R"({"media": {"importTo": "../bilder"}})", "src/content/blog/reise", "Neben dem Eintrag abgelegt: "},
        {nullptr, "src/content/blog/reise", "Neben dem Eintrag abgelegt: "},
    };
    const QString picture = outside("Sonne.png", Testing::encoded(Testing::picture(40, 30), "png"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.config ? c.config : "(no configuration)");
        auto model = openMedia([&](const QString &site) {
            if (c.config)
                Testing::writeFile(site + "/.ravelsund.json", c.config);
        });
        selectEntry(*model, "blog", "src/content/blog/reise/index.md");
        const QStringList references = awaitTask(model->media()->importMedia({picture}));
        ASSERT_EQ(references.size(), 1);
        EXPECT_TRUE(QFileInfo::exists(m_site + "/" + c.folder + "/sonne.png"));
        // The expected reference is computed by the library from the target folder, since the
        // address takes a different form under public than beside the entry.
        EXPECT_EQ(references.first(), MediaLibrary::reference(c.folder + "/sonne.png", "src/content/blog/reise/index.md", ""));
        EXPECT_TRUE(model->status().startsWith(c.statusStart)) << model->status().toStdString();
        // The rescan has to end before the model and the folder it reads go away. The copy is
        // removed so that neither its configuration nor its sonne.png is left over for the next
        // round, where the name has to be free.
        SiteModel::finishRunningTasks(std::chrono::seconds(10));
        model.reset();
        QDir(m_site).removeRecursively();
    }
}

TEST_F(SiteModelMedia, EntriesThatCannotTakeMediaImportNothing)
{
    auto model = openMedia();
    const QString picture = outside("a.png", Testing::encoded(Testing::picture(10, 10), "png"));
    struct Case
    {
        QString collection;
        QString entry;
    };
    for (const Case &c : {Case{"team", "src/data/team.json#anna"}, Case{"orte", "src/content/orte/bootshaus.toml"}}) {
        SCOPED_TRACE(c.entry.toStdString());
        selectEntry(*model, c.collection, c.entry);
        // The refusal is silent: an empty list and no error message. The checks on disk below make
        // sure that nothing was put beside the data files either.
        EXPECT_EQ(awaitTask(model->media()->importMedia({picture})), QStringList());
        EXPECT_FALSE(model->errorMessage());
    }
    EXPECT_FALSE(QFileInfo::exists(m_site + "/src/data/a.png"));
    EXPECT_FALSE(QFileInfo::exists(m_site + "/src/content/orte/a.png"));
}

TEST_F(SiteModelMedia, EveryFileThatFailsIsNamedOnItsOwnLine)
{
    auto model = openMedia();
    selectEntry(*model, "blog", "src/content/blog/reise/index.md");
    const QString good = outside("gut.png", Testing::encoded(Testing::picture(10, 10), "png"));
    const QString missing1 = m_outside.filePath("fehlt-eins.jpg");
    const QString missing2 = m_outside.filePath("fehlt-zwei.jpg");
    // The good file stands between two missing ones, so a failure must neither stop the files
    // after it nor undo those before. Only the copied file yields a reference.
    EXPECT_EQ(awaitTask(model->media()->importMedia({missing1, good, missing2})), QStringList{"./gut.png"});
    ASSERT_TRUE(model->errorMessage());
    const QStringList lines = model->errorMessage()->split('\n');
    ASSERT_EQ(lines.size(), 2);
    // The lines keep the order in which the files were given. Only the beginning is compared, as
    // the reason follows after the colon.
    EXPECT_TRUE(lines[0].startsWith("fehlt-eins.jpg ließ sich nicht übernehmen: ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("fehlt-zwei.jpg ließ sich nicht übernehmen: ")) << lines[1].toStdString();
}

TEST_F(SiteModelMedia, UploadsTakeMediaOnlyAndSayWhatWasSkipped)
{
    auto model = openMedia();
    const QString a = outside("a.jpg", Testing::encoded(Testing::picture(30, 20), "jpeg"));
    const QString b = outside("b.txt", "Text");
    const QString c = outside("c.mp4", Testing::mp4());

    // Unlike an import, an upload answers with paths in the site. The text file is left out and
    // counted in the status, but it is no error as long as something else was taken.
    EXPECT_EQ(awaitTask(model->media()->uploadMedia({a, b, c}, "public/images")),
              (QStringList{"public/images/a.jpg", "public/images/c.mp4"}));
    EXPECT_EQ(model->status(), "In public/images abgelegt: a.jpg, c.mp4 · 1 übersprungen (kein Bild, Video, Ton oder PDF)");
    // Checked without finishing other tasks first: the library must already know the new files
    // when an upload ends, whereas an import leaves the rescan running.
    EXPECT_TRUE(std::any_of(model->media()->mediaFiles().begin(), model->media()->mediaFiles().end(),
                            [](const MediaLibrary::File &f) { return f.path == "public/images/c.mp4"; }));
    // In the site folder an upload goes to src/assets.
    EXPECT_EQ(awaitTask(model->media()->uploadMedia({a}, "")), QStringList{"src/assets/a.jpg"});

    const QString nothing = "Nichts übernommen: Die Medienverwaltung nimmt Bilder, Videos, Tondateien und PDFs.";
    // With nothing usable among the files, here a text file and then a folder, the note becomes an
    // error. The message is cleared before each round so that an earlier one cannot satisfy the
    // check.
    for (const QStringList &files : {QStringList{b}, QStringList{m_outside.path()}}) {
        model->setErrorMessage(std::nullopt);
        EXPECT_EQ(awaitTask(model->media()->uploadMedia(files, "")), QStringList());
        EXPECT_EQ(model->errorMessage(), nothing);
    }
    // An unreadable picture with a text file: the verdict, then the failure.
    model->setErrorMessage(std::nullopt);
    EXPECT_EQ(awaitTask(model->media()->uploadMedia({m_outside.filePath("weg.jpg"), b}, "")), QStringList());
    EXPECT_TRUE(model->errorMessage()->startsWith(nothing));
    model->setErrorMessage(std::nullopt);
    // An empty list, as from a cancelled choice, is no failed upload: it leaves the status as it
    // was and sets no error.
    const QString status = model->status();
    EXPECT_EQ(awaitTask(model->media()->uploadMedia({}, "")), QStringList());
    EXPECT_FALSE(model->errorMessage());
    EXPECT_EQ(model->status(), status);
}

TEST_F(SiteModelMedia, NoCopyWritesThroughALinkThatLeadsOutOfTheSite)
{
    auto model = openMedia();
    QTemporaryDir away;
    // The folder's path looks as if it lay under public, but the link leads to another temporary
    // folder, so the target has to be judged by where it really is. The refusal is reported as a
    // failure of this one file.
    ASSERT_TRUE(QFile::link(away.path(), m_site + "/public/extern"));
    const QString a = outside("a.jpg", Testing::encoded(Testing::picture(30, 20), "jpeg"));
    EXPECT_EQ(awaitTask(model->media()->uploadMedia({a}, "public/extern")), QStringList());
    ASSERT_TRUE(model->errorMessage());
    EXPECT_TRUE(model->errorMessage()->startsWith("a.jpg ließ sich nicht übernehmen: ")) << model->errorMessage()->toStdString();
    EXPECT_TRUE(QDir(away.path()).isEmpty());
}

// Hands bytes to a named pipe once its reader opened it, so a copy that
// reads it waits until then; false when no reader came within ten seconds.
bool feedPipe(const QString &path, const QByteArray &bytes)
{
    // A thousand tries with a pause of 10 ms make up the ten seconds. The loop blocks the calling
    // thread, so the reader has to open the pipe on another one.
    for (int tries = 0; tries < 1000; ++tries) {
        // With O_NONBLOCK, opening a pipe for writing fails at once while nobody reads it, where a
        // plain open would hang for good. That failure is the sign to try again.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            // A partial write counts as a failure. Closing afterwards gives the reader its end of
            // file, without which the copy would never finish.
            const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
            ::close(fd);
            return written;
        }
        QThread::msleep(10);
    }
    return false;
}

TEST_F(SiteModelMedia, ACopyThatEndsAfterAnotherSiteOpenedLeavesTheNewSiteAlone)
{
    auto model = openMedia();
    selectEntry(*model, "blog", "src/content/blog/reise/index.md");
    // Two sites of one theme: the second has an entry at the same path.
    const QString second = m_outside.filePath("zweite/medien");
    QDir().mkpath(second);
    ASSERT_TRUE(Testing::copyFixtureSite("medien", second, false));
    QDir().mkpath(second + "/.astro/collections");
    const QDir schemas(Testing::fixtureSitePath("medien") + "/.astro/collections");
    for (const QString &file : schemas.entryList(QDir::Files))
        QFile::copy(schemas.filePath(file), second + "/.astro/collections/" + file);

    // The copies wait on pipes until the second site is open.
    const QString imported = m_outside.filePath("plan.pdf");
    const QString uploaded = m_outside.filePath("karte.pdf");
    ASSERT_EQ(::mkfifo(QFile::encodeName(imported).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(uploaded).constData(), 0600), 0);
    // The tasks start running when they are called and are kept in variables instead of being
    // awaited; both belong to the first site and hang on their empty pipes while the second one
    // opens.
    QCoro::Task<QStringList> importing = model->media()->importMedia({imported});
    QCoro::Task<QStringList> uploading = model->media()->uploadMedia({uploaded}, "public");

    openSite(*model, second);
    selectEntry(*model, "blog", "src/content/blog/reise/index.md");
    // Taken after the second site and its entry are loaded, so any later change could only come
    // from the copies that now finish.
    const QString status = model->status();
    // Only now do the copies get their bytes, which fixes the order: both end after the change of
    // site, however fast the machine is.
    ASSERT_TRUE(feedPipe(imported, "%PDF-1.4 eins"));
    ASSERT_TRUE(feedPipe(uploaded, "%PDF-1.4 zwei"));

    // Nothing to insert into the entry of the same path, nothing to show.
    EXPECT_EQ(awaitTask(std::move(importing)), QStringList());
    EXPECT_EQ(awaitTask(std::move(uploading)), QStringList());
    SiteModel::finishRunningTasks(std::chrono::seconds(10));
    EXPECT_EQ(model->status(), status);
    EXPECT_FALSE(model->errorMessage());
    // The copies lie in the site they were made for and are none of the
    // second site's own writes.
    EXPECT_TRUE(QFileInfo::exists(m_site + "/src/content/blog/reise/plan.pdf"));
    EXPECT_TRUE(QFileInfo::exists(m_site + "/public/karte.pdf"));
    EXPECT_FALSE(QFileInfo::exists(second + "/src/content/blog/reise/plan.pdf"));
    // In the import test the copied file is listed among the model's own writes; here the list
    // already belongs to the second site and must stay empty.
    EXPECT_TRUE(model->git()->ownWrites().isEmpty()) << model->git()->ownWrites().values().join(", ").toStdString();
    EXPECT_FALSE(paths(model->media()->entryMedia()).contains("src/content/blog/reise/plan.pdf"));
}

} // namespace

#include "EntryDocuments/ScriptEngine.h"
#include "EntryDocuments/ScriptError.h"
#include "Model/Preview/SitePreview.h"
#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "Model/Document/SiteBackups.h"
#include "SiteFixture.h"
#include "SiteStructure/SiteRoutes.h"
#include "Preview/StandInTools.h"
#include "Support/TextFiles.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <chrono>
#include <map>
#include <stdexcept>
#include <thread>

using namespace Ravelsund;
using Testing::awaitTask;

namespace {

class SiteModelOpening : public Testing::SiteFixture
{};

TEST_F(SiteModelOpening, OpensAPlainFolderAndRemembersIt)
{
    const QString site = copySite("verein");
    auto model = makeModel();
    openSite(*model, site);

    EXPECT_EQ(model->mode(), SiteMode::Folder);
    EXPECT_EQ(model->status(), "verein: 4 Collections");
    QStringList names;
    for (const CollectionSchema &schema : model->schemas())
        names << schema.name;
    EXPECT_EQ(names, (QStringList{"menus", "news", "orte", "team"}));
    EXPECT_EQ(model->sidebarSelection(), SidebarItem::collection("menus"));
    EXPECT_FALSE(model->siteOpening()->info());
    // A plain folder has no trash list.
    EXPECT_EQ(model->entries().count(SiteModel::trashCollection()), 0u);

    QSettings settings;
    EXPECT_EQ(settings.value("lastSite").toString(), site);
    EXPECT_EQ(settings.value("recentSites").toString(), site);
    ASSERT_TRUE(model->backups()->backupRoot());
    EXPECT_TRUE(model->backups()->backupRoot()->contains("/RavelsundDuvadid/Sicherungen/verein-"));
    EXPECT_TRUE(model->backups()->workCopyLocation()->endsWith("/RavelsundDuvadid/" + QFileInfo(*model->backups()->workCopyLocation()).fileName()));
}

// What an interrupted save left beside a file ("<file>.XXXXXX") is gone
// once the site is open; names that only look alike stay.
TEST_F(SiteModelOpening, RemovesWhatAnInterruptedSaveLeftBehind)
{
    const QString site = copySite("verein");
    const QDir news(QDir(site).filePath("src/content/news"));
    Testing::writeText(news.filePath("eintrag-1.md.kQzTbW"), "---\ntitle: Neu\n---\n");
    Testing::writeText(QDir(site).filePath("package.json.AbCdEf"), "{}");
    Testing::writeText(news.filePath("fehlt.md.AbCdEf"), "ohne Datei daneben");
    Testing::writeText(news.filePath("eintrag-1.md.abc123"), "keine sechs Buchstaben");
    auto model = makeModel();
    openSite(*model, site);
    EXPECT_FALSE(QFile::exists(news.filePath("eintrag-1.md.kQzTbW")));
    EXPECT_FALSE(QFile::exists(QDir(site).filePath("package.json.AbCdEf")));
    EXPECT_TRUE(QFile::exists(news.filePath("fehlt.md.AbCdEf")));
    EXPECT_TRUE(QFile::exists(news.filePath("eintrag-1.md.abc123")));
    EXPECT_TRUE(QFile::exists(news.filePath("eintrag-1.md")));
}

// Opened again, a site's lists keep what is unchanged and take what another
// program changed, added or removed meanwhile.
TEST_F(SiteModelOpening, OpeningAgainListsWhatChangedAndKeepsTheRest)
{
    const QString site = copySite("verein");
    // Files whose last change lies far enough back count as unchanged by
    // their time stamps alone: that is the road an unchanged entry takes.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    auto model = makeModel();
    openSite(*model, site);
    const auto titles = [&] {
        std::map<QString, QString> result;
        for (const EntryRef &entry : model->entries().at("news"))
            result[entry.relativePath] = entry.title;
        return result;
    };
    std::map<QString, QString> expected = titles();
    ASSERT_EQ(expected.at("src/content/news/eintrag-1.md"), "Eintrag 1");

    const QDir news(QDir(site).filePath("src/content/news"));
    Testing::writeText(news.filePath("eintrag-1.md"), "---\ntitle: Eintrag eins\nslug: \"\"\n---\n");
    QFile::remove(news.filePath("eintrag-10.md"));
    Testing::writeText(news.filePath("eintrag-3.md"), "---\ntitle: Eintrag 3\n---\n");
    openSite(*model, site);
    expected["src/content/news/eintrag-1.md"] = "Eintrag eins";
    expected.erase("src/content/news/eintrag-10.md");
    expected["src/content/news/eintrag-3.md"] = "Eintrag 3";
    EXPECT_EQ(titles(), expected);

    // Once more with nothing changed: the same lists.
    openSite(*model, site);
    EXPECT_EQ(titles(), expected);
}

// Opened again with no entry file changed, the lists and the route map of
// the last opening stay; a new page or a changed data file is still taken.
TEST_F(SiteModelOpening, OpeningAgainKeepsTheListsOnlyWhileNothingTheyDeriveFromChanged)
{
    const QString site = copySite("verein");
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    auto model = makeModel();
    openSite(*model, site);
    const auto lists = model->sharedEntries();
    const auto routes = model->routes();
    const SiteModel::PathLists backlinks = model->backlinks();
    ASSERT_FALSE(backlinks.empty());

    openSite(*model, site);
    EXPECT_EQ(model->sharedEntries(), lists); // kept, not built again
    EXPECT_EQ(model->routes(), routes);
    EXPECT_EQ(model->backlinks(), backlinks);

    // A page of the site's own: the route map is made anew.
    Testing::writeText(site + "/src/pages/kontakt.astro", "---\n---\n<h1>Kontakt</h1>\n");
    openSite(*model, site);
    ASSERT_TRUE(model->routes());
    EXPECT_TRUE(model->routes()->targets().contains("/kontakt"));
    EXPECT_EQ(model->backlinks(), backlinks);

    // An entry of a shared data file renamed.
    Testing::writeText(site + "/src/data/team.json",
                       R"([{ "id": "zora", "name": "Zora Quast-Berg" }, { "id": "anton", "name": "Anton Beck" }])");
    openSite(*model, site);
    QStringList team;
    for (const EntryRef &entry : model->entries().at("team"))
        team << entry.title;
    EXPECT_EQ(team, (QStringList{"Zora Quast-Berg", "Anton Beck"}));
    EXPECT_TRUE(model->routes()->targets().contains("/kontakt"));
}

TEST_F(SiteModelOpening, WorkLeftRunningAfterTheOpeningEndsBeforeTheApplication)
{
    // The opening leaves work of its own running (the saving warm-up); a
    // window that goes at once keeps its model until that work ended, and
    // the application lets it end before the engines are torn down.
    const QString site = copySite("verein");
    auto model = makeModel();
    openSite(*model, site);
    ASSERT_GT(SiteModel::runningTasks(), 0);
    const std::weak_ptr<SiteModel> left = model;
    model.reset();
    EXPECT_FALSE(left.expired());

    SiteModel::finishRunningTasks(std::chrono::seconds(10));
    EXPECT_EQ(SiteModel::runningTasks(), 0);
    EXPECT_TRUE(left.expired());
}

TEST_F(SiteModelOpening, EveryOpeningGetsItsOwnBackupFolder)
{
    const QString site = copySite("verein");
    auto model = makeModel();
    QStringList roots;
    for (int i = 0; i < 3; ++i) {
        openSite(*model, site);
        roots << *model->backups()->backupRoot();
        EXPECT_TRUE(QFileInfo(roots.last()).isDir());
    }
    EXPECT_EQ(QSet<QString>(roots.begin(), roots.end()).size(), 3) << roots.join(", ").toStdString();
}

TEST_F(SiteModelOpening, RefusesFoldersThatCannotBeOpened)
{
    const QString empty = QDir(m_folder.path()).filePath("leer");
    QDir().mkpath(empty);
    const QString unsynced = copySite("verein", false);
    // Its Astro needs a newer Node than the one found.
    const QString oldNode = QDir(m_folder.path()).filePath("alt");
    QDir().mkpath(oldNode);
    ASSERT_TRUE(Testing::copyFixtureSite("blog", oldNode, false));
    QDir(oldNode).mkpath("node_modules/astro");
    Testing::writeText(oldNode + "/node_modules/astro/package.json",
              R"({"name":"astro","version":"5.9.0","engines":{"node":"^18.20.8 || ^20.3.0 || >=22.0.0"}})");
    Testing::StandInTools tools;
    Testing::writeScript(QDir(qEnvironmentVariable("RAVELSUND_TEST_PATH")).filePath("node"), "#!/bin/sh\necho v18.19.1\n");

    const QString previous = copySite("blog");
    auto model = makeModel();
    openSite(*model, previous);

    struct Case
    {
        QString folder;
        QString message;
        bool unprepared; // the check looks at the folder
    } cases[] = {
        {empty, "Website lässt sich nicht öffnen: Im Ordner gibt es keine package.json – das ist keine Astro-Website.",
         false},
        {unsynced, "Website lässt sich nicht öffnen: Die Schemas (.astro/collections) fehlen, und die Abhängigkeiten "
                   "sind nicht installiert. „Umgebung prüfen …“ installiert sie und erzeugt dann die Schemas; danach "
                   "öffnet sich die Website.",
         true},
        {oldNode, "Website lässt sich nicht öffnen: Die Schemas (.astro/collections) fehlen, und zum Erzeugen ist Node "
                  "zu alt: Node 18.19.1 passt nicht zu ^18.20.8 || ^20.3.0 || >=22.0.0. „Umgebung prüfen …“ zeigt, "
                  "was zu tun ist.",
         true},
    };
    for (const Case &c : cases) {
        model->setErrorMessage(std::nullopt);
        awaitTask(model->siteOpening()->open(c.folder));
        EXPECT_EQ(model->errorMessage(), c.message);
        EXPECT_EQ(model->preview()->unpreparedSite(), c.unprepared ? std::optional<QString>(c.folder) : std::nullopt);
        EXPECT_EQ(model->preview()->checkedFolder(), c.unprepared ? c.folder : previous);
        // The site that was open stays open.
        EXPECT_EQ(model->root(), previous);
        EXPECT_FALSE(model->siteOpening()->info());
    }
    // The Node of the machine was never asked to make schemas.
    EXPECT_FALSE(QFileInfo::exists(oldNode + "/.astro"));

    // The next opening looks at its own folder.
    awaitTask(model->siteOpening()->open(previous));
    EXPECT_FALSE(model->preview()->unpreparedSite());
}

TEST_F(SiteModelOpening, WithoutTheScriptNothingIsOpenedOrRemembered)
{
    const QString site = copySite("verein");
    auto model = SiteModel::create([]() -> std::shared_ptr<ScriptEngine> {
        throw ScriptError("ravelsund.js fehlt im Bundle");
    });
    EXPECT_EQ(model->errorMessage(), "JS-Kern lädt nicht: ravelsund.js fehlt im Bundle");
    EXPECT_EQ(model->engine(), nullptr);
    model->setErrorMessage(std::nullopt);

    awaitTask(model->siteOpening()->open(site));
    EXPECT_EQ(model->errorMessage(), "JS-Kern lädt nicht: ravelsund.js fehlt im Bundle");
    EXPECT_FALSE(model->root());
    EXPECT_FALSE(QSettings().contains("lastSite"));
    EXPECT_FALSE(QSettings().contains("recentSites"));
}

TEST_F(SiteModelOpening, AnEngineWhoseScriptFailsToStartStopsTheOpeningToo)
{
    // The engine starts on its own thread, so its failure shows only when the
    // opening asks for it.
    const QString site = copySite("verein");
    auto model = SiteModel::create([] {
        return std::make_shared<ScriptEngine>(QStringLiteral("throw new Error('kaputt');"));
    });
    awaitTask(model->siteOpening()->open(site));
    ASSERT_TRUE(model->errorMessage().has_value());
    EXPECT_TRUE(model->errorMessage()->startsWith("JS-Kern lädt nicht: ")) << model->errorMessage()->toStdString();
    EXPECT_TRUE(model->errorMessage()->contains("kaputt"));
    EXPECT_FALSE(model->root());
    EXPECT_FALSE(QSettings().contains("lastSite"));
    EXPECT_FALSE(QSettings().contains("recentSites"));
}

TEST_F(SiteModelOpening, ASecondOpenWhileOneRunsIsIgnored)
{
    const QString first = copySite("verein");
    const QString second = copySite("blog");
    auto model = makeModel();
    auto running = model->siteOpening()->open(first);
    awaitTask(model->siteOpening()->open(second));
    awaitTask(std::move(running));
    EXPECT_EQ(model->root(), first);
}

TEST_F(SiteModelOpening, CancellingKeepsTheEarlierSiteOrClearsTheSameOne)
{
    const QString earlier = copySite("blog");
    const QString other = copySite("verein");
    auto model = makeModel();
    openSite(*model, earlier);
    const auto entriesBefore = model->entries();

    // Cancelled while the schemas of the other site are read.
    auto opening = model->siteOpening()->open(other);
    model->siteOpening()->cancelOpening();
    EXPECT_EQ(model->siteOpening()->info()->step, "Breche ab …");
    awaitTask(std::move(opening));
    EXPECT_EQ(model->root(), earlier);
    EXPECT_EQ(model->entries(), entriesBefore);
    EXPECT_EQ(model->status(), "Öffnen abgebrochen.");
    EXPECT_FALSE(model->siteOpening()->info());

    // Cancelled while the entries of the site that is open are read again.
    model->setSelectedEntry("src/content/blog/hallo-welt.md");
    QObject::connect(model->siteOpening(), &SiteOpening::infoChanged, model.get(), [&] {
        if (model->siteOpening()->info() && model->siteOpening()->info()->step.startsWith("Lese die Einträge"))
            model->siteOpening()->cancelOpening();
    });
    awaitTask(model->siteOpening()->open(earlier));
    EXPECT_FALSE(model->root());
    EXPECT_TRUE(model->schemas().empty());
    EXPECT_TRUE(model->entries().empty());
    EXPECT_FALSE(model->sidebarSelection());
    EXPECT_FALSE(model->selectedEntry());
    EXPECT_EQ(model->status(), "Öffnen abgebrochen.");
}

// Whatever an opening fails with, the window says what it was; nothing
// ends it silently.
TEST_F(SiteModelOpening, AnUnexpectedFailureIsReportedWithWhatItWas)
{
    const QString site = copySite("blog", false);
    QDir().mkpath(site + "/node_modules/astro");
    QFile package(site + "/node_modules/astro/package.json");
    ASSERT_TRUE(package.open(QIODevice::WriteOnly));
    package.write("{}");
    package.close();
    auto model = makeModel();
    // A failure no step of the opening expects, raised as the schemas are
    // about to be made.
    QObject::connect(model.get(), &SiteModel::statusChanged, model.get(), [&] {
        if (model->status().startsWith("Erzeuge die Schemas"))
            throw std::runtime_error("Speicher erschöpft");
    });
    awaitTask(model->siteOpening()->open(site));
    ASSERT_TRUE(model->errorMessage());
    EXPECT_EQ(*model->errorMessage(), "Website lässt sich nicht öffnen: Speicher erschöpft");
    EXPECT_FALSE(model->siteOpening()->info());
}

TEST(SiteModelWorkCopy, NamesTheFolderByTheLowerCasedPathAndMovesAnOlderOne)
{
    QTemporaryDir base;
    const QString a = SiteBackups::workCopyFolder("/home/x/Verein", base.path());
    const QString b = SiteBackups::workCopyFolder("/home/x/verein/../Verein", base.path());
    EXPECT_EQ(a, b);
    EXPECT_EQ(SiteBackups::workCopyFolder("/home/X/VEREIN", base.path()).right(8), a.right(8));
    EXPECT_TRUE(QFileInfo(a).fileName().startsWith("Verein-"));
    EXPECT_EQ(QFileInfo(a).fileName().size(), QString("Verein-").size() + 8);
    EXPECT_FALSE(QFileInfo::exists(a)); // never created

    QDir(base.path()).mkdir("Verein");
    EXPECT_EQ(SiteBackups::workCopyFolder("/home/x/Verein", base.path()), a);
    EXPECT_TRUE(QFileInfo(a).isDir());
    EXPECT_FALSE(QFileInfo::exists(base.path() + "/Verein"));

    QDir(base.path()).mkdir("Klone");
    SiteBackups::workCopyFolder("/home/x/Klone", base.path());
    EXPECT_TRUE(QFileInfo(base.path() + "/Klone").isDir());
}

} // namespace

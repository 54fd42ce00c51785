#include "Model/SiteModel.h"
#include "EntryDocuments/EntryPath.h"
#include "SiteFixture.h"

#include <QSignalSpy>

using namespace Ravelsund;
using Testing::awaitTask;

namespace {

class SiteModelEntries : public Testing::SiteFixture
{};

const EntryRef *findEntry(const SiteModel &model, const QString &collection, const QString &path)
{
    const auto list = model.entries().find(collection);
    if (list == model.entries().end())
        return nullptr;
    for (const EntryRef &entry : list->second) {
        if (entry.relativePath == path)
            return &entry;
    }
    return nullptr;
}

TEST_F(SiteModelEntries, ListsEveryKindOfCollection)
{
    const QString site = copySite("verein");
    auto model = makeModel();
    openSite(*model, site);

    // Natural order by title; untitled entries by file name ("index" for a
    // folder entry); a "#" in a file name is part of the name.
    EXPECT_EQ(titles(*model, "news"),
              (QStringList{"C# für Einsteiger", "Eintrag 1", "eintrag 2", "Eintrag 10", "index"}));
    const EntryRef *tips = findEntry(*model, "news", "src/content/news/c#-tipps.md");
    ASSERT_TRUE(tips);
    EXPECT_EQ(tips->slug, "c-sharp");
    EXPECT_EQ(findEntry(*model, "news", "src/content/news/eintrag-2.md")->slug, std::nullopt); // a number
    EXPECT_EQ(findEntry(*model, "news", "src/content/news/eintrag-1.md")->slug, ""); // empty text
    EXPECT_TRUE(findEntry(*model, "news", "src/content/news/reise/index.md"));

    // A data file's entries in the file's order, titled by the data or the id.
    const std::vector<EntryRef> &team = model->entries().at("team");
    ASSERT_EQ(team.size(), 3u);
    EXPECT_EQ(team[0].relativePath, "src/data/team.json#zora");
    EXPECT_EQ(team[2].relativePath, "src/data/team.json#mia#2");
    EXPECT_EQ(titles(*model, "team"), (QStringList{"Zora Quast", "Anton Beck", "Mia Sand"}));
    EXPECT_FALSE(team[0].slug);

    // One YAML and one TOML file per entry.
    EXPECT_EQ(titles(*model, "orte"), (QStringList{"Bootshaus", "Rathaus"}));

    // The menu tree's data file gives one menu per entry.
    ASSERT_EQ(model->menus().size(), 1u);
    EXPECT_EQ(model->menus()[0], (MenuRef{"src/data/menus.json#main", "menus", "Hauptmenü"}));

    // Nothing counts as changed in a plain folder.
    for (const auto &[collection, list] : model->entries()) {
        for (const EntryRef &entry : list)
            EXPECT_FALSE(entry.changed) << entry.relativePath.toStdString();
    }

    // The route map knows the entries, and back-links lead to the linking entry.
    ASSERT_TRUE(model->routes());
    const auto linking = model->backlinks().find("/news/eintrag-10");
    ASSERT_NE(linking, model->backlinks().end());
    EXPECT_EQ(linking->second, QStringList{"src/content/news/eintrag-2.md"});
    EXPECT_EQ(model->collectionRouteFiles().at("news"), QStringList{"src/pages/news/[...slug].astro"});
}

TEST_F(SiteModelEntries, ReloadingUnchangedEntriesAnnouncesNothing)
{
    const QString site = copySite("verein");
    auto model = makeModel();
    openSite(*model, site);
    const auto before = model->sharedEntries();
    QSignalSpy entriesChanged(model.get(), &SiteModel::entriesChanged);
    awaitTask(model->reloadEntries());
    EXPECT_EQ(entriesChanged.count(), 0);
    EXPECT_EQ(model->sharedEntries(), before); // the same shared list, not a copy

    // A changed file is read again although its size stays.
    QFile file(site + "/src/content/news/eintrag-1.md");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("---\ntitle: Eintrag 7\nslug: \"\"\n---\n\nEins.\n");
    file.close();
    awaitTask(model->reloadEntries());
    EXPECT_EQ(entriesChanged.count(), 1);
    EXPECT_TRUE(titles(*model, "news").contains("Eintrag 7"));
}

// Reloads asked for while a reading runs join one more reading, which
// begins after them and so sees what changed on disk after the requests.
TEST_F(SiteModelEntries, ReloadsWhileOneReadsJoinOneMoreReading)
{
    const QString site = copySite("verein");
    auto model = makeModel();
    openSite(*model, site);
    // Every reading that is applied sets the route map once.
    QSignalSpy applied(model.get(), &SiteModel::routesChanged);
    QCoro::Task<> first = model->reloadEntries();
    QCoro::Task<> second = model->reloadEntries();
    QCoro::Task<> third = model->reloadEntries();
    QFile file(site + "/src/content/news/eintrag-1.md");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("---\ntitle: Eintrag nach den Anfragen\nslug: \"\"\n---\n\nEins.\n");
    file.close();
    awaitTask(std::move(third));
    awaitTask(std::move(second));
    awaitTask(std::move(first));
    EXPECT_EQ(applied.count(), 2) << "one reading, and one more for both later requests";
    EXPECT_TRUE(titles(*model, "news").contains("Eintrag nach den Anfragen"));
}

// A reading that ends after another site is shown is not applied: the lists
// never go back to what the reading found.
TEST_F(SiteModelEntries, AReadingOutdatedByAnotherSiteIsNotApplied)
{
    const QString site = copySite("verein");
    const QString other = copySite("blog");
    auto model = makeModel();
    openSite(*model, site);
    QFile file(site + "/src/content/news/eintrag-1.md");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("---\ntitle: Nur in der alten Lesung\nslug: \"\"\n---\n\nEins.\n");
    file.close();
    QSignalSpy applied(model.get(), &SiteModel::routesChanged);
    // The reading waits for its first pool job; meanwhile another site is
    // shown, as an opening shows it.
    QCoro::Task<> reading = model->reloadEntries();
    model->setRoot(other);
    awaitTask(std::move(reading));
    EXPECT_EQ(applied.count(), 0);
    EXPECT_TRUE(titles(*model, "news").contains("Eintrag 1"));
    EXPECT_FALSE(titles(*model, "news").contains("Nur in der alten Lesung"));
}

// A file that cannot be read does not stop the lists: it is listed with
// its reason, the others as usual. Among them a front matter nested so deep
// (a list of lists, about 96 KB) that reading it once ran out of stack.
TEST_F(SiteModelEntries, UnreadableEntriesAreListedWithTheirReason)
{
    const QString site = copySite("verein");
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(site + "/src/content/news/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write("tief.md", "---\na:\n  " + QByteArray("- ").repeated(48000) + "x\n---\nText\n");
    auto model = makeModel();
    openSite(*model, site);
    ASSERT_FALSE(model->errorMessage()) << model->errorMessage()->toStdString();
    const EntryRef *deep = findEntry(*model, "news", "src/content/news/tief.md");
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->title, "tief (nicht lesbar)");
    EXPECT_EQ(deep->unreadable, "Ungültiges YAML: mehr als 256 Ebenen verschachtelt");
    EXPECT_TRUE(titles(*model, "news").contains("Eintrag 10"));

    write("kaputt.md", "---\ntitle: [nicht geschlossen\n---\n");
    write("bytes.md", "---\ntitle: \xff\n---\n");
    awaitTask(model->reloadEntries());
    const EntryRef *broken = findEntry(*model, "news", "src/content/news/kaputt.md");
    ASSERT_TRUE(broken);
    ASSERT_TRUE(broken->unreadable);
    EXPECT_TRUE(broken->unreadable->startsWith("Ungültiges YAML")) << broken->unreadable->toStdString();
    const EntryRef *bytes = findEntry(*model, "news", "src/content/news/bytes.md");
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->unreadable, "src/content/news/bytes.md ist kein gültiger UTF-8-Text");
    EXPECT_FALSE(findEntry(*model, "news", "src/content/news/eintrag-10.md")->unreadable);
}

TEST_F(SiteModelEntries, NothingOutsideTheSiteIsListed)
{
    QTemporaryDir outside;
    QDir().mkpath(outside.path() + "/news");
    QFile secret(outside.path() + "/news/geheim.md");
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("---\ntitle: Geheim\n---\n");
    secret.close();
    QFile data(outside.path() + "/team.json");
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.write(R"([{"id": "x", "name": "Draußen"}])");
    data.close();

    const QString site = copySite("verein");
    // The news folder and the team's data file are links that lead out.
    QDir(site + "/src/content/news").removeRecursively();
    ASSERT_TRUE(QFile::link(outside.path() + "/news", site + "/src/content/news"));
    QFile::remove(site + "/src/data/team.json");
    ASSERT_TRUE(QFile::link(outside.path() + "/team.json", site + "/src/data/team.json"));

    auto model = makeModel();
    openSite(*model, site);
    EXPECT_TRUE(titles(*model, "news").isEmpty());
    EXPECT_TRUE(titles(*model, "team").isEmpty());
    ASSERT_TRUE(model->outsideReason("news"));
    EXPECT_TRUE(model->outsideReason("news")->contains("src/content/news"));
    EXPECT_TRUE(model->outsideReason("team")->contains("außerhalb"));
    EXPECT_FALSE(model->outsideReason("orte"));
}

TEST(SiteModelPaths, SplitsAtTheHashAfterADataFileOnly)
{
    struct Case
    {
        QString path;
        QString file;
        std::optional<QString> id;
    } cases[] = {
        {"src/data/menus.json#main", "src/data/menus.json", "main"},
        {"x.yaml#a#b", "x.yaml", "a#b"},
        {"blog/c#-tipps.md", "blog/c#-tipps.md", std::nullopt},
        {"blog/c#x.json#eins", "blog/c#x.json", "eins"},
        {"Notes.JSON", "Notes.JSON", std::nullopt},
    };
    for (const Case &c : cases) {
        const EntryPath split = EntryPath::split(c.path);
        EXPECT_EQ(split.file, c.file) << c.path.toStdString();
        EXPECT_EQ(split.id, c.id) << c.path.toStdString();
    }
}

class SiteModelReading : public Testing::SiteFixture
{};

TEST_F(SiteModelReading, FilesIdentifiersAndFolders)
{
    auto model = makeModel();
    model->setRoot("/site");
    model->setSources({{"blog", CollectionSource("src/content/blog", std::nullopt, false)},
                       {"team", CollectionSource(CollectionSource::Loader::file("data/team.json"))}});
    const auto ref = [](QString collection, QString path, std::optional<QString> slug = std::nullopt) {
        return EntryRef{collection, path, QFileInfo(path).baseName(), slug, false};
    };
    model->setEntries({{"blog",
                        {ref("blog", "src/content/blog/a/b/c/x.md"), ref("blog", "src/content/blog/a/y.md"),
                         ref("blog", "src/content/blog/Kapitel 10/z.md"), ref("blog", "src/content/blog/Kapitel 2/z.md"),
                         ref("blog", "src/content/blog/my-post/index.md", "eigen")}},
                       {"team", {ref("team", "data/team.json#a#b")}}});

    EXPECT_EQ(model->fileURL("data/team.json#a#b"), "/site/data/team.json");
    EXPECT_EQ(model->fileURL("src/content/blog/c#-tipps.md"), "/site/src/content/blog/c#-tipps.md");
    EXPECT_EQ(model->astroID(ref("team", "data/team.json#a#b")), "a#b");
    EXPECT_EQ(model->astroID(ref("blog", "src/content/blog/my-post/index.md")), "my-post");
    EXPECT_EQ(model->astroID(ref("blog", "src/content/blog/my-post/index.md", "eigen")), "eigen");
    EXPECT_EQ(model->astroID(ref("blog", "anderswo/x.md")), std::nullopt);
    EXPECT_EQ(model->pathInCollection(ref("blog", "src/content/blog/my-post/index.md")), "my-post/index.md");

    EXPECT_EQ(model->folders("blog"), (QStringList{"a", "a/b", "a/b/c", "Kapitel 2", "Kapitel 10"}));
    const EntryFolder tree = model->tree("blog");
    EXPECT_EQ(tree.count(), 5);
    ASSERT_EQ(tree.folders.size(), 3u);
    EXPECT_EQ(tree.folders[0].path, "a");
    EXPECT_EQ(tree.folders[0].entries.size(), 1u); // y
    EXPECT_EQ(tree.folders[0].folders[0].folders[0].path, "a/b/c");
    EXPECT_EQ(tree.folders[1].path, "Kapitel 2");
    ASSERT_EQ(tree.entries.size(), 1u); // an index entry counts one level higher
    EXPECT_EQ(tree.entries[0].relativePath, "src/content/blog/my-post/index.md");
    // A collection without a glob source keeps everything at the top.
    EXPECT_TRUE(model->folders("team").isEmpty());
    EXPECT_EQ(model->tree("team").entries.size(), 1u);

    const std::pair<const char *, bool> documents[] = {
        {"Notes.JSON", true}, {"post.mdoc", false}, {"readme.txt", false}, {"x.yaml#a", false}};
    for (const auto &[path, expected] : documents) {
        model->setSelectedEntry(QString::fromUtf8(path));
        EXPECT_EQ(model->isDocumentEntry(), expected) << path;
    }
}

} // namespace

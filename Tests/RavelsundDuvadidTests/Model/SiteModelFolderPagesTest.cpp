#include "Model/SiteModel.h"
#include "Model/Preview/TrialBuild.h"
#include "SiteFixture.h"
#include "SiteStructure/AstroID.h"
#include "SiteStructure/FolderAddress.h"
#include "SiteStructure/SiteRoutes.h"

using namespace Ravelsund;

namespace {

TEST(FolderAddress, IsTheAddressAboveTheEntrysPage)
{
    struct Case
    {
        QString path;
        QString address;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"src/content/blog/index.md", "/blog/", "/blog"},
        {"src/content/blog/hallo.md", "/blog/hallo/", "/blog"},
        {"src/content/seiten/impressum.md", "/impressum", "/"},
        {"src/content/blog/2024/a/index.md", "/blog/2024/a/", "/blog/2024/a"},
        {"src/content/x.md", "relativ", std::nullopt},
        {"src/content/start.md", "/", "/"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FolderAddress::ofEntry(c.path, c.address), c.expected) << c.path.toStdString();
}

class SiteModelFolderPages : public Testing::SiteFixture
{
protected:
    // A site whose page files serve /, /blog, /blog/b (not reading the entry
    // b) and /blog/einzeln/z, with a blog, a page collection and a data file.
    std::shared_ptr<SiteModel> makeSite(AstroSettings::TrailingSlash slash = AstroSettings::TrailingSlash::Ignore)
    {
        const QString root = m_folder.path();
        for (const char *page : {"src/pages/index.astro", "src/pages/blog.astro", "src/pages/blog/b.astro",
                                    "src/pages/blog/einzeln/z.astro"}) {
            QDir().mkpath(QFileInfo(root + "/" + page).path());
            QFile file(root + "/" + page);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("<h1>Fest</h1>\n");
        }
        auto model = makeModel();
        model->setRoot(root);
        CollectionSchema blog, seiten, team;
        blog.name = "blog";
        seiten.name = "seiten";
        team.name = "team";
        model->setSchemas({blog, seiten, team});
        model->setSources({{"blog", CollectionSource("src/content/blog", std::nullopt, false)},
                           {"seiten", CollectionSource("src/content/seiten", std::nullopt, false)},
                           {"team", CollectionSource(CollectionSource::Loader::file("src/data/team.json"))}});
        const auto ref = [](QString collection, QString path, std::optional<QString> slug = std::nullopt) {
            return EntryRef{collection, path, QFileInfo(path).baseName(), slug, false};
        };
        SiteModel::EntryLists lists{
            {"blog",
             {ref("blog", "src/content/blog/a.md"), ref("blog", "src/content/blog/b.md"),
              ref("blog", "src/content/blog/c.md", QString("anders")),
              ref("blog", "src/content/blog/2024/x/index.md"), ref("blog", "src/content/blog/2024/y/index.md"),
              ref("blog", "src/content/blog/einzeln/z/index.md")}},
            {"seiten", {ref("seiten", "src/content/seiten/impressum.md")}},
            {"team", {ref("team", "src/data/team.json#anna")}},
            {SiteModel::trashCollection(),
             {ref(SiteModel::trashCollection(), ".ravelsund/papierkorb/src/content/blog/alt.md")}},
        };
        std::vector<SiteRoutes::Entry> routeEntries;
        for (const auto &[collection, list] : lists) {
            for (const EntryRef &entry : list) {
                std::map<QString, JSONValue> data;
                if (entry.slug)
                    data.emplace("slug", JSONValue(*entry.slug));
                const QString base = model->source(collection).base + "/";
                const QString id = entry.relativePath.contains('#')
                    ? entry.relativePath.section('#', 1)
                    : AstroID::glob(entry.relativePath.mid(base.size()), data);
                routeEntries.push_back({collection, id, data});
            }
        }
        ProjectConfig config;
        config.collections["blog"].url = "/blog/{id}/";
        config.collections["seiten"].url = "/{id}";
        config.collections["team"].url = "/team/{id}/";
        AstroSettings settings;
        settings.trailingSlash = slash;
        model->setEntries(std::move(lists));
        model->setRoutes(std::make_shared<const SiteRoutes>(root, config, routeEntries, settings));
        return model;
    }
};

TEST_F(SiteModelFolderPages, FindsThePageAboveAFolder)
{
    auto model = makeSite();
    const TrialBuild::EntryURLs urls = model->trialBuild()->entryURLsByFile();
    EXPECT_EQ(urls.value("src/content/blog/a.md"), "/blog/a/");
    EXPECT_EQ(urls.value("src/content/blog/c.md"), "/blog/anders/"); // under its slug
    EXPECT_FALSE(urls.contains("src/data/team.json#anna"));          // data files have no address here
    EXPECT_FALSE(urls.contains(".ravelsund/papierkorb/src/content/blog/alt.md"));
    EXPECT_EQ(model->trialBuild()->entryURLsByFile(QString("seiten")).keys(), QStringList{"src/content/seiten/impressum.md"});

    struct Case
    {
        QString collection;
        QString folder;
        std::optional<FolderPage> expected;
    };
    const Case cases[] = {
        {"blog", "", FolderPage{"/blog/", "src/pages/blog.astro"}},
        // Two index entries each stand for their own folder: no one parent.
        {"blog", "2024", std::nullopt},
        // One index entry: the page that serves its own address.
        {"blog", "einzeln", FolderPage{"/blog/einzeln/z/", "src/pages/blog/einzeln/z.astro"}},
        {"blog", "leer", std::nullopt},
        // An entry at /impressum has the parent "/".
        {"seiten", "", FolderPage{"/", "src/pages/index.astro"}},
        {"team", "", std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(model->trialBuild()->folderPage(c.collection, c.folder), c.expected)
            << c.collection.toStdString() << " " << c.folder.toStdString();
        EXPECT_EQ(model->trialBuild()->folderPage(c.collection, c.folder, urls), c.expected);
    }

    // The site's rule for trailing slashes decides the written form.
    EXPECT_EQ(makeSite(AstroSettings::TrailingSlash::Never)->trialBuild()->folderPage("blog", ""),
              (FolderPage{"/blog", "src/pages/blog.astro"}));
}

TEST_F(SiteModelFolderPages, TellsWhichEntriesAPageHides)
{
    auto model = makeSite();
    const std::vector<ShadowedEntry> all = model->trialBuild()->shadowed("blog");
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].entry.relativePath, "src/content/blog/b.md");
    EXPECT_EQ(all[0].file, "src/pages/blog/b.astro");
    EXPECT_EQ(all[1].entry.relativePath, "src/content/blog/einzeln/z/index.md");
    EXPECT_TRUE(model->trialBuild()->shadowed("team").empty());

    // The selection: only the entries the list shows.
    model->setSidebarSelection(SidebarItem::collection("blog"));
    ASSERT_EQ(model->trialBuild()->shadowedInSelectedFolder().size(), 1u);
    EXPECT_EQ(model->trialBuild()->shadowedInSelectedFolder()[0].entry.relativePath, "src/content/blog/b.md");
    EXPECT_EQ(model->trialBuild()->selectedFolderPage(), (FolderPage{"/blog/", "src/pages/blog.astro"}));
    model->setSidebarSelection(SidebarItem::inFolder("blog", "2024"));
    EXPECT_TRUE(model->trialBuild()->shadowedInSelectedFolder().empty());
    EXPECT_FALSE(model->trialBuild()->selectedFolderPage());

    // Nothing for the trash, nothing without a route map.
    model->setSidebarSelection(SidebarItem::trash());
    EXPECT_FALSE(model->trialBuild()->selectedFolderPage());
    EXPECT_TRUE(model->trialBuild()->shadowedInSelectedFolder().empty());
    model->setSidebarSelection(SidebarItem::collection("blog"));
    model->setRoutes(nullptr);
    EXPECT_TRUE(model->trialBuild()->entryURLsByFile().isEmpty());
    EXPECT_FALSE(model->trialBuild()->selectedFolderPage());
    EXPECT_TRUE(model->trialBuild()->shadowed("blog").empty());
}

} // namespace

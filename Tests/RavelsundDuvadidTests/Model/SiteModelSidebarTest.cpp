/*
 * Checks how a SiteModel builds its sidebar tree, which entries a sidebar item shows, why a
 * collection is locked and when the selection may move. Two tests put schemas, sources or entries
 * straight into the model; the other two open a copied fixture site. Loading and saving there go
 * on after the call returns, so the last test waits for a value or an error message before it
 * checks the result.
 */
#include "Support/FixtureSites.h"
#include "Model/SiteModel.h"
#include "Model/ProjectFiles/SiteProjectFiles.h"
#include "SiteFixture.h"

#include <QTest>

using namespace Ravelsund;
using Testing::awaitTask;

namespace {

class SiteModelSidebar : public Testing::SiteFixture
{};

// The path is the one thing that varies: the collection is fixed to blog, and baseName() cuts at
// the first dot, so a/b/c/x.md gets the name x.
EntryRef entry(QString path)
{
    return EntryRef{"blog", path, QFileInfo(path).baseName(), std::nullopt, false};
}

TEST_F(SiteModelSidebar, OutlinesCollectionsWithTheirFolders)
{
    auto model = makeModel();
    CollectionSchema blog;
    blog.name = "blog";
    CollectionSchema leer;
    leer.name = "leer";
    // leer gets neither a source nor entries further down, yet a node is expected for it: a schema
    // alone is enough.
    model->setSchemas({blog, leer});
    model->setSources({{"blog", CollectionSource("src/content/blog", std::nullopt, false)}});
    model->setEntries({{"blog",
                        {entry("src/content/blog/a/b/c/x.md"), entry("src/content/blog/a/b/c/y.md"),
                         entry("src/content/blog/oben.md")}}});

    const std::vector<SidebarNode> nodes = model->sidebarNodes();
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].id, SidebarItem::collection("blog"));
    EXPECT_EQ(nodes[0].icon, "tray.full");
    // Counts take in all levels below: two files in a/b/c and one at the top make 3 here, and 2
    // for the folder a, which holds none directly.
    EXPECT_EQ(nodes[0].count, 3);
    ASSERT_TRUE(nodes[0].children);
    const SidebarNode &a = nodes[0].children->at(0);
    EXPECT_EQ(a.name, "a");
    EXPECT_EQ(a.count, 2);
    const SidebarNode &b = a.children->at(0);
    EXPECT_EQ(b.id, SidebarItem::inFolder("blog", "a/b"));
    EXPECT_EQ(b.name, "b");
    EXPECT_EQ(b.icon, "folder");
    ASSERT_EQ(b.children->size(), 1u);
    EXPECT_EQ(b.children->at(0).name, "c");
    EXPECT_FALSE(b.children->at(0).children); // a leaf has none, not an empty list
    // A collection without entries.
    EXPECT_EQ(nodes[1].count, 0);
    EXPECT_FALSE(nodes[1].children);

    // The list shows the selected folder's own entries.
    model->setSidebarSelection(SidebarItem::collection("blog"));
    // Unlike the node's count of 3, the list leaves out files in subfolders, so one of the three
    // remains.
    ASSERT_EQ(model->visibleEntries().size(), 1u);
    EXPECT_EQ(model->visibleEntries()[0].relativePath, "src/content/blog/oben.md");
    model->setSidebarSelection(SidebarItem::inFolder("blog", "a/b/c"));
    EXPECT_EQ(model->visibleEntries().size(), 2u);
    model->setSidebarSelection(SidebarItem::pages());
    EXPECT_TRUE(model->visibleEntries().empty());
}

// A Starlight site: docsLoader() reads Markdown too, so the lock says which
// loader it is and which ones the app edits, not that there is no Markdown.
TEST_F(SiteModelSidebar, AStarlightCollectionNamesItsLoader)
{
    const QString site = copySite("handbuch");
    auto model = makeModel();
    openSite(*model, site);
    const QString reason = "Diese Collection lädt der Loader „docsLoader()“. Ravelsund bearbeitet Collections, die "
                           "glob() oder file() lädt; diese bleibt gesperrt.";
    EXPECT_EQ(model->unsupportedReason("docs"), reason);
    EXPECT_FALSE(model->unsupportedReason("docs")->contains("nicht aus Markdown"));
}

TEST_F(SiteModelSidebar, TellsWhyACollectionIsLocked)
{
    auto model = makeModel();
    model->setRoot(m_folder.path());
    CollectionSource custom(CollectionSource::Loader::other("eigener Loader"));
    CollectionSource csv(CollectionSource::Loader::file("src/data/orte.csv"));
    CollectionSource yaml(CollectionSource::Loader::file("src/data/orte.yaml"));
    // The reason below names the second of the two patterns: one pattern the app cannot handle
    // locks the whole collection.
    CollectionSource odd("src/content/blog", QStringList{"**/*.{md,mdx}", "!(x)*.md"}, false);
    model->setSources({{"custom", custom}, {"csv", csv}, {"yaml", yaml}, {"odd", odd}});
    EXPECT_EQ(model->unsupportedReason("custom"),
              "Diese Collection lädt ein eigener Loader, der in der Content-Konfiguration steht. Ravelsund "
              "bearbeitet Collections, die glob() oder file() lädt; diese bleibt gesperrt.");
    EXPECT_EQ(model->unsupportedReason("csv"), "Die Einträge stehen in src/data/orte.csv; dieses Dateiformat (eigener "
                                               "Parser im file()-Loader) kann die App nicht bearbeiten.");
    // Same loader as csv, so the file's extension decides.
    EXPECT_EQ(model->unsupportedReason("yaml"), std::nullopt);
    ASSERT_TRUE(model->unsupportedReason("odd"));
    EXPECT_TRUE(model->unsupportedReason("odd")->startsWith("Das Muster !(x)*.md kann die App nicht sicher"));
    EXPECT_EQ(model->unsupportedReason("blog"), std::nullopt); // the assumed source

    // A folder that leads out of the site.
    QTemporaryDir outside;
    // Creates the parent and not blog itself, since link() fails when the link's name is taken. No
    // setter runs between the check above and the next one, so the new reason must come from
    // looking at the disk again.
    QDir().mkpath(m_folder.path() + "/src/content");
    ASSERT_TRUE(QFile::link(outside.path(), m_folder.path() + "/src/content/blog"));
    ASSERT_TRUE(model->unsupportedReason("blog"));
    EXPECT_TRUE(model->unsupportedReason("blog")->contains("außerhalb des Website-Ordners"));
}

TEST_F(SiteModelSidebar, ChangesTheSelectionOnlyWhenNothingIsLeftUnsaved)
{
    const QString site = copySite("verein");
    auto model = makeModel();
    openSite(*model, site);

    // Without edits the change is there before the call returns.
    model->changeSelection([&] { model->setSidebarSelection(SidebarItem::collection("news")); });
    EXPECT_EQ(model->sidebarSelection(), SidebarItem::collection("news"));

    // The folder part of the path becomes the sidebar item. A file at the site's root gives the
    // empty folder name, as the config file below shows.
    model->showProjectFile("src/pages/index.astro");
    EXPECT_EQ(model->sidebarSelection(), SidebarItem::project("src/pages"));
    EXPECT_EQ(model->selectedFile(), "src/pages/index.astro");
    model->showProjectFile("astro.config.mjs");
    EXPECT_EQ(model->sidebarSelection(), SidebarItem::project(""));
    EXPECT_FALSE(model->project()->fileIsBinary());
    EXPECT_TRUE(model->fileText().contains("defineConfig"));

    // Unsaved edits whose save fails keep the selection where it was.
    model->setSidebarSelection(SidebarItem::collection("news"));
    model->setSelectedEntry("src/content/news/eintrag-1.md");
    // The draft is filled by a load that ends later. Copying it before the title is there would
    // hand back a draft without the entry's values.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->loadedData().count("title"); }, 10000));
    JSONValue::Object draft = model->draft();
    draft["title"] = JSONValue("Geändert");
    model->setDraft(draft);
    ASSERT_TRUE(Testing::breakEntryFile(site + "/src/content/news/eintrag-1.md")); // the save fails
    // The save starts from here and fails on the broken file, so the lambda must not run. The
    // error message marks the end of the attempt; checking the selection before it appears would
    // prove nothing.
    model->changeSelection([&] { model->setSidebarSelection(SidebarItem::collection("orte")); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->errorMessage().has_value(); }, 10000));
    EXPECT_EQ(model->sidebarSelection(), SidebarItem::collection("news"));
}

} // namespace

#include "EntryDocuments/TreeShape.h"
#include "Model/Scaffolding/SiteScaffolding.h"
#include "Model/SiteModel.h"
#include "Model/Lists/EntryListSearch.h"
#include "ProjectModel/EntryTemplate.h"
#include "SiteFixture.h"

#include <QTest>

using namespace Ravelsund;

namespace {

class SiteModelLists : public Testing::SiteFixture
{};

EntryRef ref(QString collection, QString path, QString title, std::optional<QString> slug = std::nullopt)
{
    return EntryRef{std::move(collection), std::move(path), std::move(title), std::move(slug), false};
}

QStringList paths(const std::vector<EntryRef> &list)
{
    QStringList result;
    for (const EntryRef &entry : list)
        result << entry.relativePath;
    return result;
}

// A blog whose entries lie at the top and in folders, and a trash.
std::shared_ptr<SiteModel> searchModel()
{
    auto model = SiteModel::create();
    CollectionSchema blog;
    blog.name = "blog";
    model->setSchemas({blog});
    model->setSources({{"blog", CollectionSource("src/content/blog", std::nullopt, false)}});
    model->setEntries({
        {"blog",
         {ref("blog", "src/content/blog/oben.md", "Uber Musik"),
          ref("blog", "src/content/blog/Über/lieder.md", "Lieder", QString("alte-musik")),
          ref("blog", "src/content/blog/reise/index.md", "Ｒｅｉｓｅ nach Köln"),
          ref("blog", "src/content/blog/reise/tag-2.md", "Tag zwei")}},
        {SiteModel::trashCollection(),
         {ref(SiteModel::trashCollection(), ".ravelsund/papierkorb/src/content/blog/alt.md", "Alte Musik")}},
    });
    return model;
}

TEST_F(SiteModelLists, SearchesTheWholeCollectionWithFoldedWords)
{
    auto model = searchModel();
    // The folder lists its own entries (an index entry stands one level up).
    model->setSidebarSelection(SidebarItem::inFolder("blog", "reise"));
    const std::vector<EntryRef> visible = model->visibleEntries();
    EXPECT_EQ(paths(visible), QStringList{"src/content/blog/reise/tag-2.md"});

    struct Case
    {
        QString search;
        QStringList expected;
    };
    const Case cases[] = {
        // No words: the visible list, unchanged.
        {"", paths(visible)},
        {"   \t ", paths(visible)},
        // Words fold case, diacritics and width; all are needed, each may
        // match another text (title, slug, path); folders do not limit.
        {"über   MUSIK", {"src/content/blog/oben.md", "src/content/blog/Über/lieder.md"}},
        {"reise koln", {"src/content/blog/reise/index.md"}},
        {"REISE", {"src/content/blog/reise/index.md", "src/content/blog/reise/tag-2.md"}},
        {"alte-musik lieder", {"src/content/blog/Über/lieder.md"}},
        {"musik zwei", {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(paths(model->search()->listedEntries(c.search)), c.expected) << c.search.toStdString();
        EXPECT_EQ(paths(model->search()->listedEntries(c.search, visible)), c.expected) << c.search.toStdString();
    }

    // The trash searches its own files only.
    model->setSidebarSelection(SidebarItem::trash());
    EXPECT_EQ(paths(model->search()->listedEntries("musik")), QStringList{".ravelsund/papierkorb/src/content/blog/alt.md"});
    EXPECT_EQ(model->visibleEntries().size(), 1u);

    // New lists are searched anew: a renamed entry is found by its new title
    // only, even when the list keeps its length.
    model->setSidebarSelection(SidebarItem::collection("blog"));
    EXPECT_EQ(paths(model->search()->listedEntries("zwei")), QStringList{"src/content/blog/reise/tag-2.md"});
    SiteModel::EntryLists renamed = model->entries();
    renamed["blog"][3].title = "Tag drei";
    model->setEntries(renamed);
    EXPECT_TRUE(model->search()->listedEntries("zwei").empty());
    EXPECT_EQ(paths(model->search()->listedEntries("drei")), QStringList{"src/content/blog/reise/tag-2.md"});

    // Without a collection nothing is searched.
    model->setSidebarSelection(SidebarItem::media());
    EXPECT_TRUE(model->search()->listedEntries("musik").empty());
    model->setSidebarSelection(std::nullopt);
    EXPECT_TRUE(model->search()->listedEntries("musik").empty());
}

TEST_F(SiteModelLists, NewEntriesOnlyWhereTheSourceTakesThem)
{
    auto model = makeModel();
    const auto globOf = [](QStringList patterns) {
        return CollectionSource("src/content/c", std::move(patterns), false);
    };
    model->setSources({
        {"md", globOf({"**/*.md"})},
        {"deeper", globOf({"*/*.md"})},  // only one folder deep
        {"mdx", globOf({"*.mdx"})},      // no entries: the extension the source takes
        {"none", globOf({"*.txt"})},
        {"toml", globOf({"*.{yaml,toml}"})},
        {"datei", CollectionSource(CollectionSource::Loader::file("src/data/team.json"))},
    });
    model->setEntries({
        {"toml",
         {ref("toml", "src/content/c/a.toml", "A"), ref("toml", "src/content/c/b.toml", "B"),
          ref("toml", "src/content/c/c.yaml", "C")}},
    });
    EXPECT_TRUE(model->scaffolding()->canCreateEntries("md"));
    EXPECT_TRUE(model->scaffolding()->canCreateEntries("deeper"));
    EXPECT_TRUE(model->scaffolding()->canCreateEntries("mdx"));
    EXPECT_EQ(model->scaffolding()->entryTemplate("mdx").fileExtension, "mdx");
    EXPECT_FALSE(model->scaffolding()->canCreateEntries("none"));
    EXPECT_FALSE(model->scaffolding()->canCreateEntries("toml")); // the template would write TOML
    EXPECT_FALSE(model->scaffolding()->canCreateEntries("datei"));
    EXPECT_TRUE(model->scaffolding()->canCreateEntries("assumed")); // src/content/assumed, *.md at the top
}

TEST_F(SiteModelLists, FactsOfTheSelectedEntry)
{
    const QString site = copySite("verein");
    auto model = makeModel();
    openSite(*model, site);

    // Nothing of a collection is selected.
    for (const std::optional<SidebarItem> &item :
         {std::optional<SidebarItem>(), std::optional(SidebarItem::project("")), std::optional(SidebarItem::media()),
          std::optional(SidebarItem::pages()), std::optional(SidebarItem::collectionInfo("news"))}) {
        model->setSidebarSelection(item);
        EXPECT_TRUE(model->visibleEntries().empty());
        EXPECT_FALSE(model->schema());
        EXPECT_FALSE(model->selectedHasCustomIDs());
        EXPECT_FALSE(model->selectedEntryURL());
    }

    // A data entry: no address of its own, the menu-tree shape of its schema.
    model->setSidebarSelection(SidebarItem::collection("menus"));
    model->setSelectedEntry("src/data/menus.json#main");
    EXPECT_TRUE(model->isDataEntry());
    ASSERT_TRUE(model->schema());
    EXPECT_EQ(model->schema()->name, "menus");
    EXPECT_TRUE(model->treeShape());
    EXPECT_FALSE(model->selectedEntryURL());
    model->setSidebarSelection(SidebarItem::collection("team"));
    model->setSelectedEntry("src/data/team.json#anton");
    EXPECT_TRUE(model->isDataEntry());
    EXPECT_FALSE(model->treeShape());

    // A file entry has the address its route gives; its slug field counts. A
    // "#" in a Markdown file's name does not make it a data entry.
    model->setSidebarSelection(SidebarItem::collection("news"));
    model->setSelectedEntry("src/content/news/c#-tipps.md");
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->loadedData().count("slug"); }, 10000));
    EXPECT_FALSE(model->isDataEntry());
    EXPECT_FALSE(model->treeShape());
    EXPECT_EQ(model->selectedEntryURL(), "/news/c-sharp/");

    // The trash has no schema.
    model->setSidebarSelection(SidebarItem::trash());
    EXPECT_FALSE(model->schema());
}

} // namespace

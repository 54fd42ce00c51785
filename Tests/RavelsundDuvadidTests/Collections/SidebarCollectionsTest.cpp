#include "Window/SidebarView.h"

#include "CollectionViewFixture.h"
#include "Window/RowRoles.h"
#include "Window/SidebarModel.h"
#include "Window/WindowViewState.h"

#include <QTest>
#include <QToolButton>

using namespace Ravelsund;

namespace {

class SidebarCollectionsTest : public Testing::CollectionViewFixture
{};

TEST_F(SidebarCollectionsTest, OneRowPerSchemaWithSymbolAndHelpByItsOverview)
{
    auto model = makeModel();
    setUpSite(*model);
    model->setSchemas({schema("posts"), schema("authors"), schema("custom"), schema("fresh")});
    model->setSources({{"posts", CollectionSource("src/content/posts", QStringList{"**/*.md"}, false)},
                       {"authors", CollectionSource(CollectionSource::Loader::file("src/data/authors.json"))},
                       {"custom", CollectionSource(CollectionSource::Loader::other("eigener Loader"))},
                       {"fresh", CollectionSource("src/content/fresh", QStringList{"**/*.md"}, false)}});
    const auto ref = [](QString collection, QString path) {
        return EntryRef{collection, path, QFileInfo(path).baseName(), std::nullopt, false};
    };
    model->setEntries({{"posts", {ref("posts", "src/content/posts/a.md")}},
                       {"authors", {ref("authors", "src/data/authors.json#anna")}}});
    model->setCollectionRouteFiles({{"posts", {"src/pages/posts/[...slug].astro", "src/pages/rss.xml.js"}}});
    ProjectConfig config;
    config.collections["posts"].url = "/posts/{slug}/";
    model->setProjectConfig(config);
    WindowViewState state;
    SidebarView view(model.get(), &state);
    auto *rows = static_cast<SidebarModel *>(view.model());
    const QModelIndex section = rows->collectionsSection();
    ASSERT_TRUE(section.isValid());
    EXPECT_EQ(section.data().toString(), "Collections");

    struct Row
    {
        QString name;
        QString symbol;
        QString help;
    };
    const std::vector<Row> expected{
        {"posts", "rectangle.stack", "src/content/posts · src/pages/posts/[...slug].astro, src/pages/rss.xml.js"},
        {"authors", "rectangle.stack", "file(\"src/data/authors.json\") · keine Route gefunden"},
        {"custom", "lock.rectangle.stack", "eigener Loader · keine Route gefunden"},
        {"fresh", "exclamationmark.triangle", "src/content/fresh · keine Route gefunden"},
    };
    ASSERT_EQ(rows->rowCount(section), int(expected.size()));
    for (int i = 0; i < int(expected.size()); ++i) {
        const QModelIndex index = rows->index(i, 0, section);
        EXPECT_EQ(index.data().toString(), expected[size_t(i)].name);
        EXPECT_EQ(index.data(RowRoles::Symbol).toString(), expected[size_t(i)].symbol) << expected[size_t(i)].name.toStdString();
        EXPECT_EQ(index.data(Qt::ToolTipRole).toString(), expected[size_t(i)].help);
        EXPECT_EQ(rows->item(index), SidebarItem::collectionInfo(expected[size_t(i)].name));
    }

    // A route file that appears takes the warning away.
    model->setCollectionRouteFiles({{"fresh", {"src/pages/fresh/[...slug].astro"}}});
    rows->refresh();
    EXPECT_EQ(rows->index(3, 0, section).data(RowRoles::Symbol).toString(), "rectangle.stack");

    auto *add = view.findChild<QToolButton *>("newCollection");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->toolTip(), "Neue Collection in content.config.ts anlegen (prüft mit astro sync)");
    EXPECT_EQ(add->property("symbol").toString(), "plus");
    add->click();
    EXPECT_TRUE(state.showNewCollection());

    // Choosing a row selects the collection's overview.
    view.setCurrentIndex(rows->index(0, 0, section));
    EXPECT_EQ(model->sidebarSelection(), SidebarItem::collectionInfo("posts"));
}

} // namespace

/*
 * Checks the two read-only views of a collection, one for its storage, address and page files and
 * one for its schema fields. The fixture puts schemas, sources and routes straight into the model;
 * a test then calls setCollection() and looks up the rows by object name. The views are never
 * shown, and mostly no events are processed between a switch and the next lookup, so rows of the
 * previous collection must be gone as soon as setCollection() returns. Button tests go the other
 * way and read the model's selection after a click.
 */
#include "Collections/CollectionInfoView.h"

#include "Collections/CollectionFieldsView.h"
#include "Collections/NewRouteSheet.h"
#include "CollectionViewFixture.h"

#include <QPushButton>
#include <QTest>

using namespace Ravelsund;

namespace {

class CollectionInfoViewTest : public Testing::CollectionViewFixture
{
protected:
    void SetUp() override
    {
        CollectionViewFixture::SetUp();
        m_model = makeModel();
        // Sets the root folder that write() puts in front of each path, so it must come before the
        // first write.
        setUpSite(*m_model);
        write("src/content.config.ts", "export const collections = {};\n");
        m_model->setSchemas({schema("posts", {field("title", FieldKind::text(), true)}), schema("authors"),
                             schema("talks")});
        // The entries of "authors" all live in one JSON file, unlike the two collections with a
        // folder and patterns. That is what makes it a data collection in the tests below.
        CollectionSource authors(CollectionSource::Loader::file("src/data/authors.json"));
        m_model->setSources({{"posts", CollectionSource("src/content/posts", QStringList{"**/*.md", "**/*.mdx"}, false)},
                             {"authors", authors},
                             {"talks", CollectionSource("src/content/talks", QStringList{"*.md"}, false)}});
    }

    // A missing row gives a marker text instead of an empty string, so a failure tells a row that
    // is absent from one whose value is empty.
    static QString rowValue(const QWidget *view, const QString &row)
    {
        const auto *found = view->findChild<QWidget *>(row);
        return found ? textOf(found, "value") : QStringLiteral("<keine Zeile>");
    }

    std::shared_ptr<SiteModel> m_model;
};

TEST_F(CollectionInfoViewTest, StorageAddressesAndPagesAsTheOverviewHasThem)
{
    // Both files load "posts", but only the one with a parameter in its name makes a page for each
    // entry. The feed merely reads the entries, and the two details below differ for that reason.
    m_model->setCollectionRouteFiles({{"posts", {"src/pages/posts/[...slug].astro", "src/pages/rss.xml.js"}}});
    ProjectConfig config;
    config.collections["posts"].url = "/posts/{slug}/";
    m_model->setProjectConfig(config);
    // The address is the same either way; this set alone decides whether its origin is given as
    // derived from the pages or as the project file.
    m_model->setGuessedURLCollections({"posts"});

    CollectionInfoView view(m_model.get());
    view.setCollection("posts");
    EXPECT_EQ(rowValue(&view, "loader"), "glob()");
    EXPECT_EQ(rowValue(&view, "folder"), "src/content/posts");
    EXPECT_EQ(rowValue(&view, "patterns"), "**/*.md, **/*.mdx");
    EXPECT_EQ(rowValue(&view, "entryCount"), "0");
    EXPECT_EQ(rowValue(&view, "url"), "/posts/{slug}/");
    EXPECT_EQ(rowValue(&view, "origin"), "abgeleitet aus src/pages");
    EXPECT_EQ(textOf(view.findChild<QWidget *>("file:src/pages/posts/[...slug].astro"), "detail"),
              "eine Seite je Eintrag");
    EXPECT_EQ(textOf(view.findChild<QWidget *>("file:src/pages/rss.xml.js"), "detail"), "lädt die Einträge");
    EXPECT_EQ(view.findChild<QPushButton *>("openDefinition")->toolTip(),
              "src/content.config.ts unter „Projekt“ öffnen");
    // "posts" already has route files, so no new one is offered.
    EXPECT_EQ(view.findChild<QPushButton *>("newRoute"), nullptr);

    m_model->setGuessedURLCollections({});
    view.setCollection("authors");
    EXPECT_EQ(rowValue(&view, "loader"), "file(\"src/data/authors.json\")");
    // A single file has neither folder nor patterns, so these rows are left out altogether, not
    // shown empty.
    EXPECT_EQ(view.findChild<QWidget *>("folder"), nullptr);
    EXPECT_EQ(view.findChild<QWidget *>("patterns"), nullptr);
    EXPECT_EQ(rowValue(&view, "url"), "keines");
    EXPECT_EQ(view.findChild<QWidget *>("origin"), nullptr);
    EXPECT_EQ(textOf(&view, "noRoutes"), "Keine Datei in src/pages lädt diese Collection direkt.");
    // A data collection gets no route pages.
    EXPECT_EQ(view.findChild<QPushButton *>("newRoute"), nullptr);

    // "posts" is no longer in the guessed set, so the same address now counts as written in the
    // project file.
    view.setCollection("posts");
    EXPECT_EQ(rowValue(&view, "origin"), ".ravelsund.json");

    view.setCollection("gibtsnicht");
    // isVisible() would be false for any child of this unshown view. isVisibleTo() asks whether
    // the child would appear if the view did.
    EXPECT_TRUE(view.findChild<QWidget *>("collectionMissing")->isVisibleTo(&view));
}

TEST_F(CollectionInfoViewTest, ButtonsGoThroughTheSelectionRules)
{
    write("src/layouts/Base.astro", "<slot />\n");
    CollectionInfoView view(m_model.get());
    // "talks" reads from a folder and has no page files yet, which are the conditions for offering
    // a route.
    view.setCollection("talks");
    auto *create = view.findChild<QPushButton *>("newRoute");
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->toolTip(), "Route src/pages/talks/[...slug].astro mit einem vorhandenen Layout anlegen");
    QTest::mouseClick(create, Qt::LeftButton);
    ASSERT_NE(view.newRouteSheet(), nullptr);
    EXPECT_EQ(view.newRouteSheet()->collection(), "talks");
    view.newRouteSheet()->reject();
    // Lets the closing of the sheet be processed before its state is read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.showNewRoute());

    QTest::mouseClick(view.findChild<QPushButton *>("openDefinition"), Qt::LeftButton);
    // The click must set two things: the project folder in the sidebar and the file selected
    // within it.
    EXPECT_EQ(m_model->sidebarSelection(), SidebarItem::project("src"));
    EXPECT_EQ(m_model->selectedFile(), "src/content.config.ts");

    // The previous click moved the selection away, so it is put back to the info page that this
    // button belongs to.
    m_model->setSidebarSelection(SidebarItem::collectionInfo("talks"));
    QTest::mouseClick(view.findChild<QPushButton *>("showEntries"), Qt::LeftButton);
    EXPECT_EQ(m_model->sidebarSelection(), SidebarItem::collection("talks"));

    // With existing page files the view offers no creation and says nothing why.
    write("src/pages/talks/index.astro", "---\n---\n");
    // The page file was written behind the model's back. Going to "posts" and back makes the view
    // build "talks" anew and look at the folder again.
    view.setCollection("posts");
    view.setCollection("talks");
    EXPECT_EQ(view.findChild<QPushButton *>("newRoute"), nullptr);
    EXPECT_FALSE(textOf(&view, "noRoutes").isEmpty());
}

TEST(CollectionFieldsDescribe, NestedKindsReadAsOnePhrase)
{
    // Containers put their own word in front of the description of what they hold: a dictionary of
    // lists of dates becomes "Wörterbuch aus " + "Liste aus " + "Datum". A group names only its
    // fields, not their kinds, and an unknown kind shows its own name.
    const std::vector<std::pair<FieldKind, QString>> cases{
        {FieldKind::text(), "Text"},
        {FieldKind::integer(), "Ganzzahl"},
        {FieldKind::boolean(), "Ja/Nein"},
        {FieldKind::choice({"news", "reise"}), "Auswahl: news, reise"},
        {FieldKind::list(FieldKind::reference()), "Liste aus Verweis"},
        {FieldKind::dictionary(FieldKind::list(FieldKind::date())), "Wörterbuch aus Liste aus Datum"},
        {FieldKind::object({Field("a", FieldKind::text(), false, {}, {}, {}, {}, false),
                            Field("b", FieldKind::number(), false, {}, {}, {}, {}, false)}),
         "Gruppe (a, b)"},
        {FieldKind::unknown("anyOf"), "anyOf"},
    };
    for (const auto &[kind, text] : cases)
        EXPECT_EQ(CollectionFieldsView::describe(kind), text) << kind.describe().toStdString();
}

TEST_F(CollectionInfoViewTest, FieldsViewShowsKindsRequiredImagesAndReferences)
{
    m_model->setSchemas({schema("posts", {field("title", FieldKind::text(), true), field("cover", FieldKind::text(), true),
                                          field("author", FieldKind::reference()), field("editor", FieldKind::reference())}),
                         schema("leer")});
    CollectionSource posts("src/content/posts", QStringList{"**/*.md"}, false);
    // The schema calls "cover" plain text. That it is an image is known only from the source, so
    // the view has to combine both.
    posts.imageFields = std::set<QString>{"cover"};
    // Only "author" has a known target. "editor" is a reference as well but is missing here, so
    // its kind ends in a question mark.
    posts.references = {{"author", "authors"}};
    m_model->setSources({{"posts", posts}});
    CollectionFieldsView view(m_model.get());
    view.setCollection("posts");
    auto rowOf = [&](const QString &name) { return view.findChild<QWidget *>("field:" + name); };
    EXPECT_EQ(textOf(rowOf("title"), "kind"), "Text");
    EXPECT_EQ(textOf(rowOf("author"), "kind"), "Verweis auf authors");
    EXPECT_EQ(textOf(rowOf("editor"), "kind"), "Verweis auf ?");
    EXPECT_EQ(textOf(rowOf("cover"), "required"), "Pflicht");
    ASSERT_NE(rowOf("cover")->findChild<QLabel *>("image"), nullptr);
    EXPECT_EQ(rowOf("cover")->findChild<QLabel *>("image")->toolTip(), "Bildfeld (image())");
    // Marks that do not apply are not created at all, so the lookup gives null rather than a
    // hidden label.
    EXPECT_EQ(rowOf("title")->findChild<QLabel *>("image"), nullptr);
    EXPECT_EQ(rowOf("author")->findChild<QLabel *>("required"), nullptr);
    EXPECT_EQ(textOf(&view, "footer"),
              "Aus .astro/collections/posts.schema.json (von astro sync). Ändern in der Definition; danach astro sync.");

    // This schema exists but has no fields, which is worth a message. The unknown name below has
    // no schema, so that message would be wrong and must be absent.
    view.setCollection("leer");
    EXPECT_EQ(textOf(&view, "noFields"), "Das Schema nennt keine Felder.");
    view.setCollection("gibtsnicht");
    EXPECT_EQ(view.findChild<QLabel *>("noFields"), nullptr);
}

} // namespace

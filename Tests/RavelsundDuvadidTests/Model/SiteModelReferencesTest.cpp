/*
 * Checks, on a copied blog site opened in the model, which front matter fields count as image or
 * reference fields and which media values lead to a file. The answers depend on the selection: a
 * test sets the sidebar item, and for media also the entry, and then asks references() or media().
 * A missing answer is std::nullopt, and a field without a usable target gets a note instead.
 */
#include "Model/SiteModel.h"
#include "Model/Lists/ReferenceFields.h"
#include "Model/Media/SiteMedia.h"
#include "Support/OpenSiteFixture.h"

#include <QTest>

using namespace Ravelsund;

namespace {

class SiteModelReferences : public Testing::OpenSiteFixture
{
protected:
    void SetUp() override
    {
        OpenSiteFixture::SetUp();
        m_site = copySite("blog");
        openCopy();
    }
};

// The fallback note: it comes back for a field that is no reference as well as for a place without
// a collection.
const QString generic = "Verweis: Ziel-Collection in content.config.ts nicht lesbar";

} // namespace

TEST_F(SiteModelReferences, FieldsOfTheSelectedCollection)
{
    // A folder inside the collection must answer like the collection itself.
    for (const SidebarItem &item : {SidebarItem::collection("blog"), SidebarItem::inFolder("blog", "2024-05-01-erster-beitrag")}) {
        m_model->setSidebarSelection(item);
        EXPECT_EQ(m_model->references()->imageFields(), (std::set<QString>{"cover"}));
        EXPECT_EQ(m_model->references()->referenceTarget("author"), "authors");
        EXPECT_EQ(m_model->references()->referenceTarget("title"), std::nullopt);
        EXPECT_EQ(m_model->references()->referenceNote("title"), generic);
    }
    // Places that are no collection, and the trash, which the content
    // configuration does not define.
    for (const SidebarItem &item : {SidebarItem::trash(), SidebarItem::media(), SidebarItem::pages(),
                                    SidebarItem::project(""), SidebarItem::collectionInfo("blog")}) {
        m_model->setSidebarSelection(item);
        EXPECT_EQ(m_model->references()->imageFields(), std::nullopt) << int(item.kind);
        EXPECT_EQ(m_model->references()->referenceTarget("author"), std::nullopt) << int(item.kind);
        EXPECT_EQ(m_model->references()->referenceNote("author"), generic) << int(item.kind);
    }

    // Authors in list order (by title), with their identifiers.
    EXPECT_EQ(m_model->references()->referenceOptions("authors"),
              (std::vector<ReferenceOption>{{"anna", "Anna Berg"}, {"jonas", "Jonas Weiß"}}));
    EXPECT_TRUE(m_model->references()->referenceOptions("gibt-es-nicht").empty());
}

TEST_F(SiteModelReferences, ATargetWithItsOwnIdentifiersHasNoPicker)
{
    SiteModel::Sources sources = m_model->sources();
    // sources() is copied, changed and set as a whole; changing the copy alone leaves the model as
    // it was.
    sources.at("authors").customIDs = true;
    m_model->setSources(sources);
    m_model->setSidebarSelection(SidebarItem::collection("blog"));
    EXPECT_EQ(m_model->references()->referenceTarget("author"), std::nullopt);
    EXPECT_EQ(m_model->references()->referenceNote("author"), "Verweis auf authors: eigene IDs (generateId), bitte die ID eintippen");
}

TEST_F(SiteModelReferences, MediaFileOnlyForExistingFilesBesideAnEntry)
{
    EXPECT_EQ(m_model->media()->mediaFile("./cover.png"), std::nullopt); // nothing selected
    m_model->setSidebarSelection(SidebarItem::collection("blog"));
    m_model->setSelectedEntry("src/content/blog/2024-05-01-erster-beitrag/index.md");
    EXPECT_EQ(m_model->media()->mediaFile("./cover.png"), m_site + "/src/content/blog/2024-05-01-erster-beitrag/cover.png");
    EXPECT_EQ(m_model->media()->mediaFile("cover.png"), m_site + "/src/content/blog/2024-05-01-erster-beitrag/cover.png");
    // A web address, a path that leaves the site, a missing file and an absolute path. The entry's
    // folder lies four levels deep, so five steps up end above the site folder.
    for (const char *value : {"https://example.org/cover.png", "../../../../../cover.png", "./fehlt.png", "/cover.png"})
        EXPECT_EQ(m_model->media()->mediaFile(value), std::nullopt) << value;

    m_model->setSidebarSelection(SidebarItem::collection("authors"));
    m_model->setSelectedEntry("src/data/authors.json#anna");
    // From src/data this path does lead to the existing image, so the refusal comes from the data
    // entry, not from a missing file.
    EXPECT_EQ(m_model->media()->mediaFile("../content/blog/2024-05-01-erster-beitrag/cover.png"), std::nullopt);
}

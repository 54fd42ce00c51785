#include "Model/SiteModel.h"
#include "SiteFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Ravelsund;
using Testing::awaitTask;

namespace {

class SiteModelMedia : public Testing::SiteFixture
{};

TEST_F(SiteModelMedia, FilesArePlacedOnlyForEntriesOfTheirOwnFile)
{
    auto model = makeModel();
    struct Case
    {
        std::optional<SidebarItem> sidebar;
        std::optional<QString> entry;
        bool expected;
    };
    const Case cases[] = {
        {SidebarItem::collection("blog"), "src/content/blog/hallo-welt.md", true},
        {SidebarItem::inFolder("blog", "2024"), "src/content/blog/2024/a.md", true},
        {SidebarItem::collection("blog"), std::nullopt, false},
        {SidebarItem::collection("authors"), "src/data/authors.json#anna", false},
        {SidebarItem::collection("orte"), "src/content/orte/bootshaus.toml", false},
        {SidebarItem::trash(), "src/content/blog/alt.md", false},
        {SidebarItem::media(), std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry.value_or("(none)").toStdString());
        model->setSidebarSelection(c.sidebar);
        model->setSelectedEntry(c.entry);
        EXPECT_EQ(model->canImportMedia(), c.expected);
    }
}

TEST_F(SiteModelMedia, AFileInsideTheSiteIsReferencedFromTheEntryAndOneOutsideIsRefused)
{
    const QString site = copySite("blog");
    auto model = makeModel();
    openSite(*model, site);
    model->setSidebarSelection(SidebarItem::collection("blog"));
    model->setSelectedEntry("src/content/blog/hallo-welt.md");
    QDir(site).mkpath("public");
    QFile::copy(site + "/src/content/blog/2024-05-01-erster-beitrag/cover.png", site + "/public/logo.png");

    EXPECT_EQ(awaitTask(model->importMedia({site + "/src/content/blog/2024-05-01-erster-beitrag/cover.png",
                                            site + "/public/logo.png"})),
              (QStringList{"./2024-05-01-erster-beitrag/cover.png", "/logo.png"}));
    EXPECT_FALSE(model->errorMessage());

    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath("urlaub.png");
    QFile::copy(site + "/public/logo.png", outside);
    const QStringList before = QDir(site + "/src/content/blog").entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    EXPECT_EQ(awaitTask(model->importMedia({outside})), QStringList());
    ASSERT_TRUE(model->errorMessage());
    EXPECT_TRUE(model->errorMessage()->contains("„urlaub.png“ liegt nicht im Ordner der Website"));
    EXPECT_EQ(QDir(site + "/src/content/blog").entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);

    // A link inside the site that leads out is outside too.
    model->setErrorMessage(std::nullopt);
    QFile::link(outside, site + "/src/content/blog/link.png");
    EXPECT_EQ(awaitTask(model->importMedia({site + "/src/content/blog/link.png"})), QStringList());
    EXPECT_TRUE(model->errorMessage());

    // The entry of a shared data file takes no files.
    model->setErrorMessage(std::nullopt);
    model->setSidebarSelection(SidebarItem::collection("authors"));
    model->setSelectedEntry("src/data/authors.json#anna");
    EXPECT_EQ(awaitTask(model->importMedia({site + "/public/logo.png"})), QStringList());
    EXPECT_FALSE(model->mediaReference("public/logo.png"));
}

} // namespace

#include "Model/SiteModel.h"
#include "Model/Document/EntryLoading.h"
#include "Model/Menus/MenuLinks.h"
#include "Model/Opening/SiteOpening.h"
#include "SiteFixture.h"
#include "ProjectModel/ProjectConfig.h"
#include "Support/TextFiles.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Ravelsund;
using Testing::awaitTask;

namespace {

class SiteModelState : public Testing::SiteFixture
{};

TEST_F(SiteModelState, AnnouncesByEachPropertysRule)
{
    auto model = makeModel();
    QSignalSpy status(model.get(), &SiteModel::statusChanged);
    model->setStatus("Fertig");
    model->setStatus("Fertig");
    EXPECT_EQ(status.count(), 1);

    QSignalSpy schemas(model.get(), &SiteModel::schemasChanged);
    model->setSchemas({});
    model->setSchemas({});
    EXPECT_EQ(schemas.count(), 2);

    // The step of the opening changes in place and is always announced.
    model->siteOpening()->setInfo(OpeningInfo{"verein", "Prüfe die Website …"});
    QSignalSpy opening(model->siteOpening(), &SiteOpening::infoChanged);
    model->siteOpening()->setInfo(OpeningInfo{"verein", "Prüfe die Website …"});
    EXPECT_EQ(opening.count(), 0);
    model->siteOpening()->cancelOpening();
    model->siteOpening()->cancelOpening();
    EXPECT_EQ(opening.count(), 2);
}

TEST_F(SiteModelState, TheEntrysLanguageComesFromTheSitesLocales)
{
    auto model = makeModel();
    // A site that names no languages is written in German.
    EXPECT_EQ(model->entryLanguage(), "de");
    ProjectConfig config;
    config.i18n = SiteI18n({SiteI18n::Locale("de"), SiteI18n::Locale("english", QStringList{"en-US"})}, "english", false);
    model->setProjectConfig(config);
    // The default locale, named by its code.
    EXPECT_EQ(model->entryLanguage(), "en-US");
    // The entry's own "lang".
    model->setDraft({{"lang", JSONValue("de")}});
    EXPECT_EQ(model->entryLanguage(), "de");
    model->setDraft({{"lang", JSONValue("fr")}});
    EXPECT_EQ(model->entryLanguage(), "fr");
}

TEST_F(SiteModelState, AnotherSidebarItemClearsTheSelection)
{
    auto model = makeModel();
    model->setSidebarSelection(SidebarItem::collection("news"));
    model->setSelectedEntry("src/content/news/a.md");
    model->setSelectedFile("package.json");
    QSignalSpy entry(model.get(), &SiteModel::selectedEntryChanged);

    model->setSidebarSelection(SidebarItem::collection("news"));
    EXPECT_EQ(model->selectedEntry(), "src/content/news/a.md");
    EXPECT_EQ(model->selectedFile(), "package.json");

    model->setSidebarSelection(SidebarItem::inFolder("news", "2024"));
    EXPECT_FALSE(model->selectedEntry());
    EXPECT_FALSE(model->selectedFile());
    EXPECT_EQ(entry.count(), 1);

    model->setSidebarSelection(std::nullopt);
    EXPECT_EQ(entry.count(), 1); // already none: no announcement
}

TEST_F(SiteModelState, TellsWhetherTheTrashIsSelected)
{
    auto model = makeModel();
    const std::pair<std::optional<SidebarItem>, bool> cases[] = {
        {SidebarItem::trash(), true},
        {SidebarItem::collection("__papierkorb"), true},
        {SidebarItem::inFolder("__papierkorb", "a"), true},
        {SidebarItem::project("__papierkorb"), false},
        {SidebarItem::collection("news"), false},
        {std::nullopt, false},
    };
    for (const auto &[item, expected] : cases) {
        model->setSidebarSelection(item);
        EXPECT_EQ(model->isTrash(), expected);
    }
}

TEST_F(SiteModelState, FindsACommandRunningForTheSameSiteInAnyWindow)
{
    auto first = makeModel();
    auto second = makeModel();
    const QString site = m_folder.path();
    first->setRoot(site);
    second->setRoot(site + "/./");
    EXPECT_FALSE(first->commandRunningForSite());
    second->setSiteCommand("npx --no-install astro build");
    EXPECT_EQ(first->commandRunningForSite(), "npx --no-install astro build");
    second->setRoot(site + "/anderswo");
    EXPECT_FALSE(first->commandRunningForSite());

    // Through a symbolic link, in either direction, it is the same site.
    QTemporaryDir elsewhere;
    const QString link = elsewhere.filePath("verknuepft");
    ASSERT_TRUE(QFile::link(site, link));
    second->setRoot(link);
    EXPECT_EQ(first->commandRunningForSite(), "npx --no-install astro build");
    EXPECT_EQ(second->commandRunningForSite(), "npx --no-install astro build");
    second->setRoot(elsewhere.path());
    EXPECT_FALSE(first->commandRunningForSite());
}

class SiteModelSelection : public Testing::SiteFixture
{
};

TEST_F(SiteModelSelection, LoadsEachReadingOfAnEntry)
{
    const QString site = copySite("verein");
    auto model = makeModel();
    openSite(*model, site);

    struct Case
    {
        QString id;
        JSONValue::Object data;
        QString body;
    } cases[] = {
        {"src/content/news/eintrag-10.md",
         {{"title", JSONValue("Eintrag 10")}, {"date", JSONValue("2024-01-10")}},
         "\nZehn.\n"},
        {"src/data/team.json#mia#2", {{"id", JSONValue("mia#2")}, {"name", JSONValue("Mia Sand")}, {"rolle", JSONValue("Kasse")}}, ""},
        {"src/content/orte/bootshaus.toml", {{"name", JSONValue("Bootshaus")}, {"plz", JSONValue("54321")}}, ""},
        {"src/content/news/c#-tipps.md",
         {{"title", JSONValue("C# für Einsteiger")}, {"slug", JSONValue("c-sharp")}},
         "\nTipps.\n"},
    };
    for (const Case &c : cases) {
        model->menuLinks()->setPendingNode(SiteModel::IndexPath{0});
        model->setSelectedEntry(c.id);
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->draft() == c.data; }, 10000))
            << c.id.toStdString() << ": " << JSONValue(model->draft()).toJson().toStdString();
        EXPECT_EQ(model->loadedData(), c.data) << c.id.toStdString();
        EXPECT_EQ(model->body(), c.body) << c.id.toStdString();
        EXPECT_EQ(model->loadedBody(), c.body);
        EXPECT_TRUE(model->loadedText().size() > 0);
        EXPECT_EQ(model->menuLinks()->selectedNode(), SiteModel::IndexPath{0});
        EXPECT_FALSE(model->menuLinks()->pendingNode());
        EXPECT_FALSE(model->errorMessage()) << model->errorMessage()->toStdString();
    }
}

TEST_F(SiteModelSelection, AMissingDataEntryIsReportedAndTheEditorKeepsItsContent)
{
    const QString site = copySite("verein");
    auto model = makeModel();
    openSite(*model, site);
    model->setSelectedEntry("src/data/team.json#zora");
    // (Plain front matter is read without the script, so the first entry's
    // values may show for a moment before the second entry's arrive.)
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->draft().count("name") > 0; }, 10000));
    const JSONValue::Object before = model->draft();

    model->setSelectedEntry("src/data/team.json#niemand");
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->errorMessage().has_value(); }, 10000));
    EXPECT_EQ(model->errorMessage(),
              "src/data/team.json#niemand: Eintrag „niemand“ steht nicht mehr in der Datei");
    EXPECT_EQ(model->draft(), before);
    EXPECT_FALSE(model->entryLoading()->visible());
}

TEST_F(SiteModelSelection, ALoadForAnEntryNoLongerSelectedIsDropped)
{
    const QString site = copySite("verein");
    auto model = makeModel();
    openSite(*model, site);
    // Changed since the lists read it, the first entry's load asks the
    // script for its values and then for its body; the second entry's one
    // question comes in between, so the first load ends last.
    Testing::writeText(site + "/src/content/news/eintrag-10.md", "---\ntitle: Zehn neu\n---\nNeu.\n");
    model->setSelectedEntry("src/content/news/eintrag-10.md");
    model->setSelectedEntry("src/content/orte/rathaus.yaml");
    // (Plain front matter is read without the script, so the first entry's
    // values may show for a moment before the second entry's arrive.)
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->draft().count("name") > 0; }, 10000));
    // Give the first load every chance to land late.
    QTest::qWait(200);
    EXPECT_EQ(model->draft().at("name"), JSONValue("Rathaus"));
    EXPECT_TRUE(model->body().isEmpty());

    // Clearing the selection keeps what the editor shows.
    model->setSelectedEntry(std::nullopt);
    QTest::qWait(50);
    EXPECT_EQ(model->draft().at("name"), JSONValue("Rathaus"));
}

} // namespace

#include "Support/FixtureSites.h"
#include "Model/SiteModel.h"
#include "Model/Preview/TrialBuild.h"
#include "SiteFixture.h"

#include <QSettings>
#include <QTest>

using namespace Ravelsund;

namespace {

// Every node of a page tree, parents before their children.
std::vector<SitePageNode> flattened(const std::vector<SitePageNode> &nodes)
{
    std::vector<SitePageNode> out;
    for (const SitePageNode &node : nodes) {
        out.push_back(node);
        if (node.children) {
            const std::vector<SitePageNode> below = flattened(*node.children);
            out.insert(out.end(), below.begin(), below.end());
        }
    }
    return out;
}

// The page with that address in a tree; none when the tree has none.
std::optional<SitePage> pageAt(const std::vector<SitePageNode> &tree, const QString &url)
{
    for (const SitePageNode &node : flattened(tree)) {
        if (node.page && node.page->url == url)
            return node.page;
    }
    return std::nullopt;
}

void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(text);
}

class SiteModelPages : public Testing::SiteFixture
{
};

TEST_F(SiteModelPages, TreeHoldsPageFilesAndAddressedEntriesButNothingOfTheTrash)
{
    auto model = makeModel();
    // No site: no tree, no consent, and asking for it changes nothing.
    EXPECT_TRUE(model->trialBuild()->sitePageTree().empty());
    model->trialBuild()->allowBuildStructure();
    EXPECT_FALSE(model->trialBuild()->isBuildStructureAllowed());
    EXPECT_FALSE(QSettings().contains(TrialBuild::buildStructureAllowedKey()));

    const QString site = copySite("blog");
    openSite(*model, site);
    std::vector<SitePageNode> tree = model->trialBuild()->sitePageTree();
    ASSERT_FALSE(tree.empty());
    EXPECT_EQ(tree.front().id, "/");

    const std::optional<SitePage> home = pageAt(tree, "/");
    ASSERT_TRUE(home);
    EXPECT_EQ(home->kind, SitePage::Kind(SitePage::File{"src/pages/index.astro"}));
    EXPECT_EQ(home->build, SitePage::BuildState::unknown);
    const std::optional<SitePage> hello = pageAt(tree, "/blog/hallo-welt");
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->title, "Hallo Welt");
    EXPECT_EQ(hello->kind, SitePage::Kind(SitePage::Entry{"blog", "src/content/blog/hallo-welt.md", false}));
    // The draft flag comes from the route map's entry target.
    const std::optional<SitePage> about = pageAt(tree, "/blog/ueber-uns");
    ASSERT_TRUE(about);
    EXPECT_EQ(about->kind, SitePage::Kind(SitePage::Entry{"blog", "src/content/blog/ueber-uns.md", true}));
    // The authors have no route: no pages.
    for (const SitePageNode &node : flattened(tree)) {
        if (node.page)
            EXPECT_FALSE(std::holds_alternative<SitePage::Entry>(node.page->kind) &&
                         std::get<SitePage::Entry>(node.page->kind).collection == "authors")
                << node.id.toStdString();
    }

    // An entry in the trash never gives a page, even with an address of a
    // live entry: the trash sorts before "blog" and would win the address.
    SiteModel::EntryLists lists = model->entries();
    EntryRef trashed = lists.at("blog").front();
    trashed.collection = SiteModel::trashCollection();
    trashed.title = "Im Papierkorb";
    lists[SiteModel::trashCollection()] = {trashed};
    const QString trashedPath = trashed.relativePath;
    model->setEntries(std::move(lists));
    tree = model->trialBuild()->sitePageTree();
    for (const SitePageNode &node : flattened(tree)) {
        if (node.page)
            EXPECT_NE(node.page->title, "Im Papierkorb") << node.id.toStdString();
    }
    const std::optional<QString> liveTitle = [&]() -> std::optional<QString> {
        for (const SitePageNode &node : flattened(tree))
            if (node.page)
                if (const auto *entry = std::get_if<SitePage::Entry>(&node.page->kind);
                    entry && entry->path == trashedPath)
                    return node.page->title;
        return std::nullopt;
    }();
    EXPECT_EQ(liveTitle, model->entries().at("blog").front().title);
}

TEST_F(SiteModelPages, ConsentIsRecordedOncePerSiteAndEndsWhenTheWindowChangesSites)
{
    auto model = makeModel();
    const QString blog = copySite("blog");
    const QString verein = copySite("verein");
    // A value of another kind under the key counts as no record.
    QSettings().setValue(TrialBuild::buildStructureAllowedKey(), 42);
    openSite(*model, blog);
    EXPECT_FALSE(model->trialBuild()->isBuildStructureAllowed());

    model->trialBuild()->allowBuildStructure();
    model->trialBuild()->allowBuildStructure();
    EXPECT_TRUE(model->trialBuild()->isBuildStructureAllowed());
    EXPECT_EQ(QSettings().value(TrialBuild::buildStructureAllowedKey()).toStringList(), QStringList{blog});

    // Another window on another site keeps its own consent.
    auto other = makeModel();
    openSite(*other, verein);
    other->trialBuild()->allowBuildStructure();
    EXPECT_EQ(QSettings().value(TrialBuild::buildStructureAllowedKey()).toStringList(), (QStringList{blog, verein}));

    // Reloading the same site keeps it; opening another site in the window
    // takes the site it leaves out of the record.
    openSite(*model, blog);
    EXPECT_TRUE(model->trialBuild()->isBuildStructureAllowed());
    openSite(*model, verein);
    EXPECT_TRUE(model->trialBuild()->isBuildStructureAllowed());
    EXPECT_EQ(QSettings().value(TrialBuild::buildStructureAllowedKey()).toStringList(), QStringList{verein});
    openSite(*model, blog);
    EXPECT_FALSE(model->trialBuild()->isBuildStructureAllowed());
}

TEST_F(SiteModelPages, OpeningAPageSelectsItsSourceByKind)
{
    const QString site = copySite("blog");
    auto model = makeModel();
    openSite(*model, site);

    struct Case
    {
        const char *name;
        SitePage::Kind kind;
        std::optional<SidebarItem> sidebar;
        std::optional<QString> entry;
        std::optional<QString> file;
    };
    const std::vector<Case> cases{
        {"entry", SitePage::Entry{"blog", "src/content/blog/hallo-welt.md", false}, SidebarItem::collection("blog"),
         "src/content/blog/hallo-welt.md", std::nullopt},
        {"page file", SitePage::File{"src/pages/index.astro"}, SidebarItem::project("src/pages"), std::nullopt,
         "src/pages/index.astro"},
        {"dynamic route", SitePage::Dynamic{"src/pages/blog/[...slug].astro"}, SidebarItem::project("src/pages/blog"),
         std::nullopt, "src/pages/blog/[...slug].astro"},
        {"derived from a top-level file", SitePage::Derived{"astro.config.mjs"}, SidebarItem::project(""), std::nullopt,
         "astro.config.mjs"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        model->setSidebarSelection(SidebarItem::pages());
        model->trialBuild()->openPage(SitePage{"/x", std::nullopt, c.kind, SitePage::BuildState::unknown});
        EXPECT_EQ(model->sidebarSelection(), c.sidebar);
        EXPECT_EQ(model->selectedEntry(), c.entry);
        EXPECT_EQ(model->selectedFile(), c.file);
    }

    // A page only the build knows opens nothing.
    model->setSidebarSelection(SidebarItem::pages());
    model->trialBuild()->openPage(SitePage{"/nur-gebaut", std::nullopt, SitePage::Built{}, SitePage::BuildState::built});
    EXPECT_EQ(model->sidebarSelection(), SidebarItem::pages());
    EXPECT_FALSE(model->selectedFile());

    // Unsaved edits are saved first; when that fails the selection stays.
    model->trialBuild()->openPage(SitePage{"/blog/hallo-welt", std::nullopt,
                             SitePage::Entry{"blog", "src/content/blog/hallo-welt.md", false},
                             SitePage::BuildState::unknown});
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->loadedData().count("title"); }, 10000));
    model->setBody(model->body() + "\nNeu.");
    ASSERT_TRUE(model->hasChanges());
    ASSERT_TRUE(Testing::breakEntryFile(site + "/src/content/blog/hallo-welt.md")); // the save fails
    model->trialBuild()->openPage(
        SitePage{"/", std::nullopt, SitePage::File{"src/pages/index.astro"}, SitePage::BuildState::unknown});
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->errorMessage().has_value(); }, 10000));
    EXPECT_EQ(model->sidebarSelection(), SidebarItem::collection("blog"));
    EXPECT_FALSE(model->selectedFile());
}

TEST_F(SiteModelPages, ATrialBuildStartsNeitherBesideAnotherCommandNorAfterAFailedSave)
{
    const QString site = copySite("blog");
    auto model = makeModel();
    auto other = makeModel();
    openSite(*model, site);
    openSite(*other, site);
    other->setSiteCommand(QStringLiteral("Website bauen"));
    Testing::awaitTask(model->trialBuild()->buildStructure());
    EXPECT_EQ(model->errorMessage(), "Es läuft schon „Website bauen“ in dieser Website.");
    EXPECT_FALSE(model->trialBuild()->isBuildingStructure());
    EXPECT_FALSE(model->siteCommand());
    EXPECT_FALSE(model->trialBuild()->builtPages());

    // Unsaved edits whose save fails: no build, and flag and command are
    // down again.
    other->setSiteCommand(std::nullopt);
    model->setErrorMessage(std::nullopt);
    model->setSidebarSelection(SidebarItem::collection("blog"));
    model->setSelectedEntry("src/content/blog/hallo-welt.md");
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->loadedData().count("title"); }, 10000));
    model->setBody(model->body() + "\nNeu.");
    ASSERT_TRUE(Testing::breakEntryFile(site + "/src/content/blog/hallo-welt.md")); // the save fails
    Testing::awaitTask(model->trialBuild()->buildStructure());
    EXPECT_TRUE(model->hasChanges());
    EXPECT_TRUE(model->errorMessage());
    EXPECT_FALSE(model->trialBuild()->isBuildingStructure());
    EXPECT_FALSE(model->siteCommand());
    EXPECT_NE(model->status(), "Baue die Website, um alle Seiten zu finden …");
}

TEST_F(SiteModelPages, CommandLineQuotesTheOutputFolder)
{
    EXPECT_EQ(TrialBuild::buildStructureCommandLine("/tmp/ravelsund-build-1"),
              "npx --no-install astro build --outDir '/tmp/ravelsund-build-1'");
    EXPECT_EQ(TrialBuild::buildStructureCommandLine("/tmp/Jo's $(x)/b"),
              "npx --no-install astro build --outDir '/tmp/Jo'\\''s $(x)/b'");
}

// Trial builds with the site's real Astro.
class SiteModelPagesIntegration : public Testing::SiteFixture
{
protected:
    // A copy of the blog with linked packages in a folder whose name holds
    // a quote, with two text pages made by a route from Markdown files, one
    // short page no source can be found for, and a blog route that leaves
    // drafts out.
    QString blogWithTexts()
    {
        const QString target = QDir(m_folder.path()).filePath("Jo's Blog");
        QDir().mkpath(target);
        QString reason;
        EXPECT_TRUE(Testing::copyFixtureSite("blog", target, true, &reason)) << reason.toStdString();
        const QDir schemas(Testing::fixtureSitePath("blog") + "/.astro/collections");
        QDir().mkpath(target + "/.astro/collections");
        for (const QString &file : schemas.entryList(QDir::Files))
            QFile::copy(schemas.filePath(file), target + "/.astro/collections/" + file);

        writeFile(target + "/src/pages/seiten/[name].astro", R"(---
export async function getStaticPaths() {
  const texte = import.meta.glob('../../texte/*.md', { eager: true });
  return Object.entries(texte).map(([file, mod]) => ({
    params: { name: file.split('/').pop().replace('.md', '') },
    props: { mod },
  }));
}
const { mod } = Astro.props;
const { Content } = mod;
---
<html lang="de"><head><meta charset="utf-8" /><title>Textseite</title></head><body><main><Content /></main></body></html>
)");
        writeFile(target + "/src/texte/impressum.md",
                  "Verantwortlich für den Inhalt dieser Seiten ist der Verein der Freunde des gepflegten "
                  "Gartens, vertreten durch den Vorstand, der sich über jede freundliche Nachricht freut und "
                  "Anfragen zur Mitgliedschaft gern beantwortet, sobald die Beete im Frühjahr bestellt sind.\n");
        writeFile(target + "/src/texte/kurz.md", "Kurz.\n");
        QFile slug(target + "/src/pages/blog/[...slug].astro");
        EXPECT_TRUE(slug.open(QIODevice::ReadOnly));
        QByteArray route = slug.readAll();
        slug.close();
        route.replace("getCollection('blog')", "getCollection('blog', ({ data }) => !data.draft)");
        writeFile(slug.fileName(), route);
        return target;
    }

    // The folders the trial builds left in the temporary folder.
    QStringList leftBuildFolders() const
    {
        return QDir(m_temp).entryList({"ravelsund-build-*"}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    void SetUp() override
    {
        SiteFixture::SetUp();
        // A temporary folder of this test alone, with a quote in its path.
        m_temp = m_folder.filePath("tmp 'x'");
        QDir().mkpath(m_temp);
        m_oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_temp.toUtf8());
    }

    void TearDown() override
    {
        if (m_oldTemp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_oldTemp);
        SiteFixture::TearDown();
    }

    QString m_temp;
    QByteArray m_oldTemp;
};

TEST_F(SiteModelPagesIntegration, BuildMatchesPagesToSourcesAndAFailedBuildKeepsThem)
{
    const QString site = blogWithTexts();
    auto model = makeModel();
    openSite(*model, site);
    ASSERT_EQ(QDir::tempPath(), m_temp);

    // Unsaved edits are saved before the build; the flag and the site's
    // command are up from the first moment, so a second call starts nothing.
    model->setSidebarSelection(SidebarItem::collection("blog"));
    model->setSelectedEntry("src/content/blog/hallo-welt.md");
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->loadedData().count("title"); }, 10000));
    model->setBody(model->body() + "\nNachtrag vor dem Build.\n");
    ASSERT_TRUE(model->hasChanges());
    QCoro::Task<> first = model->trialBuild()->buildStructure();
    EXPECT_TRUE(model->trialBuild()->isBuildingStructure());
    EXPECT_EQ(model->siteCommand(), "Seiten abgleichen");
    QCoro::Task<> second = model->trialBuild()->buildStructure();
    EXPECT_TRUE(second.isReady());
    Testing::awaitTask(std::move(first));

    ASSERT_FALSE(model->errorMessage()) << model->errorMessage()->toStdString();
    EXPECT_FALSE(model->hasChanges());
    EXPECT_FALSE(model->trialBuild()->isBuildingStructure());
    EXPECT_FALSE(model->siteCommand());
    EXPECT_TRUE(leftBuildFolders().isEmpty()) << leftBuildFolders().join(", ").toStdString();
    ASSERT_TRUE(model->trialBuild()->builtPages());
    ASSERT_TRUE(model->trialBuild()->builtAt());

    // Pages the build wrote, each with the source its text came from.
    std::map<QString, std::optional<QString>> sources;
    for (const BuiltSite::Page &page : *model->trialBuild()->builtPages())
        sources[page.url] = page.source;
    EXPECT_EQ(sources.count("/"), 1u);
    EXPECT_EQ(sources.count("/blog/hallo-welt"), 1u);
    EXPECT_EQ(sources.count("/blog/ueber-uns"), 0u);
    EXPECT_EQ(sources["/seiten/impressum"], "src/texte/impressum.md");
    EXPECT_EQ(sources["/seiten/kurz"], std::nullopt);

    // Both counts: pages written, and the known page the build left out.
    EXPECT_EQ(model->status(), QString("Mit dem Build abgeglichen: %1 Seiten · 1 bekannte Seiten werden nicht gebaut")
                                   .arg(model->trialBuild()->builtPages()->size()));
    const std::vector<SitePageNode> tree = model->trialBuild()->sitePageTree();
    EXPECT_EQ(pageAt(tree, "/seiten/impressum")->kind, SitePage::Kind(SitePage::Derived{"src/texte/impressum.md"}));
    EXPECT_EQ(pageAt(tree, "/seiten/kurz")->kind, SitePage::Kind(SitePage::Built{}));
    EXPECT_EQ(pageAt(tree, "/blog/ueber-uns")->build, SitePage::BuildState::notBuilt);
    EXPECT_EQ(pageAt(tree, "/blog/hallo-welt")->build, SitePage::BuildState::built);

    // A configuration that imports a missing package: the build fails, the
    // earlier result stays, and the last lines come with the npm hint.
    const auto pagesBefore = model->trialBuild()->builtPages();
    const auto builtAtBefore = model->trialBuild()->builtAt();
    writeFile(site + "/astro.config.mjs", "import fehlt from 'gibt-es-nicht';\nexport default {};\n");
    Testing::awaitTask(model->trialBuild()->buildStructure());
    ASSERT_TRUE(model->errorMessage());
    const QString message = *model->errorMessage();
    EXPECT_TRUE(message.startsWith("Der Build ist fehlgeschlagen (Exit 1); die Seitenliste bleibt wie sie war.\n\n"))
        << message.toStdString();
    EXPECT_TRUE(message.contains("Cannot find")) << message.toStdString();
    EXPECT_TRUE(
        message.endsWith("\n\nFehlen die Pakete der Website? Dann im Projektordner einmal `npm install` ausführen."))
        << message.toStdString();
    const QString lines = message.section("\n\n", 1, 1);
    EXPECT_LE(lines.split('\n').size(), 12);
    EXPECT_EQ(model->status(), "");
    EXPECT_EQ(model->trialBuild()->builtPages(), pagesBefore);
    EXPECT_EQ(model->trialBuild()->builtAt(), builtAtBefore);
    EXPECT_FALSE(model->trialBuild()->isBuildingStructure());
    EXPECT_FALSE(model->siteCommand());
    EXPECT_TRUE(leftBuildFolders().isEmpty()) << leftBuildFolders().join(", ").toStdString();

    // Mended and with every known page built (the draft too): the status
    // has no second part, and the time is the new result's.
    QFile::remove(site + "/astro.config.mjs");
    ASSERT_TRUE(QFile::copy(Testing::fixtureSitePath("blog") + "/astro.config.mjs", site + "/astro.config.mjs"));
    QFile::remove(site + "/src/pages/blog/[...slug].astro");
    ASSERT_TRUE(QFile::copy(Testing::fixtureSitePath("blog") + "/src/pages/blog/[...slug].astro",
                            site + "/src/pages/blog/[...slug].astro"));
    model->setErrorMessage(std::nullopt);
    Testing::awaitTask(model->trialBuild()->buildStructure());
    ASSERT_FALSE(model->errorMessage()) << model->errorMessage()->toStdString();
    ASSERT_TRUE(model->trialBuild()->builtPages());
    EXPECT_EQ(model->status(), QString("Mit dem Build abgeglichen: %1 Seiten").arg(model->trialBuild()->builtPages()->size()));
    EXPECT_GT(*model->trialBuild()->builtAt(), *builtAtBefore);
    EXPECT_EQ(pageAt(model->trialBuild()->sitePageTree(), "/blog/ueber-uns")->build, SitePage::BuildState::built);
    EXPECT_TRUE(leftBuildFolders().isEmpty()) << leftBuildFolders().join(", ").toStdString();
}

} // namespace

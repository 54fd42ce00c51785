/*
 * Checks how the model gets from a path to a selection, from a selection to the file manager, and
 * from an entry's text and fields to the media it uses. reveal() sets both the sidebar item and
 * the entry, and leaves both alone for a path no list holds. revealSelectionInFinder() falls back
 * from the file to its folder and from there to the site folder. The media paths are worked out
 * from the body and draft as they stand in the editor, without a save.
 */
#include "Model/SiteModel.h"
#include "Model/Lists/SiteReveal.h"
#include "Model/Media/SiteMedia.h"
#include "SiteFixture.h"
#include "Support/RecordingWorkspace.h"

#include <QTest>

using namespace Ravelsund;

namespace {

class SiteModelReveal : public Testing::SiteFixture
{};

EntryRef ref(QString collection, QString path)
{
    return EntryRef{std::move(collection), std::move(path), QFileInfo(path).baseName(), std::nullopt, false};
}

TEST_F(SiteModelReveal, SelectsTheEntrysCollectionOrFolderThenTheEntry)
{
    auto model = makeModel();
    CollectionSchema docs, de;
    docs.name = "docs";
    de.name = "de";
    model->setSchemas({docs, de});
    // The two base folders are nested, so src/content/docs/de/intro.md is listed under both
    // collections below and its path alone does not settle the owner.
    model->setSources({{"docs", CollectionSource("src/content/docs", std::nullopt, false)},
                       {"de", CollectionSource("src/content/docs/de", std::nullopt, false)}});
    model->setEntries({{"docs", {ref("docs", "src/content/docs/a.md"), ref("docs", "src/content/docs/de/intro.md"),
                                 ref("docs", "src/content/docs/teil/b.md")}},
                       {"de", {ref("de", "src/content/docs/de/intro.md"), ref("de", "src/content/docs/de/x/index.md")}}});

    // The deepest base folder wins.
    model->revealing()->reveal("src/content/docs/de/intro.md");
    EXPECT_EQ(model->sidebarSelection(), SidebarItem::collection("de"));
    EXPECT_EQ(model->selectedEntry(), "src/content/docs/de/intro.md");

    // An index entry belongs to the folder above its own.
    model->revealing()->reveal("src/content/docs/de/x/index.md");
    // The entry's own folder is x, and the folder above it is the base of de, so the whole
    // collection is selected and not a folder x.
    EXPECT_EQ(model->sidebarSelection(), SidebarItem::collection("de"));
    EXPECT_EQ(model->selectedEntry(), "src/content/docs/de/x/index.md");

    model->revealing()->reveal("src/content/docs/teil/b.md");
    EXPECT_EQ(model->sidebarSelection(), SidebarItem::inFolder("docs", "teil"));
    EXPECT_EQ(model->selectedEntry(), "src/content/docs/teil/b.md");

    // A path no loaded entry has changes nothing.
    for (const char *path : {"src/content/docs/fehlt.md", "src/pages/index.astro", "src/content/docsx/a.md"}) {
        // The last path shares the letters src/content/docs with the base folder but lies in
        // docsx, so a plain prefix comparison would go wrong here.
        model->revealing()->reveal(path);
        EXPECT_EQ(model->sidebarSelection(), SidebarItem::inFolder("docs", "teil"));
        EXPECT_EQ(model->selectedEntry(), "src/content/docs/teil/b.md");
    }
}

TEST_F(SiteModelReveal, ShowsTheFileOrElseItsFolderInTheFileManager)
{
    RecordingWorkspace workspace;
    const QString site = copySite("verein");
    auto model = makeModel();
    // Without a site nothing is shown.
    model->revealing()->revealSelectionInFinder();
    EXPECT_TRUE(workspace.revealed.isEmpty());

    openSite(*model, site);
    // Yields an empty list when nothing was recorded, so a missing call fails the comparison
    // instead of reading past the end.
    const auto last = [&] { return workspace.revealed.isEmpty() ? QStringList() : workspace.revealed.last(); };

    // An entry of a shared data file shows its data file.
    model->setSidebarSelection(SidebarItem::collection("team"));
    model->setSelectedEntry("src/data/team.json#zora");
    model->revealing()->revealSelectionInFinder();
    EXPECT_EQ(last(), QStringList{site + "/src/data/team.json"});
    model->revealing()->revealSelectionInFinder("src/content/news/eintrag-1.md");
    EXPECT_EQ(last(), QStringList{site + "/src/content/news/eintrag-1.md"});

    // No entry, a folder selected: that folder; a file that is gone: the same.
    model->setSidebarSelection(SidebarItem::inFolder("news", "reise"));
    model->revealing()->revealSelectionInFinder();
    EXPECT_EQ(last(), QStringList{site + "/src/content/news/reise"});
    model->revealing()->revealSelectionInFinder("src/content/news/reise/weg.md");
    EXPECT_EQ(last(), QStringList{site + "/src/content/news/reise"});
    // A folder that is not there: the site folder.
    model->setSidebarSelection(SidebarItem::inFolder("news", "verschwunden"));
    model->revealing()->revealSelectionInFinder();
    EXPECT_EQ(last(), QStringList{site});

    // The trash and other items show the site folder.
    model->setSidebarSelection(SidebarItem::trash());
    model->revealing()->revealSelectionInFinder();
    EXPECT_EQ(last(), QStringList{site});
    model->setSidebarSelection(SidebarItem::media());
    model->revealing()->revealSelectionInFinder();
    EXPECT_EQ(last(), QStringList{site});
}

TEST_F(SiteModelReveal, UsedMediaFollowUnsavedEdits)
{
    auto model = makeModel();
    EXPECT_TRUE(model->media()->usedMediaPaths().isEmpty());
    model->setSelectedEntry("src/content/blog/reise/index.md");
    // One of the five counts: the others are a web address, a page address, a path five steps up
    // from a folder four levels deep and thus outside the site, and an example inside code marks.
    model->setBody("![Bild](./bild.jpg) und [Extern](https://example.org/a.png), [Seite](/blog/x/)\n"
                   "[Oben](../../../../../weg.pdf) `![Code](./code.png)`\n");
    JSONValue::Object draft;
    draft["title"] = JSONValue("Reise");
    // Fields are searched through nested arrays and objects, past numbers, booleans and null. From
    // src/content/blog/reise, ../fotos/a.webp becomes src/content/blog/fotos/a.webp.
    draft["galerie"] = JSONValue(JSONValue::Array{JSONValue(JSONValue::Object{{"src", JSONValue("../fotos/a.webp")}}),
                                                  JSONValue(3.0), JSONValue(true), JSONValue()});
    // The same image as in the body; the result is a set and holds it once.
    draft["cover"] = JSONValue("./bild.jpg");
    model->setDraft(draft);
    EXPECT_EQ(model->media()->usedMediaPaths(),
              (QSet<QString>{"src/content/blog/reise/bild.jpg", "src/content/blog/fotos/a.webp"}));

    // A data entry resolves from its data file.
    model->setSelectedEntry("src/data/team.json#a/b");
    model->setBody(QString());
    model->setDraft({{"foto", JSONValue("./bilder/anna.png")}});
    // The identifier a/b has a slash of its own, so the folder has to come from the part before
    // the #: src/data plus bilder/anna.png.
    EXPECT_EQ(model->media()->usedMediaPaths(), QSet<QString>{"src/data/bilder/anna.png"});
}

} // namespace

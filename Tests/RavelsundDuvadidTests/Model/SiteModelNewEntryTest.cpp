/*
 * Creates entries through the model's scaffolding on a copied site and checks the outcome in the
 * files, in the model's lists and status, and in the menu data. A test first calls open(), which
 * sets the site folder and loads the model, then waits for createEntry() to end. Refusals arrive
 * as the model's error message rather than as a return value, so that message is cleared before a
 * further attempt whose refusal is checked. The last test creates nothing: it puts lists and
 * sources into the model by hand and asks about short names and templates.
 */
#include "Model/Menus/MenuLinks.h"
#include "Model/Menus/MenuPlace.h"
#include "ProjectModel/EntryTemplate.h"
#include "Model/SiteModel.h"
#include "Model/Git/GitWorkspace.h"
#include "Model/Document/DraftValidation.h"
#include "Model/Scaffolding/SiteScaffolding.h"
#include "Support/OpenSiteFixture.h"
#include "Support/TextFiles.h"

#include <QRegularExpression>
#include <QTest>

using namespace Ravelsund;
using Testing::awaitTask;
using Testing::readText;
using Testing::writeText;

namespace {

// m_site is the absolute root the tests prepend when they touch files; the model's own lists,
// selection and messages use paths relative to it.
class SiteModelNewEntry : public Testing::OpenSiteFixture
{
protected:
    void open(const QString &name)
    {
        m_site = copySite(name);
        // The extra page must exist before openCopy() reads the site. It occupies /news/archiv/,
        // the address that the refused archiv.md would need.
        if (name == "verein")
            writeText(m_site + "/src/pages/news/archiv.astro", "---\n---\n<h1>Archiv</h1>\n");
        openCopy();
    }
    void settle()
    {
        // A fatal assertion leaves only this helper, so after a timeout the calling test still
        // runs on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_model->validation()->pending(); }, 10000));
    }
    bool listed(const QString &collection, const QString &path) const
    {
        // find() lets a collection without a list count as "not listed" instead of throwing.
        const auto list = m_model->entries().find(collection);
        if (list == m_model->entries().end())
            return false;
        return std::any_of(list->second.begin(), list->second.end(),
                           [&](const EntryRef &entry) { return entry.relativePath == path; });
    }
};

} // namespace

TEST_F(SiteModelNewEntry, CreatedEntryIsListedSelectedAndValid)
{
    open("verein");
    // The path is relative to the collection's folder: neues-fest.md ends up as
    // src/content/news/neues-fest.md. Without a menu place the entry is only created.
    awaitTask(m_model->scaffolding()->createEntry("news", "Neues Fest", "neues-fest", "neues-fest.md", std::nullopt));
    ASSERT_FALSE(m_model->errorMessage()) << m_model->errorMessage()->toStdString();
    const QString path = "src/content/news/neues-fest.md";
    EXPECT_EQ(m_model->status(), "Neu angelegt: " + path);
    const QString text = readText(m_site + "/" + path);
    // The closing --- directly after the title also proves that the short name was not written as
    // a key of its own.
    EXPECT_TRUE(text.startsWith("---\ntitle: Neues Fest\n---\n")) << text.toStdString();
    EXPECT_TRUE(listed("news", path));
    EXPECT_TRUE(m_model->git()->ownWrites().contains(path));
    EXPECT_EQ(m_model->selectedEntry(), path);
    EXPECT_EQ(m_model->sidebarSelection(), SidebarItem::collection("news"));
    // The entry is already selected, but its text may arrive later, so it is polled for up to ten
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_model->loadedText().contains("Neues Fest"); }, 10000));
    // While validation is pending, empty lists would prove nothing.
    settle();
    EXPECT_TRUE(m_model->validation()->issues().empty());
    EXPECT_TRUE(m_model->validation()->messages().empty());

    // The same name again: refused, nothing written.
    m_model->setErrorMessage(std::nullopt);
    awaitTask(m_model->scaffolding()->createEntry("news", "Neues Fest", "neues-fest", "neues-fest.md", std::nullopt));
    EXPECT_EQ(m_model->errorMessage(),
              "Unter " + path + " gibt es schon einen Eintrag. Bitte einen anderen Titel oder Kurznamen wählen.");
    EXPECT_EQ(readText(m_site + "/" + path), text);
}

TEST_F(SiteModelNewEntry, PathsTheCollectionWouldNotShowOrThatLeaveItsFolder)
{
    open("verein");
    const struct
    {
        QString path;
        QString message;
    } cases[] = {
        {"neu.txt", "„neu.txt“ würde die Website nicht anzeigen: Die Collection liest nur Dateien nach dem Muster **/*.md."},
        {"archiv.md", "„archiv.md“ würde die Website nicht anzeigen: Die Adresse /news/archiv/ bedient schon "
                      "src/pages/news/archiv.astro. Astro baut dann diese Seite, nicht den Eintrag. Bitte einen "
                      "anderen Namen wählen."},
    };
    for (const auto &c : cases) {
        // Otherwise the message of the previous case could stand in for one that never came.
        m_model->setErrorMessage(std::nullopt);
        awaitTask(m_model->scaffolding()->createEntry("news", "X", "x", c.path, std::nullopt));
        EXPECT_EQ(m_model->errorMessage(), c.message);
        EXPECT_FALSE(QFileInfo::exists(m_site + "/src/content/news/" + c.path)) << c.path.toStdString();
    }

    const QString refused = "taugt nicht als Pfad eines Eintrags";
    // In turn: absolute, climbing out, climbing out by a detour, empty segment, dot segment, #,
    // NUL character, empty path. The NUL case needs the explicit length 6, or the string would end
    // after "x".
    for (const QString &path : {QString("/tmp/x.md"), QString("../x.md"), QString("a/../../x.md"), QString("a//x.md"),
                                QString("./x.md"), QString("a#b.md"), QString::fromUtf8("x\0y.md", 6), QString("")}) {
        m_model->setErrorMessage(std::nullopt);
        awaitTask(m_model->scaffolding()->createEntry("news", "X", "x", path, std::nullopt));
        // Fatal, because the next line dereferences the message.
        ASSERT_TRUE(m_model->errorMessage()) << path.toStdString();
        EXPECT_TRUE(m_model->errorMessage()->contains(refused)) << m_model->errorMessage()->toStdString();
    }
    // Both climbing paths would land here: from src/content/news, ../x.md and a/../../x.md each
    // resolve to src/content/x.md.
    EXPECT_FALSE(QFileInfo::exists(m_site + "/src/content/x.md"));

    // A source without patterns reads files directly in its folder.
    SiteModel::Sources sources = m_model->sources();
    sources.at("news").patterns = std::nullopt;
    m_model->setSources(sources);
    m_model->setErrorMessage(std::nullopt);
    awaitTask(m_model->scaffolding()->createEntry("news", "X", "x", "tief/x.md", std::nullopt));
    EXPECT_EQ(m_model->errorMessage(),
              "„tief/x.md“ würde die Website nicht anzeigen: Die Collection liest nur Dateien nach dem Muster direkt im Ordner.");
}

TEST_F(SiteModelNewEntry, DraftFlagAndDateFollowTheCollection)
{
    open("blog");
    // The first entry by title stores a date and time: new entries get one too.
    awaitTask(m_model->scaffolding()->createEntry("blog", "Neuer Beitrag", "neuer-beitrag", "neuer-beitrag.md", std::nullopt));
    ASSERT_FALSE(m_model->errorMessage()) << m_model->errorMessage()->toStdString();
    EXPECT_EQ(m_model->status(), "Neu angelegt als Entwurf: src/content/blog/neuer-beitrag.md");
    const QString text = readText(m_site + "/src/content/blog/neuer-beitrag.md");
    // The T and the time are what count: a bare 2024-05-01 would not match. The quote is optional,
    // and seconds or a zone may follow.
    EXPECT_TRUE(QRegularExpression("\ndate: \"?\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}").match(text).hasMatch()) << text.toStdString();
    EXPECT_TRUE(text.contains("draft: true"));
}

TEST_F(SiteModelNewEntry, MenuPlaceWithAndWithoutAddress)
{
    open("verein");
    const std::vector<MenuPlace> places = awaitTask(m_model->menuLinks()->menuParents());
    // Fatal, because places[0] is used below.
    ASSERT_FALSE(places.empty());
    awaitTask(m_model->scaffolding()->createEntry("news", "Sommerfest", "sommerfest", "sommerfest.md", places[0]));
    ASSERT_FALSE(m_model->errorMessage()) << m_model->errorMessage()->toStdString();
    // One status line reports both steps, the new file and the saved menu item. The first place is
    // the top level of the main menu.
    EXPECT_EQ(m_model->status(), "Neu angelegt: src/content/news/sommerfest.md · Ins Menü aufgenommen: Hauptmenü "
                                 "(oberste Ebene) › Sommerfest · gespeichert");
    EXPECT_TRUE(readText(m_site + "/src/data/menus.json").contains("/news/sommerfest/"));

    // Places have no pages: the entry is made, the menu stays as it was.
    awaitTask(m_model->scaffolding()->createEntry("orte", "Hafen", "hafen", "hafen.yaml", places[0]));
    // A partial success fills both fields: the error names the menu step that failed, while the
    // status still reports the created file.
    EXPECT_EQ(m_model->errorMessage(),
              "Angelegt, aber nicht ins Menü aufgenommen: Für „orte“ fehlt das URL-Muster in .ravelsund.json.");
    EXPECT_EQ(m_model->status(), "Neu angelegt: src/content/orte/hafen.yaml");
    EXPECT_TRUE(readText(m_site + "/src/content/orte/hafen.yaml").contains("Hafen"));
    EXPECT_TRUE(listed("orte", "src/content/orte/hafen.yaml"));
}

TEST_F(SiteModelNewEntry, ShortNamesInUseAndTemplates)
{
    open("verein");
    // These entries exist only in the list set below, so slugInUse() has to answer from the paths
    // and stored short names.
    EntryRef dated{"blog", "src/content/blog/2024-05-01-mein-beitrag.md", "A", std::nullopt, false};
    EntryRef folder{"blog", "src/content/blog/mein-ordner/index.md", "B", std::nullopt, false};
    EntryRef slugged{"blog", "src/content/blog/x.md", "C", QString("per-slug"), false};
    EntryRef onlyDate{"blog", "src/content/blog/2024-05-02.md", "D", std::nullopt, false};
    SiteModel::EntryLists lists = m_model->entries();
    lists["blog"] = {dated, folder, slugged, onlyDate};
    m_model->setEntries(lists);
    const struct
    {
        QString slug;
        bool used;
    } cases[] = {{"mein-beitrag", true}, {"mein-ordner", true}, {"per-slug", true},  {"2024-05-02", true},
                 {"Mein-Beitrag", false}, {"x", true},          {"index", false},    {"02", false}};
    // A leading date is dropped (2024-05-01-mein-beitrag gives mein-beitrag), but a name that is
    // only a date stays whole, so "02" is free. For index.md the folder's name counts. An entry
    // with its own short name blocks both that and its file name, here per-slug and x. Case
    // matters.
    for (const auto &c : cases)
        EXPECT_EQ(m_model->scaffolding()->slugInUse(c.slug, "blog"), c.used) << c.slug.toStdString();

    EXPECT_TRUE(m_model->scaffolding()->hasURLPattern("news"));
    EXPECT_FALSE(m_model->scaffolding()->hasURLPattern("orte"));

    // Empty collections take the first extension their source reads.
    SiteModel::Sources sources = m_model->sources();
    sources.insert_or_assign("leer", CollectionSource("src/content/leer", QStringList{"**/*.mdx"}, false));
    m_model->setSources(sources);
    // With its entries gone, orte can take its extension only from its source, as leer does, which
    // has no list at all.
    lists["orte"] = {};
    m_model->setEntries(lists);
    EXPECT_EQ(m_model->scaffolding()->entryTemplate("leer").fileExtension, "mdx");
    EXPECT_EQ(m_model->scaffolding()->entryTemplate("orte").fileExtension, "yaml");
    sources.insert_or_assign("leer", CollectionSource("src/content/leer", QStringList{"*.txt"}, false));
    m_model->setSources(sources);
    // The only pattern now ends in .txt, which yields no usable extension, so the default template
    // comes back.
    EXPECT_EQ(m_model->scaffolding()->entryTemplate("leer"), EntryTemplate());
}

/*
 * Checks how a SiteModel handles navigation menus, on two levels. Adding, removing and relinking
 * an entry's link goes straight to the menu file on disk, while edits to the menu's tree stay in
 * the draft of the selected menu entry. Each test gets a fresh copy of the site but opens it
 * itself, so it can change files first. Placements, targets and validation messages arrive some
 * time after a load or an edit, which is why the tests wait for them before they look.
 */
#include "Model/Menus/MenuLinks.h"
#include "Model/Menus/MenuTarget.h"
#include "Model/Menus/MenuPlace.h"
#include "Model/SiteModel.h"
#include "Model/Git/GitWorkspace.h"
#include "Model/Document/SiteBackups.h"
#include "Support/OpenSiteFixture.h"
#include "Support/TextFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Ravelsund;
using Testing::awaitTask;
using Testing::readText;
using Testing::writeText;

namespace {

const QString menuFile = "src/data/menus.json";
// The id of an entry in a shared data file: the file's path, a "#" and the record's own id.
const QString mainMenu = "src/data/menus.json#main";

// The verein site, whose menus.json holds the menu "main" with the links
// "/", "/news/" and below it "/news/eintrag-1/".
class SiteModelMenus : public Testing::OpenSiteFixture
{
protected:
    // Copies the site but does not open it. Tests that need another menu or an extra entry write
    // it before they call openCopy.
    void SetUp() override
    {
        OpenSiteFixture::SetUp();
        m_site = copySite("verein");
    }
    // Returns once the entry and its menu data are there. The ASSERTs leave only this helper and
    // not the calling test, so after a timeout the test goes on and fails at its own checks.
    void select(const QString &collection, const QString &id)
    {
        m_model->setSidebarSelection(SidebarItem::collection(collection));
        m_model->setSelectedEntry(id);
        // The loaded text has to equal the file and the draft the loaded data, so the state of the
        // entry selected before does not pass for the new one.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return m_model->loadedText() == readText(m_model->fileURL(id)) && m_model->draft() == m_model->loadedData(); },
            10000));
        // The placements follow the load.
        QTest::qWait(50);
        // An entry without an address never gets targets, so the missing address ends the wait as
        // well.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_model->menuLinks()->menuTargets().empty() || !m_model->selectedEntryURL(); }, 5000));
    }
    // Reads the file and not the model, so it shows what was really written. It looks at the first
    // menu only.
    QJsonArray items() const
    {
        const QJsonArray menus = QJsonDocument::fromJson(readText(m_site + "/" + menuFile).toUtf8()).array();
        return menus.at(0).toObject().value("items").toArray();
    }
    MenuRef menu() const { return m_model->menus().at(0); }
};

} // namespace

TEST_F(SiteModelMenus, PlacesAndTargetsOfTheSelectedEntry)
{
    openCopy();
    ASSERT_EQ(m_model->menus(), (std::vector<MenuRef>{{mainMenu, "menus", "Hauptmenü"}}));
    select("news", "src/content/news/eintrag-1.md");
    ASSERT_EQ(m_model->selectedEntryURL(), "/news/eintrag-1/");
    // A path counts from zero at each level: {1, 0} is the first child of the second top-level
    // node, "Eins" below "News".
    EXPECT_EQ(m_model->menuLinks()->menuPlacements(), (std::vector<MenuPlace>{{menu(), {1, 0}, "Hauptmenü › News › Eins"}}));
    // The targets are the places that can take one more child, the top level being the empty path.
    // "Eins" is on the deepest level and is not offered. The flag is true for "News" because the
    // entry is already linked there.
    EXPECT_EQ(m_model->menuLinks()->menuTargets(), (std::vector<MenuTarget>{{{menu(), {}, "Hauptmenü (oberste Ebene)"}, false},
                                                               {{menu(), {0}, "Hauptmenü › Start"}, false},
                                                               {{menu(), {1}, "Hauptmenü › News"}, true}}));
    // An id joins the menu's id and the path with a slash and puts dots between the steps, so the
    // top level ends in a bare slash.
    EXPECT_EQ(m_model->menuLinks()->menuTargets()[0].place.id(), "src/data/menus.json#main/");
    EXPECT_EQ(m_model->menuLinks()->menuPlacements()[0].id(), "src/data/menus.json#main/1.0");

    // The same three places as above, found without regard to the selected entry.
    const std::vector<MenuPlace> parents = awaitTask(m_model->menuLinks()->menuParents());
    ASSERT_EQ(parents.size(), 3u);
    EXPECT_EQ(parents[2].trail, "Hauptmenü › News");

    // A data entry has no address and no placements.
    select("team", "src/data/team.json#zora");
    EXPECT_TRUE(m_model->menuLinks()->menuPlacements().empty());
    EXPECT_TRUE(m_model->menuLinks()->menuTargets().empty());
}

TEST_F(SiteModelMenus, AddingWritesOnlyThatNodeBacksUpAndReports)
{
    openCopy();
    const QString before = readText(m_site + "/" + menuFile);
    select("news", "src/content/news/eintrag-10.md");
    // A copy, so the place stays usable while the model rebuilds its list of targets.
    const MenuPlace top = m_model->menuLinks()->menuTargets().at(0).place;

    // Unsaved edits: nothing happens.
    JSONValue::Object draft = m_model->draft();
    draft["title"] = JSONValue("Geändert");
    m_model->setDraft(draft);
    // With unsaved edits the call returns without writing. The title in the draft is not yet the
    // one in the file, and the link's label is taken from the title. revert clears the way for the
    // real attempt.
    awaitTask(m_model->menuLinks()->addSelectedEntry(top));
    EXPECT_EQ(readText(m_site + "/" + menuFile), before);
    m_model->revert();

    awaitTask(m_model->menuLinks()->addSelectedEntry(top));
    ASSERT_FALSE(m_model->errorMessage()) << m_model->errorMessage()->toStdString();
    EXPECT_EQ(m_model->status(), "Ins Menü aufgenommen: Hauptmenü (oberste Ebene) › Eintrag 10 · gespeichert");
    const QJsonArray after = items();
    // Two top-level nodes were there, so the new one is the third and gets index 2. The old ones
    // are compared whole, with their children.
    ASSERT_EQ(after.size(), 3);
    const QJsonArray old = QJsonDocument::fromJson(before.toUtf8()).array().at(0).toObject().value("items").toArray();
    EXPECT_EQ(after.at(0), old.at(0));
    EXPECT_EQ(after.at(1), old.at(1));
    EXPECT_EQ(after.at(2).toObject(), (QJsonObject{{"label", "Eintrag 10"}, {"href", "/news/eintrag-10/"}}));
    // The rest of the file keeps its text.
    EXPECT_TRUE(readText(m_site + "/" + menuFile).startsWith(before.left(before.indexOf("\"items\""))));
    // The backup keeps the file's path below its root and holds the text from before the change.
    EXPECT_EQ(readText(*m_model->backups()->backupRoot() + "/" + menuFile), before);
    EXPECT_TRUE(m_model->git()->ownWrites().contains(menuFile));
    // The placements are worked out again after the write, so the new one has to be waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_model->menuLinks()->menuPlacements().size() == 1; }, 5000));
    EXPECT_EQ(m_model->menuLinks()->menuPlacements()[0].path, (std::vector<int>{2}));

    // Linking it under the same place again changes nothing.
    const QString linked = readText(m_site + "/" + menuFile);
    // An empty status makes silence visible: had the second attempt reported anything, the text
    // would no longer be empty.
    m_model->setStatus("");
    awaitTask(m_model->menuLinks()->addSelectedEntry(m_model->menuLinks()->menuTargets().at(0).place));
    EXPECT_EQ(readText(m_site + "/" + menuFile), linked);
    EXPECT_EQ(m_model->status(), "");

    // Uses the placement just found, so the node is removed by its position {2} and the other
    // links stay.
    awaitTask(m_model->menuLinks()->removeFromMenu(m_model->menuLinks()->menuPlacements().at(0)));
    EXPECT_EQ(m_model->status(), "Aus dem Menü entfernt: Hauptmenü › Eintrag 10 · gespeichert");
    EXPECT_EQ(items(), old);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_model->menuLinks()->menuPlacements().empty(); }, 5000));
}

TEST_F(SiteModelMenus, AnEntryWithoutTitleIsLinkedWithItsAddress)
{
    // Written before openCopy so that the entry is there at the first load. It has a slug, which
    // gives the address /news/ohne/, but no title, so the address also has to serve as the label.
    writeText(m_site + "/src/content/news/ohne.md", "---\nslug: ohne\n---\nText.\n");
    openCopy();
    select("news", "src/content/news/ohne.md");
    awaitTask(m_model->menuLinks()->addSelectedEntry(m_model->menuLinks()->menuTargets().at(0).place));
    EXPECT_EQ(items().at(2).toObject(), (QJsonObject{{"label", "/news/ohne/"}, {"href", "/news/ohne/"}}));
}

TEST_F(SiteModelMenus, ATOMLMenuIsNotChanged)
{
    openCopy();
    // The reference is put together by hand, as the site's own list of menus holds only the JSON
    // one. The refusal therefore has to come from the menu's file type.
    MenuRef toml{"src/data/menus.toml#main", "menus", "TOML"};
    awaitTask(m_model->menuLinks()->removeFromMenu({toml, {0}, "TOML › Start"}));
    EXPECT_EQ(m_model->errorMessage(), "Das Menü steht in einer TOML-Datei; die kann die App nur lesen, nicht ändern.");
}

TEST_F(SiteModelMenus, EditingTheTreeInTheDraft)
{
    openCopy();
    select("menus", mainMenu);
    ASSERT_TRUE(m_model->treeShape());
    EXPECT_FALSE(m_model->menuLinks()->canAddChild());

    // Nothing selected: a new top-level node at the end.
    m_model->menuLinks()->addNode(false);
    EXPECT_EQ(m_model->menuLinks()->selectedNode(), (std::vector<int>{2}));
    EXPECT_EQ(m_model->treeShape()->children({}, m_model->draft()).size(), 3u);
    // After [0]: inserted at 1, the old [1] moves to [2].
    m_model->menuLinks()->setSelectedNode(std::vector<int>{0});
    m_model->menuLinks()->addNode(false);
    EXPECT_EQ(m_model->menuLinks()->selectedNode(), (std::vector<int>{1}));
    // The top level now holds four nodes: "Start", the one just added, "News" with its child, and
    // the first new one. The steps below count on these positions.
    EXPECT_EQ(m_model->treeShape()->node({2}, m_model->draft())->find("label")->stringValue(), "News");

    // The deepest level takes no children.
    m_model->menuLinks()->setSelectedNode(std::vector<int>{2, 0});
    EXPECT_FALSE(m_model->menuLinks()->canAddChild());
    const JSONValue::Object before = m_model->draft();
    // Asks for a child below {2, 0}, which would make a third level, so the draft has to stay
    // exactly as it was.
    m_model->menuLinks()->addNode(true);
    EXPECT_EQ(m_model->draft(), before);

    // Moving a node into its own subtree changes nothing.
    m_model->menuLinks()->moveNode({2}, {2, 0}, 0);
    // Carrying this out would cut the branch off from the tree, as the node would become its own
    // descendant. The selection stays where it was, too.
    EXPECT_EQ(m_model->draft(), before);
    EXPECT_EQ(m_model->menuLinks()->selectedNode(), (std::vector<int>{2, 0}));

    // Out one level, then back in under the node above.
    ASSERT_TRUE(m_model->menuLinks()->canMoveSelectedNode(TreeShape::Step::Outdent));
    // The node lands right behind its former parent: from {2, 0} to {3}, and the node that was at
    // 3 moves to 4. On the top level there is no further step out. Indenting puts it below the
    // node above it, which is "News" at 2 again.
    m_model->menuLinks()->moveSelectedNode(TreeShape::Step::Outdent);
    EXPECT_EQ(m_model->menuLinks()->selectedNode(), (std::vector<int>{3}));
    EXPECT_FALSE(m_model->menuLinks()->canMoveSelectedNode(TreeShape::Step::Outdent));
    m_model->menuLinks()->moveSelectedNode(TreeShape::Step::Indent);
    EXPECT_EQ(m_model->menuLinks()->selectedNode(), (std::vector<int>{2, 0}));

    // Removing the only child selects its parent.
    m_model->menuLinks()->removeSelectedNode();
    EXPECT_EQ(m_model->menuLinks()->selectedNode(), (std::vector<int>{2}));
    m_model->menuLinks()->removeSelectedNode(); // [2] of four: the one after it takes its place
    EXPECT_EQ(m_model->menuLinks()->selectedNode(), (std::vector<int>{2}));
    EXPECT_TRUE(m_model->hasChanges());
}

TEST_F(SiteModelMenus, NodeFieldsAndTheirMessages)
{
    openCopy();
    select("menus", mainMenu);
    m_model->menuLinks()->setSelectedNode(std::vector<int>{1});
    EXPECT_EQ(m_model->menuLinks()->nodeValue("label"), JSONValue("News"));

    // Removing the label: validation names it at the node, not at its child.
    m_model->menuLinks()->setNodeValue("label", std::nullopt);
    EXPECT_EQ(m_model->menuLinks()->nodeValue("label"), std::nullopt);
    EXPECT_EQ(m_model->treeShape()->children({1}, m_model->draft()).size(), 1u); // children kept
    // Validation runs after the edit and not within it, so the message has to be waited for.
    // Messages are grouped by field name.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_model->menuLinks()->nodeMessages({1}).count("label") == 1; }, 5000));
    const auto messages = m_model->menuLinks()->nodeMessages({1});
    EXPECT_FALSE(messages.at("label").at(0).isWarning);
    // The site has no page /news/: a note at the node's link.
    ASSERT_EQ(messages.count("href"), 1u);
    EXPECT_EQ(messages.at("href").at(0).text, "Seite /news/ gibt es nicht");
    EXPECT_TRUE(messages.at("href").at(0).isWarning);
    // The neighbour and the child have no messages, so each one is tied to the exact path of its
    // node and not to the whole branch.
    EXPECT_TRUE(m_model->menuLinks()->nodeMessages({0}).empty());
    EXPECT_TRUE(m_model->menuLinks()->nodeMessages({1, 0}).empty());

    m_model->menuLinks()->setNodeValue("label", JSONValue("Neuigkeiten"));
    EXPECT_EQ(m_model->treeShape()->node({1}, m_model->draft())->find("label")->stringValue(), "Neuigkeiten");
    // Only the message for the label goes once it has a value; the note on the link belongs to
    // another field and stays.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_model->menuLinks()->nodeMessages({1}).count("label") == 0; }, 5000));
    EXPECT_EQ(m_model->menuLinks()->nodeMessages({1}).count("href"), 1u);
}

TEST_F(SiteModelMenus, RelinkingKeepsQueryAndFragment)
{
    QString menus = readText(m_site + "/" + menuFile);
    // One link becomes two, so "News" moves to index 2. Three links now lead to the same page: one
    // with a query, one with a fragment and no closing slash, and the one below "News".
    menus.replace(R"({ "label": "Start", "href": "/" })",
                  R"({ "label": "Start", "href": "/news/eintrag-1/?a=1" }, { "label": "Team", "href": "/news/eintrag-1#team" })");
    writeText(m_site + "/" + menuFile, menus);
    openCopy();

    // Old and new address differ only in the closing slash, which counts as the same address, so
    // nothing is rewritten and the answer is empty.
    EXPECT_EQ(awaitTask(m_model->menuLinks()->followAddressChanges({{"src/content/news/eintrag-1.md", "/news/eintrag-1/", "/news/eintrag-1"}})), "");
    const QString status = awaitTask(
        m_model->menuLinks()->followAddressChanges({{"src/content/news/eintrag-1.md", "/news/eintrag-1/", "/news/eins/"}}));
    // The answer starts with a separator, so it can be added to the end of another status line. It
    // counts changed links, not menus.
    EXPECT_EQ(status, " · Menü: 3 Punkte auf /news/eins/ umgestellt");
    const QJsonArray after = items();
    // Only the part before "?" or "#" is exchanged. "/news/eintrag-1#team" was matched without its
    // slash and takes the form of the new address: "/news/eins/#team".
    EXPECT_EQ(after.at(0).toObject().value("href"), "/news/eins/?a=1");
    EXPECT_EQ(after.at(1).toObject().value("href"), "/news/eins/#team");
    EXPECT_EQ(after.at(2).toObject().value("children").toArray().at(0).toObject().value("href"), "/news/eins/");
    EXPECT_FALSE(m_model->errorMessage());

    // An address no menu holds: nothing written.
    const QString written = readText(m_site + "/" + menuFile);
    EXPECT_EQ(awaitTask(m_model->menuLinks()->followAddressChanges({{"x.md", "/nirgends/", "/anderswo/"}})), "");
    EXPECT_EQ(readText(m_site + "/" + menuFile), written);
}

/*
 * Checks what happens to links when the address of an entry changes: menu items are rewritten to
 * the new address, and links in the text of other entries are listed in a message for the user to
 * adapt by hand. Two tests hand made-up address changes straight to followAddressChanges(), and
 * the third reaches the same result by saving an entry with a new slug. Each works on a fresh copy
 * of the site, prepared on disk before the model opens it.
 */
#include "Model/Menus/MenuLinks.h"
#include "Model/SiteModel.h"
#include "Support/OpenSiteFixture.h"
#include "Support/TextFiles.h"

#include <QTest>

using namespace Ravelsund;
using Testing::awaitTask;
using Testing::readText;
using Testing::writeText;

namespace {

const QString closing = "\n\nDiese Links bitte anpassen; die Linkprüfung zeigt sie dort an.";

// The verein site with an entry "Startseite" that links to /news/eintrag-1/
// (which the main menu links too), and "eintrag 2", which links to
// /news/eintrag-10/; eintrag-10 links to itself.
class SiteModelAddressChanges : public Testing::OpenSiteFixture
{
protected:
    // Both files are written before openCopy(), so that the model finds the added links when it
    // reads the site.
    void SetUp() override
    {
        OpenSiteFixture::SetUp();
        m_site = copySite("verein");
        writeText(m_site + "/src/content/news/startseite.md", "---\ntitle: Startseite\n---\n[Eins](/news/eintrag-1/)\n");
        const QString ten = m_site + "/src/content/news/eintrag-10.md";
        writeText(ten, readText(ten) + "\n[Ich](/news/eintrag-10/)\n");
        openCopy();
    }
};

} // namespace

TEST_F(SiteModelAddressChanges, OneChangeWithoutMenuPlaceListsTheOtherLinks)
{
    // A change is given as file, old address and new address; the file itself is not touched here.
    // The empty status stands for no menu item changed, and the entry's link to itself is missing
    // from the list.
    const QString status = awaitTask(
        m_model->menuLinks()->followAddressChanges({{"src/content/news/eintrag-10.md", "/news/eintrag-10/", "/news/zehn/"}}));
    EXPECT_EQ(status, "");
    EXPECT_EQ(m_model->errorMessage(), "Die Adresse ist jetzt /news/zehn/. Auf die alte Adresse /news/eintrag-10/ "
                                       "verlinken noch:\n\n• eintrag 2 → /news/eintrag-10/" + closing);
}

TEST_F(SiteModelAddressChanges, SeveralChangesRelinkMenusAndListEveryLinkInOrder)
{
    // The third change differs only in the final slash and is not counted, so the message speaks
    // of 2 addresses. Startseite is listed first although eintrag-10 is passed first, so the list
    // does not follow the order of the arguments.
    const QString status = awaitTask(m_model->menuLinks()->followAddressChanges(
        {{"src/content/news/eintrag-10.md", "/news/eintrag-10/", "/news/zehn/"},
         {"src/content/news/eintrag-1.md", "/news/eintrag-1/", "/news/eins/"},
         {"src/content/news/reise/index.md", "/news/reise/", "/news/reise"}}));
    EXPECT_EQ(status, " · Menü: 1 Punkte auf neue Adressen umgestellt");
    EXPECT_EQ(m_model->errorMessage(), "2 Adressen haben sich geändert. Auf alte Adressen verlinken noch:\n\n"
                                       "• Startseite → /news/eintrag-1/\n• eintrag 2 → /news/eintrag-10/" + closing);
    EXPECT_TRUE(readText(m_site + "/src/data/menus.json").contains("\"/news/eins/\""));
}

TEST_F(SiteModelAddressChanges, SavingANewSlugPointsTheMenuToTheNewAddress)
{
    // No menu item is known to point to eintrag-2, so "Start" is turned into one. The model has to
    // reload afterwards to work with the edited menu.
    QString menus = readText(m_site + "/src/data/menus.json");
    menus.replace(R"({ "label": "Start", "href": "/" })", R"({ "label": "Zwei", "href": "/news/eintrag-2/" })");
    writeText(m_site + "/src/data/menus.json", menus);
    awaitTask(m_model->reloadEntries());

    const QString path = "src/content/news/eintrag-2.md";
    m_model->setSidebarSelection(SidebarItem::collection("news"));
    m_model->setSelectedEntry(path);
    // Waits until the text is that of the chosen entry and the draft equals the loaded data, so
    // that the slug is added to a complete draft.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_model->loadedText().contains("eintrag 2") && m_model->draft() == m_model->loadedData(); }, 10000));
    ASSERT_EQ(m_model->selectedEntryURL(), "/news/eintrag-2/");
    JSONValue::Object draft = m_model->draft();
    draft["slug"] = JSONValue("zwei");
    m_model->setDraft(draft);
    awaitTask(m_model->save());
    ASSERT_FALSE(m_model->errorMessage()) << m_model->errorMessage()->toStdString();
    // Only the end is compared, since the save puts its own text first. A single change names the
    // new address here, where several changes speak of new addresses in general.
    EXPECT_TRUE(m_model->status().endsWith(" · Menü: 1 Punkte auf /news/zwei/ umgestellt")) << m_model->status().toStdString();
    EXPECT_TRUE(readText(m_site + "/src/data/menus.json").contains(R"("href": "/news/zwei/")"));
}

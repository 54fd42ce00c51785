/*
 * Drives the menu section of a FieldForm against a copied site and a real model. A test calls
 * open() to load the site and then select(), which waits for the entry and its menu targets before
 * it builds the form and looks up the section. After that it works the widgets and waits for the
 * model, because saving and reloading finish later than the click that starts them.
 */
#include "Editors/FieldForm.h"
#include "Editors/MenuSection.h"
#include "Model/Lists/SidebarItem.h"
#include "Model/Menus/MenuLinks.h"
#include "Model/SiteFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace Ravelsund {
namespace {

// A file that cannot be opened reads as an empty string, so a later contains() check fails instead
// of crashing.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The verein site, whose menu "main" links "/", "/news/" and below it
// "/news/eintrag-1/".
class MenuSectionTest : public Testing::SiteFixture
{
protected:
    void open(const QString &site = "verein")
    {
        // The folder is kept so that a test can read back from disk what the model saved.
        folder = copySite(site);
        model = makeModel();
        openSite(*model, folder);
    }
    void select(const QString &collection, const QString &entry)
    {
        model->setSidebarSelection(SidebarItem::collection(collection));
        model->setSelectedEntry(entry);
        // Waits until the draft is filled and equals the loaded data, so that the form starts
        // without unsaved edits. A failed ASSERT leaves only this helper; the test itself goes on
        // with the old form and section.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model->draft().empty() && model->draft() == model->loadedData(); },
                                    10000));
        // The targets may arrive after the entry. An entry without an address or a site without
        // menus may never get any, so these two cases end the wait instead of using up the five
        // seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model->menuLinks()->menuTargets().empty() || !model->selectedEntryURL() || model->menus().empty(); }, 5000));
        form = std::make_unique<FieldForm>(model.get());
        form->resize(360, 900);
        form->show();
        // Null when the entry gets no menu section. The pointer belongs to the form and is valid
        // only until the next select() replaces it.
        section = form->menuSection();
    }
    QStringList notes() const
    {
        QStringList texts;
        // isHidden() reports whether the label itself was hidden, independent of whether its
        // parents are on screen.
        for (QLabel *label : section->findChildren<QLabel *>("menuNote"))
            if (!label->isHidden())
                texts << label->text();
        return texts;
    }
    QStringList offered() const
    {
        QStringList texts;
        // The list stays empty when the section has no picker.
        auto *targets = section->findChild<QComboBox *>("menuTargets");
        for (int i = 0; targets && i < targets->count(); ++i)
            texts << targets->itemText(i);
        return texts;
    }
    void choose(const QString &trail)
    {
        auto *targets = section->findChild<QComboBox *>("menuTargets");
        const int index = targets->findText(trail);
        ASSERT_GE(index, 0);
        targets->setCurrentIndex(index);
        // setCurrentIndex() does not emit activated(), which Qt sends only for a choice by the
        // user, so the test sends it itself.
        emit targets->activated(index);
    }
    QPushButton *addButton() const { return section->findChild<QPushButton *>("addToMenu"); }
    // The row must exist, since at() does not accept an index out of range. A name that no button
    // carries gives null.
    QToolButton *placementButton(int row, const QString &name) const
    {
        const auto rows = section->findChildren<QWidget *>("placement");
        for (QToolButton *button : rows.at(row)->findChildren<QToolButton *>())
            if (button->accessibleName() == name)
                return button;
        return nullptr;
    }

    QString folder;
    std::shared_ptr<SiteModel> model;
    // Declared after model and therefore destroyed before it, because the form holds only a raw
    // pointer to the model.
    std::unique_ptr<FieldForm> form;
    MenuSection *section = nullptr;
};

TEST_F(MenuSectionTest, ShowsThePlacementsAndOffersOnlyThePlacesNotTaken)
{
    open();
    select("news", "src/content/news/eintrag-1.md");
    ASSERT_TRUE(section);
    const auto rows = section->findChildren<QWidget *>("placement");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]->findChild<QLabel *>("trail")->text(), "Hauptmenü › News › Eins");
    // The entry already sits below News, so "Hauptmenü › News" is missing from the places. The
    // first text is only the prompt and no place, which is why the button starts disabled.
    EXPECT_EQ(offered(), (QStringList{"Bitte wählen", "Hauptmenü (oberste Ebene)", "Hauptmenü › Start"}));
    EXPECT_FALSE(addButton()->isEnabled());
    EXPECT_EQ(notes(), QStringList{"Wird als letzter Punkt mit Titel und Adresse /news/eintrag-1/ eingetragen; Text "
                                   "und Reihenfolge danach im Menü ändern."});
    choose("Hauptmenü › Start");
    EXPECT_TRUE(addButton()->isEnabled());

    // Unsaved edits: the address comes from the saved state.
    form->binding("title").set(JSONValue("Geändert"));
    EXPECT_FALSE(addButton()->isEnabled());
    EXPECT_EQ(notes(), QStringList{"Erst sichern: Die Adresse kommt aus dem gesicherten Stand."});
    // The chosen place survives the edit. Its identifier is made of the file, the menu and the
    // path in it: "main/0" is Start, the first item of "main".
    EXPECT_EQ(section->targetID(), "src/data/menus.json#main/0");

    // Only the Boolean true makes the draft warning.
    auto *warning = section->findChild<QWidget *>("draftWarning");
    form->binding("draft").set(JSONValue("true"));
    EXPECT_TRUE(warning->isHidden());
    form->binding("draft").set(JSONValue(true));
    EXPECT_FALSE(warning->isHidden());
}

TEST_F(MenuSectionTest, AddsUnderTheChosenPlaceAndRemovesAgain)
{
    open();
    select("news", "src/content/news/eintrag-10.md");
    EXPECT_EQ(notes().value(0), "Steht in keinem Menü.");
    choose("Hauptmenü (oberste Ebene)");
    addButton()->click();
    // The click only starts the change, so the test waits until the model reports the new
    // placement.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->menuLinks()->menuPlacements().size() == 1; }, 10000));
    EXPECT_EQ(model->status(), "Ins Menü aufgenommen: Hauptmenü (oberste Ebene) › Eintrag 10 · gespeichert");
    // The picker asks again, and the place now taken is no longer offered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !section->targetID(); }, 5000));
    EXPECT_EQ(section->findChild<QComboBox *>("menuTargets")->currentText(), "Bitte wählen");
    EXPECT_FALSE(offered().contains("Hauptmenü (oberste Ebene)"));

    placementButton(0, "Aus dem Menü entfernen")->click();
    // Waits for the placement to go before reading the status, which would otherwise still be that
    // of the adding.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->menuLinks()->menuPlacements().empty(); }, 10000));
    EXPECT_EQ(model->status(), "Aus dem Menü entfernt: Hauptmenü › Eintrag 10 · gespeichert");
    EXPECT_EQ(notes().value(0), "Steht in keinem Menü.");
}

TEST_F(MenuSectionTest, ShowingAnItemInItsMenuSavesUnsavedEditsFirst)
{
    open();
    select("news", "src/content/news/eintrag-1.md");
    form->binding("title").set(JSONValue("Eintrag eins"));
    // The title edited above is still unsaved at this click, and row 0 is the entry's only
    // placement.
    placementButton(0, "Im Menü zeigen")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->selectedEntry() == QString("src/data/menus.json#main"); }, 10000));
    EXPECT_EQ(model->sidebarSelection(), SidebarItem::collection("menus"));
    // The item's place waits for the menu and is selected once it loaded.
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->menuLinks()->selectedNode() == std::vector<int>{1, 0}; }, 10000));
    // The path {1, 0} awaited above is the first child of the second top-level item, News. Once it
    // is selected, nothing may stay pending.
    EXPECT_FALSE(model->menuLinks()->pendingNode());
    // Read from disk, since the model's own data would not prove that the edit was saved before
    // the selection moved on.
    EXPECT_TRUE(readText(folder + "/src/content/news/eintrag-1.md").contains("title: Eintrag eins"));
}

TEST_F(MenuSectionTest, NotesInsteadOfTheControls)
{
    open();
    // Entries of shared data files get no menu section.
    select("team", "src/data/team.json#zora");
    EXPECT_FALSE(section);

    open("blog");
    // Builds a new form on the new model, so section now points into that form.
    select("blog", "src/content/blog/hallo-welt.md");
    EXPECT_EQ(notes(), QStringList{"Die Website hat kein Menü als Datendatei."});
    // findChild() also finds hidden widgets, so this shows that the button was not created at all.
    EXPECT_FALSE(section->findChild<QPushButton *>("addToMenu"));
}

} // namespace
} // namespace Ravelsund

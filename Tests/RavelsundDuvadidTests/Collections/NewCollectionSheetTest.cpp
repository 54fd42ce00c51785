#include "Collections/NewCollectionSheet.h"

#include "Collections/CodeArea.h"
#include "CollectionViewFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

using namespace Ravelsund;

namespace {

class NewCollectionSheetTest : public Testing::CollectionViewFixture
{
protected:
    void SetUp() override
    {
        CollectionViewFixture::SetUp();
        m_model = makeModel();
        setUpSite(*m_model);
        m_model->setSchemas({schema("blog")});
        write("node_modules/astro/package.json", R"({"version":"5.18.2"})");
    }

    void type(NewCollectionSheet &sheet, const QString &name, const QString &title)
    {
        sheet.findChild<QLineEdit *>("name")->setText(name);
        sheet.findChild<QLineEdit *>("firstTitle")->setText(title);
    }
    static QStringList options(const QComboBox *box)
    {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    }

    std::shared_ptr<SiteModel> m_model;
};

TEST_F(NewCollectionSheetTest, NameCheckAndFirstTitleDecideWhetherCreatingIsOffered)
{
    struct Case
    {
        QString name;
        QString title;
        QString problem; // shown under the name
        bool enabled;
    };
    const std::vector<Case> cases{
        {"", "Eins", "", false},
        {"blog", "Eins", "Eine Collection „blog“ gibt es schon.", false},
        {"class", "Eins", "„class“ ist ein reserviertes Wort in JavaScript.", false},
        {"1abc", "Eins", "Nur Kleinbuchstaben a–z, Ziffern, - und _, am Anfang ein Buchstabe.", false},
        {"termine", " \t ", "", false},
        {"termine", "\nx", "", true},
        {"termine", "  Sommerfest", "", true},
    };
    NewCollectionSheet sheet(m_model.get());
    auto *problem = sheet.findChild<QLabel *>("problem");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString() + "|" + c.title.toStdString());
        type(sheet, c.name, c.title);
        EXPECT_EQ(problem->isVisibleTo(&sheet), !c.problem.isEmpty());
        if (!c.problem.isEmpty())
            EXPECT_EQ(problem->text(), c.problem);
        EXPECT_EQ(sheet.findChild<QPushButton *>("create")->isEnabled(), c.enabled);
    }
    type(sheet, "", "Eins");
    EXPECT_TRUE(sheet.previewText().startsWith("name: defineCollection({"));
    EXPECT_EQ(sheet.findChild<CodeArea *>("preview")->text(), sheet.previewText());
    EXPECT_EQ(textOf(&sheet, "configFile"), "Wird in src/content.config.ts eingetragen:");
    EXPECT_EQ(sheet.width(), 560);
}

TEST_F(NewCollectionSheetTest, PostsAreMarkdownOnlyAndTheMDXPatternFollowsPackageJson)
{
    NewCollectionSheet sheet(m_model.get());
    type(sheet, "termine", "x");
    auto *kind = sheet.findChild<QComboBox *>("kind");
    auto *templ = sheet.findChild<QComboBox *>("template");
    EXPECT_EQ(options(kind), (QStringList{"Markdown (Text mit Feldern)", "JSON-Dateien (nur Felder)",
                                          "YAML-Dateien (nur Felder)"}));
    EXPECT_EQ(options(templ), (QStringList{"Seiten: Titel, Beschreibung", "Beiträge: dazu Datum, Entwurf, Titelbild",
                                           "Liste: Name, Beschreibung"}));
    templ->setCurrentIndex(1);
    kind->setCurrentIndex(1);
    EXPECT_EQ(options(templ), (QStringList{"Seiten: Titel, Beschreibung", "Liste: Name, Beschreibung"}));
    EXPECT_EQ(sheet.plan().templ, CollectionScaffold::Template::Pages);
    templ->setCurrentIndex(1);
    kind->setCurrentIndex(2);
    EXPECT_EQ(sheet.plan().templ, CollectionScaffold::Template::List);

    kind->setCurrentIndex(0);
    EXPECT_TRUE(sheet.previewText().contains("\"**/*.md\""));
    write("package.json", R"({"devDependencies":{"@astrojs/mdx":"^4"}})");
    sheet.findChild<QLineEdit *>("name")->setText("termin");
    EXPECT_TRUE(sheet.previewText().contains("\"**/*.{md,mdx}\""));
    kind->setCurrentIndex(1);
    EXPECT_TRUE(sheet.previewText().contains("\"**/*.json\""));
}

TEST_F(NewCollectionSheetTest, ASnippetReplacesTheFormWithCodeToCopy)
{
    write("node_modules/astro/package.json", R"({"version":"4.16.0"})");
    NewCollectionSheet sheet(m_model.get());
    sheet.open();
    type(sheet, "termine", "Sommerfest");
    QTest::mouseClick(sheet.findChild<QPushButton *>("create"), Qt::LeftButton);
    QTRY_VERIFY(sheet.result());
    ASSERT_EQ(sheet.result()->kind, NewCollectionResult::Kind::Snippet);
    EXPECT_EQ(sheet.findChild<QStackedWidget *>()->currentWidget()->objectName(), "snippet");
    EXPECT_EQ(textOf(&sheet, "reason"), "glob() gibt es erst ab Astro 5; installiert ist Astro 4.");
    EXPECT_EQ(textOf(&sheet, "snippetFile"),
              "Diesen Code bitte von Hand in src/content.config.ts eintragen, danach astro sync:");
    EXPECT_EQ(sheet.findChild<CodeArea *>("code")->text(), sheet.result()->code);
    // The file does not exist yet: nothing to open.
    EXPECT_FALSE(sheet.findChild<QPushButton *>("openFile")->isVisibleTo(&sheet));
    QTest::mouseClick(sheet.findChild<QPushButton *>("copy"), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), sheet.result()->code);
    EXPECT_TRUE(sheet.isVisible());
    QTest::mouseClick(sheet.findChild<QPushButton *>("close"), Qt::LeftButton);
    EXPECT_FALSE(sheet.isVisible());
}

TEST_F(NewCollectionSheetTest, AFailureStaysInRedWithTheFormKept)
{
    NewCollectionSheet sheet(m_model.get());
    sheet.open();
    type(sheet, "termine", "Sommerfest");
    m_model->setSiteCommand(QStringLiteral("Build"));
    QTest::mouseClick(sheet.findChild<QPushButton *>("create"), Qt::LeftButton);
    QTRY_VERIFY(!sheet.running());
    auto *failure = sheet.findChild<QLabel *>("failure");
    EXPECT_TRUE(failure->isVisibleTo(&sheet));
    EXPECT_EQ(failure->text(), "Es läuft schon „Build“ in dieser Website.");
    EXPECT_EQ(sheet.findChild<QLineEdit *>("name")->text(), "termine");
    EXPECT_TRUE(sheet.findChild<QPushButton *>("create")->isEnabled());
    EXPECT_TRUE(sheet.isVisible());
    m_model->setSiteCommand(std::nullopt);
}

// With the real Astro: a failed attempt, then one that succeeds and closes
// the sheet with the new collection's overview selected.
class NewCollectionSheetIntegration : public Testing::SiteFixture
{};

TEST_F(NewCollectionSheetIntegration, ASecondAttemptThatSucceedsClosesTheSheet)
{
    const QString site = QDir(m_folder.path()).filePath("blog");
    QDir().mkpath(site);
    ASSERT_TRUE(Testing::copyFixtureSite("blog", site, true));
    auto model = makeModel();
    openSite(*model, site);
    NewCollectionSheet sheet(model.get());
    sheet.open();
    sheet.findChild<QLineEdit *>("name")->setText("termine");
    sheet.findChild<QLineEdit *>("firstTitle")->setText("Sommerfest");
    model->setSiteCommand(QStringLiteral("Build"));
    sheet.create();
    QTRY_VERIFY(!sheet.running());
    ASSERT_TRUE(sheet.result());
    model->setSiteCommand(std::nullopt);
    sheet.create();
    QTRY_VERIFY_WITH_TIMEOUT(!sheet.running(), 60000);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(model->sidebarSelection(), SidebarItem::collectionInfo("termine"));
}

} // namespace

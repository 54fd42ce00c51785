#include "Window/MainWindow.h"
#include "Model/Document/EntryLoading.h"
#include "Model/Opening/SiteOpening.h"

#include "Model/Git/GitWorkspace.h"
#include "Editors/FieldForm.h"
#include "Editors/FieldRow.h"
#include "Git/Keychain.h"
#include "Support/GitSiteFixture.h"
#include "Window/ConflictRow.h"
#include "Window/ConflictsSheet.h"
#include "Window/ContentView.h"
#include "Window/WindowStatusBar.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

class GitWindowIntegration : public GitSiteFixture
{
protected:
    void SetUp() override
    {
        GitSiteFixture::SetUp();
        MainWindow::setDidAutoOpen(true);
    }
    void TearDown() override
    {
        window.reset();
        if (!service.isEmpty())
            Keychain::remove(service, "anna");
        MainWindow::setDidAutoOpen(false);
        GitSiteFixture::TearDown();
    }

    SiteModel &model() { return window->model(); }

    bool settled(int ms = 20000)
    {
        return QTest::qWaitFor([&] { return !model().git()->draftSyncTask()->isActive() && !model().isBusy(); }, ms);
    }

    void typeTitle(const QString &title)
    {
        auto *form = window->content()->inspectorColumn()->findChild<FieldForm *>();
        ASSERT_NE(form, nullptr);
        FieldRow *row = form->row("title");
        ASSERT_NE(row, nullptr);
        QWidget *editor = row->findChild<QPlainTextEdit *>();
        if (!editor)
            editor = row->findChild<QLineEdit *>();
        ASSERT_NE(editor, nullptr);
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, title);
        ASSERT_TRUE(QTest::qWaitFor([&] { return model().hasChanges(); }, 5000));
        QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model().hasChanges(); }, 10000))
            << model().errorMessage().value_or(QString()).toStdString();
        // The save ends with its status line, after its commit.
        ASSERT_TRUE(QTest::qWaitFor([&] { return model().status().startsWith("Im Entwurf gesichert"); }, 10000))
            << model().status().toStdString();
    }

    std::unique_ptr<MainWindow> window;
    QString service;
};

TEST_F(GitWindowIntegration, AnEditIsCommittedUploadedAndAConflictDecided)
{
    makeGitSite();
    service = *GitCredentials::keychainService(m_url);
    GitCredentials{"anna", "tok"}.saveToKeychain(service);
    QSettings().setValue("git.account." + service, "anna");

    window = std::make_unique<MainWindow>();
    model().git()->setSyncDelays({std::chrono::milliseconds(100), std::chrono::milliseconds(100)});
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    model().launch(model().siteOpening()->open(m_site));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().root() && !model().siteOpening()->info(); }, 30000));
    ASSERT_FALSE(model().errorMessage()) << model().errorMessage()->toStdString();
    ASSERT_EQ(model().mode(), SiteMode::Git);
    ASSERT_TRUE(settled());
    QApplication::setActiveWindow(window.get());
    auto *sync = window->findChild<QAction *>("syncDraft");
    ASSERT_NE(sync, nullptr);
    EXPECT_TRUE(sync->isVisible());
    auto *bar = window->findChild<WindowStatusBar *>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->gitInfoText(), "Alles veröffentlicht");

    const QString entry = "src/content/blog/ueber-uns.md";
    model().changeSelection([&] { model().setSidebarSelection(SidebarItem::collection("blog")); });
    model().changeSelection([&] { model().setSelectedEntry(entry); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model().draft().empty() && !model().entryLoading()->visible(); }, 10000));
    typeTitle("Über den Verein");
    EXPECT_EQ(headMessage(), "Geändert: Über den Verein")
        << git(m_site, {"status", "--porcelain"}).toStdString() << " / " << model().status().toStdString() << " / "
        << model().errorMessage().value_or("-").toStdString();
    EXPECT_EQ(git(m_site, {"rev-parse", "--abbrev-ref", "HEAD"}), "entwurf");
    ASSERT_TRUE(settled());
    EXPECT_TRUE(onServer("entwurf", entry).contains("title: Über den Verein"));
    EXPECT_EQ(bar->gitInfoText(), "1 Dateien im Entwurf, nicht veröffentlicht");

    // The other editor changes the same title; the sheet asks, and "Meine
    // Fassung" goes to the server.
    cloneOther();
    otherPushes(entry, readText(other() + "/" + entry).replace("title: Über den Verein", "title: Über uns alle").toUtf8());
    typeTitle("Über unseren Verein");
    ConflictsSheet *sheet = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (sheet = window->findChild<ConflictsSheet *>()) && sheet->isVisible(); },
                                20000));
    const auto rows = sheet->findChildren<ConflictRow *>();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]->findChild<QRadioButton *>("chooseLocal")->text(), "Meine Fassung");
    rows[0]->findChild<QRadioButton *>("chooseLocal")->click();
    sheet->findChild<QPushButton *>("confirmButton")->click();
    ASSERT_TRUE(settled());
    EXPECT_FALSE(window->findChild<ConflictsSheet *>() && window->findChild<ConflictsSheet *>()->isVisible());
    EXPECT_TRUE(onServer("entwurf", entry).contains("title: Über unseren Verein"));
    EXPECT_TRUE(model().status().startsWith("Mit Änderungen anderer zusammengeführt und hochgeladen"))
        << model().status().toStdString();
}

} // namespace

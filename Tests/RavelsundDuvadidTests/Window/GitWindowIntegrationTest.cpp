#include "Window/MainWindow.h"
#include "Model/Document/EntryLoading.h"
#include "Model/Opening/SiteOpening.h"

#include "Model/Git/GitWorkspace.h"
#include "Editors/FieldForm.h"
#include "Editors/FieldRow.h"
#include "Git/Keychain.h"
#include "Support/GitSiteFixture.h"
#include "Support/RecordingDialogPresenter.h"
#include "Window/ConflictRow.h"
#include "Window/ConflictsSheet.h"
#include "Window/ContentView.h"
#include "Window/GitAccessSheet.h"
#include "Window/WindowStatusBar.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTest>

#include <algorithm>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

const QString entry = QStringLiteral("src/content/blog/ueber-uns.md");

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

    // The site with anna's token stored by the application, in the window;
    // synchronising 100 ms after a commit.
    void openInWindow(const QString &repository = QStringLiteral("site.git"))
    {
        makeGitSite(QStringLiteral("blog"), repository);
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
    }

    void selectEntry()
    {
        model().changeSelection([&] { model().setSidebarSelection(SidebarItem::collection("blog")); });
        model().changeSelection([&] { model().setSelectedEntry(entry); });
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !model().draft().empty() && !model().entryLoading()->visible(); }, 10000));
    }

    // Types the title and saves with Strg+S.
    void saveTitle(const QString &title)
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
    }

    void typeTitle(const QString &title)
    {
        ASSERT_NO_FATAL_FAILURE(saveTitle(title));
        // The save ends with its status line, after its commit.
        ASSERT_TRUE(QTest::qWaitFor([&] { return model().status().startsWith("Im Entwurf gesichert"); }, 10000))
            << model().status().toStdString();
    }

    // Requests that carried this password, as the server's access log has them.
    int sentWith(const QByteArray &password) const
    {
        const QByteArray basic = "Basic " + ("anna:" + password).toBase64();
        int count = 0;
        for (const GitHttpServer::LoggedRequest &request : m_server->requestLog())
            count += request.authorization == basic;
        return count;
    }

    // The "Hinweis" alerts that offered the way to a new access.
    qsizetype accessAlerts(const RecordingDialogPresenter &presenter) const
    {
        return std::count_if(presenter.requests.cbegin(), presenter.requests.cend(), [](const AlertRequest &alert) {
            return alert.title == "Hinweis" && !alert.buttons.isEmpty()
                   && alert.buttons.first().text == "Zugang eingeben …";
        });
    }

    std::unique_ptr<MainWindow> window;
    QString service;
};

TEST_F(GitWindowIntegration, AnEditIsCommittedUploadedAndAConflictDecided)
{
    ASSERT_NO_FATAL_FAILURE(openInWindow());
    auto *sync = window->findChild<QAction *>("syncDraft");
    ASSERT_NE(sync, nullptr);
    EXPECT_TRUE(sync->isVisible());
    auto *bar = window->findChild<WindowStatusBar *>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->gitInfoText(), "Alles veröffentlicht");

    ASSERT_NO_FATAL_FAILURE(selectEntry());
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

// The password changes on the server (a plain Git server, as lighttpd with
// git http-backend and Basic authentication).
TEST_F(GitWindowIntegration, AChangedPasswordCostsOneRefusedRequestAndTheNewAccessUploadsWhatWaited)
{
    RecordingDialogPresenter presenter;
    ASSERT_NO_FATAL_FAILURE(openInWindow(QStringLiteral("verein/site.git")));
    ASSERT_EQ(model().git()->siteAccountSource(), GitCredentialChain::Source::app);
    ASSERT_NO_FATAL_FAILURE(selectEntry());
    auto *bar = window->findChild<WindowStatusBar *>();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->accessButton()->isVisible());
    // A plain Git server is never asked for a build status.
    EXPECT_FALSE(model().git()->buildClient());

    m_server->requireCredentials("anna", "neu", true);
    const int before = sentWith("tok");
    ASSERT_NO_FATAL_FAILURE(saveTitle("Erste Änderung"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return headMessage() == "Geändert: Erste Änderung"; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return accessAlerts(presenter) == 1; }, 20000));
    ASSERT_TRUE(settled());
    EXPECT_EQ(sentWith("tok") - before, 1);
    const AlertRequest &alert = presenter.requests.last();
    EXPECT_TRUE(alert.message.startsWith("Anmeldung abgelehnt. Bitte den Zugang (Token) prüfen.\n\nDer Server hat den "
                                         "Zugang für das Konto „anna“ abgelehnt. Ravelsund schickt ihn nicht noch "
                                         "einmal"))
        << alert.message.toStdString();
    EXPECT_EQ(model().git()->refusedAccount(), "anna");
    EXPECT_EQ(bar->statusText(), GitWorkspace::accessHeldStatus());
    EXPECT_TRUE(bar->accessButton()->isVisible());

    // Later saves are committed here; their timers send nothing at all.
    const qsizetype requests = m_server->requestLog().size();
    ASSERT_NO_FATAL_FAILURE(saveTitle("Zweite Änderung"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return headMessage() == "Geändert: Zweite Änderung"; }, 10000));
    QTest::qWait(600);
    ASSERT_TRUE(settled());
    EXPECT_EQ(m_server->requestLog().size(), requests);
    EXPECT_EQ(bar->statusText(), GitWorkspace::accessHeldStatus());
    // Nor do "Abgleichen" and "Veröffentlichen": they say why, once more.
    window->findChild<QAction *>("syncDraft")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return accessAlerts(presenter) == 2; }, 10000));
    window->findChild<QAction *>("publishAction")->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return accessAlerts(presenter) == 3; }, 10000));
    ASSERT_TRUE(settled());
    EXPECT_EQ(m_server->requestLog().size(), requests);
    EXPECT_EQ(sentWith("tok") - before, 1);

    // "Zugang eingeben …" leads to the access sheet for this site and
    // account, with an empty password field.
    presenter.answers << "Zugang eingeben …";
    window->findChild<QAction *>("syncDraft")->trigger();
    GitAccessSheet *sheet = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (sheet = window->content()->gitAccessSheet()) && sheet->isVisible(); },
                                10000));
    EXPECT_EQ(sheet->request().folder, m_site);
    EXPECT_EQ(sheet->accountField()->text(), "anna");
    EXPECT_TRUE(sheet->tokenField()->text().isEmpty());
    QTest::keyClicks(sheet->tokenField(), "neu");
    QPointer<GitAccessSheet> shown(sheet);
    sheet->continueButton()->click();

    // Stored, the site opens again with it, and what waited goes up.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return onServer("entwurf", entry).contains("title: Zweite Änderung") && settled(10); }, 30000))
        << model().status().toStdString() << " / " << model().errorMessage().value_or("-").toStdString() << " / "
        << (shown ? shown->problem().value_or("offen") : QString("zu")).toStdString();
    EXPECT_EQ(GitCredentials::fromKeychain(service, "anna").token, "neu");
    EXPECT_FALSE(model().git()->refusedAccount());
    EXPECT_FALSE(bar->accessButton()->isVisible());
    EXPECT_EQ(sentWith("tok") - before, 1);
    // No request carried the password as an API token.
    for (const GitHttpServer::LoggedRequest &request : m_server->requestLog())
        EXPECT_FALSE(request.authorization.startsWith("token")) << request.target.toStdString();
}

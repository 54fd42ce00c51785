#include "Setup/CloneSheet.h"

#include "Git/GitCredentials.h"
#include "Git/Keychain.h"
#include "Model/Git/GitWorkspace.h"
#include "Model/SiteModel.h"
#include "Preview/StandInTools.h"
#include "Setup/GitHubAccountView.h"
#include "Support/AwaitTask.h"
#include "Support/RecordingWorkspace.h"
#include "Support/TemporaryGitHome.h"
#include "Window/ContentView.h"
#include "Window/MainWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUuid>
#include <gtest/gtest.h>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

GitHubDeviceFlow::Code waitingCode()
{
    return {"dc", "WDJB-MJHT", QUrl("https://github.com/login/device"), QDateTime::currentDateTimeUtc().addSecs(900), 5};
}

class CloneSheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_folder.filePath("settings"));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_folder.filePath("settings"));
        QSettings().clear();
        m_model = SiteModel::create();
    }

    void TearDown() override
    {
        m_sheet.reset();
        SiteModel::finishRunningTasks(std::chrono::seconds(10));
    }

    CloneSheet &open()
    {
        m_sheet = std::make_unique<CloneSheet>(m_model);
        // The e-mail lookup has ended (it ran or did not need to).
        EXPECT_TRUE(waitUntil([&] { return !m_sheet->isLookingUpEmail(); }, std::chrono::seconds(20)));
        QCoreApplication::processEvents();
        return *m_sheet;
    }

    // Whether the keychain's answer for the fields as they are came back.
    bool settled() { return waitUntil([&] { return !m_sheet->isAskingKeychain(); }, std::chrono::seconds(10)); }

    static QString visibleText(QWidget *row)
    {
        if (!row->isVisibleTo(row->window()))
            return {};
        if (auto *label = qobject_cast<QLabel *>(row))
            return label->text();
        return row->findChild<QLabel *>("text")->text();
    }

    QTemporaryDir m_folder;
    TemporaryGitHome m_home;
    std::shared_ptr<SiteModel> m_model;
    std::unique_ptr<CloneSheet> m_sheet;
};

TEST_F(CloneSheetTest, FirstOpeningShowsGiteaWithTheSystemNameAndTheGitEmail)
{
    QFile config(m_home.path() + "/.gitconfig");
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("[user]\n\temail = anna@verein.example\n");
    config.close();
    CloneSheet &sheet = open();
    EXPECT_EQ(sheet.provider(), CloneSheet::Provider::gitea);
    EXPECT_TRUE(sheet.giteaButton()->isChecked());
    EXPECT_EQ(sheet.width(), 480);
    EXPECT_EQ(sheet.authorField()->text(), CloneSheet::fullUserName());
    for (QLineEdit *field : {sheet.urlField(), sheet.gitHubURLField(), sheet.accountField(), sheet.tokenField(),
                             sheet.serviceField()})
        EXPECT_TRUE(field->text().isEmpty()) << field->objectName().toStdString();
    EXPECT_EQ(sheet.emailField()->text(), "anna@verein.example");
    EXPECT_EQ(QSettings().value("clone.email").toString(), "anna@verein.example");
    EXPECT_EQ(sheet.tokenField()->placeholderText(), "Zugangs-Token aus Gitea");
    EXPECT_EQ(visibleText(sheet.findChild<QLabel *>("tokenNote")),
              "Das Token kommt nach dem erfolgreichen Holen in den Schlüsselbund, nicht in eine Datei.");
    EXPECT_EQ(sheet.serviceField()->placeholderText(), "ravelsund-git:…");
    EXPECT_FALSE(sheet.cloneButton()->isEnabled());

    // A kept address is not replaced by the lookup.
    m_sheet.reset();
    QSettings().setValue("clone.email", "anna@privat.example");
    EXPECT_EQ(open().emailField()->text(), "anna@privat.example");
}

TEST_F(CloneSheetTest, FieldsAreKeptAsTypedAndAnAddressNeverKeepsItsUserInformation)
{
    CloneSheet &sheet = open();
    // Pasting an address while the account is empty names its owner.
    sheet.urlField()->insert("https://anna:geheim@git.verein.example/verein/site.git");
    EXPECT_EQ(sheet.accountField()->text(), "verein");
    QSettings settings;
    EXPECT_EQ(settings.value("clone.url").toString(), "https://git.verein.example/verein/site.git");
    EXPECT_EQ(settings.value("clone.account").toString(), "verein");
    emit sheet.urlField()->editingFinished();
    EXPECT_EQ(sheet.urlField()->text(), "https://git.verein.example/verein/site.git");
    EXPECT_EQ(sheet.serviceField()->placeholderText(), "ravelsund-git:git.verein.example");

    // An account that is not empty stays.
    sheet.accountField()->setText("anna");
    sheet.urlField()->clear();
    QTest::keyClicks(sheet.urlField(), "https://git.verein.example/bert/blog.git");
    EXPECT_EQ(sheet.accountField()->text(), "anna");

    // Switching the provider keeps the other's fields; everything is there
    // again in the next sheet.
    sheet.gitHubButton()->click();
    sheet.gitHubURLField()->setText("https://github.com/verein/site.git");
    sheet.giteaButton()->click();
    EXPECT_EQ(sheet.urlField()->text(), "https://git.verein.example/bert/blog.git");
    sheet.gitHubButton()->click();
    m_sheet.reset();
    CloneSheet &again = open();
    EXPECT_EQ(again.provider(), CloneSheet::Provider::github);
    EXPECT_EQ(again.gitHubURLField()->text(), "https://github.com/verein/site.git");
    EXPECT_EQ(again.urlField()->text(), "https://git.verein.example/bert/blog.git");
    EXPECT_EQ(again.accountField()->text(), "anna");
    EXPECT_TRUE(again.tokenField()->text().isEmpty());
}

TEST_F(CloneSheetTest, TheAccountFollowsAnAddressTypedKeyByKeyUntilItIsEdited)
{
    CloneSheet &sheet = open();
    QTest::keyClicks(sheet.urlField(), "https://git.verein.example/anna/site.git");
    EXPECT_EQ(sheet.accountField()->text(), "anna") << "the owner as a whole, not its first letter";
    // Corrected address: the suggestion goes with it.
    for (int i = 0; i < int(QStringLiteral("anna/site.git").size()); ++i)
        QTest::keyClick(sheet.urlField(), Qt::Key_Backspace);
    EXPECT_EQ(sheet.accountField()->text(), "");
    QTest::keyClicks(sheet.urlField(), "berta/site.git");
    EXPECT_EQ(sheet.accountField()->text(), "berta");
    EXPECT_EQ(QSettings().value("clone.account").toString(), "berta");

    // Once the person typed an account, the address leaves it alone.
    sheet.accountField()->clear();
    QTest::keyClicks(sheet.accountField(), "carla");
    sheet.urlField()->clear();
    QTest::keyClicks(sheet.urlField(), "https://git.verein.example/dora/site.git");
    EXPECT_EQ(sheet.accountField()->text(), "carla");
}

TEST_F(CloneSheetTest, TheNameForChangesIsTheOneGivenBefore)
{
    QSettings().setValue("git.author", "Anna Beispiel");
    EXPECT_EQ(open().authorField()->text(), "Anna Beispiel");
}

TEST_F(CloneSheetTest, CanCloneFollowsTheFields)
{
    QSettings().setValue("github.webBase", "https://github.com/");
    struct Case
    {
        const char *name;
        CloneSheet::Provider provider;
        QString url, account, token, service, author, email;
        bool signedIn, waiting;
        bool expected;
    };
    using P = CloneSheet::Provider;
    const QString gitea = "https://git.verein.example/verein/site.git";
    const QString hub = "https://github.com/verein/site.git";
    const Case cases[] = {
        {"gitea complete", P::gitea, gitea, "anna", "tok", "", "Anna", "anna@verein.example", false, false, true},
        {"gitea without author", P::gitea, gitea, "anna", "tok", "", "", "anna@verein.example", false, false, false},
        {"gitea without address", P::gitea, "", "anna", "tok", "", "Anna", "anna@verein.example", false, false, false},
        {"gitea without account", P::gitea, gitea, "", "tok", "", "Anna", "anna@verein.example", false, false, false},
        {"gitea without token", P::gitea, gitea, "anna", "", "", "Anna", "anna@verein.example", false, false, false},
        {"e-mail with nothing after @", P::gitea, gitea, "anna", "tok", "", "Anna", "anna@", false, false, false},
        {"no service from address or field", P::gitea, "verein/site", "anna", "tok", "  ", "Anna", "a@b", false, false,
         false},
        {"own service name", P::gitea, gitea, "anna", "tok", "mein-token", "Anna", "a@b", false, false, true},
        {"service of another server", P::gitea, gitea, "anna", "tok", "ravelsund-git:gitea.example", "Anna", "a@b",
         false, false, false},
        {"plain http to another computer", P::gitea, "http://192.168.1.20:3000/anna/website.git", "anna", "tok", "",
         "Anna", "a@b", false, false, false},
        {"plain http to this computer", P::gitea, "http://127.0.0.1:3000/anna/website.git", "anna", "tok", "", "Anna",
         "a@b", false, false, true},
        {"github signed in", P::github, hub, "", "", "", "Anna", "", true, false, true},
        {"github without author", P::github, hub, "", "", "", "", "", true, false, false},
        {"github nobody signed in", P::github, hub, "", "", "", "Anna", "", false, false, false},
        {"github sign-in waiting", P::github, hub, "", "", "", "Anna", "", true, true, false},
        {"github without address", P::github, "", "", "", "", "Anna", "", true, false, false},
        {"github address elsewhere", P::github, gitea, "", "", "", "Anna", "", true, false, false},
    };
    CloneSheet &sheet = open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_model->git()->setGitHubLogin(c.signedIn ? std::optional<QString>("anna") : std::nullopt);
        m_model->git()->setGitHubCode(c.waiting ? std::optional(waitingCode())
                                         : std::nullopt);
        sheet.setProvider(c.provider);
        (c.provider == P::github ? sheet.gitHubURLField() : sheet.urlField())->setText(c.url);
        sheet.accountField()->setText(c.account);
        sheet.tokenField()->setText(c.token);
        sheet.serviceField()->setText(c.service);
        sheet.authorField()->setText(c.author);
        sheet.emailField()->setText(c.email);
        ASSERT_TRUE(settled());
        EXPECT_EQ(sheet.canClone(), c.expected);
        EXPECT_EQ(sheet.cloneButton()->isEnabled(), c.expected);
    }
}

TEST_F(CloneSheetTest, NotesSayWhyTheTokenCannotGoAndWhenTheEmailLooksWrong)
{
    CloneSheet &sheet = open();
    QWidget *urlProblem = sheet.findChild<QWidget *>("urlProblem");
    sheet.urlField()->setText("http://192.168.1.20:3000/anna/website.git");
    EXPECT_EQ(visibleText(urlProblem),
              "Das Zugangs-Token wird nicht unverschlüsselt über http gesendet. Bitte die https-Adresse verwenden.");
    sheet.urlField()->setText("https://git.verein.example/anna/website.git");
    sheet.serviceField()->setText("ravelsund-git:gitea.example");
    EXPECT_EQ(visibleText(urlProblem), "Der Schlüsselbund-Eintrag „ravelsund-git:gitea.example“ gehört zu einem anderen "
                                       "Server; das Token geht nur an seinen eigenen.");
    sheet.serviceField()->setText("ravelsund-git:git.verein.example");
    EXPECT_EQ(visibleText(urlProblem), QString());

    QLabel *identity = sheet.findChild<QLabel *>("identityNote");
    QWidget *warning = sheet.findChild<QWidget *>("emailWarning");
    sheet.emailField()->setText("anna@");
    EXPECT_EQ(visibleText(warning), "Das sieht nicht nach einer E-Mail-Adresse aus.");
    EXPECT_EQ(visibleText(identity), QString());
    sheet.emailField()->setText("anna@verein.example");
    EXPECT_EQ(visibleText(warning), QString());
    EXPECT_TRUE(visibleText(identity).startsWith("Steht mit dem Namen in jeder Änderung. Nimm die Adresse deines "
                                                 "Gitea-Kontos"));
    sheet.gitHubButton()->click();
    sheet.emailField()->setText("anna@");
    EXPECT_EQ(visibleText(warning), QString());
    EXPECT_FALSE(sheet.emailField()->isVisibleTo(&sheet));
    EXPECT_TRUE(visibleText(identity).startsWith("Steht als Autor in jeder Änderung, mit der anonymen GitHub-Adresse"));
    sheet.gitHubURLField()->setText("https://gitea.example/verein/site.git");
    EXPECT_EQ(visibleText(sheet.findChild<QWidget *>("gitHubProblem")),
              "Das ist keine Adresse auf " + QUrl(QSettings().value("github.webBase", "https://github.com/").toString())
                                                 .host()
                  + ". Für andere Server „Gitea“ wählen.");
}

TEST_F(CloneSheetTest, CancelStopsAWaitingSignInAndTheAccountViewShowsTheWaitOverAKnownLogin)
{
    RecordingWorkspace workspace;
    CloneSheet &sheet = open();
    sheet.gitHubButton()->click();
    GitHubAccountView *view = sheet.accountView();
    ASSERT_TRUE(view->isVisibleTo(&sheet));
    EXPECT_EQ(view->state(), GitHubAccountView::State::signedOut);

    // Waiting while signed in: the code, not the login.
    m_model->git()->setGitHubLogin("anna");
    EXPECT_EQ(view->state(), GitHubAccountView::State::signedIn);
    m_model->git()->setGitHubCode(
        waitingCode());
    EXPECT_EQ(view->state(), GitHubAccountView::State::waiting);
    EXPECT_EQ(view->findChild<QLabel *>("gitHubCode")->text(), "WDJB-MJHT");
    EXPECT_TRUE(view->findChild<QLabel *>("gitHubCode")->textInteractionFlags() & Qt::TextSelectableByMouse);

    // "Seite erneut öffnen" opens the page each time; "Abbrechen" of the
    // view without a running sign-in changes nothing.
    for (int round = 0; round < 3; ++round)
        view->findChild<QPushButton *>("reopenPageButton")->click();
    EXPECT_EQ(workspace.openedURLs, QList<QUrl>(3, QUrl("https://github.com/login/device")));
    m_model->git()->signInTask().reset();
    view->findChild<QPushButton *>("cancelSignInButton")->click();
    EXPECT_EQ(view->state(), GitHubAccountView::State::waiting);
    EXPECT_FALSE(sheet.cloneButton()->isEnabled());

    // The sheet's "Abbrechen" stops a sign-in under way and closes.
    m_model->git()->signInTask().emplace();
    sheet.show();
    sheet.cancelButton()->click();
    EXPECT_TRUE(m_model->git()->signInTask()->stop_requested());
    EXPECT_EQ(sheet.result(), QDialog::Rejected);
    EXPECT_FALSE(sheet.isVisible());
    // So does Escape.
    m_model->git()->signInTask().emplace();
    sheet.show();
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_TRUE(m_model->git()->signInTask()->stop_requested());
    EXPECT_FALSE(sheet.isVisible());
}

TEST_F(CloneSheetTest, TheWebsiteMenuCommandShowsANewSheetEachTime)
{
    EXPECT_TRUE(ContentView::canPerform(WebsiteAction::Kind::clone));
    MainWindow window;
    auto *content = window.findChild<ContentView *>();
    ASSERT_NE(content, nullptr);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        window.model().setRequestedAction(WebsiteAction::of(WebsiteAction::Kind::clone));
        EXPECT_FALSE(window.model().requestedAction());
        ASSERT_NE(content->cloneSheet(), nullptr);
        EXPECT_TRUE(content->showCloneSheet());
        content->cloneSheet()->cancelButton()->click();
        EXPECT_FALSE(content->showCloneSheet());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(content->cloneSheet(), nullptr);
    }
}

// The keychain's entry for the address and account stands in for a token.
TEST_F(CloneSheetTest, KeychainIntegrationAStoredTokenIsEnough)
{
    const QString host = "git-" + QUuid::createUuid().toString(QUuid::Id128) + ".example";
    const QString service = "ravelsund-git:" + host;
    GitCredentials{"anna", "tok"}.saveToKeychain(service);
    CloneSheet &sheet = open();
    sheet.urlField()->setText("https://" + host + "/anna/site.git");
    sheet.accountField()->setText("anna");
    sheet.emailField()->setText("anna@verein.example");
    sheet.authorField()->setText("Anna");
    ASSERT_TRUE(settled());
    EXPECT_TRUE(sheet.hasStoredToken());
    EXPECT_EQ(sheet.tokenField()->placeholderText(), "Im Schlüsselbund vorhanden – nur zum Ersetzen eingeben");
    EXPECT_EQ(visibleText(sheet.findChild<QWidget *>("tokenFound")), "Token im Schlüsselbund gefunden");
    EXPECT_TRUE(sheet.cloneButton()->isEnabled());
    // A custom service of spaces counts as empty.
    sheet.serviceField()->setText("   ");
    ASSERT_TRUE(settled());
    EXPECT_EQ(sheet.service(), service);
    EXPECT_TRUE(sheet.cloneButton()->isEnabled());
    sheet.accountField()->setText("bert");
    ASSERT_TRUE(settled());
    EXPECT_FALSE(sheet.hasStoredToken());
    EXPECT_FALSE(sheet.cloneButton()->isEnabled());
    Keychain::remove(service, "anna");
}

} // namespace

/*
 * Checks the sheet that shows and changes the account of a Git site, together with the view of the
 * GitHub sign-in inside it. Most tests set the origin, the logins and the account directly on a
 * model and then read the sheet's labels, rows and buttons. For GitHub sites the settings point to
 * a fake server, which also answers the sign-in that one test starts and cancels. The last test
 * works on a real repository and follows a chosen name into the Git configuration and through the
 * reopening of the site.
 */
#include "Model/Git/GitWorkspace.h"
#include "Model/Opening/SiteOpening.h"
#include "Foundation/CancellationError.h"
#include "Hosting/TokenStore.h"
#include "Setup/GitHubAccountView.h"
#include "Support/FakeGitHub.h"
#include "Support/GitSiteFixture.h"
#include "Support/RecordingWorkspace.h"
#include "Window/SiteAccountSheet.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

// Stands in for the pause between two polls of the sign-in and returns at once. It still has to
// look at the stop token: the exception reaches whoever awaits the pause, which lets a cancelled
// sign-in end there.
QCoro::Task<> noWait(std::chrono::milliseconds, std::stop_token stop)
{
    if (stop.stop_requested())
        throw CancellationError();
    co_return;
}

// A missing label gives a text that no expectation uses, so the comparison fails readably instead
// of reading through a null pointer.
QString labelText(const QWidget &sheet, const char *name)
{
    const auto *label = sheet.findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<fehlt>");
}

// The rows of the GitHub logins: "login: what the row offers".
QStringList loginRows(const QWidget &sheet)
{
    QStringList rows;
    // Visibility is asked relative to the sheet, because most tests never show it and isVisible()
    // would then be false for every row. A row with a chosenLabel reads "bert: gewählt", one
    // without it "bert: nehmen".
    for (QWidget *row : sheet.findChildren<QWidget *>(QStringLiteral("loginRow"))) {
        if (row->parent() == nullptr || !row->isVisibleTo(&sheet))
            continue;
        const bool chosen = row->findChild<QLabel *>(QStringLiteral("chosenLabel")) != nullptr;
        rows << row->property("login").toString() + (chosen ? QStringLiteral(": gewählt") : QStringLiteral(": nehmen"));
    }
    return rows;
}

// A window's model with a Git site whose origin the test sets; GitHub's
// pages on the fake, so its addresses count as GitHub's.
class SiteAccountSheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The addresses have to be in the settings before a test makes its model and sheet.
        QSettings settings;
        settings.setValue("github.webBase", m_github.webBase().toString());
        settings.setValue("github.apiBase", m_github.apiBase().toString());
        settings.setValue("github.clientID", m_github.clientID);
    }
    // Removes all settings of the test application, not only the three written above, so nothing
    // carries over to the next test.
    void TearDown() override { QSettings().clear(); }

    // Nothing is opened here, so the root is only a path. The first of the logins becomes the one
    // signed in; without logins nobody is.
    std::shared_ptr<SiteModel> model(const QString &origin, QStringList logins = {})
    {
        auto made = SiteModel::create();
        made->setRoot(QStringLiteral("/tmp/site"));
        made->setMode(SiteMode::Git);
        made->git()->setSiteOrigin(origin);
        made->git()->setGitHubAccounts(logins);
        if (!logins.isEmpty())
            made->git()->setGitHubLogin(logins.first());
        return made;
    }

    // The fixed account is the user name in the origin: with "bert" the address has "bert@" before
    // the host, without an argument it names nobody.
    QString gitHub(const QString &user = {}) const
    {
        QUrl url = m_github.webBase().resolved(QUrl(QStringLiteral("verein/site.git")));
        url.setUserName(user);
        return url.toString();
    }

    FakeGitHub m_github;
};

} // namespace

TEST(SiteAccountSheetNames, TheTitleNamesOwnerAndRepository)
{
    // The user name and the ending ".git" drop out, with or without either. A server below a path
    // keeps that path, as in "gitea/verein/site", and text that is no address comes back
    // unchanged.
    const std::pair<const char *, const char *> cases[] = {
        {"https://github.com/verein/site.git", "verein/site"},
        {"https://anna@github.com/verein/site.git", "verein/site"},
        {"https://github.com/verein/site", "verein/site"},
        {"https://gitea.example.org/gitea/verein/site.git", "gitea/verein/site"},
        {"kein Link", "kein Link"},
    };
    for (const auto &[origin, name] : cases)
        EXPECT_EQ(SiteAccountSheet::repoName(QString::fromUtf8(origin)), QString::fromUtf8(name)) << origin;
}

TEST_F(SiteAccountSheetTest, AGitHubSiteListsTheLoginsAndMarksTheFixedOne)
{
    {
        // Never asked: no account, the application's sign-in; no fixed user.
        SiteAccountSheet sheet(model(gitHub(), {"anna", "bert"}));
        ASSERT_TRUE(sheet.isGitHub());
        EXPECT_EQ(labelText(sheet, "accountTitle"), "Konto für verein/site");
        EXPECT_EQ(labelText(sheet, "currentAccount"), "–");
        EXPECT_EQ(labelText(sheet, "currentAccess"), "Anmeldung in Ravelsund");
        EXPECT_FALSE(sheet.findChild<QLabel *>("fixedNote")->isVisibleTo(&sheet));
        EXPECT_EQ(loginRows(sheet), (QStringList{"anna: nehmen", "bert: nehmen"}));
        // Without a fixed account this button does not exist at all, whereas the note above exists
        // and is hidden, hence the two kinds of check.
        EXPECT_EQ(sheet.findChild<QPushButton *>("standardAccountButton"), nullptr);
        EXPECT_NE(sheet.findChild<QPushButton *>("signInFurtherButton"), nullptr);
        EXPECT_EQ(sheet.otherAccountField(), nullptr);
    }
    // The signed-in login is "anna", the first in the list, so the mark on "bert" cannot come from
    // the login.
    auto fixed = model(gitHub("bert"), {"anna", "bert"});
    fixed->git()->setSiteAccountName(QStringLiteral("bert"));
    fixed->git()->setSiteAccountSource(GitWorkspace::CredentialSource::gitHelper);
    SiteAccountSheet sheet(fixed);
    EXPECT_EQ(labelText(sheet, "currentAccount"), "bert");
    EXPECT_EQ(labelText(sheet, "currentAccess"), "Git-Zugang dieses Computers");
    EXPECT_TRUE(sheet.findChild<QLabel *>("fixedNote")->isVisibleTo(&sheet));
    EXPECT_EQ(loginRows(sheet), (QStringList{"anna: nehmen", "bert: gewählt"}));
    EXPECT_NE(sheet.findChild<QPushButton *>("standardAccountButton"), nullptr);
}

TEST_F(SiteAccountSheetTest, AnotherServerTakesATrimmedNameThatDiffersFromTheFixedOne)
{
    SiteAccountSheet open(model(QStringLiteral("https://gitea.example.org/verein/site.git")));
    EXPECT_FALSE(open.isGitHub());
    EXPECT_EQ(open.otherAccountField()->text(), "");
    // With no user name in the origin there is no fixed account to give up.
    EXPECT_FALSE(open.findChild<QPushButton *>("withoutFixedButton")->isVisibleTo(&open));
    EXPECT_FALSE(open.applyButton()->isEnabled());

    // The fixed account shows under "Jetzt"; the field starts empty.
    SiteAccountSheet sheet(model(QStringLiteral("https://carla@gitea.example.org/verein/site.git")));
    EXPECT_EQ(sheet.otherAccountField()->text(), "");
    EXPECT_FALSE(sheet.applyButton()->isEnabled());
    EXPECT_TRUE(sheet.findChild<QPushButton *>("withoutFixedButton")->isVisibleTo(&sheet));
    // The text is trimmed before it is compared, and case counts: " \tcarla " becomes "carla", the
    // fixed name, and stays off; two blanks become nothing and stay off; " dora\t" and "Carla" are
    // different names and switch the button on.
    const std::pair<const char *, bool> typed[] = {
        {"carla", false}, {" \tcarla ", false}, {"  ", false}, {"", false}, {" dora\t", true}, {"Carla", true}};
    for (const auto &[text, enabled] : typed) {
        sheet.otherAccountField()->setText(QString::fromLatin1(text));
        EXPECT_EQ(sheet.applyButton()->isEnabled(), enabled) << text;
    }
}

// As people use it: the sheet opens, they click into the field (focused
// already or not) and type the other account's name, which is then the
// whole name.
TEST_F(SiteAccountSheetTest, ClickingIntoTheFieldAndTypingGivesJustTheTypedName)
{
    for (const bool focusedFirst : {true, false}) {
        SiteAccountSheet sheet(model(QStringLiteral("http://bernd@gitea.example.org/verein/site.git")));
        sheet.show();
        // The click and the keys need a window that is really on the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        QLineEdit *field = sheet.otherAccountField();
        if (focusedFirst)
            field->setFocus();
        else
            sheet.doneButton()->setFocus();
        // Clicks near the right edge, behind any text in the field. If the field were filled with
        // the fixed name, typing there would give "berndanna".
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() - 4, field->height() / 2));
        QTest::keyClicks(field, "anna");
        EXPECT_EQ(field->text(), "anna") << focusedFirst;
        EXPECT_TRUE(sheet.applyButton()->isEnabled());
    }
}

TEST_F(SiteAccountSheetTest, DoneDuringAWaitingSignInCancelsItAndTheAccountViewFollowsTheSignIn)
{
    // Records the pages the sign-in opens, so they can be counted below.
    RecordingWorkspace workspace;
    m_github.deviceCodeAnswer =
        R"({"device_code":"dc","user_code":"WDJB-MJHT","verification_uri":"https://github.com/login/device","expires_in":900,"interval":5})";
    // As noWait leaves no pause between polls, many pending answers are needed to keep the sign-in
    // waiting until the test cancels it.
    for (int i = 0; i < 1000; ++i)
        m_github.pollAnswers << FakeGitHub::pending();
    auto signingIn = model(gitHub(), {"anna"});
    // Must be set before the click, which starts the sign-in.
    signingIn->git()->setDeviceFlowSleeper(noWait);
    SiteAccountSheet sheet(signingIn);
    sheet.findChild<QPushButton *>("signInFurtherButton")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return signingIn->git()->gitHubCode().has_value(); }, 20000));

    // The waiting sign-in takes the button's place, with its code selectable.
    auto *view = sheet.findChild<GitHubAccountView *>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->state(), GitHubAccountView::State::waiting);
    auto *code = view->findChild<QLabel *>("gitHubCode");
    EXPECT_EQ(code->text(), "WDJB-MJHT");
    EXPECT_TRUE(code->textInteractionFlags() & Qt::TextSelectableByMouse);
    // The code is on the clipboard without a click on anything but the sign-in button.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "WDJB-MJHT");
    view->findChild<QPushButton *>("reopenPageButton")->click();
    view->findChild<QPushButton *>("reopenPageButton")->click();
    EXPECT_EQ(workspace.openedURLs.size(), 3); // the sign-in's own, then two more

    sheet.doneButton()->click();
    // Cancelling ends asynchronously, and the status text marks the end. After that the code is
    // gone, while the list of accounts and the login are as before the attempt.
    ASSERT_TRUE(QTest::qWaitFor([&] { return signingIn->status() == "GitHub-Anmeldung abgebrochen"; }, 20000));
    EXPECT_FALSE(signingIn->git()->gitHubCode());
    EXPECT_EQ(signingIn->git()->gitHubAccounts(), QStringList{"anna"});
    EXPECT_EQ(signingIn->git()->gitHubLogin(), "anna");
}

TEST(GitHubAccountView, ShowsTheSignInStateAndCancelsOnlyARunningSignIn)
{
    auto model = SiteModel::create();
    GitHubAccountView view(*model);
    EXPECT_EQ(view.state(), GitHubAccountView::State::signedOut);
    // "Abbrechen" with nothing running changes nothing.
    view.findChild<QPushButton *>("cancelSignInButton")->click();
    EXPECT_FALSE(model->git()->signInTask());

    model->git()->setGitHubLogin(QStringLiteral("anna"));
    // The state is read right after each setter with no turn of the event loop between, so it has
    // to follow the model at once.
    EXPECT_EQ(view.state(), GitHubAccountView::State::signedIn);
    EXPECT_EQ(view.findChild<QLabel *>("gitHubLogin")->text(), "anna");
    // A waiting sign-in shows over the login until its code is gone.
    model->git()->setGitHubCode(GitHubDeviceFlow::Code{});
    EXPECT_EQ(view.state(), GitHubAccountView::State::waiting);
    model->git()->setGitHubCode(std::nullopt);
    EXPECT_EQ(view.state(), GitHubAccountView::State::signedIn);
}

namespace {

// Gives the test that needs a real Git site a suite name of its own.
class SiteAccountSheetIntegration : public GitSiteFixture
{};

} // namespace

TEST_F(SiteAccountSheetIntegration, ChoosingAnAccountRewritesTheOriginAndReopensTheSite)
{
    makeGitSite();
    helperKnowsAnna();
    openGitSite();
    ASSERT_EQ(m_model->mode(), SiteMode::Git);
    // The work of the first opening must be over, or its signals could be taken for those of the
    // reopening.
    ASSERT_TRUE(settle());
    auto *sheet = new SiteAccountSheet(m_model);
    // The sheet deletes itself when it closes. That is why it is made with new and not touched
    // after the click on the apply button.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QSignalSpy reopened(m_model->siteOpening(), &SiteOpening::infoChanged);
    sheet->otherAccountField()->setText(QStringLiteral(" anna "));
    sheet->applyButton()->click();
    // The file on disk is the measure here: the origin must carry the user name but not the
    // password, so "anna:tok@" in the address becomes "anna@".
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return git(m_site, {"config", "--get", "remote.origin.url"}).trimmed() == authUrl().remove(":tok"); },
        20000));
    // An empty info alone would not do, as it is also empty before the reopening begins. The spy
    // shows that the reopening has started, the other two conditions that it has ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reopened.isEmpty() && !m_model->siteOpening()->info() && !m_model->isBusy(); }, 20000));
    EXPECT_EQ(m_model->mode(), SiteMode::Git);
    EXPECT_EQ(m_model->git()->siteOrigin(), authUrl().remove(":tok"));
    EXPECT_FALSE(git(m_site, {"config", "--get", "remote.origin.url"}).contains("tok"));
}

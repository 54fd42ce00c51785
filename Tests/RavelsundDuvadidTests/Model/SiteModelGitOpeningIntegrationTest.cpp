#include "Model/Git/GitSite.h"
#include "Model/Git/GitWorkspace.h"
#include "Model/Opening/SiteOpening.h"
#include "Git/RemoteAddress.h"
#include "Support/GitSiteFixture.h"

#include <QSignalSpy>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

class SiteModelGitOpeningIntegration : public GitSiteFixture
{};

TEST_F(SiteModelGitOpeningIntegration, OpensOnTheDraftLeavingOthersChangesAlone)
{
    makeGitSite();
    helperKnowsAnna();
    writeText(m_site + "/notizen.txt", "fremd");
    writeText(m_site + "/src/content/blog/hallo-welt.md", "---\ntitle: Hallo Welt!\n---\nAnders.\n");
    writeText(m_site + "/src/data/authors.json", "[]\n");

    openGitSite();
    ASSERT_FALSE(m_model->errorMessage()) << m_model->errorMessage()->toStdString();
    EXPECT_EQ(m_model->mode(), SiteMode::Git);
    EXPECT_EQ(m_model->status(), "Git: Entwurf „entwurf“, live ist „main“ · Konto anna · 3 Änderungen außerhalb von "
                                 "Ravelsund bleiben unberührt");
    EXPECT_EQ(m_model->git()->siteAccount(), "anna");
    EXPECT_EQ(m_model->git()->siteAccountSource(), GitCredentialChain::Source::gitHelper);
    EXPECT_EQ(m_model->git()->siteOrigin(), m_url);
    EXPECT_EQ(m_model->git()->authorName(), "Anna Beispiel");
    EXPECT_EQ(m_model->git()->foreignChanges(),
              (QSet<QString>{"notizen.txt", "src/content/blog/hallo-welt.md", "src/data/authors.json"}));
    EXPECT_EQ(git(m_site, {"rev-parse", "--abbrev-ref", "HEAD"}), "entwurf");
    // The synchronisation runs at once and puts the draft on the server;
    // the foreign changes stay out of it. (On a busy machine its timer of
    // zero can fire before the opening's last step hands back: then it
    // runs already, and the model is busy with it.)
    const bool syncDue = m_model->git()->draftSyncTask()->isActive() && m_model->git()->draftSyncTask()->interval() == 0;
    EXPECT_TRUE(syncDue || m_model->isBusy());
    ASSERT_TRUE(settle());
    EXPECT_FALSE(m_model->isBusy());
    EXPECT_FALSE(onServer("entwurf", "package.json").isEmpty());
    EXPECT_FALSE(onServer("entwurf", "notizen.txt").contains("fremd")) << "a foreign change reached the server";
    EXPECT_EQ(readText(m_site + "/notizen.txt"), "fremd");
    EXPECT_EQ(m_model->git()->gitInfo(), "Alles veröffentlicht");
}

TEST_F(SiteModelGitOpeningIntegration, WithoutCredentialsAsksForAccessAndOpensNothing)
{
    makeGitSite();
    m_model = makeModel();
    m_model->setStatus("vorher");
    awaitTask(m_model->siteOpening()->open(m_site));

    ASSERT_TRUE(m_model->git()->pendingAccess());
    EXPECT_EQ(m_model->git()->pendingAccess()->folder, m_site);
    EXPECT_EQ(m_model->git()->pendingAccess()->origin, m_url);
    EXPECT_FALSE(m_model->root());
    EXPECT_FALSE(m_model->git()->site());
    EXPECT_EQ(m_model->status(), "vorher");
    EXPECT_FALSE(m_model->isBusy());
    EXPECT_FALSE(m_model->errorMessage());
}

TEST_F(SiteModelGitOpeningIntegration, RefusedCredentialsAreDroppedAndAccessAsked)
{
    makeGitSite();
    m_home->setHelpers({m_home->writeHelper("helper", "username=anna\\npassword=falsch\\n")});
    openGitSite();

    ASSERT_TRUE(m_model->git()->pendingAccess());
    EXPECT_FALSE(m_model->git()->site());
    EXPECT_EQ(m_model->mode(), SiteMode::Folder);
    // The refused token went back to the helper as rejected.
    EXPECT_TRUE(m_home->recorded().filter("erase user=anna").size() == 1) << m_home->recorded().join("\n").toStdString();
}

TEST_F(SiteModelGitOpeningIntegration, AGitOperationInProgressIsNamed)
{
    makeGitSite();
    helperKnowsAnna();
    writeFile(m_site, ".git/MERGE_HEAD", git(m_site, {"rev-parse", "HEAD"}).toUtf8() + "\n");
    openGitSite();
    EXPECT_EQ(m_model->errorMessage(), "Website lässt sich nicht öffnen: In diesem Ordner läuft gerade eine "
                                       "Git-Operation (Merge, Rebase …). Bitte erst im Terminal abschließen.");
    EXPECT_FALSE(m_model->git()->site());
    EXPECT_FALSE(m_model->isBusy());
}

TEST_F(SiteModelGitOpeningIntegration, AnUnreachableServerOpensOffline)
{
    makeGitSite();
    helperKnowsAnna();
    const quint16 port = m_server->port();
    m_server.reset();
    Q_UNUSED(port);
    openGitSite();
    ASSERT_FALSE(m_model->errorMessage()) << m_model->errorMessage()->toStdString();
    EXPECT_EQ(m_model->mode(), SiteMode::Git);
    EXPECT_EQ(m_model->status(), "Server nicht erreichbar – du arbeitest mit dem Stand auf diesem Computer. Hochgeladen "
                                 "wird später. · Konto anna");
    EXPECT_FALSE(m_model->git()->draftSyncTask()->isActive());
}

TEST_F(SiteModelGitOpeningIntegration, ARefusedFetchExplainsAndStaysLocal)
{
    makeGitSite();
    helperKnowsAnna();
    m_server->setForcedStatus(403);
    openGitSite();
    EXPECT_EQ(m_model->mode(), SiteMode::Git);
    EXPECT_TRUE(m_model->status().startsWith("Kein Zugriff auf den Server – du arbeitest mit dem Stand auf diesem "
                                             "Computer. · Konto anna"))
        << m_model->status().toStdString();
    ASSERT_TRUE(m_model->errorMessage());
    EXPECT_TRUE(m_model->errorMessage()->startsWith("Der Server verweigert das Hochladen (Fehler 403): Das Konto „anna“ "
                                                    "darf in site nicht schreiben."))
        << m_model->errorMessage()->toStdString();
    EXPECT_FALSE(m_model->git()->draftSyncTask()->isActive());
}

TEST_F(SiteModelGitOpeningIntegration, OriginsGitDoesNotSpeakHereOpenAsFolder)
{
    makeGitSite();
    for (const QString &origin : {QStringLiteral("ssh://git@example.invalid/site.git"),
                                  QStringLiteral("SSH://git@example.invalid/site.git"),
                                  QStringLiteral("git@example.invalid:verein/site.git")}) {
        SCOPED_TRACE(origin.toStdString());
        git(m_site, {"remote", "set-url", "origin", origin});
        openGitSite();
        ASSERT_FALSE(m_model->errorMessage()) << m_model->errorMessage()->toStdString();
        EXPECT_EQ(m_model->mode(), SiteMode::Folder);
        EXPECT_EQ(m_model->root(), m_site);
        EXPECT_EQ(m_model->status(), "Als Ordner geöffnet: Git über SSH unterstützt Ravelsund nicht. Für Git eine "
                                     "https-Adresse als „origin“ eintragen.");
    }
}

TEST_F(SiteModelGitOpeningIntegration, PlainHttpToAnotherComputerGetsNoCredentials)
{
    makeGitSite();
    helperKnowsAnna();
    git(m_site, {"remote", "set-url", "origin", "HTTP://nirgends.invalid/site.git"});
    openGitSite();
    // Nothing asked of the helper, nothing rejected; the fetch fails offline.
    EXPECT_TRUE(m_home->recorded().isEmpty()) << m_home->recorded().join("\n").toStdString();
    EXPECT_FALSE(m_model->git()->pendingAccess());
    EXPECT_EQ(m_model->mode(), SiteMode::Git);
    EXPECT_FALSE(m_model->git()->siteAccount());
    EXPECT_FALSE(m_model->git()->credentialChain());
}

// The loopback server stands in for another computer: a plain-http server
// there that wants a sign-in gets none, not even the helper's.
TEST_F(SiteModelGitOpeningIntegration, PlainHttpToAnotherComputerThatWantsASignInIsRefused)
{
    struct OtherComputer
    {
        OtherComputer() { RemoteAddress::setThisComputerRule([](const QString &) { return false; }); }
        ~OtherComputer() { RemoteAddress::setThisComputerRule(nullptr); }
    } otherComputer;
    makeGitSite();
    helperKnowsAnna();
    openGitSite();

    ASSERT_TRUE(m_model->errorMessage());
    EXPECT_EQ(*m_model->errorMessage(), "Website lässt sich nicht öffnen: Der Server verlangt eine Anmeldung über "
                                        "unverschlüsseltes http. Zugangsdaten schickt Ravelsund nur über https oder an "
                                        "diesen Computer.");
    EXPECT_GT(m_server->requests(), 0);
    EXPECT_EQ(m_server->authorizedRequests(), 0);
    EXPECT_TRUE(m_home->recorded().isEmpty()) << m_home->recorded().join("\n").toStdString();
    EXPECT_FALSE(m_model->git()->pendingAccess());
    EXPECT_FALSE(m_model->root());
    EXPECT_FALSE(m_model->git()->site());
    EXPECT_FALSE(m_model->isBusy());
}

TEST_F(SiteModelGitOpeningIntegration, NoPasswordOfTheOriginIsKeptOrShown)
{
    makeGitSite();
    git(m_site, {"remote", "set-url", "origin", authUrl()});
    // The password in the address is no credential of the window: access
    // is asked for, and the request names the address without it.
    openGitSite();
    ASSERT_TRUE(m_model->git()->pendingAccess());
    EXPECT_EQ(m_model->git()->pendingAccess()->origin, QString(m_url).replace("http://", "http://anna@"));

    helperKnowsAnna();
    openGitSite();
    ASSERT_FALSE(m_model->errorMessage()) << m_model->errorMessage()->toStdString();
    EXPECT_EQ(m_model->git()->siteOrigin(), QString(m_url).replace("http://", "http://anna@"));
    EXPECT_FALSE(m_model->status().contains("tok"));
}

TEST_F(SiteModelGitOpeningIntegration, AnotherBranchWithOwnCommitsOffersTheFolder)
{
    makeGitSite();
    helperKnowsAnna();
    git(m_site, {"checkout", "-q", "-b", "arbeit"});
    writeText(m_site + "/src/content/blog/neu.md", "---\ntitle: Neu\n---\n");
    git(m_site, {"add", "-A"});
    git(m_site, {"commit", "-q", "-m", "Auf einem Zweig"});
    openGitSite();
    ASSERT_TRUE(m_model->git()->pendingBranchChoice());
    EXPECT_EQ(m_model->git()->pendingBranchChoice()->folder, m_site);
    EXPECT_FALSE(m_model->git()->pendingBranchChoice()->message.isEmpty());
    EXPECT_FALSE(m_model->git()->site());
    EXPECT_FALSE(m_model->isBusy());
}

TEST_F(SiteModelGitOpeningIntegration, CancellingDuringTheFetchAbortsTheOpening)
{
    const QString previous = copySite("verein");
    makeGitSite();
    helperKnowsAnna();
    m_model = makeModel();
    awaitTask(m_model->siteOpening()->open(previous));
    ASSERT_EQ(m_model->root(), previous);

    // Cancelled as soon as the repository is being opened.
    QObject::connect(m_model.get(), &SiteModel::isBusyChanged, m_model.get(), [model = m_model.get()] {
        if (model->isBusy())
            model->siteOpening()->cancelOpening();
    });
    awaitTask(m_model->siteOpening()->open(m_site));
    EXPECT_EQ(m_model->status(), "Öffnen abgebrochen.");
    EXPECT_EQ(m_model->root(), previous);
    EXPECT_EQ(m_model->mode(), SiteMode::Folder);
    EXPECT_FALSE(m_model->git()->site());
    EXPECT_FALSE(m_model->isBusy());
}

TEST_F(SiteModelGitOpeningIntegration, AFailureAfterTheSwitchPutsThePreviousGitSiteBack)
{
    // The previous site is a Git site of its own.
    makeGitSite();
    helperKnowsAnna();
    openGitSite();
    ASSERT_TRUE(settle());
    const std::shared_ptr<SiteRepository> previousSite = m_model->git()->site();
    const GitSite previous = m_model->git()->gitSite();
    const QString previousRoot = m_site;
    ASSERT_TRUE(previousSite);

    // A second working copy of the same server, opened in the same window
    // and cancelled once its repository was taken over.
    const QString second = m_folder.path() + "/zweite";
    git(m_folder.path(), {"clone", "-q", authUrl(), second});
    git(second, {"remote", "set-url", "origin", m_server->url("site.git")});
    QObject::connect(m_model->git(), &GitWorkspace::siteChanged, m_model.get(), [model = m_model.get(), &previousSite] {
        if (model->git()->site() && model->git()->site() != previousSite)
            model->siteOpening()->cancelOpening();
    });
    awaitTask(m_model->siteOpening()->open(second));
    EXPECT_EQ(m_model->status(), "Öffnen abgebrochen.");
    EXPECT_EQ(m_model->root(), previousRoot);
    EXPECT_EQ(m_model->git()->site(), previousSite);
    EXPECT_EQ(m_model->mode(), SiteMode::Git);
    EXPECT_EQ(m_model->git()->siteAccount(), "anna");
    EXPECT_TRUE(m_model->git()->gitSite() == previous) << "not all of the previous Git site came back";
    EXPECT_FALSE(m_model->isBusy());
}

TEST_F(SiteModelGitOpeningIntegration, AFolderAfterAGitSiteKeepsNothingOfItsGitSide)
{
    makeGitSite();
    helperKnowsAnna();
    writeText(m_site + "/notizen.txt", "fremd");
    openGitSite();
    ASSERT_TRUE(settle());
    ASSERT_FALSE(m_model->git()->foreignChanges().isEmpty());
    ASSERT_FALSE(m_model->git()->authorName().isEmpty());

    QSignalSpy foreign(m_model->git(), &GitWorkspace::foreignChangesChanged);
    QSignalSpy author(m_model->git(), &GitWorkspace::authorNameChanged);
    const QString folder = copySite("verein");
    awaitTask(m_model->siteOpening()->open(folder));
    ASSERT_EQ(m_model->root(), folder);
    EXPECT_EQ(m_model->mode(), SiteMode::Folder);
    EXPECT_TRUE(m_model->git()->gitSite() == GitSite()) << "a value of the Git site before stayed";
    EXPECT_FALSE(m_model->git()->draftSyncTask()->isActive());
    EXPECT_EQ(foreign.count(), 1);
    EXPECT_EQ(author.count(), 1);
}

TEST(RemoteAddressTransport, SchemesCompareWithoutCase)
{
    using RemoteAddress::Transport;
    const std::pair<QString, Transport> cases[] = {
        {"https://example.org/a.git", Transport::http}, {"HTTPS://example.org/a.git", Transport::http},
        {"Http://example.org/a.git", Transport::http},  {"/srv/git/a.git", Transport::local},
        {"file:///srv/a.git", Transport::local},        {"../a.git", Transport::local},
        {"ssh://git@example.org/a.git", Transport::other}, {"git@example.org:a/b.git", Transport::other},
        {"example.org:a.git", Transport::other},         {"git://example.org/a.git", Transport::other},
    };
    for (const auto &[address, transport] : cases)
        EXPECT_EQ(RemoteAddress::transport(address), transport) << address.toStdString();
    EXPECT_TRUE(RemoteAddress::isPlainHttpToOtherComputer("HTTP://example.org/a.git"));
    EXPECT_FALSE(RemoteAddress::isPlainHttpToOtherComputer("http://127.0.0.1:8080/a.git"));
    EXPECT_FALSE(RemoteAddress::isPlainHttpToOtherComputer("https://example.org/a.git"));
    EXPECT_EQ(RemoteAddress::withoutPassword("https://anna:geheim@example.org/a.git"), "https://anna@example.org/a.git");
    EXPECT_EQ(RemoteAddress::withoutPassword("https://anna@example.org/a.git"), "https://anna@example.org/a.git");
}

} // namespace

#include "Model/Git/GitWorkspace.h"
#include "Support/GitSiteFixture.h"

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

const QString hallo = "src/content/blog/hallo-welt.md";
const QString ueber = "src/content/blog/ueber-uns.md";

// A server as real ones are: it keeps connections open between requests and
// closes them once they were idle for its keep-alive time (here: whenever the
// test says the time has passed), or all of them when it restarts. The
// window's Git work after such a pause works on the first try, and every
// push reaches the server once.
class SiteModelIdleServer : public GitSiteFixture
{
protected:
    void SetUp() override
    {
        GitSiteFixture::SetUp();
        makeGitSite();
        m_server->keepAlive();
        helperKnowsAnna();
        openGitSite();
        ASSERT_FALSE(m_model->errorMessage()) << m_model->errorMessage()->toStdString();
        ASSERT_TRUE(settle());
    }

    // The editor pauses longer than the server's keep-alive time.
    void pause() { m_server->closeIdleConnections(); }

    void saveTitle(const QString &path, const QString &title)
    {
        select(path);
        change("title", JSONValue(title));
        awaitTask(m_model->save());
        ASSERT_TRUE(settle());
        ASSERT_FALSE(m_model->errorMessage()) << m_model->errorMessage()->toStdString();
    }

    void answerEveryConflictLocallyAfterAPause()
    {
        QObject::connect(m_model->git(), &GitWorkspace::pendingConflictsChanged, m_model.get(),
                         [this, model = m_model.get()] {
                             if (!model->git()->pendingConflicts())
                                 return;
                             // The question stays open until the server has
                             // closed every connection.
                             pause();
                             MergeAnswers answers;
                             for (const MergeConflict &conflict : *model->git()->pendingConflicts())
                                 answers[conflict.id()] = MergeChoice::local;
                             QMetaObject::invokeMethod(model, [model, answers] { model->git()->answer(answers); },
                                                       Qt::QueuedConnection);
                         });
    }
};

TEST_F(SiteModelIdleServer, SavesAfterAPauseOrARestartUploadAtOnce)
{
    const QStringList titles{"Nach der Pause", "Noch eine Pause", "Die dritte Pause"};
    int pushes = m_server->pushes();
    for (const QString &title : titles) {
        pause();
        saveTitle(hallo, title);
        EXPECT_EQ(m_model->status(), "Im Entwurf gesichert und hochgeladen (noch nicht veröffentlicht)") << title.toStdString();
        EXPECT_TRUE(onServer("entwurf", hallo).contains("title: " + title));
        EXPECT_EQ(m_server->pushes(), ++pushes) << "one push per save";
    }

    m_server->restart();
    saveTitle(hallo, "Nach dem Neustart");
    EXPECT_EQ(m_model->status(), "Im Entwurf gesichert und hochgeladen (noch nicht veröffentlicht)");
    EXPECT_TRUE(onServer("entwurf", hallo).contains("title: Nach dem Neustart"));
    EXPECT_EQ(m_server->pushes(), ++pushes);
}

TEST_F(SiteModelIdleServer, PublishingAndADecisionAfterAPauseGoThroughOnTheFirstClick)
{
    saveTitle(hallo, "Veröffentlicht nach der Pause");
    pause();
    awaitTask(m_model->git()->publish(false));
    ASSERT_FALSE(m_model->errorMessage()) << m_model->errorMessage()->toStdString();
    EXPECT_EQ(m_model->status(), "Veröffentlicht");
    EXPECT_TRUE(onServer("main", hallo).contains("title: Veröffentlicht nach der Pause"));

    // Another editor changes the same title; the decision takes longer than
    // the server keeps connections.
    cloneOther();
    otherPushes(ueber, readText(m_site + "/" + ueber).replace("title: Über uns", "title: Über die anderen").toUtf8());
    select(ueber);
    change("title", JSONValue("Über mich"));
    m_model->git()->draftSyncTask()->stop();
    awaitTask(m_model->save());
    m_model->git()->draftSyncTask()->stop();
    answerEveryConflictLocallyAfterAPause();
    const int pushes = m_server->pushes();
    pause();
    awaitTask(m_model->git()->publish(false));
    ASSERT_FALSE(m_model->errorMessage()) << m_model->errorMessage()->toStdString();
    EXPECT_EQ(m_model->status(), "Veröffentlicht und mit Änderungen anderer zusammengeführt · entschieden: title");
    EXPECT_TRUE(onServer("main", ueber).contains("title: Über mich"));
    EXPECT_TRUE(onServer("entwurf", ueber).contains("title: Über mich"));
    // The draft and the live branch, each once.
    EXPECT_LE(m_server->pushes() - pushes, 2);
}

// The account fixed for the site is the user part of its address
// ("http://anna@host/…"). Every request after the change carries either no
// credential (the server's challenge) or exactly the stored one: never the
// address's user with an empty password, each of which would be a failed
// login in the server's log.
TEST_F(SiteModelIdleServer, AfterAnAccountChangeRequestsCarryOnlyTheStoredCredential)
{
    awaitTask(m_model->git()->setSiteAccount(QStringLiteral("anna")));
    ASSERT_TRUE(settle());
    ASSERT_EQ(m_model->mode(), SiteMode::Git);
    const QString withAccount = QString(m_url).replace("http://", "http://anna@");
    ASSERT_EQ(git(m_site, {"config", "--get", "remote.origin.url"}).trimmed(), withAccount);
    EXPECT_EQ(m_model->git()->siteOrigin(), withAccount);
    const qsizetype before = m_server->authorizations().size();

    saveTitle(hallo, "Mit festem Konto");
    pause();
    saveTitle(hallo, "Nach einer Pause");
    awaitTask(m_model->git()->syncDraft(false));
    pause();
    awaitTask(m_model->git()->publish(false));
    ASSERT_FALSE(m_model->errorMessage()) << m_model->errorMessage()->toStdString();
    EXPECT_EQ(m_model->status(), "Veröffentlicht");
    EXPECT_TRUE(onServer("main", hallo).contains("title: Nach einer Pause"));

    const QByteArray stored = "Basic " + QByteArray("anna:tok").toBase64();
    const QList<QByteArray> sent = m_server->authorizations();
    int authorized = 0;
    for (const QByteArray &authorization : sent) {
        EXPECT_TRUE(authorization.isEmpty() || authorization == stored)
            << QByteArray::fromBase64(authorization.mid(6)).toStdString();
        authorized += authorization == stored;
    }
    EXPECT_GT(sent.size(), before);
    EXPECT_GT(authorized, 0);
}

} // namespace

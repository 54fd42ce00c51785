#pragma once

#include "Model/SiteFixture.h"
#include "Model/Git/GitWorkspace.h"
#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "Support/AwaitTask.h"
#include "Support/GitHttpServer.h"
#include "Support/GitTestTools.h"
#include "Support/TemporaryGitHome.h"
#include "Support/TextFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include <memory>

namespace Ravelsund::Testing {

// A fixture site as a Git site: the server's repository ("main" live) on
// the loopback Git server with Basic authentication for anna/tok, this
// computer's working copy (m_site) with that server as "origin", a HOME of
// its own whose credential helper the test scripts, and a second clone as
// the other editor.
class GitSiteFixture : public SiteFixture
{
protected:
    void SetUp() override
    {
        SiteFixture::SetUp();
        m_home = std::make_unique<TemporaryGitHome>();
    }

    void TearDown() override
    {
        m_model.reset();
        SiteFixture::TearDown();
        m_server.reset();
        m_home.reset();
    }

    // `repository`: its path on the server ("anna/site.git" as on a Gitea).
    void makeGitSite(const QString &name = QStringLiteral("blog"), const QString &repository = QStringLiteral("site.git"))
    {
        m_site = copySite(name);
        git(m_site, {"init", "-q", "-b", "main"});
        git(m_site, {"add", "-A"});
        git(m_site, {"commit", "-q", "-m", "Start"});
        m_srv = m_folder.path() + "/srv";
        QDir().mkpath(m_srv);
        m_repository = repository;
        QDir().mkpath(QFileInfo(m_srv + "/" + repository).path());
        git(m_srv, {"init", "-q", "--bare", repository});
        git(m_site, {"push", "-q", m_srv + "/" + repository, "main"});
        m_server = std::make_unique<GitHttpServer>(m_srv);
        m_server->requireCredentials("anna", "tok", true);
        m_url = m_server->url(repository);
        git(m_site, {"remote", "add", "origin", m_url});
        git(m_site, {"config", "user.name", "Anna Beispiel"});
    }

    // The user's credential helper answers with anna's token.
    void helperKnowsAnna() const
    {
        m_home->setHelpers({m_home->writeHelper("helper", "username=anna\\npassword=tok\\n")});
    }

    QString authUrl() const { return QString(m_url).replace("http://", "http://anna:tok@"); }
    QString other() const { return m_folder.path() + "/other"; }

    // The other editor's clone, on the draft when the server has one.
    void cloneOther()
    {
        git(m_folder.path(), {"clone", "-q", authUrl(), other()});
        if (gitStatus(other(), {"checkout", "-q", "entwurf"}) != 0)
            git(other(), {"checkout", "-q", "-b", "entwurf"});
    }

    // The other editor changes a file on the draft and pushes.
    void otherPushes(const QString &path, const QByteArray &content)
    {
        git(other(), {"pull", "-q", "--no-rebase", "origin", "entwurf"});
        writeFile(other(), path, content);
        git(other(), {"add", "-A"});
        git(other(), {"commit", "-q", "-m", "Anderswo geändert"});
        git(other(), {"push", "-q", "origin", "entwurf"});
    }

    QString onServer(const QString &branch, const QString &path) const
    {
        QString output;
        gitStatus(m_srv + "/" + m_repository, {"show", branch + ":" + path}, &output);
        return output;
    }

    QString headMessage() const
    {
        return git(m_site, {"log", "-1", "--format=%B"}).trimmed();
    }

    // Opens m_site in a new model that synchronises without delay.
    void openGitSite(GitWorkspace::SyncDelays delays = {std::chrono::milliseconds(0), std::chrono::milliseconds(0)})
    {
        m_model = makeModel();
        m_model->git()->setSyncDelays(delays);
        awaitTask(m_model->siteOpening()->open(m_site));
    }

    // Runs the event loop until the background synchronisation has run and
    // nothing is busy any more.
    bool settle(int ms = 20000)
    {
        return QTest::qWaitFor(
            [&] { return !m_model->git()->draftSyncTask()->isActive() && !m_model->isBusy(); }, ms);
    }

    void select(const QString &id)
    {
        m_model->setSelectedEntry(id);
        const QString text = readText(m_model->fileURL(id));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return m_model->loadedText() == text && m_model->draft() == m_model->loadedData(); }, 10000));
    }

    void change(const QString &field, const JSONValue &value)
    {
        JSONValue::Object draft = m_model->draft();
        draft[field] = value;
        m_model->setDraft(draft);
    }

    std::unique_ptr<TemporaryGitHome> m_home;
    std::unique_ptr<GitHttpServer> m_server;
    QString m_site, m_srv, m_url, m_repository;
    std::shared_ptr<SiteModel> m_model;
};

} // namespace Ravelsund::Testing

/*
 * Serves a bare repository over HTTP on this machine and keeps two clones of it in one temporary
 * directory, so a test can let both sides diverge and then synchronise them. SetUp pushes the
 * draft branch from the second clone before the first is cloned and opened, so the site finds the
 * draft already on the server. A test usually calls otherPushes and iCommit, in either order, then
 * syncDraft, and compares the working copy with the server. The script engine is shared by the
 * suite; everything else is built anew for each test.
 */
#pragma once

#include "EntryDocuments/ScriptEngine.h"
#include "Git/GitRepository.h"
#include "Support/AwaitTask.h"
#include "Support/GitHttpServer.h"
#include "Support/GitTestTools.h"
#include "Sync/SiteRepository.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace Ravelsund::Testing {

// A site on the loopback Git server ("main" live, "entwurf" the draft), this
// computer's working copy opened through SiteRepository, and a second clone
// with the real git as the other editor.
class SyncFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_engine = std::make_shared<ScriptEngine>(); }
    static void TearDownTestSuite() { s_engine.reset(); }

    void SetUp() override
    {
        root = dir.path() + "/srv";
        makeBareWithCommit(root + "/site.git", "main",
                           {{"src/content/blog/a.md", "---\ntitle: A\ndescription: Erste\n---\nText A.\n"},
                            {"src/content/blog/b.md", "---\ntitle: B\n---\nText B.\n"},
                            {"src/content/blog/c/index.md", "---\ntitle: C\n---\nText C.\n"},
                            {"src/content/blog/c/bild.png", "png"},
                            {"src/data/team.json", "[\n  {\"id\": \"anna\", \"role\": \"Text\"},\n  {\"id\": \"bert\", "
                                                   "\"role\": \"Bild\"}\n]\n"},
                            {"src/styles/site.css", "body {\n  color: black;\n}\n"}});
        server = std::make_unique<GitHttpServer>(root);
        server->requireCredentials("anna", "tok", false);
        url = server->url("site.git");
        // The other editor starts the draft on the server.
        git(dir.path(), {"clone", "-q", authUrl(), other()});
        // The draft starts at the tip of main, so both branches share their first commit.
        git(other(), {"checkout", "-q", "-b", "entwurf"});
        git(other(), {"push", "-q", "origin", "entwurf"});
        openSite();
    }

    void openSite()
    {
        // Only the working copy on disk is needed from this handle; SiteRepository opens it again
        // by its path.
        const GitRepository clone = GitRepository::clone(url, mine(), GitCredentials{"anna", "tok"});
        (void)clone;
        const SiteRepository::Opened opened = awaitTask(
            SiteRepository::open(mine(), credentials(), s_engine, SiteSync::Author{"Ich", "ich@example.invalid"}));
        site = opened.repository;
        // A fatal failure here returns from openSite, and because SetUp calls it, gtest then skips
        // the test body.
        ASSERT_FALSE(opened.offline);
    }

    SiteRepository::CredentialSource credentials()
    {
        return [] { return std::optional<GitCredentials>(GitCredentials{"anna", "tok"}); };
    }

    // The clone stores this URL as its origin, so later pulls and pushes of the command-line git
    // authenticate without a prompt.
    QString authUrl() const { return QString(url).replace("http://", "http://anna:tok@"); }
    QString mine() const { return dir.path() + "/mine"; }
    QString other() const { return dir.path() + "/other"; }

    // The other editor changes files on its branch and pushes.
    void otherPushes(const QList<std::pair<QString, QByteArray>> &files, const QStringList &removed = {},
                     const QString &branch = "entwurf")
    {
        git(other(), {"checkout", "-q", branch});
        // Takes in what the first clone has synchronised since, so that the push below is not
        // rejected as out of date.
        git(other(), {"pull", "-q", "--no-rebase", "origin", branch});
        for (const auto &[path, content] : files)
            writeFile(other(), path, content);
        for (const QString &path : removed)
            git(other(), {"rm", "-q", "-r", path});
        git(other(), {"add", "-A"});
        git(other(), {"commit", "-q", "-m", "Anderswo geändert"});
        git(other(), {"push", "-q", "origin", branch});
    }

    // This computer saves files and commits them through the repository.
    void iCommit(const QList<std::pair<QString, QByteArray>> &files, const QStringList &removed = {},
                 const QString &message = "Gesichert")
    {
        QStringList paths;
        for (const auto &[path, content] : files) {
            writeFile(mine(), path, content);
            paths << path;
        }
        for (const QString &path : removed) {
            // Handles single files only, whereas otherPushes can remove a whole folder. The path
            // still goes into the commit, which records the deletion.
            QFile::remove(mine() + "/" + path);
            paths << path;
        }
        EXPECT_TRUE(awaitTask(site->commit(paths, message)));
    }

    QString onServer(const QString &branch, const QString &path)
    {
        QString output;
        // Reads the branch tip straight from the bare repository, so the result does not depend on
        // what either clone has fetched.
        gitStatus(root + "/site.git", {"show", branch + ":" + path}, &output);
        return output;
    }

    SyncReport syncDraft(SiteRepository::DecideAll decideAll = {}, QSet<QString> dataFiles = {})
    {
        // Events keep running during the wait, which lets questions be answered on this thread.
        // Exceptions of the task come out here, where the tests catch them.
        return awaitTask(site->syncDraft(dataFiles, {}, std::move(decideAll)));
    }

    static inline std::shared_ptr<ScriptEngine> s_engine;
    // Members are destroyed in reverse order: the repository goes first, then the server, and the
    // directory both work in last.
    QTemporaryDir dir;
    QString root, url;
    std::unique_ptr<GitHttpServer> server;
    std::shared_ptr<SiteRepository> site;
};

} // namespace Ravelsund::Testing

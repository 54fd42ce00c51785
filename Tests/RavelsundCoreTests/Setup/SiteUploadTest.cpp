#include "Setup/SiteUpload.h"
#include "Git/GitError.h"
#include "Git/GitRepository.h"

#include "Support/GitHttpServer.h"
#include "Support/GitTestTools.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

const GitCredentials token{"anna", "tok"};

class SiteUploadIntegration : public ::testing::Test
{
protected:
    void SetUp() override
    {
        srv = dir.path() + "/srv";
        QDir().mkpath(srv);
        git(srv, {"init", "-q", "--bare", "site.git"});
        server = std::make_unique<GitHttpServer>(srv);
        server->requireCredentials("anna", "tok");
        site = dir.path() + "/site";
        writeFile(site, "astro.config.mjs", "export default {}\n");
        writeFile(site, "src/content/blog/a.md", "# A\n");
        writeFile(site, ".astro/collections/blog.schema.json", "{}\n");
        writeFile(site, ".astro/types.d.ts", "//\n");
        writeFile(site, ".gitignore", "# build\n.astro/\n");
        writeFile(site, "node_modules/astro/index.js", "//\n");
        writeFile(site, "dist/index.html", "<p>\n");
        writeFile(site, ".env", "TOKEN=geheim\n");
        writeFile(site, ".env.production", "TOKEN=geheim\n");
        writeFile(site, ".env.example", "TOKEN=\n");
    }
    QStringList run() { return SiteUpload::run(site, server->url("site.git"), token, "Anna", "anna@example.invalid"); }
    QString onServer(const QStringList &args) { return git(srv + "/site.git", args); }

    QTemporaryDir dir;
    QString srv, site;
    std::unique_ptr<GitHttpServer> server;
};

} // namespace

TEST_F(SiteUploadIntegration, aPlainFolderIsUploadedWithoutDependenciesOrSecrets)
{
    EXPECT_EQ(SiteUpload::plan(site), (SiteUpload::Plan{true, true, true, std::nullopt}));
    EXPECT_EQ(run(),
              QStringList({".gitignore angepasst: Schemas kommen mit ins Repository",
                           ".gitignore ergänzt: node_modules/, dist/ und .env-Dateien bleiben draußen", "Git angelegt",
                           "Alle Dateien committet", "Hochgeladen nach " + server->url("site.git")}));

    EXPECT_EQ(onServer({"log", "--format=%s|%an", "main"}), "Website für Ravelsund eingerichtet|Anna");
    EXPECT_EQ(onServer({"ls-tree", "-r", "--name-only", "main"}),
              ".astro/collections/blog.schema.json\n.env.example\n.gitignore\nastro.config.mjs\nsrc/content/blog/a.md");
    EXPECT_TRUE(readFile(site, ".gitignore")
                    .startsWith("# build\n# Erzeugtes von Astro nicht ins Repository – außer den Schemas, die "
                                "Ravelsund braucht\n.astro/*\n!.astro/collections/\n"));
    EXPECT_EQ(git(site, {"rev-parse", "--abbrev-ref", "HEAD@{upstream}"}), "origin/main");
    EXPECT_EQ(GitRepository::open(site).originURL(), server->url("site.git"));
    EXPECT_EQ(SiteUpload::plan(site), (SiteUpload::Plan{false, false, false, server->url("site.git")}));
}

TEST_F(SiteUploadIntegration, aSecondRunAfterARefusedPushMakesNoNewCommit)
{
    const QString hook = srv + "/site.git/hooks/pre-receive";
    writeFile(srv + "/site.git/hooks", "pre-receive", "#!/bin/sh\nexit 1\n");
    QFile::setPermissions(hook, QFile::permissions(hook) | QFile::ExeOwner);
    try {
        run();
        ADD_FAILURE() << "push went through";
    } catch (const GitError &e) {
        EXPECT_EQ(e.kind(), GitError::Kind::pushRejected);
    }
    const QString commit = git(site, {"rev-parse", "HEAD"});

    QFile::remove(hook);
    EXPECT_EQ(run(), QStringList({"Hochgeladen nach " + server->url("site.git")}));
    EXPECT_EQ(git(site, {"rev-parse", "HEAD"}), commit);
    EXPECT_EQ(onServer({"rev-parse", "main"}), commit);
}

TEST_F(SiteUploadIntegration, aFolderConnectedElsewhereIsRefusedBeforeAnythingIsWritten)
{
    git(site, {"init", "-q"});
    git(site, {"remote", "add", "origin", server->url("site")}); // differs only by ".git"
    const QByteArray gitignore = readFile(site, ".gitignore");
    try {
        run();
        ADD_FAILURE() << "no refusal";
    } catch (const SiteUpload::UploadError &e) {
        EXPECT_EQ(e.address(), server->url("site"));
        EXPECT_EQ(e.message(), "Der Ordner ist schon mit " + server->url("site") + " verbunden.");
    }
    EXPECT_EQ(readFile(site, ".gitignore"), gitignore);
    EXPECT_FALSE(GitRepository::open(site).hasCommits());
    EXPECT_EQ(SiteUpload::UploadError("https://anna:tok@example.com/s.git").message(),
              "Der Ordner ist schon mit https://example.com/s.git verbunden.");
}

TEST_F(SiteUploadIntegration, aCleanRepositoryPushesItsHistoryWithoutACommit)
{
    QFile::remove(site + "/.gitignore");
    writeFile(site, ".gitignore", "node_modules/\ndist/\n.env\n.env.*\n");
    git(site, {"init", "-q", "-b", "main"});
    EXPECT_EQ(SiteUpload::plan(site), (SiteUpload::Plan{false, false, true, std::nullopt})); // no commits yet
    git(site, {"add", "-A"});
    git(site, {"commit", "-q", "-m", "eigener Stand"});
    EXPECT_EQ(SiteUpload::plan(site), (SiteUpload::Plan{false, false, false, std::nullopt}));
    EXPECT_EQ(run(), QStringList({"Hochgeladen nach " + server->url("site.git")}));
    EXPECT_EQ(onServer({"log", "--format=%s", "main"}), "eigener Stand");
}

TEST(SiteUpload, privateRulesAreAddedOnlyWhereMissing)
{
    EXPECT_EQ(SiteUpload::withPrivateRules("/node_modules\ndist\n.env*\n"), std::nullopt);
    EXPECT_EQ(SiteUpload::withPrivateRules(""),
              "# Abhängigkeiten, Build-Ergebnis und Zugangsdaten nicht ins Repository\nnode_modules/\ndist/\n.env\n"
              ".env.*\n!.env.example\n");
    EXPECT_EQ(SiteUpload::withPrivateRules("node_modules/\n.env"),
              "node_modules/\n.env\n\n# Abhängigkeiten, Build-Ergebnis und Zugangsdaten nicht ins "
              "Repository\ndist/\n.env.*\n!.env.example\n");
}

TEST(SiteUpload, aFolderWithoutGitignoreGetsItsRulesInUtf8)
{
    QTemporaryDir dir;
    const QString bare = dir.path() + "/site.git";
    git(dir.path(), {"init", "-q", "--bare", bare});
    const QString site = dir.path() + "/site";
    writeFile(site, "index.md", "# Start\n");
    writeFile(site, "node_modules/x/index.js", "//\n");

    SiteUpload::run(site, bare, std::nullopt, "Anna", "anna@example.invalid");
    const QByteArray written = readFile(site, ".gitignore");
    EXPECT_TRUE(written.startsWith("# Abhängigkeiten, Build-Ergebnis und Zugangsdaten nicht ins Repository\n"))
        << written.toStdString();
    EXPECT_EQ(git(bare, {"ls-tree", "-r", "--name-only", "main"}), ".gitignore\nindex.md");
}

TEST(SiteUpload, aGitignoreEndingInACutCharacterKeepsEveryByte)
{
    QTemporaryDir dir;
    const QString bare = dir.path() + "/site.git";
    git(dir.path(), {"init", "-q", "--bare", bare});
    const QString site = dir.path() + "/site";
    writeFile(site, "index.md", "# Start\n");
    const QByteArray original = "*.log\n# Gr\xc3"; // the last character is cut off
    writeFile(site, ".gitignore", original);

    SiteUpload::run(site, bare, std::nullopt, "Anna", "anna@example.invalid");
    const QByteArray written = readFile(site, ".gitignore");
    EXPECT_TRUE(written.startsWith(original)) << written.toStdString();
    EXPECT_TRUE(written.contains("node_modules/"));
}

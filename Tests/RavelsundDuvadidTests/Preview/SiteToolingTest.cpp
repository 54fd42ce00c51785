/*
 * Tests how a site's Node is judged and how its packages are installed, with shell scripts
 * standing in for node, npm and the site's package managers. Each test writes a small site into a
 * temporary folder, runs an environment check, a preview server or a schema preparation on it, and
 * compares the result with the expected texts or with the calls the scripts recorded. Scripts,
 * lockfiles and environment variables have to be in place before that run starts. The nvm folder
 * and STANDIN_STRAY outlive a single case, so they are cleared again.
 */
#include "Model/Preview/DuvadidServer.h"
#include "Model/Preview/EnvironmentCheck.h"
#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "Preview/EnvironmentRow.h"
#include "Preview/StandInTools.h"
#include "Support/AwaitTask.h"
#include "Support/TextFiles.h"

#include "Foundation/DetachedTask.h"

#include <QDir>
#include <QLabel>
#include <QTextEdit>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;
using namespace Ravelsund::Testing;
using Status = EnvironmentCheck::Status;
using Fix = EnvironmentCheck::Fix;

namespace {

// nvm as its installer leaves it in the home folder: the preamble loads it.
class StandInNvm
{
public:
    explicit StandInNvm(bool present) : m_folder(QDir::homePath() + "/.nvm")
    {
        // Nothing is written for an absent nvm, so such a case relies on the folder not being
        // there beforehand.
        if (present)
            writeText(m_folder + "/nvm.sh", "nvm() { return 0; }\n");
    }
    // Runs at the end of each loop pass, so an nvm from one case is gone before the next one looks
    // for it.
    ~StandInNvm() { QDir(m_folder).removeRecursively(); }

private:
    QString m_folder;
};

const QString installer = "wget -qO- https://raw.githubusercontent.com/nvm-sh/nvm/v0.40.3/install.sh | bash";
// nvm is a shell function, so the script has to be sourced into the current shell before the nvm
// commands after it can work.
const QString loadNvm = ". \"$HOME/.nvm/nvm.sh\"";

// The Node rows say which Node the site needs and why, and give the commands
// in the order a person runs them.
TEST(EnvironmentCheckNodeRows, WhichNodeTheSiteNeedsAndHowToGetIt)
{
    NoRegistry registry;
    StandInTools tools;
    const QString astro7 = "so verlangt es Astro 7.0.1 dieser Website (node_modules/astro/package.json)";
    struct Case
    {
        const char *name;
        const char *node; // none: no Node
        bool nvm;
        bool astroInstalled;
        Status status;
        QString detail;
        QStringList commands;
    } cases[] = {
        {"no Node, no nvm", nullptr, false, true, Status::error, "Node fehlt – gebraucht wird >=22.12.0; " + astro7,
         {installer, loadNvm, "nvm install 22", "nvm alias default 22"}},
        {"no Node, nvm", nullptr, true, true, Status::error, "Node fehlt – gebraucht wird >=22.12.0; " + astro7,
         {"nvm install 22", "nvm alias default 22"}},
        {"Node older than the site's Astro needs", "v20.19.2", true, true, Status::error,
         "Node 20.19.2 passt nicht zu >=22.12.0 – " + astro7, {"nvm install 22", "nvm alias default 22"}},
        {"older, no nvm", "v20.19.2", false, true, Status::error, "Node 20.19.2 passt nicht zu >=22.12.0 – " + astro7,
         {installer, loadNvm, "nvm install 22", "nvm alias default 22"}},
        {"Astro not installed", "v18.19.1", false, false, Status::warning,
         "Node 18.19.1 passt nicht zu ^18.20.8 || ^20.3.0 || >=22.0.0 – Astro ist noch nicht installiert; Astro 5 "
         "verlangt es so",
         {installer, loadNvm, "nvm install 22", "nvm alias default 22"}},
        {"fits", "v22.12.0", false, true, Status::ok, "Node 22.12.0 · >=22.12.0", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A null version writes a script that exits with 127, the shell's code for a command not
        // found, so "no Node" is still a file on the path.
        tools.writeNode(c.node);
        StandInNvm nvm(c.nvm);
        QTemporaryDir site;
        writeText(site.filePath("package.json"), R"({"dependencies":{"astro":"^7.0.1"}})");
        // Without this file the site's range is unknown: the row falls back to Astro 5's range,
        // although package.json asks for ^7.0.1, and is a warning instead of an error. 18.19.1
        // misses that range because ^18.20.8 begins above it.
        if (c.astroInstalled)
            writeText(site.filePath("node_modules/astro/package.json"),
                      R"({"name":"astro","version":"7.0.1","engines":{"node":">=22.12.0"}})");
        EnvironmentCheck check;
        awaitTask(check.run(site.path()));
        const EnvironmentCheck::Item *row = check.item("nodeForSite");
        // Ends the whole test, remaining cases included, because the lines below dereference the
        // row.
        ASSERT_TRUE(row);
        EXPECT_EQ(row->status, c.status);
        EXPECT_EQ(row->detail, c.detail);
        // A row without a command counts as an empty text, which equals the joined empty list of
        // the "fits" case.
        EXPECT_EQ(row->command.value_or(QString()), c.commands.join('\n'));
        // The row shows the steps of more than one command, in order.
        const EnvironmentRow shown(*row, &check, site.path());
        EXPECT_EQ(shown.commandsLabel() ? shown.commandsLabel()->toPlainText() : QString(),
                  c.commands.size() > 1 ? c.commands.join('\n') : QString());
        if (!c.node) {
            const EnvironmentCheck::Item *tool = check.item("node");
            EXPECT_EQ(tool->detail, "nicht gefunden – nötig für Vorschau und neue Websites");
            // Without the site's range the newest Astro's (here Astro 5's).
            EXPECT_EQ(tool->command, row->command);
        }
    }
}

// Stand-in managers first on the search path: each records its call and
// installs what a real one would (Astro, its launcher).
class SitePackageManager : public ::testing::Test
{
protected:
    // Also called by hand at the start of each loop case, where it puts back a manager script that
    // the case before deleted.
    void SetUp() override
    {
        m_tools.writeManagers();
        writeText(m_site.filePath("package.json"), R"({"dependencies":{"astro":"5.18.2"},"packageManager":"pnpm@9.15.9"})");
    }
    // The variable belongs to the process and would otherwise reach the managers of later tests.
    void TearDown() override { qunsetenv("STANDIN_STRAY"); }

    QStringList calls() const { return m_tools.managerCalls(); }
    bool hasNpmLockfile() const { return QFileInfo::exists(m_site.filePath("package-lock.json")); }

    NoRegistry m_registry;
    StandInTools m_tools;
    QTemporaryDir m_site;
};

TEST_F(SitePackageManager, TheCheckInstallsWithTheSiteOwnManager)
{
    // The lockfile decides over package.json: the yarn case expects yarn although "packageManager"
    // names pnpm. With pnpm's script deleted, the same lockfile leads to corepack.
    struct Case
    {
        const char *name;
        const char *lockfile;
        const char *missing; // a manager that is not installed
        bool stray;          // the manager's run leaves a package-lock.json
        QString shown;
        QString call;
    } cases[] = {
        {"pnpm", "pnpm-lock.yaml", nullptr, false, "pnpm install --frozen-lockfile", "pnpm install --frozen-lockfile"},
        {"yarn", "yarn.lock", nullptr, false, "yarn install --frozen-lockfile", "yarn install --frozen-lockfile"},
        {"pnpm through corepack", "pnpm-lock.yaml", "pnpm", false, "corepack pnpm install --frozen-lockfile",
         "corepack pnpm install --frozen-lockfile"},
        {"a second lockfile goes", "pnpm-lock.yaml", nullptr, true, "pnpm install --frozen-lockfile",
         "pnpm install --frozen-lockfile"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The fixture is shared by all cases, so the Astro installed by the previous one would
        // still be found here and no install would be due.
        QDir(m_site.filePath("node_modules")).removeRecursively();
        for (const char *name : {"pnpm-lock.yaml", "yarn.lock", "package-lock.json"})
            QFile::remove(m_site.filePath(name));
        // The scripts append to this file, so earlier calls would break the comparison with a
        // single call below.
        QFile::remove(m_tools.recordPath("manager-calls"));
        writeText(m_site.filePath(c.lockfile), "");
        if (c.missing)
            QFile::remove(m_tools.bin().filePath(c.missing));
        if (c.stray)
            qputenv("STANDIN_STRAY", "1");
        else
            qunsetenv("STANDIN_STRAY");

        m_tools.writeNode("v20.19.2");
        EnvironmentCheck check;
        awaitTask(check.run(m_site.path()));
        const EnvironmentCheck::Item *astro = check.item("astro");
        ASSERT_TRUE(astro);
        EXPECT_EQ(astro->command, c.shown);
        // The fix keeps this name whichever manager runs; only the command differs.
        EXPECT_EQ(astro->fix, Fix::npmInstall);
        awaitTask(check.apply(Fix::npmInstall, m_site.path()));
        // Version questions are answered without being recorded, so exactly one call means one
        // install and nothing else.
        EXPECT_EQ(calls(), QStringList{c.call});
        EXPECT_EQ(check.log().value(0), "$ " + c.call);
        // npm is only asked for its version.
        for (const QString &call : m_tools.record("npm-calls").split('\n', Qt::SkipEmptyParts))
            EXPECT_EQ(call, "--version");
        EXPECT_FALSE(hasNpmLockfile());
        if (c.stray) {
            EXPECT_EQ(check.log().last(), "package-lock.json entfernt: Die Website nutzt pnpm.");
        }
        // Asks for the item anew, since the pointer above was taken before the install.
        EXPECT_EQ(check.item("astro")->status, Status::ok) << check.log().join('\n').toStdString();
    }
}

// The preview's install asks for consent with the command it runs and runs
// the site's own manager.
TEST_F(SitePackageManager, ThePreviewInstallsWithConsentAndTheSiteManager)
{
    writeText(m_site.filePath("pnpm-lock.yaml"), "");
    qputenv("STANDIN_STRAY", "1");
    DuvadidServer server;
    QStringList asked;
    // Captured by reference, so changing it later changes the answer without setting another
    // callback.
    bool agree = false;
    server.setInstallConsent([&](QString command) -> QCoro::Task<bool> {
        asked << command;
        co_return agree;
    });
    // Consent is refused here: the start ends as failed and no manager is run.
    awaitTask(server.start(m_site.path()));
    EXPECT_EQ(asked, QStringList{"pnpm install --frozen-lockfile"});
    EXPECT_EQ(server.state().kind, DuvadidServer::State::Kind::failed);
    EXPECT_TRUE(calls().isEmpty());

    agree = true;
    // Not awaited; the state is polled instead. The node script from the fixture's constructor is
    // kept in this test because it prints a local address and stays alive, which a version-only
    // node would not.
    runDetached(server.start(m_site.path()), {});
    ASSERT_TRUE(waitUntil([&] { return server.state().kind == DuvadidServer::State::Kind::running; }))
        << server.state().message.toStdString() << server.log().join('|').toStdString();
    // The refusal is not remembered: the second start asks again.
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(server.installCommand(), "pnpm install --frozen-lockfile");
    EXPECT_EQ(calls(), QStringList{"pnpm install --frozen-lockfile"});
    EXPECT_FALSE(hasNpmLockfile());
    server.shutdown();
    m_tools.release();
}

// Preparing the schemas of a cloned or chosen site installs with its own
// manager too.
TEST_F(SitePackageManager, PreparingTheSchemasInstallsWithTheSiteManager)
{
    writeText(m_site.filePath("yarn.lock"), "");
    writeText(m_site.filePath("src/content.config.ts"), "export const collections = {};\n");
    // npx runs on the stand-in node, which only answers: the install is what
    // counts here.
    m_tools.writeNode("v20.19.2");
    auto model = SiteModel::create();
    awaitTask(model->siteOpening()->prepareSchemas(m_site.path(), true));
    // Only the first call is compared, and value(0) gives an empty text rather than failing hard
    // when nothing was recorded.
    EXPECT_EQ(calls().value(0), "yarn install --frozen-lockfile");
    // npm's script records everything but a version question, so an empty record means npm
    // installed nothing.
    EXPECT_TRUE(m_tools.record("npm-calls").isEmpty());
    EXPECT_FALSE(hasNpmLockfile());
}

} // namespace

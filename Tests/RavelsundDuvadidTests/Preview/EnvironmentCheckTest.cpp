/*
 * Runs EnvironmentCheck from end to end and compares its rows: the tools alone, a site on top of
 * them, overlapping runs, and the fixes it can apply. Registry answers come from a loopback server
 * whose address is put into the settings, and some tests replace tools through environment
 * variables or small scripts. A run is awaited before its rows are read through the row() helper.
 * The settings and the environment belong to the whole process, so what a test changes there is
 * put back or removed by destructors or by the test itself.
 */
#include "Model/OpenModels.h"
#include "Model/Preview/SitePreview.h"
#include "Model/SiteModel.h"
#include "Model/Preview/EnvironmentCheck.h"
#include "Preview/StandInTools.h"
#include "Support/AwaitTask.h"
#include "Support/FixtureSites.h"
#include "Support/LoopbackHttpServer.h"

#include "Foundation/DetachedTask.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;
using namespace Ravelsund::Testing;
using Status = EnvironmentCheck::Status;
using Fix = EnvironmentCheck::Fix;

namespace {

// The registry's address points at a loopback fake for the test's life.
class RegistrySetting
{
public:
    // Declare it after the server whose address it takes: it is then destroyed first, and the
    // setting does not outlive the server.
    explicit RegistrySetting(const QUrl &base) { QSettings().setValue("npm.registryBase", base.toString()); }
    ~RegistrySetting() { QSettings().remove("npm.registryBase"); }
};

// A copy of the fields the tests compare, so a result does not hang on a pointer into the check,
// whose rows the next run replaces.
struct Row
{
    Status status;
    QString detail;
    std::optional<QString> command;
    std::optional<Fix> fix;
};

Row row(const EnvironmentCheck &check, const char *id)
{
    const EnvironmentCheck::Item *item = check.item(QString::fromUtf8(id));
    // A missing row becomes a value no finished row is expected to have, so the expectation fails
    // with a readable text instead of a null pointer crashing the test program.
    if (!item)
        return {Status::running, "(keine Zeile)", {}, {}};
    return {item->status, item->detail, item->command, item->fix};
}

TEST(EnvironmentCheck, ToolRowsWithTheRealToolsAndTheRegistryAnswers)
{
    LoopbackHttpServer registry;
    RegistrySetting setting(registry.base());
    // Gives the same answer to every path. The range >=18.0.0 is kept wide so that the Node
    // installed on the machine passes.
    registry.setHandler([](const RecordedRequest &) {
        return FakeResponse::json(200, R"({"version":"9.1.0","engines":{"node":">=18.0.0"}})");
    });
    EnvironmentCheck check;
    // nullopt means no site, so the site rows stay empty and only the tool rows are filled.
    awaitTask(check.run(std::nullopt));
    EXPECT_FALSE(check.isRunning());
    EXPECT_TRUE(check.site().empty());
    ASSERT_EQ(check.global().size(), 7u);
    // value(0) yields an empty request if none was made, so the test fails here rather than
    // reading past the end.
    EXPECT_EQ(registry.requests().value(0).path(), "/astro/latest");
    EXPECT_EQ(row(check, "node").status, Status::ok) << row(check, "node").detail.toStdString();
    EXPECT_EQ(row(check, "npm").status, Status::ok);
    EXPECT_EQ(row(check, "git").status, Status::ok);
    EXPECT_EQ(row(check, "registry").status, Status::ok);
    // Only the host is shown; the loopback server's port is left out.
    EXPECT_EQ(row(check, "registry").detail, "127.0.0.1");
    // No Claude Code in the test home.
    EXPECT_EQ(row(check, "claude").status, Status::info);
    EXPECT_TRUE(row(check, "claude").detail.startsWith("nicht gefunden – nur für „Mit Claude schreiben“ nötig; Installation: https://"));
}

// Claude Code runs its commands without a sandbox when bubblewrap or socat
// is missing: the row says so and names the install command.
TEST(EnvironmentCheck, SandboxRowWithAndWithoutBubblewrapAndSocat)
{
    LoopbackHttpServer registry;
    RegistrySetting setting(registry.base());
    registry.setHandler([](const RecordedRequest &) {
        return FakeResponse::json(200, R"({"version":"9.1.0","engines":{"node":">=18.0.0"}})");
    });
    QTemporaryDir bin;
    const QByteArray path = qgetenv("PATH");
    const QByteArray testPath = qgetenv("RAVELSUND_TEST_PATH");
    // Puts both variables back when the test ends, also when it ends early. It copies the old
    // values before they are overwritten below.
    struct Restore
    {
        QByteArray path, testPath;
        ~Restore()
        {
            qputenv("PATH", path);
            qputenv("RAVELSUND_TEST_PATH", testPath);
        }
    } restore{path, testPath};
    // The folder "leer" is never created, so nothing on the machine's own PATH can be found and a
    // real bwrap or socat cannot decide the result. What the test wants found goes into the folder
    // above it, named by the second variable.
    qputenv("PATH", QFile::encodeName(bin.filePath("leer")));
    qputenv("RAVELSUND_TEST_PATH", QFile::encodeName(bin.path()));
    {
        // Each stage builds a new check, so its rows come from the tools present at that moment.
        EnvironmentCheck check;
        awaitTask(check.run(std::nullopt));
        EXPECT_EQ(row(check, "sandbox").status, Status::warning);
        EXPECT_EQ(row(check, "sandbox").detail, "bubblewrap und socat fehlen – Claude Code führt Befehle dann ohne "
                                                "Sandbox aus; im strengen Modus startet es nicht");
        // With both missing, one command installs both packages.
        EXPECT_EQ(row(check, "sandbox").command, "sudo apt install bubblewrap socat");
    }
    // The program of bubblewrap is called bwrap. The script does nothing, since its being there is
    // enough for the row to name socat alone.
    writeScript(bin.filePath("bwrap"), "#!/bin/sh\n");
    {
        EnvironmentCheck check;
        awaitTask(check.run(std::nullopt));
        EXPECT_EQ(row(check, "sandbox").detail, "socat fehlt – Claude Code führt Befehle dann ohne Sandbox aus; im "
                                                "strengen Modus startet es nicht");
    }
    writeScript(bin.filePath("socat"), "#!/bin/sh\n");
    EnvironmentCheck check;
    awaitTask(check.run(std::nullopt));
    EXPECT_EQ(row(check, "sandbox").status, Status::ok);
    EXPECT_EQ(row(check, "sandbox").detail, "bubblewrap und socat vorhanden");
    // An ok row offers no command, so no install line may remain from the earlier stages.
    EXPECT_EQ(row(check, "sandbox").command, std::nullopt);
}

TEST(EnvironmentCheck, UnreachableRegistryJudgesNodeByAstro5)
{
    StandInTools tools;
    // An old Node that works, so the row has to judge its version and not its absence.
    writeScript(QDir(qEnvironmentVariable("RAVELSUND_TEST_PATH")).filePath("node"), "#!/bin/sh\necho v18.19.1\n");

    LoopbackHttpServer registry;
    RegistrySetting setting(registry.base());
    QTcpServer silent; // accepts and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const QUrl silentBase("http://127.0.0.1:" + QString::number(silent.serverPort()) + "/");
    struct Case
    {
        const char *name;
        // Runs before each check and sets up one way of having no usable answer: an error status,
        // a body that is not JSON, or silence. The silent case comes last because it points the
        // setting away from the server the other two rely on.
        std::function<void()> arrange;
    } cases[] = {
        {"404", [&] { registry.setHandler([](const RecordedRequest &) { return FakeResponse::json(404, "{}"); }); }},
        {"no JSON", [&] { registry.setHandler([](const RecordedRequest &) { return FakeResponse::json(200, "<html>"); }); }},
        {"silent", [&] { QSettings().setValue("npm.registryBase", silentBase.toString()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        EnvironmentCheck check;
        // In the silent case the connection stands but nothing arrives, so the check must give up
        // waiting by itself to reach the warning.
        awaitTask(check.run(std::nullopt));
        EXPECT_EQ(row(check, "registry").status, Status::warning);
        EXPECT_EQ(row(check, "registry").detail, "nicht erreichbar – „Neue Website“ und npm install brauchen Internet");
        // Without a registry answer the built-in range for Astro 5 applies. 18.19.1 is below the
        // 18.20.8 that ^18.20.8 starts from, and it is neither a 20 nor at least 22, so none of
        // the three parts accepts it.
        EXPECT_EQ(row(check, "node").status, Status::warning);
        EXPECT_EQ(row(check, "node").detail,
                  "18.19.1 · für neue Websites (Astro 5) wird ^18.20.8 || ^20.3.0 || >=22.0.0 gebraucht");
        // No nvm in the test home: its installer comes first.
        EXPECT_EQ(row(check, "node").command,
                  "wget -qO- https://raw.githubusercontent.com/nvm-sh/nvm/v0.40.3/install.sh | bash\n"
                  ". \"$HOME/.nvm/nvm.sh\"\nnvm install 22\nnvm alias default 22");
    }
}

TEST(EnvironmentCheck, FindsClaudeCodeInTheHomeFolder)
{
    const QByteArray oldHome = qgetenv("HOME");
    QTemporaryDir home;
    // The search goes through HOME, so a temporary one keeps the user's own files out of the test.
    qputenv("HOME", QFile::encodeName(home.path()));
    QDir(home.path()).mkpath(".local/bin");
    QFile::link(QString(RAVELSUND_FIXTURES_DIR) + "/Assistant/claude-standin.mjs", home.filePath(".local/bin/claude"));
    EnvironmentCheck check;
    awaitTask(check.run(std::nullopt));
    // Put back as soon as the run is over; the rows are already held by the check and need HOME no
    // longer.
    qputenv("HOME", oldHome);
    EXPECT_EQ(row(check, "claude").status, Status::ok);
    EXPECT_FALSE(row(check, "claude").detail.isEmpty());
}

TEST(EnvironmentCheck, SiteRowsOverFixtureCopies)
{
    LoopbackHttpServer registry;
    RegistrySetting setting(registry.base());
    // The registry knows nothing here, so the Node row has to come out ok from what the site has
    // installed.
    registry.setHandler([](const RecordedRequest &) { return FakeResponse::json(404, "{}"); });

    QTemporaryDir ready;
    // The last argument decides whether the copy gets its node_modules: true here, false for the
    // bare site below.
    ASSERT_TRUE(copyFixtureSite("blog", ready.path(), true));
    EnvironmentCheck check;
    // Without schemas and with Astro installed: the sync is offered.
    awaitTask(check.run(ready.path()));
    // The six rows are package, astro, nodeForSite, preview, schemas and config.
    ASSERT_EQ(check.site().size(), 6u);
    EXPECT_EQ(row(check, "package").detail, "astro 5.18.2");
    EXPECT_EQ(row(check, "astro").status, Status::ok);
    EXPECT_EQ(row(check, "astro").detail, "5.18.2");
    EXPECT_EQ(row(check, "nodeForSite").status, Status::ok);
    // The preview's own start line answers with Astro's version.
    EXPECT_EQ(row(check, "preview").status, Status::ok);
    EXPECT_EQ(row(check, "preview").detail, "astro v5.18.2");
    EXPECT_EQ(row(check, "schemas").status, Status::error);
    EXPECT_EQ(row(check, "schemas").command, "npx --no-install astro sync");
    EXPECT_EQ(row(check, "schemas").fix, Fix::astroSync);
    EXPECT_TRUE(check.hasSiteProblems());

    // Without node_modules: install offered, sync not.
    QTemporaryDir bare;
    ASSERT_TRUE(copyFixtureSite("blog", bare.path(), false));
    // The same check goes on to another site, so the rows of the ready one must be replaced and
    // not added to.
    awaitTask(check.run(bare.path()));
    EXPECT_EQ(row(check, "astro").status, Status::error);
    // The row shows npm ci, while the fix is still the one install action; the command line is
    // chosen to suit the site.
    EXPECT_EQ(row(check, "astro").command, "npm ci");
    EXPECT_EQ(row(check, "astro").fix, Fix::npmInstall);
    // The sync is run by Astro itself, so it cannot be offered before Astro is installed.
    EXPECT_EQ(row(check, "schemas").fix, std::nullopt);

    // Not a Node site.
    QTemporaryDir empty;
    awaitTask(check.run(empty.path()));
    EXPECT_EQ(row(check, "package").status, Status::error);
    // Without a package.json the other five rows have nothing to look at. They become hints, so
    // the package row remains the only error.
    for (const char *id : {"astro", "nodeForSite", "preview", "schemas", "config"}) {
        EXPECT_EQ(row(check, id).status, Status::info) << id;
        EXPECT_EQ(row(check, id).detail, "übersprungen") << id;
    }
}

TEST(EnvironmentCheck, ASupersededRunWritesNothing)
{
    QTemporaryDir empty;
    EnvironmentCheck check;
    // Collects the value at every change signal, to show how often the state flips and not just
    // how it ends.
    std::vector<bool> running;
    QObject context;
    QObject::connect(&check, &EnvironmentCheck::isRunningChanged, &context, [&] { running.push_back(check.isRunning()); });
    // Left running on purpose, so that the next run starts while this one is still under way.
    runDetached(check.run(empty.path()), {});
    awaitTask(check.run(std::nullopt));
    // The first run (with a site) would have filled the site rows.
    waitUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_TRUE(check.site().empty());
    // Two runs, yet one true and one false: the second run takes over the running state, and the
    // first must not report an end of its own.
    EXPECT_EQ(running, (std::vector<bool>{true, false}));
}

TEST(EnvironmentCheckIntegration, SyncFixGeneratesTheSchemasAndReloadsUnchangedWindows)
{
    QTemporaryDir site;
    ASSERT_TRUE(copyFixtureSite("blog", site.path(), true));
    auto model = SiteModel::create();
    // The model's own check is used, because the fix has to announce its command on that model.
    EnvironmentCheck &check = *model->preview()->environment();
    awaitTask(check.run(site.path()));
    // Asserted first, since the fix below proves something only if the schemas are really missing.
    ASSERT_EQ(row(check, "schemas").fix, Fix::astroSync);

    std::vector<std::optional<QString>> commands;
    QObject context;
    QObject::connect(model.get(), &SiteModel::siteCommandChanged, &context,
                     [&] { commands.push_back(model->siteCommand()); });
    awaitTask(check.apply(Fix::astroSync, site.path()));
    EXPECT_EQ(check.log().value(0), "$ npx --no-install astro sync");
    // No run() is called after the fix, so an ok here shows that apply() checks the site again
    // before it ends.
    EXPECT_EQ(row(check, "schemas").status, Status::ok) << check.log().join("\n").toStdString();
    EXPECT_FALSE(check.hasSiteProblems());
    // The command is set once and cleared once. A model that kept it would look busy for good.
    EXPECT_EQ(commands, (std::vector<std::optional<QString>>{QString("astro sync"), std::nullopt}));

    // A failing fix ends its log with the status.
    // (the copy's packages are links to the fixture's: only the links go,
    // never what they point to)
    const QDir modules(site.filePath("node_modules"));
    // Hidden has to be asked for, as QDir otherwise leaves out names that begin with a dot.
    for (const QFileInfo &package : modules.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (package.isSymLink())
            ASSERT_TRUE(QFile::remove(package.filePath()));
    }
    // Makes sure that the shared fixture still has its packages, which the other tests rely on.
    ASSERT_TRUE(QFileInfo::exists(fixtureSitePath("blog") + "/node_modules/astro/package.json"));
    awaitTask(check.apply(Fix::astroSync, site.path()));
    // Only the beginning is compared, because the exit code depends on how npx fails.
    EXPECT_TRUE(check.log().last().startsWith("Fehlgeschlagen (Exit ")) << check.log().join("\n").toStdString();
    EXPECT_FALSE(check.fixing());

    // Another command of the site keeps the fix from starting.
    OpenModels::add(model.get());
    // The model is registered as open, carries a command and is rooted in the checked site;
    // blockingCommand() then returns the name of that command.
    model->setSiteCommand(QString("astro build"));
    model->setRoot(site.path());
    EXPECT_EQ(check.blockingCommand(), "astro build");
}

} // namespace

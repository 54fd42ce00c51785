#include "Model/Preview/DuvadidServer.h"
#include "Model/Preview/EnvironmentCheck.h"
#include "Model/Preview/SitePreview.h"
#include "Model/SiteModel.h"
#include "Preview/SiteCheckPopover.h"
#include "Preview/StandInTools.h"
#include "Preview/ToolsCheckView.h"
#include "Support/AwaitTask.h"
#include "Support/TextFiles.h"
#include "Support/LoopbackHttpServer.h"
#include "Tooling/PackageManager.h"

#include "Foundation/DetachedTask.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;
using namespace Ravelsund::Testing;
using Status = EnvironmentCheck::Status;
using Fix = EnvironmentCheck::Fix;

namespace {

// A registry on the loopback that knows the newest Astro and one older one.
class AstroRegistry
{
public:
    AstroRegistry()
    {
        // Paths other than these two get a 404. That is how a locked 7.0.99 becomes a version the
        // registry does not know, which sends the check on to /astro/latest.
        m_server.setHandler([](const RecordedRequest &request) {
            if (request.path() == "/astro/latest")
                return FakeResponse::json(200, R"({"version":"7.5.1","engines":{"node":">=22.23.4"}})");
            if (request.path() == "/astro/7.0.4")
                return FakeResponse::json(200, R"({"version":"7.0.4","engines":{"node":">=22.12.0"}})");
            return FakeResponse::json(404, R"({"error":"Not found"})");
        });
        // The check reads the address from the settings, so the server has to be running and its
        // handler set before a run starts.
        QSettings().setValue("npm.registryBase", m_server.base().toString());
    }
    // The setting outlives the object unless it is removed, and later tests in the same process
    // would then ask a server that is gone.
    ~AstroRegistry() { QSettings().remove("npm.registryBase"); }
    QStringList paths() const
    {
        QStringList result;
        for (const RecordedRequest &request : m_server.requests())
            result << request.path();
        return result;
    }

private:
    LoopbackHttpServer m_server;
};

// Before the install the site's row judges Node by the Astro the site
// itself locks (or pins exactly), as the registry states its range; only
// without one by the newest Astro.
TEST(EnvironmentCheckSiteAstro, TheSiteOwnAstroVersionBeforeTheInstall)
{
    AstroRegistry registry;
    StandInTools tools;
    struct Case
    {
        // The name only feeds SCOPED_TRACE, so a failed expectation tells which case it belongs
        // to.
        const char *name;
        // Written as Node prints it, with the leading v; the expected detail shows the number
        // without it.
        const char *node;
        const char *lockfile; // none: no lockfile
        QByteArray lock;
        // The version text put under dependencies in package.json. "7.0.4" is exact and decides by
        // itself, while "^7.0.0" is a range and leaves the choice to the lockfile or to the newest
        // Astro.
        QByteArray declared;
        Status status;
        QString detail;
    } cases[] = {
        {"pnpm lock, older Node", "v20.19.2", "pnpm-lock.yaml",
         "lockfileVersion: '9.0'\nimporters:\n  .:\n    dependencies:\n      astro:\n        specifier: ^7.0.0\n"
         "        version: 7.0.4(typescript@5.9.3)\n",
         "^7.0.0", Status::warning,
         "Node 20.19.2 passt nicht zu >=22.12.0 – Astro ist noch nicht installiert; Astro 7.0.4 dieser Website "
         "(pnpm-lock.yaml) verlangt es so"},
        {"pnpm lock, Node that fits it but not the newest", "v22.12.0", "pnpm-lock.yaml",
         "lockfileVersion: '9.0'\nimporters:\n  .:\n    dependencies:\n      astro:\n        specifier: ^7.0.0\n"
         "        version: 7.0.4\n",
         "^7.0.0", Status::ok, "Node 22.12.0 · >=22.12.0"},
        {"npm lock", "v22.12.0", "package-lock.json", R"({"packages":{"node_modules/astro":{"version":"7.0.4"}}})",
         "^7.0.0", Status::ok, "Node 22.12.0 · >=22.12.0"},
        {"exact version in package.json", "v20.19.2", nullptr, {}, "7.0.4", Status::warning,
         "Node 20.19.2 passt nicht zu >=22.12.0 – Astro ist noch nicht installiert; Astro 7.0.4 dieser Website "
         "(package.json) verlangt es so"},
        {"a range only: the newest", "v22.12.0", nullptr, {}, "^7.0.0", Status::warning,
         "Node 22.12.0 passt nicht zu >=22.23.4 – Astro ist noch nicht installiert; Astro 7.5.1 verlangt es so"},
        {"a version the registry does not know: the newest", "v22.12.0", "package-lock.json",
         R"({"packages":{"node_modules/astro":{"version":"7.0.99"}}})", "^7.0.0", Status::warning,
         "Node 22.12.0 passt nicht zu >=22.23.4 – Astro ist noch nicht installiert; Astro 7.5.1 verlangt es so"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tools.writeNode(c.node);
        QTemporaryDir site;
        // The raw string pieces close around the version: with ^7.0.0 the file reads
        // {"dependencies":{"astro":"^7.0.0"}}.
        writeText(site.filePath("package.json"), R"({"dependencies":{"astro":")" + c.declared + R"("}})");
        // A null name means that the site has no lockfile at all, which differs from an empty one.
        if (c.lockfile)
            writeText(site.filePath(c.lockfile), c.lock);
        EnvironmentCheck check;
        awaitTask(check.run(site.path()));
        const EnvironmentCheck::Item *row = check.item("nodeForSite");
        // Stops here if the row is missing, because the next lines dereference it.
        ASSERT_TRUE(row);
        EXPECT_EQ(row->status, c.status);
        EXPECT_EQ(row->detail, c.detail);
        // With Astro not installed the preview cannot be tried, so its row must stay a hint and
        // not turn into an error. The details of both rows are printed to explain a failure.
        EXPECT_EQ(check.item("preview")->status, Status::info)
            << check.item("preview")->detail.toStdString() << " | " << check.item("astro")->detail.toStdString();
    }
}

// A failed install says in German what failed and what to do next, above
// the output, in the check and in the preview.
TEST(EnvironmentCheckInstallFailure, SaysWhatFailedAndWhatToDo)
{
    NoRegistry registry;
    StandInTools tools;
    const QDir bin = tools.bin();
    // Corepack, as an old one fails to fetch the pnpm a site pins.
    writeScript(bin.filePath("corepack"), R"SH(#!/bin/sh
echo "/usr/lib/node_modules/corepack/dist/lib/corepack.cjs:21535"
echo "  if (key == null) throw new Error(\`Cannot find matching keyid: \${JSON.stringify({ signatures, keys })}\`);"
echo "Error: Cannot find matching keyid: {\"signatures\":[{\"sig\":\"MEUCIQ\"}]}"
echo "    at verifySignature (/usr/lib/node_modules/corepack/dist/lib/corepack.cjs:21535:47)"
echo "Node.js v20.20.2"
exit 1
)SH");
    QTemporaryDir site;
    // Both the packageManager field and the lockfile below point to pnpm, and the field pins
    // 9.15.9. The fix therefore starts pnpm through corepack, where the script above fails.
    writeText(site.filePath("package.json"), R"({"dependencies":{"astro":"5.18.2"},"packageManager":"pnpm@9.15.9"})");
    writeText(site.filePath("pnpm-lock.yaml"), "lockfileVersion: '9.0'\n");
    // Built from the exit code and the one telling line only. The script prints five lines, so the
    // equalities below hold only if the stack trace around that line does not change the text.
    const QString expected = PackageManager::of(site.path()).installFailureText(
        1, {"Error: Cannot find matching keyid: {\"signatures\":[{\"sig\":\"MEUCIQ\"}]}"});
    // Guards the comparison itself: two equal texts would prove little if neither named the
    // command that helps.
    EXPECT_TRUE(expected.contains("npm install --global pnpm@9.15.9")) << expected.toStdString();

    auto model = SiteModel::create();
    model->setRoot(site.path());
    EnvironmentCheck *check = model->preview()->environment();
    awaitTask(check->apply(Fix::npmInstall, site.path()));
    // The log opens with the command after a "$ " and closes with the exit status; the program's
    // output stands between them.
    EXPECT_EQ(check->log().value(0), "$ corepack pnpm install --frozen-lockfile");
    EXPECT_EQ(check->log().last(), "Fehlgeschlagen (Exit 1)");
    EXPECT_EQ(check->failureText(), expected);
    // Created after the failure, so it has to take the output and the text from the model's check
    // and not from a signal it missed.
    SiteCheckPopover popover(model);
    EXPECT_TRUE(popover.showsOutput());
    EXPECT_EQ(popover.failureText(), expected);

    DuvadidServer server;
    // Set before start() and answered with yes at once, so the server goes on to the install
    // without waiting for a person.
    server.setInstallConsent([](QString) -> QCoro::Task<bool> { co_return true; });
    runDetached(server.start(site.path()), {});
    // The start runs detached, so its end is seen by polling the state. Asserted, since the
    // message is meaningful only in the failed state.
    ASSERT_TRUE(waitUntil([&] { return server.state().kind == DuvadidServer::State::Kind::failed; }));
    EXPECT_EQ(server.state().message, expected);
    // The state carries the advice, while the raw output remains in the server's log.
    EXPECT_TRUE(server.log().join('\n').contains("Cannot find matching keyid"));
}

// The output of a fix belongs to the site it ran in: a check of another
// site (or of the tools alone) drops it, one of the same site keeps it.
TEST(EnvironmentCheckLog, TheOutputBelongsToItsSite)
{
    NoRegistry registry;
    StandInTools tools;
    qputenv("STANDIN_NPM", "fail");
    QTemporaryDir first;
    QTemporaryDir second;
    // Both sites get the same package.json, so nothing but the folder tells them apart.
    for (const QTemporaryDir *site : {&first, &second})
        writeText(site->filePath("package.json"), R"({"dependencies":{"astro":"5.18.2"}})");
    struct Case
    {
        const char *name;
        // The folder of the second run; nullopt checks the tools without a site.
        std::optional<QString> next;
        // "/." appended to the first folder names the same place with a different string, so a
        // plain comparison of the two paths would drop the output by mistake.
        bool kept;
    } cases[] = {
        {"the same site", first.path(), true},
        {"the same site by another path", first.path() + "/.", true},
        {"another site", second.path(), false},
        {"the tools alone", std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new model for each case, so the output under test comes from this case's own fix.
        auto model = SiteModel::create();
        model->setRoot(first.path());
        EnvironmentCheck *check = model->preview()->environment();
        awaitTask(check->apply(Fix::npmInstall, first.path()));
        // Without output and failure text to begin with, the cases that expect them to be dropped
        // would pass for nothing.
        ASSERT_EQ(check->log().last(), "Fehlgeschlagen (Exit 1)");
        ASSERT_FALSE(check->failureText().isEmpty());
        awaitTask(check->run(c.next));
        EXPECT_EQ(!check->log().isEmpty(), c.kept);
        EXPECT_EQ(!check->failureText().isEmpty(), c.kept);
        // The window shows no output under another site's name.
        model->setRoot(c.next ? c.next : second.path());
        SiteCheckPopover popover(model);
        EXPECT_EQ(popover.showsOutput(), c.kept);
    }
    qputenv("STANDIN_NPM", "ok");
}

// Settings › Umgebung lists the managers the open sites need besides npm:
// the installed one with its version, one corepack would fetch as such.
TEST(ToolsCheck, ListsTheManagersTheOpenSitesNeed)
{
    NoRegistry registry;
    StandInTools tools;
    // There is no yarn among them, so the yarn site can be served only through corepack.
    tools.writeManagers({"pnpm", "corepack"});
    QTemporaryDir pnpmSite;
    QTemporaryDir yarnSite;
    QTemporaryDir npmSite;
    // The three sites cover the ways to a manager: pnpm by its lockfile, yarn by the
    // packageManager field, and npm where neither is present.
    writeText(pnpmSite.filePath("package.json"), "{}");
    writeText(pnpmSite.filePath("pnpm-lock.yaml"), "lockfileVersion: '9.0'\n");
    writeText(yarnSite.filePath("package.json"), R"({"packageManager":"yarn@1.22.22"})");
    writeText(npmSite.filePath("package.json"), "{}");
    // Holds the models alive; the sites count as open for as long as these pointers exist.
    std::vector<std::shared_ptr<SiteModel>> windows;
    // Opened as npm, yarn, pnpm, while pnpm is expected before yarn below, so the rows do not
    // follow the order of opening.
    for (const QTemporaryDir *site : {&npmSite, &yarnSite, &pnpmSite}) {
        windows.push_back(SiteModel::create());
        windows.back()->setRoot(site->path());
    }

    ToolsCheckView view;
    awaitTask(view.check()->run(std::nullopt));
    QStringList ids;
    for (const EnvironmentCheck::Item &item : view.check()->global())
        ids << item.id;
    // Compares only the first four ids; the other tool rows come after them and are not judged
    // here.
    EXPECT_EQ(ids.mid(0, 4), (QStringList{"node", "npm", "pnpm", "yarn"}));
    const EnvironmentCheck::Item *pnpm = view.check()->item("pnpm");
    EXPECT_EQ(pnpm->status, Status::ok);
    EXPECT_EQ(pnpm->detail, "9.15.9 · gebraucht von " + QFileInfo(pnpmSite.path()).fileName());
    const EnvironmentCheck::Item *yarn = view.check()->item("yarn");
    EXPECT_EQ(yarn->title, "Yarn");
    EXPECT_EQ(yarn->status, Status::ok);
    EXPECT_EQ(yarn->detail, "über corepack (1.22.22) · gebraucht von " + QFileInfo(yarnSite.path()).fileName());

    // Without such sites the two rows are not there.
    windows.clear();
    // The same view is run again, so rows left over from the first run would show up here.
    awaitTask(view.check()->run(std::nullopt));
    EXPECT_FALSE(view.check()->item("pnpm"));
    EXPECT_FALSE(view.check()->item("yarn"));
}

} // namespace

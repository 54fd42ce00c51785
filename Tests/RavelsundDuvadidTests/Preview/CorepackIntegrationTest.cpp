#include "Model/Preview/EnvironmentCheck.h"
#include "Support/AwaitTask.h"
#include "Tooling/PackageManager.h"
#include "Tooling/Shell.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

// The real thing: a site whose lockfile is pnpm's, on a computer without
// pnpm, installs through corepack, which fetches the pnpm its package.json
// pins (with the pin's checksum) from the npm registry. No package-lock.json
// appears, and the build runs with the same manager.
TEST(CorepackIntegration, APnpmSiteInstallsAndBuildsThroughCorepack)
{
    if (QStandardPaths::findExecutable("corepack").isEmpty())
        GTEST_SKIP() << "corepack is not installed";
    if (!QStandardPaths::findExecutable("pnpm").isEmpty())
        GTEST_SKIP() << "pnpm is installed: corepack would not be asked";
    QTemporaryDir site;
    const QString fixture = QString(RAVELSUND_FIXTURES_DIR) + "/PackageManagers/pnpm-site";
    for (const char *name : {"package.json", "pnpm-lock.yaml"})
        ASSERT_TRUE(QFile::copy(fixture + "/" + name, site.filePath(name)));
    QSettings().setValue("npm.registryBase", "http://127.0.0.1:9/");

    EnvironmentCheck check;
    const PackageManager manager = PackageManager::of(site.path());
    EXPECT_EQ(awaitTask(manager.installCommand(site.path())), "corepack pnpm install --frozen-lockfile");
    awaitTask(check.apply(EnvironmentCheck::Fix::npmInstall, site.path()));
    const QString log = check.log().join('\n');
    EXPECT_EQ(check.log().value(0), "$ corepack pnpm install --frozen-lockfile");
    EXPECT_TRUE(QFileInfo::exists(site.filePath("node_modules/ms/package.json"))) << log.toStdString();
    EXPECT_TRUE(QFileInfo::exists(site.filePath("node_modules/.pnpm"))) << log.toStdString();
    EXPECT_FALSE(QFileInfo::exists(site.filePath("package-lock.json")));

    const std::optional<QString> program = awaitTask(manager.program(site.path()));
    ASSERT_EQ(program, "corepack pnpm");
    const auto [status, output] = awaitTask(Shell::output(*program + " " + manager.runArguments("build"), site.path()));
    EXPECT_EQ(status, 0) << output.toStdString();
    EXPECT_TRUE(output.endsWith("1m")) << output.toStdString();
    QSettings().remove("npm.registryBase");
}

} // namespace

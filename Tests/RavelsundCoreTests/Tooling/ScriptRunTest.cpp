#include "Tooling/ScriptRun.h"

#include <gtest/gtest.h>

using namespace Ravelsund;
using Step = ScriptRun::Step;
using Setting = ScriptRun::Setting;

namespace {

TEST(ScriptRunTest, StepsInTheOrderTheManagerRunsThem)
{
    const QByteArray package = R"({"scripts": {"postbuild": "b", "build": "a", "prebuild": 1, "prepostbuild": "x"}})";
    EXPECT_EQ(ScriptRun::steps(package, "build", true), (std::vector<Step>{{"build", "a"}, {"postbuild", "b"}}));
    EXPECT_EQ(ScriptRun::steps(package, "build", false), (std::vector<Step>{{"build", "a"}}));
    EXPECT_TRUE(ScriptRun::steps(package, "dev", true).empty());
    EXPECT_TRUE(ScriptRun::steps("[1]", "build", true).empty());
    EXPECT_TRUE(ScriptRun::steps("{", "build", true).empty());
}

TEST(ScriptRunTest, OnlyTheSettingsThatChangeHowScriptsRunAreRead)
{
    const QByteArray npmrc = "//registry.npmjs.org/:_authToken=geheim\n"
                             "# node-options=--kommentar\n"
                             "NODE-OPTIONS = \"--require ./a.cjs\"\n"
                             "script-shell=/bin/zsh\n"
                             "registry=https://example.org/\n"
                             "ignore-scripts\n"
                             "script-shell=/bin/bash\n";
    const std::vector<Setting> settings = ScriptRun::settings(npmrc);
    EXPECT_EQ(settings, (std::vector<Setting>{{"node-options", "--require ./a.cjs"},
                                              {"ignore-scripts", "true"},
                                              {"script-shell", "/bin/bash"}}));
    EXPECT_FALSE(ScriptRun::npmRunsPrePost(settings));
    EXPECT_TRUE(ScriptRun::npmRunsPrePost(ScriptRun::settings("ignore-scripts=false\n")));
    EXPECT_TRUE(ScriptRun::npmRunsPrePost({}));
}

} // namespace

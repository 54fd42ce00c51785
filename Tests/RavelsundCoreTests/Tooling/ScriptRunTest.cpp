#include "Tooling/ScriptRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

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
                             "node-options = \"--require ./a.cjs\"\n"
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

// What npm itself makes of a site's .npmrc in its many spellings: the real
// npm reads each file, and the reader finds exactly the settings npm
// honours, with npm's values.
TEST(ScriptRunIntegrationTest, ReadsTheNpmrcAsTheRealNpmDoes)
{
    const QString npm = QStandardPaths::findExecutable(QStringLiteral("npm"));
    ASSERT_FALSE(npm.isEmpty()) << "npm is needed for this test";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString site = dir.path() + QStringLiteral("/site");
    const QString home = dir.path() + QStringLiteral("/home");
    QDir().mkpath(site);
    QDir().mkpath(home);
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    write(site + QStringLiteral("/package.json"), "{\"name\": \"site\", \"version\": \"1.0.0\"}\n");
    write(home + QStringLiteral("/.npmrc"), "");
    write(home + QStringLiteral("/npmrc"), "");
    const QStringList keys{"node-options", "script-shell", "ignore-scripts"};
    // The values npm gives for the keys, read in one call.
    const auto npmValues = [&]() {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString &name : environment.keys()) {
            if (name.startsWith(QLatin1String("npm_"), Qt::CaseInsensitive))
                environment.remove(name);
        }
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("NPM_CONFIG_USERCONFIG"), home + QStringLiteral("/.npmrc"));
        environment.insert(QStringLiteral("NPM_CONFIG_GLOBALCONFIG"), home + QStringLiteral("/npmrc"));
        environment.insert(QStringLiteral("NPM_CONFIG_UPDATE_NOTIFIER"), QStringLiteral("false"));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(site);
        process.start(npm, QStringList{QStringLiteral("config"), QStringLiteral("get")} + keys);
        EXPECT_TRUE(process.waitForFinished(60000));
        std::map<QString, QString> values;
        for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n')) {
            const qsizetype equals = line.indexOf(u'=');
            if (equals > 0)
                values[line.left(equals)] = line.mid(equals + 1);
        }
        return values;
    };
    write(site + QStringLiteral("/.npmrc"), "");
    const std::map<QString, QString> defaults = npmValues();
    ASSERT_EQ(defaults.size(), size_t(keys.size()));

    const std::vector<QByteArray> files{
        "node-options=--require ./a.cjs\n",
        "node-options[]=--require ./a.cjs\n",
        "node-options[]=--require ./a.cjs\nnode-options[]=--inspect\n",
        "node-options=--eins\nnode-options[]=--zwei\n",
        "\"node-options\"=--require ./a.cjs\n",
        "\"node-options[]\"=--require ./a.cjs\n",
        "'script-shell'=./sh\n",
        "  script-shell  =  ./sh ; Kommentar\n",
        "script-shell=./s\\;h # Kommentar\n",
        "node-options=\"--require ./a.cjs # kein Kommentar\"\n",
        "node-options='\"--require ./a.cjs\"'\n",
        "node-options=\"--require \\u002e/a.cjs\"\n",
        "\r\nnode-options=--require ./a.cjs\r\nscript-shell=./sh\r\n",
        "ignore-scripts\n",
        "ignore-scripts=true\nnode-options=--eins\nnode-options=--zwei\n",
        // npm honours none of these.
        "NODE-OPTIONS=--require ./a.cjs\n",
        "node_options=--require ./a.cjs\n",
        "  # node-options=--require ./a.cjs\n",
        "; script-shell=./sh\n",
        "[abschnitt]\nnode-options=--require ./a.cjs\n",
        "=--require ./a.cjs\n",
    };
    for (const QByteArray &npmrc : files) {
        SCOPED_TRACE(npmrc.toStdString());
        write(site + QStringLiteral("/.npmrc"), npmrc);
        const std::map<QString, QString> honoured = npmValues();
        ASSERT_EQ(honoured.size(), size_t(keys.size()));
        std::map<QString, QString> read;
        for (const Setting &setting : ScriptRun::settings(npmrc)) {
            if (keys.contains(setting.key))
                read[setting.key] = setting.value;
        }
        for (const QString &key : keys) {
            const auto found = read.find(key);
            if (found != read.end())
                EXPECT_EQ(found->second, honoured.at(key)) << key.toStdString();
            else
                EXPECT_EQ(honoured.at(key), defaults.at(key)) << key.toStdString() << " is set, the reader missed it";
        }
    }
}

} // namespace

/*
 * Checks how ScriptRun reads a site's build scripts and the settings that change how they run,
 * partly against fixed expectations and partly against the real npm and Yarn 1. The integration
 * tests write a configuration file, let the tool act on it and give the same bytes to the reader,
 * so the tool's behaviour is the measure. For npm that is either the output of "npm config get" or
 * a marker file left behind by code that ran; for Yarn it is the marker file. toolEnvironment
 * gives the tools a clean environment, and variables hands that same environment to the reader, so
 * that both sides replace names alike.
 */
#include "Tooling/ScriptRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

using namespace Ravelsund;
using Step = ScriptRun::Step;
using Setting = ScriptRun::Setting;

namespace {

// The environment npm and Yarn run with in a test: none of the npm settings
// of the environment the tests run in, a home folder of the test's own.
QProcessEnvironment toolEnvironment(const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // keys() returns a list of its own, so entries can be removed from the environment during the
    // loop.
    for (const QString &name : environment.keys()) {
        // npm accepts its settings from the environment in either case, so the prefix is compared
        // without regard to it. When the tests are themselves started through npm, such variables
        // are set and would override the files under test.
        if (name.startsWith(QLatin1String("npm_"), Qt::CaseInsensitive) || name.startsWith(QLatin1String("YARN_")))
            environment.remove(name);
    }
    // Keeps the .npmrc and .yarnrc of the user's real home folder out of the run.
    environment.insert(QStringLiteral("HOME"), home);
    // Has to follow the loop, which would otherwise remove it again for its prefix.
    environment.insert(QStringLiteral("NPM_CONFIG_UPDATE_NOTIFIER"), QStringLiteral("false"));
    // The tests use this name as one that is certain not to be set.
    environment.remove(QStringLiteral("RAVELSUND_NICHT"));
    return environment;
}

// The variables of an environment as the reader of .npmrc asks for them.
std::function<std::optional<QString>(const QString &)> variables(const QProcessEnvironment &environment)
{
    // The environment is captured by value: the function stays usable after the original is gone,
    // and variables added to the original later are not seen.
    return [environment](const QString &name) -> std::optional<QString> {
        // value() gives an empty string for a missing name. The separate check keeps "not set"
        // apart from "set but empty", which matters because npm treats an unset name in "${NAME}"
        // differently.
        if (!environment.contains(name))
            return std::nullopt;
        return environment.value(name);
    };
}

// The flag tells whether the pre and post scripts run too. The result follows the order of running
// and not that of the JSON, where postbuild comes first.
TEST(ScriptRunTest, StepsInTheOrderTheManagerRunsThem)
{
    // prebuild is a number and not a command, so it gives no step. prepostbuild must not appear
    // either, because a pre or post script gets none of its own.
    const QByteArray package = R"({"scripts": {"postbuild": "b", "build": "a", "prebuild": 1, "prepostbuild": "x"}})";
    EXPECT_EQ(ScriptRun::steps(package, "build", true), (std::vector<Step>{{"build", "a"}, {"postbuild", "b"}}));
    EXPECT_EQ(ScriptRun::steps(package, "build", false), (std::vector<Step>{{"build", "a"}}));
    // A script that is not there gives no steps, and neither do a package.json that is an array
    // nor one that is not valid JSON, as the next two lines show.
    EXPECT_TRUE(ScriptRun::steps(package, "dev", true).empty());
    EXPECT_TRUE(ScriptRun::steps("[1]", "build", true).empty());
    EXPECT_TRUE(ScriptRun::steps("{", "build", true).empty());
}

// Uses the form of settings() without a lookup for names, as nothing in this file needs replacing.
TEST(ScriptRunTest, OnlyTheSettingsThatChangeHowScriptsRunAreRead)
{
    // Mixes wanted lines with ones to pass over: an access token, a comment and the registry's
    // address must not reach the result, since what is read is meant to be shown.
    const QByteArray npmrc = "//registry.npmjs.org/:_authToken=geheim\n"
                             "# node-options=--kommentar\n"
                             "node-options = \"--require ./a.cjs\"\n"
                             "script-shell=/bin/zsh\n"
                             "registry=https://example.org/\n"
                             "ignore-scripts\n"
                             "script-shell=/bin/bash\n";
    const std::vector<Setting> settings = ScriptRun::settings(npmrc);
    // script-shell is given twice. The last value wins and the entry takes the place of its last
    // mention, after ignore-scripts. A key without "=" reads as "true", and the quotes around a
    // value are dropped.
    EXPECT_EQ(settings, (std::vector<Setting>{{"node-options", "--require ./a.cjs"},
                                              {"ignore-scripts", "true"},
                                              {"script-shell", "/bin/bash"}}));
    // npm leaves out pre and post scripts when ignore-scripts is on, so the setting read from the
    // file decides the flag given to steps(). With no such setting, or with "false", they run.
    EXPECT_FALSE(ScriptRun::npmRunsPrePost(settings));
    EXPECT_TRUE(ScriptRun::npmRunsPrePost(ScriptRun::settings("ignore-scripts=false\n")));
    EXPECT_TRUE(ScriptRun::npmRunsPrePost({}));
}

// What npm itself makes of a site's .npmrc in its many spellings: the real
// npm reads each file, and the reader finds exactly the settings npm
// honours, with npm's values.
TEST(ScriptRunIntegrationTest, ReadsTheNpmrcAsTheRealNpmDoes)
{
    // Looked up once so that each later run starts the same program by its full path.
    const QString npm = QStandardPaths::findExecutable(QStringLiteral("npm"));
    ASSERT_FALSE(npm.isEmpty()) << "npm is needed for this test";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString site = dir.path() + QStringLiteral("/site");
    const QString home = dir.path() + QStringLiteral("/home");
    QDir().mkpath(site);
    QDir().mkpath(home);
    // Truncate matters because the same .npmrc is rewritten for each spelling, and a shorter text
    // would otherwise leave the end of a longer one behind.
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    write(site + QStringLiteral("/package.json"), "{\"name\": \"site\", \"version\": \"1.0.0\"}\n");
    // Empty user and global files, named in the environment below, leave the site's own .npmrc as
    // the only file that can change a value.
    write(home + QStringLiteral("/.npmrc"), "");
    write(home + QStringLiteral("/npmrc"), "");
    // The keys asked of npm. Other settings that the reader may return are left out of the
    // comparison, as there is no value of npm's to hold against them.
    const QStringList keys{"node-options", "script-shell", "ignore-scripts", "include-workspace-root"};
    // npm replaces "${NAME}" in keys and values from its environment.
    QProcessEnvironment npmEnvironment = toolEnvironment(home);
    npmEnvironment.insert(QStringLiteral("NPM_CONFIG_USERCONFIG"), home + QStringLiteral("/.npmrc"));
    npmEnvironment.insert(QStringLiteral("NPM_CONFIG_GLOBALCONFIG"), home + QStringLiteral("/npmrc"));
    npmEnvironment.insert(QStringLiteral("RAVELSUND_TEIL"), QStringLiteral("options"));
    // Takes a copy, so it has to come after the inserts above; otherwise the reader would not know
    // RAVELSUND_TEIL while npm does.
    const auto variable = variables(npmEnvironment);
    // The values npm gives for the keys, read in one call.
    const auto npmValues = [&]() {
        QProcess process;
        process.setProcessEnvironment(npmEnvironment);
        process.setWorkingDirectory(site);
        // Asked for several keys at once, npm prints one "key=value" line for each, which saves
        // starting it once per key.
        process.start(npm, QStringList{QStringLiteral("config"), QStringLiteral("get")} + keys);
        EXPECT_TRUE(process.waitForFinished(60000));
        std::map<QString, QString> values;
        for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n')) {
            // Splits at the first "=", so a value may contain more of them. Requiring a position
            // above 0 drops blank lines and lines without a key.
            const qsizetype equals = line.indexOf(u'=');
            if (equals > 0)
                values[line.left(equals)] = line.mid(equals + 1);
        }
        return values;
    };
    // An empty file first, to learn what npm answers when nothing is set.
    write(site + QStringLiteral("/.npmrc"), "");
    const std::map<QString, QString> defaults = npmValues();
    // Makes sure npm's output was understood before it serves as the measure: each key must have
    // given one entry.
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
        "include-workspace-root=true\n",
        // Names of the environment in keys and values.
        "node-${RAVELSUND_NICHT?}options=--require ./x.cjs\n",
        "script-${RAVELSUND_NICHT?}shell=./x.sh\n",
        "node-${RAVELSUND_TEIL}=--require ./x.cjs\n",
        "node-options=--require ${RAVELSUND_TEIL}/x.cjs\n",
        "node-options=--require ${RAVELSUND_NICHT}/x.cjs\n",
        "node-options=--require ${RAVELSUND_NICHT?}/x.cjs\n",
        "\"node-${RAVELSUND_NICHT?}options\"=--require ./x.cjs\n",
        // npm honours none of these.
        "NODE-OPTIONS=--require ./a.cjs\n",
        "node_options=--require ./a.cjs\n",
        "  # node-options=--require ./a.cjs\n",
        "; script-shell=./sh\n",
        "[abschnitt]\nnode-options=--require ./a.cjs\n",
        "=--require ./a.cjs\n",
        "node-${RAVELSUND_NICHT}options=--require ./x.cjs\n",
        "script-\\${RAVELSUND_NICHT?}shell=./x.sh\n",
    };
    for (const QByteArray &npmrc : files) {
        SCOPED_TRACE(npmrc.toStdString());
        write(site + QStringLiteral("/.npmrc"), npmrc);
        const std::map<QString, QString> honoured = npmValues();
        // Catches a run where npm stopped on the file or printed something else, before at() below
        // would throw for a missing key.
        ASSERT_EQ(honoured.size(), size_t(keys.size()));
        std::map<QString, QString> read;
        // The reader gets the bytes npm has just read from disk, and the same environment.
        for (const Setting &setting : ScriptRun::settings(npmrc, variable)) {
            if (keys.contains(setting.key))
                read[setting.key] = setting.value;
        }
        for (const QString &key : keys) {
            const auto found = read.find(key);
            // Compares in both directions. A key that was found must have npm's value, so a line
            // npm ignores cannot be reported; a key that was not found must still have its
            // default, so a line npm honours cannot be missed.
            if (found != read.end())
                EXPECT_EQ(found->second, honoured.at(key)) << key.toStdString();
            else
                EXPECT_EQ(honoured.at(key), defaults.at(key)) << key.toStdString() << " is set, the reader missed it";
        }
    }
}

// Settings that make the package managers run other code than the site's
// build script: the real npm and Yarn 1 run the marker, and the reader
// shows each setting.
TEST(ScriptRunIntegrationTest, SettingsThatRunOtherCodeAreShown)
{
    const QString npm = QStandardPaths::findExecutable(QStringLiteral("npm"));
    // Yarn 1 comes from the tests' own tools and not from the path, where another generation with
    // other configuration files might be found.
    const QString yarn = QStringLiteral(RAVELSUND_FIXTURES_DIR "/Tools/node_modules/.bin/yarn");
    ASSERT_FALSE(npm.isEmpty()) << "npm is needed for this test";
    ASSERT_TRUE(QFileInfo::exists(yarn)) << "Yarn 1 of the tests' tools is needed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Resolves symbolic links in the temporary path, so that the tools and the test name the
    // marker by one and the same path.
    const QString base = QFileInfo(dir.path()).canonicalFilePath();
    const QString marker = base + QStringLiteral("/lief");
    const auto write = [](const QString &path, const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };
    // The marker's path is absolute because the script may run from another folder, as it does in
    // the workspace row.
    const QByteArray markerScript = "require('fs').writeFileSync('" + marker.toUtf8() + "', 'lief');\n";
    // The home folder is the parent of the sites, so no site's own configuration file is read a
    // second time as the user's.
    const QProcessEnvironment environment = toolEnvironment(base);
    const auto variable = variables(environment);
    // One setting, the program that honours it, and the files that make its effect visible.
    struct Case
    {
        const char *label;
        QString program;
        QStringList arguments;
        std::map<QString, QByteArray> files; // beside a package.json whose build starts Node
        // The only setting the reader may return for these files, with names replaced and quotes
        // and comments removed.
        Setting shown;
    };
    // The marker appears by a different way in each group: node-options makes the Node of the
    // build load x.cjs, script-shell starts x.sh in place of the shell, workspace moves the run to
    // the other package, whose build calls x.cjs, and Yarn hands over to the file its path setting
    // names.
    const std::vector<Case> cases{
        {"node options by a name",
         npm,
         {"run", "build"},
         {{".npmrc", "node-${RAVELSUND_NICHT?}options=--require ./x.cjs\n"}, {"x.cjs", markerScript}},
         {"node-options", "--require ./x.cjs"}},
        {"script shell by a name",
         npm,
         {"run", "build"},
         {{".npmrc", "script-${RAVELSUND_NICHT?}shell=./x.sh\n"},
          {"x.sh", "#!/bin/sh\necho lief > '" + marker.toUtf8() + "'\n"}},
         {"script-shell", "./x.sh"}},
        {"workspace",
         npm,
         {"run", "build"},
         {{".npmrc", "workspace=anderes\n"},
          {"package.json",
           "{\"name\": \"s\", \"workspaces\": [\"anderes\"], \"scripts\": {\"build\": \"echo eigen\"}}\n"},
          {"anderes/package.json", "{\"name\": \"anderes\", \"scripts\": {\"build\": \"node ../x.cjs\"}}\n"},
          {"x.cjs", markerScript}},
         {"workspace", "anderes"}},
        {"yarn-path",
         yarn,
         {"run", "build"},
         {{".yarnrc", "yarn-path \"./x.js\" # Kommentar\n"}, {"x.js", markerScript}},
         {"yarn-path", "./x.js"}},
        {"yarnPath in .yarnrc",
         yarn,
         {"run", "build"},
         {{".yarnrc", "yarnPath: ./x.js\n"}, {"x.js", markerScript}},
         {"yarnPath", "./x.js"}},
        {"yarnPath in .yarnrc.yml",
         yarn,
         {"run", "build"},
         {{".yarnrc.yml", "yarnPath: \"./x.cjs\"\n"}, {"x.cjs", markerScript}},
         {"yarnPath", "./x.cjs"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The label also names the folder, with blanks turned into dashes: "workspace" stays as it
        // is, "node options by a name" becomes "node-options-by-a-name". Each row thus has a site
        // of its own.
        const QString site = base + QStringLiteral("/") + QString::fromUtf8(c.label).replace(u' ', u'-');
        // Written before the row's own files, so that a row can replace it, as the workspace row
        // does.
        write(site + QStringLiteral("/package.json"), "{\"name\": \"s\", \"scripts\": {\"build\": \"node -e 0\"}}\n");
        for (const auto &[path, bytes] : c.files)
            write(site + u'/' + path, bytes);
        // Needed for the script-shell row, as npm starts x.sh directly. In the other rows there is
        // no such file, the call fails and its result is not looked at.
        QFile::setPermissions(site + QStringLiteral("/x.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The marker is shared by all rows and would otherwise still lie there from the one
        // before.
        QFile::remove(marker);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(site);
        process.start(c.program, c.arguments);
        // Only the end of the process is required, not success: a replaced shell or Yarn need not
        // finish the build for the marker to exist.
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_TRUE(QFileInfo::exists(marker))
            << "the tool no longer runs it: " << process.readAllStandardError().toStdString();
        // A missing file reads as empty bytes, so each row can pass all three configuration files
        // to the readers whichever of them it wrote.
        const auto read = [&site](const char *name) {
            QFile file(site + u'/' + QLatin1String(name));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        // The settings of npm and Yarn are put into one list, as either reader could report
        // something for a row.
        std::vector<Setting> shown = ScriptRun::settings(read(".npmrc"), variable);
        for (const Setting &setting : ScriptRun::yarnSettings(read(".yarnrc"), read(".yarnrc.yml")))
            shown.push_back(setting);
        // Compares the whole list, so an extra entry fails the test just as a missing one does.
        EXPECT_EQ(shown, std::vector<Setting>{c.shown});
    }
}

// Yarn 1 reads .yarnrc with a reader of its own: the real Yarn decides
// which spellings run another program, and the reader finds exactly those.
TEST(ScriptRunIntegrationTest, ReadsTheYarnrcAsTheRealYarnDoes)
{
    const QString yarn = QStringLiteral(RAVELSUND_FIXTURES_DIR "/Tools/node_modules/.bin/yarn");
    ASSERT_TRUE(QFileInfo::exists(yarn)) << "Yarn 1 of the tests' tools is needed";
    QTemporaryDir dir;
    // Serves as both the working folder and the home folder, so the one .yarnrc rewritten below is
    // what Yarn finds in either place.
    const QString site = QFileInfo(dir.path()).canonicalFilePath();
    const QString marker = site + QStringLiteral("/lief");
    QFile script(site + QStringLiteral("/x.js"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("require('fs').writeFileSync('" + marker.toUtf8() + "', 'lief');\n");
    // Writes the script out to disk before Yarn is started; the object itself lives on to the end
    // of the test.
    script.close();
    const QProcessEnvironment environment = toolEnvironment(site);
    // Includes spellings that look plausible but may have no effect, such as capitals, "=" or an
    // underscore. No expectation is noted beside them, since Yarn's own behaviour decides.
    const std::vector<QByteArray> files{
        "yarn-path \"./x.js\"\n", "yarn-path ./x.js\n",           "\"yarn-path\" \"./x.js\"\n", "yarn-path: ./x.js\n",
        "yarnPath ./x.js\n",      "  yarn-path   \"./x.js\"  \n", "yarn-path \"./x.js\" # k\n", "# yarn-path ./x.js\n",
        "YARN-PATH ./x.js\n",     "yarn-path=./x.js\n",           "yarn_path ./x.js\n",
    };
    for (const QByteArray &yarnrc : files) {
        SCOPED_TRACE(yarnrc.toStdString());
        QFile file(site + QStringLiteral("/.yarnrc"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(yarnrc);
        // Without closing, the text could still be in the buffer when Yarn reads the file.
        file.close();
        // The same marker serves each spelling, so a leftover would make an ineffective one look
        // effective.
        QFile::remove(marker);
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(site);
        // No script or package.json is needed: Yarn turns to the program named in its settings
        // before it handles the command, so even asking for the version is enough.
        process.start(yarn, {QStringLiteral("--version")});
        ASSERT_TRUE(process.waitForFinished(60000));
        const std::vector<Setting> read = ScriptRun::yarnSettings(yarnrc, {});
        // Both sides have to agree: a marker without a setting means the reader missed the
        // spelling, a setting without a marker means it reported one that Yarn ignores.
        EXPECT_EQ(QFileInfo::exists(marker), !read.empty());
        // front() must not be called on an empty vector, which is the right result for the
        // spellings Yarn ignores.
        if (!read.empty())
            EXPECT_EQ(read.front().value, QStringLiteral("./x.js"));
    }
}

// Checks the replacement rules without npm, with a lookup that knows just one name.
TEST(ScriptRunTest, EnvironmentNamesAreReplacedAsNpmReplacesThem)
{
    const auto variable = [](const QString &name) -> std::optional<QString> {
        if (name == QLatin1String("TEIL"))
            return QStringLiteral("options");
        return std::nullopt;
    };
    const auto read = [&](const QByteArray &npmrc) { return ScriptRun::settings(npmrc, variable); };
    EXPECT_EQ(read("node-${TEIL}=--a\n"), (std::vector<Setting>{{"node-options", "--a"}}));
    // With a question mark an unset name becomes nothing, so the two halves of the key join to
    // "node-options".
    EXPECT_EQ(read("node-${FEHLT?}options=--a\n"), (std::vector<Setting>{{"node-options", "--a"}}));
    // Without it an unset name stays as written. The key is then "node-${FEHLT}options", which is
    // no known setting, and the line is dropped.
    EXPECT_TRUE(read("node-${FEHLT}options=--a\n").empty());
    // A backslash before the dollar sign switches the replacement off, so this key is not a known
    // setting either.
    EXPECT_TRUE(read("node-\\${FEHLT?}options=--a\n").empty());
    // All three rules in one value: the known name gives "options", the unset one stays as
    // "${FEHLT}", and the one with a question mark vanishes, which leaves "-." at the end.
    EXPECT_EQ(read("node-options=${TEIL}-${FEHLT}-${FEHLT?}.\n"),
              (std::vector<Setting>{{"node-options", "options-${FEHLT}-."}}));
    // Repeated keys with "[]" add up instead of replacing each other and are joined by a comma.
    // The brackets are not part of the reported key.
    EXPECT_EQ(read("workspace[]=a\nworkspace[]=b\nworkspaces=true\n"),
              (std::vector<Setting>{{"workspace", "a,b"}, {"workspaces", "true"}}));
}

} // namespace

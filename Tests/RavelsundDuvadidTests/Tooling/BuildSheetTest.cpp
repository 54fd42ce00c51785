#include "Tooling/BuildSheet.h"

#include "Preview/StandInTools.h"
#include "Support/FixtureSites.h"
#include "Tooling/ToolSheetFixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

// Contains the label that siteCommand() returns during a build, here seen from a second window.
const char *const busyText = "Es läuft schon „Website bauen“ in dieser Website.";

using BuildSheetTest = ToolSheetFixture;

// Tells a missing script from an empty one: anything but a string under scripts.build gives none,
// while an empty string still counts as a script.
TEST_F(BuildSheetTest, TheBuildScriptIsReadFromPackageJson)
{
    struct Case
    {
        const char *name;
        std::optional<QString> packageJson; // none: no file
        std::optional<QString> script;
    };
    const std::vector<Case> cases{
        {"no file", std::nullopt, std::nullopt},
        {"not JSON", "{\"scripts\": ", std::nullopt},
        {"top-level array", "[{\"scripts\": {\"build\": \"astro build\"}}]", std::nullopt},
        {"no scripts", "{\"name\": \"x\"}", std::nullopt},
        {"scripts not an object", "{\"scripts\": [\"build\"]}", std::nullopt},
        {"numeric build", "{\"scripts\": {\"build\": 1}}", std::nullopt},
        {"empty build", "{\"scripts\": {\"build\": \"\"}}", QString()},
        {"build", "{\"scripts\": {\"dev\": \"astro dev\", \"build\": \"astro check && astro build\"}}",
         "astro check && astro build"},
    };
    // With the dependencies in place, the build button depends on the script alone.
    installAstro();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The file of the case before would otherwise still be there when a case wants none.
        QFile::remove(m_root + "/package.json");
        if (c.packageJson)
            write("package.json", *c.packageJson);
        // A new sheet for each case, made after the file is written, so that it reads this case's
        // content.
        BuildSheet sheet(*m_model);
        EXPECT_EQ(sheet.script(), c.script);
        if (c.script) {
            // For the empty script the label simply ends after the arrow.
            EXPECT_EQ(sheet.findChild<QLabel *>("command")->text(), "npm run build → " + *c.script);
            EXPECT_FALSE(note(&sheet, "noScript"));
        } else {
            EXPECT_FALSE(sheet.findChild<QLabel *>("command")->isVisibleTo(&sheet));
            EXPECT_EQ(note(&sheet, "noScript"), "In package.json gibt es kein Skript „build“.");
        }
        // Tests for presence, not for content: "build": "" leaves the button enabled.
        EXPECT_EQ(button(&sheet, "build")->isEnabled(), c.script.has_value());
    }
    EXPECT_EQ(BuildSheet::buildScript(std::nullopt), std::nullopt);
}

// "Bauen" runs npm's pre and post scripts too, as .npmrc tells it: the sheet
// shows every script in order and the settings that change how they run,
// never a token of the same file.
TEST_F(BuildSheetTest, EveryScriptTheBuildRunsAndTheNpmrcSettingsAreShown)
{
    installAstro();
    // The order in the file is deliberately not the order of running: postbuild stands first but
    // is listed third. predev belongs to another script and does not appear.
    write("package.json", R"({"scripts": {"postbuild": "pagefind --site dist", "build": "astro build",
                                          "prebuild": "node scripts/vorher.mjs", "predev": "x"}})");
    // Of these four lines two reach the note, written uniformly as "key = value" and joined by a
    // semicolon, whatever spacing the file used. The token and the comment stay out.
    write(".npmrc", "//registry.npmjs.org/:_authToken=npm_geheim\n"
                    "node-options = --require ./hook.cjs\n"
                    "script-shell=/bin/bash\n"
                    "; kommentar\n");
    {
        BuildSheet sheet(*m_model);
        EXPECT_EQ(sheet.findChild<QLabel *>("command")->text(),
                  "npm run build\n1. prebuild → node scripts/vorher.mjs\n2. build → astro build\n"
                  "3. postbuild → pagefind --site dist");
        EXPECT_EQ(note(&sheet, "npmrc"), "Die .npmrc der Website ändert, wie die Skripte laufen: node-options = "
                                         "--require ./hook.cjs; script-shell = /bin/bash");
        EXPECT_TRUE(button(&sheet, "build")->isEnabled());
    }
    // With scripts ignored npm runs the build script alone.
    write(".npmrc", "ignore-scripts=true\n");
    // prebuild and postbuild are still in package.json; ignore-scripts drops them from the list,
    // and with one script left the label returns to its one-line form.
    BuildSheet sheet(*m_model);
    EXPECT_EQ(sheet.findChild<QLabel *>("command")->text(), "npm run build → astro build");
    EXPECT_EQ(note(&sheet, "npmrc"), "Die .npmrc der Website ändert, wie die Skripte laufen: ignore-scripts = true");
    QFile::remove(m_root + "/.npmrc");
    BuildSheet plain(*m_model);
    EXPECT_FALSE(note(&plain, "npmrc"));
}

// A Yarn site's settings can run another program in Yarn's place, and
// .npmrc can name its settings through the environment or hand the build to
// another workspace package: the sheet shows each.
TEST_F(BuildSheetTest, SettingsThatRunOtherCodeAreShown)
{
    installAstro();
    write("package.json", R"({"scripts": {"build": "astro build"}})");
    // The lockfile's presence is enough to make this a Yarn site; it needs no content.
    write("yarn.lock", "");
    write(".yarnrc", "yarn-path \"./.yarn/x.js\"\n");
    // The variable is not set, and the question mark makes an unset one expand to nothing, so the
    // key reads node-options. A search for the literal key in the file would miss it.
    write(".npmrc", "node-${RAVELSUND_NIE_GESETZT?}options=--require ./x.cjs\nworkspace=anderes\n");
    BuildSheet sheet(*m_model);
    EXPECT_EQ(note(&sheet, "npmrc"),
              "Die .npmrc der Website ändert, wie die Skripte laufen: node-options = --require ./x.cjs; workspace = "
              "anderes\nDie Yarn-Einstellungen der Website lassen ein anderes Programm statt Yarn laufen: yarn-path = "
              "./.yarn/x.js");
    // With both files gone, the next sheet can only report what the newer settings file says.
    QFile::remove(m_root + "/.npmrc");
    QFile::remove(m_root + "/.yarnrc");
    write(".yarnrc.yml", "nodeLinker: node-modules\nyarnPath: .yarn/releases/x.cjs\n");
    BuildSheet modern(*m_model);
    // Without an npm part the Yarn sentence stands alone, with no empty line before it. nodeLinker
    // starts no other program and is left out.
    EXPECT_EQ(note(&modern, "npmrc"),
              "Die Yarn-Einstellungen der Website lassen ein anderes Programm statt Yarn laufen: yarnPath = "
              ".yarn/releases/x.cjs");
}

// A package folder under node_modules is not enough. The sheet wants the launcher in
// node_modules/.bin, and until it is there the build stays disabled although a script exists.
TEST_F(BuildSheetTest, DependenciesCountOnlyWithTheAstroLauncher)
{
    write("package.json", R"({"scripts": {"build": "astro build"}})");
    QDir().mkpath(m_root + "/node_modules/astro");
    {
        BuildSheet sheet(*m_model);
        EXPECT_FALSE(sheet.hasNodeModules());
        EXPECT_EQ(note(&sheet, "modules"),
                  "Die Abhängigkeiten sind nicht installiert. Zuerst unter „Umgebung prüfen …“ installieren.");
        EXPECT_FALSE(button(&sheet, "build")->isEnabled());
    }
    installAstro();
    BuildSheet sheet(*m_model);
    EXPECT_TRUE(sheet.hasNodeModules());
    EXPECT_FALSE(note(&sheet, "modules"));
    EXPECT_TRUE(button(&sheet, "build")->isEnabled());
    // The fresh sheet: no output, its buttons, its size.
    EXPECT_EQ(shownOutput(&sheet), "");
    EXPECT_EQ(button(&sheet, "close")->text(), "Abbrechen");
    EXPECT_EQ(button(&sheet, "build")->text(), "Bauen");
    // The height without output; once a run has printed something the sheet is 520 high.
    EXPECT_EQ(sheet.size(), QSize(560, 280));
    EXPECT_EQ(sheet.findChild<QLabel *>("footer")->text(),
              "Baut die Website nach dist/, wie vor dem Hochladen – mit allem, was beim Build entsteht (z. B. dem "
              "Suchindex von Pagefind, den die Vorschau dann verwendet). Es wird nichts hochgeladen.");
}

// No case is negative, so half away from zero means up here. 2500 ms gives 3 where rounding half
// to even would give 2, and 2499 ms stays at 2.
TEST_F(BuildSheetTest, SecondsAreRoundedHalfAwayFromZero)
{
    const std::vector<std::pair<qint64, int>> cases{{0, 0}, {400, 0}, {499, 0}, {500, 1}, {2500, 3}, {2499, 2}, {61500, 62}};
    for (const auto &[ms, seconds] : cases)
        EXPECT_EQ(BuildSheet::roundedSeconds(ms), seconds) << ms;
}

// A stand-in npm that prints what the test asks for: the sheet's own run,
// its output, its heights and its marker.
class BuildSheetRunTest : public BuildSheetTest
{
protected:
    void SetUp() override
    {
        BuildSheetTest::SetUp();
        write("package.json", R"({"scripts": {"build": "astro build"}})");
        installAstro();
        // Records its arguments first, then prints the numbers 1 to STANDIN_LINES, waits for the
        // release file if STANDIN_HOLD is set, and exits with STANDIN_EXIT or 0. Because the call
        // is recorded before the wait, a test can tell that npm has started while it is still
        // held.
        writeScript(QDir(qEnvironmentVariable("RAVELSUND_TEST_PATH")).filePath("npm"), R"(#!/bin/bash
echo "$*" >> "$STANDIN_RECORD/npm-calls"
if [ -n "$STANDIN_LINES" ]; then seq 1 "$STANDIN_LINES"; fi
while [ -n "$STANDIN_HOLD" ] && [ ! -e "$STANDIN_RECORD/release" ]; do sleep 0.05; done
exit "${STANDIN_EXIT:-0}"
)");
    }
    // The variables belong to the whole test process, so one left set would steer the npm of the
    // tests that follow.
    void TearDown() override
    {
        qunsetenv("STANDIN_LINES");
        qunsetenv("STANDIN_HOLD");
        qunsetenv("STANDIN_EXIT");
        BuildSheetTest::TearDown();
    }

    // As a member it is constructed before SetUp and outlives TearDown.
    StandInTools m_tools;
};

TEST_F(BuildSheetRunTest, OutputKeepsFourHundredLinesAndShowsTheLastTwoHundred)
{
    // 400 numbers and the echoed command make 401 lines, one more than the log keeps, so the
    // oldest goes.
    qputenv("STANDIN_LINES", "400");
    BuildSheet sheet(*m_model);
    awaitTask(sheet.run());
    // The echo line and 400 lines: the echo line went.
    ASSERT_EQ(sheet.log().size(), 400);
    EXPECT_EQ(sheet.log().at(0), "1");
    EXPECT_EQ(sheet.log().at(399), "400");
    QStringList expected;
    // The last 200 of the 400 kept lines are the numbers 201 to 400.
    for (int i = 201; i <= 400; ++i)
        expected << QString::number(i);
    EXPECT_EQ(shownOutput(&sheet), expected.join('\n'));
    EXPECT_EQ(sheet.size(), QSize(560, 520));

    // 399 numbers and the echoed command fill the log exactly, so the command stays first. This
    // also shows that a second run starts with an emptied log.
    qputenv("STANDIN_LINES", "399");
    awaitTask(sheet.run());
    ASSERT_EQ(sheet.log().size(), 400);
    EXPECT_EQ(sheet.log().at(0), "$ npm run build");
    EXPECT_EQ(m_tools.record("npm-calls"), "run build\nrun build\n");
}

TEST_F(BuildSheetRunTest, SuccessAndFailureChangeRowsButtonsAndStatus)
{
    BuildSheet sheet(*m_model);
    awaitTask(sheet.run());
    EXPECT_TRUE(sheet.finished());
    EXPECT_EQ(sheet.seconds(), 0);
    EXPECT_EQ(note(&sheet, "success"), "Gebaut in 0 s.");
    EXPECT_EQ(m_model->status(), "Website gebaut");
    EXPECT_EQ(button(&sheet, "close")->text(), "Fertig");
    EXPECT_EQ(button(&sheet, "build")->text(), "Erneut bauen");
    EXPECT_EQ(shownOutput(&sheet), "$ npm run build");
    EXPECT_FALSE(m_model->siteCommand());

    // The same sheet runs again, so the failure has to take back everything the success had set:
    // the note, the button texts and finished().
    qputenv("STANDIN_EXIT", "2");
    // A marker text of the test's own: a failed build must leave the status as it found it.
    m_model->setStatus("vorher");
    awaitTask(sheet.run());
    EXPECT_FALSE(sheet.finished());
    EXPECT_EQ(sheet.error(), "Der Build ist fehlgeschlagen (Exit 2). Die Ursache steht meist in den letzten Zeilen der Ausgabe.");
    EXPECT_EQ(note(&sheet, "error"), sheet.error());
    EXPECT_FALSE(note(&sheet, "success"));
    EXPECT_EQ(m_model->status(), "vorher");
    EXPECT_EQ(button(&sheet, "close")->text(), "Abbrechen");
    EXPECT_EQ(button(&sheet, "build")->text(), "Bauen");
    // A failed build can be tried again at once.
    EXPECT_TRUE(button(&sheet, "build")->isEnabled());
    EXPECT_FALSE(m_model->siteCommand());
}

TEST_F(BuildSheetRunTest, TheMarkerBlocksEveryWindowOfTheSiteButNotItsOwnLabel)
{
    qputenv("STANDIN_HOLD", "1");
    BuildSheet sheet(*m_model);
    auto other = makeModel();
    // The trailing slash spells the same folder differently; both models must still share one
    // marker.
    other->setRoot(m_root + "/");
    BuildSheet otherSheet(*other);
    // Both sheets can build beforehand, so the later refusal comes from the running build.
    EXPECT_TRUE(button(&otherSheet, "build")->isEnabled());

    bool ended = false;
    // The sheet and the flag are passed as parameters because a coroutine copies those into its
    // frame. Captures would live in the temporary lambda, which is gone after this statement while
    // the coroutine is still suspended.
    auto running = [](BuildSheet *building, bool *done) -> QCoro::Task<> {
        co_await building->run();
        *done = true;
    }(&sheet, &ended);
    // Waiting for the recorded call as well as for running() ensures that npm is really being held
    // when the checks below begin.
    ASSERT_TRUE(waitUntil([&] { return sheet.running() && !m_tools.record("npm-calls").isEmpty(); }));
    EXPECT_EQ(m_model->siteCommand(), "Website bauen");
    // Its own sheet: running, no label, nothing to press.
    EXPECT_FALSE(note(&sheet, "busy"));
    EXPECT_FALSE(button(&sheet, "build")->isEnabled());
    EXPECT_FALSE(button(&sheet, "close")->isEnabled());
    // isVisibleTo asks whether the bar would show if the sheet did; the test does not show the
    // sheet itself.
    EXPECT_TRUE(sheet.findChild<QWidget *>("progress")->isVisibleTo(&sheet));
    // Escape does not close a running build.
    QSignalSpy rejected(&sheet, &QDialog::rejected);
    sheet.reject();
    EXPECT_EQ(rejected.count(), 0);
    // The other window on the same folder.
    EXPECT_EQ(note(&otherSheet, "busy"), busyText);
    EXPECT_FALSE(button(&otherSheet, "build")->isEnabled());
    // Returns although the first build is still held: run() gives up at the marker without writing
    // to its log or starting npm.
    awaitTask(otherSheet.run());
    EXPECT_TRUE(otherSheet.log().isEmpty());
    EXPECT_EQ(m_tools.record("npm-calls"), "run build\n");

    m_tools.release();
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    // The other sheet notices the end by itself, without being constructed again.
    EXPECT_FALSE(note(&otherSheet, "busy"));
    EXPECT_TRUE(button(&otherSheet, "build")->isEnabled());
}

// Needs an entry to edit, so it opens a copied site in a model of its own. The first build
// supplies the output and the finished state that the second, failing attempt must leave alone.
TEST_F(BuildSheetTest, AFailedSaveKeepsTheEarlierOutputAndRunsNothing)
{
    StandInTools tools;
    const QString site = copySite("blog");
    auto model = makeModel();
    openSite(*model, site);
    writeText(site + "/node_modules/.bin/astro", "#!/bin/sh\n");
    BuildSheet sheet(*model);
    ASSERT_TRUE(sheet.canRun());
    awaitTask(sheet.run());
    ASSERT_TRUE(sheet.finished());
    const QString earlier = shownOutput(&sheet);
    ASSERT_FALSE(earlier.isEmpty());

    const QString path = "src/content/blog/hallo-welt.md";
    model->setSelectedEntry(path);
    // Loading finishes later, in the event loop. Once draft and loaded data agree there are no
    // changes, so those asserted below come from setBody.
    ASSERT_TRUE(waitUntil([&] { return !model->loadedText().isEmpty() && model->draft() == model->loadedData(); }));
    model->setBody(model->body() + "\nNeu.");
    ASSERT_TRUE(model->hasChanges());
    ASSERT_TRUE(breakEntryFile(site + "/" + path)); // the save fails
    // run() saves unsaved changes before it builds. When that fails it stops before clearing the
    // log and before calling npm, and takes over the model's message as its own error.
    awaitTask(sheet.run());
    ASSERT_TRUE(model->hasChanges());
    ASSERT_TRUE(model->errorMessage());
    EXPECT_EQ(sheet.error(), model->errorMessage());
    EXPECT_EQ(shownOutput(&sheet), earlier);
    EXPECT_TRUE(sheet.finished());
    // The one recorded call is that of the first, successful run.
    EXPECT_EQ(tools.record("npm-calls").count("run build"), 1);
}

} // namespace

namespace {

// The real build script of a copy of the blog site, with its installed
// packages linked in.
class BuildSheetIntegration : public ToolSheetFixture
{
protected:
    void SetUp() override
    {
        ToolSheetFixture::SetUp();
        m_site = m_folder.filePath("blog");
        QDir().mkpath(m_site);
        QString reason;
        // A fatal failure in SetUp keeps the test body from running, so a site that could not be
        // copied is reported with its reason.
        ASSERT_TRUE(copyFixtureSite("blog", m_site, true, &reason)) << reason.toStdString();
        // From here on the model, and each sheet made from it, works on the copy and not on
        // m_root.
        m_model->setRoot(m_site);
    }

    QString m_site;
};

TEST_F(BuildSheetIntegration, TheSiteBuildsAndABrokenImportFailsWithItsLastLines)
{
    BuildSheet sheet(*m_model);
    ASSERT_TRUE(sheet.canRun());
    EXPECT_EQ(sheet.findChild<QLabel *>("command")->text(), "npm run build → astro build");
    awaitTask(sheet.run());
    ASSERT_TRUE(sheet.finished()) << sheet.log().lines().join('\n').toStdString();
    EXPECT_EQ(sheet.log().at(0), "$ npm run build");
    ASSERT_TRUE(sheet.seconds());
    // A real build takes a different time on each machine, so the expected text is formed from the
    // sheet's own value.
    EXPECT_EQ(note(&sheet, "success"), QString("Gebaut in %1 s.").arg(*sheet.seconds()));
    EXPECT_EQ(m_model->status(), "Website gebaut");
    EXPECT_TRUE(QFileInfo::exists(m_site + "/dist/index.html"));

    // A page that imports a component which does not exist, so the build cannot resolve it and
    // exits with 1.
    writeText(m_site + "/src/pages/kaputt.astro", "---\nimport Fehlt from '../components/Fehlt.astro';\n---\n<Fehlt />\n");
    awaitTask(sheet.run());
    EXPECT_FALSE(sheet.finished());
    ASSERT_TRUE(sheet.error());
    EXPECT_TRUE(sheet.error()->startsWith("Der Build ist fehlgeschlagen (Exit 1). ")) << sheet.error()->toStdString();
    EXPECT_TRUE(sheet.log().lines().join('\n').contains("Fehlt.astro")) << sheet.log().lines().join('\n').toStdString();
    // The error text points to the last lines of the output, so the visible part must reach the
    // end of the log.
    EXPECT_TRUE(shownOutput(&sheet).endsWith(sheet.log().lines().constLast()));
    EXPECT_FALSE(note(&sheet, "success"));
    EXPECT_FALSE(m_model->siteCommand());
}

} // namespace

namespace {

// A site on pnpm or yarn builds with its own manager: through corepack when
// the manager itself is not installed.
TEST_F(BuildSheetRunTest, TheSiteOwnManagerRunsTheBuild)
{
    const QDir bin(qEnvironmentVariable("RAVELSUND_TEST_PATH"));
    for (const char *program : {"pnpm", "yarn", "corepack"})
        writeScript(bin.filePath(program), QByteArray("#!/bin/bash\necho \"") + program
                                               + " $*\" >> \"$STANDIN_RECORD/manager-calls\"\n");
    struct Case
    {
        const char *lockfile;
        const char *remove; // a manager that is not installed
        QString label;
        QString calls;
    } cases[] = {
        {"pnpm-lock.yaml", nullptr, "pnpm run build → astro build", "pnpm run build\n"},
        {"yarn.lock", nullptr, "yarn run build → astro build", "yarn run build\n"},
        {"pnpm-lock.yaml", "pnpm", "pnpm run build → astro build", "corepack pnpm run build\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lockfile);
        // Both lockfiles go first, so that the one written below alone decides the manager.
        QFile::remove(m_root + "/pnpm-lock.yaml");
        QFile::remove(m_root + "/yarn.lock");
        QFile::remove(m_tools.recordPath("manager-calls"));
        write(c.lockfile, "");
        // The program is not written again afterwards, so the case that removes pnpm must come
        // after the one that calls it directly.
        if (c.remove)
            QFile::remove(bin.filePath(c.remove));
        BuildSheet sheet(*m_model);
        // The label names the site's manager even when corepack starts it.
        EXPECT_EQ(sheet.findChild<QLabel *>("command")->text(), c.label);
        awaitTask(sheet.run());
        EXPECT_EQ(m_tools.record("manager-calls"), c.calls);
        EXPECT_TRUE(m_tools.record("npm-calls").isEmpty());
    }
}

} // namespace

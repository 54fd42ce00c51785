/*
 * Drives the sheet that adds Astro integrations, and the build sheet beside it, through their
 * input, their notes and real child processes. The fixtures build on one another: the first writes
 * a small site, the next puts shell scripts in place of npx and node, and the third opens a copied
 * blog site in a fresh model. Tests then set STANDIN_ variables, await run() and compare the
 * sheet's log with the calls the scripts recorded. Those variables and the registry setting
 * outlive a single object, so the fixtures clear them again. The last case calls the real npx
 * instead and builds the result.
 */
#include "Model/Preview/SitePreview.h"
#include "Model/Document/SiteBackups.h"
#include "Tooling/IntegrationSheet.h"

#include "Foundation/DetachedTask.h"
#include "Model/Preview/DuvadidServer.h"
#include "Model/Preview/EnvironmentCheck.h"
#include "Platform/HelpButton.h"
#include "Preview/StandInTools.h"
#include "Support/LoopbackHttpServer.h"
#include "Tooling/BuildSheet.h"
#include "Tooling/ToolSheetFixture.h"
#include "Window/ContentView.h"

#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QTest>
#include <QSettings>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

// The site of the presence cases: @astrojs/mdx declared and quoted in the
// configuration, @astrojs/sitemap declared only.
class IntegrationSheetTest : public ToolSheetFixture
{
protected:
    void SetUp() override
    {
        // The base fixture has to come first, because the writes below go into the site that it
        // prepares.
        ToolSheetFixture::SetUp();
        write("package.json", R"({"dependencies": {"astro": "5.18.2", "@astrojs/mdx": "^4.0.0", "@astrojs/sitemap": "^3.0.0"}})");
        write("astro.config.mjs", "import mdx from '@astrojs/mdx';\nexport default { integrations: [mdx()] };\n");
        installAstro();
    }

    // Asks isVisibleTo() and not isVisible(), because most sheets here are never shown and
    // isVisible() would then be false for every row. The result joins the row's symbol name and
    // its label with a space, so one comparison covers icon and wording.
    static QStringList presenceTexts(const IntegrationSheet &sheet)
    {
        QStringList texts;
        for (const QWidget *row : sheet.findChildren<QWidget *>("presenceRow")) {
            if (row->isVisibleTo(&sheet))
                texts << row->property("symbol").toString() + " " + row->findChild<QLabel *>("text")->text();
        }
        return texts;
    }
};

TEST_F(IntegrationSheetTest, TypedNamesShowWhatTheCommandWillDoWithThem)
{
    struct Case
    {
        QString input;
        QStringList labels;
        QStringList toRun;
        bool invalid;
    };
    // A configured name is dropped from the run: "mdx, @astrojs/react" leaves only @astrojs/react.
    // A version keeps it in, so "mdx@3" runs although mdx is configured. A package that is
    // declared but not configured runs too and gets an info row, while an unknown one such as vue
    // runs without a row. One bad part, a capital letter or a tab as separator, empties both lists
    // for the whole input. Blank input is empty but not invalid.
    const std::vector<Case> cases{
        {"", {}, {}, false},
        {"   ", {}, {}, false},
        {"mdx, @astrojs/react",
         {"checkmark.circle mdx ist schon eingerichtet (@astrojs/mdx) – wird übersprungen."},
         {"@astrojs/react"},
         false},
        {"mdx@3",
         {"checkmark.circle mdx@3: @astrojs/mdx ist schon eingerichtet – wird auf die angegebene Version gebracht."},
         {"mdx@3"},
         false},
        {"sitemap vue",
         {"info.circle sitemap: @astrojs/sitemap ist installiert, steht aber nicht in astro.config – wird eingetragen."},
         {"sitemap", "vue"},
         false},
        {"mdx", {"checkmark.circle mdx ist schon eingerichtet (@astrojs/mdx) – wird übersprungen."}, {}, false},
        {"mdx React", {}, {}, true},
        {"mdx\tvue", {}, {}, true},
    };
    // One sheet serves all cases in turn, so a row or note left over from the previous input would
    // fail the next comparison.
    IntegrationSheet sheet(*m_model);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        sheet.setInput(c.input);
        EXPECT_EQ(presenceTexts(sheet), c.labels);
        EXPECT_EQ(sheet.toRun(), c.toRun);
        EXPECT_EQ(note(&sheet, "invalid"),
                  c.invalid ? std::optional<QString>("Nur npm-Paketnamen, getrennt durch Leerzeichen (z. B. mdx, "
                                                     "@astrojs/react).")
                            : std::nullopt);
        EXPECT_EQ(button(&sheet, "add")->isEnabled(), !c.toRun.isEmpty());
    }

    // Without the site's Astro nothing can run.
    QFile::remove(m_root + "/node_modules/.bin/astro");
    // The name vue passed in the cases above, so the refusal here comes from the removed program
    // alone.
    sheet.setInput("vue");
    EXPECT_FALSE(sheet.canRun());
    EXPECT_EQ(note(&sheet, "modules"),
              "Die Abhängigkeiten sind nicht installiert. Zuerst unter „Umgebung prüfen …“ installieren.");
}

TEST_F(IntegrationSheetTest, SuggestionsAddTheirNameOnceAndConfiguredOnesAreDisabled)
{
    IntegrationSheet sheet(*m_model);
    QMenu *menu = sheet.suggestionsMenu();
    ASSERT_EQ(menu->actions().size(), 12);
    // Looks an action up by its data, the bare name, because the visible text also carries a
    // description or the remark that it is configured. The cast gives both returns the type
    // QAction *, which the deduced return type of the lambda requires. The callers use the result
    // unchecked, so a name missing from the menu would crash the test.
    const auto item = [menu](const QString &name) {
        for (QAction *action : menu->actions()) {
            if (action->data().toString() == name)
                return action;
        }
        return static_cast<QAction *>(nullptr);
    };
    EXPECT_EQ(menu->actions().at(0)->text(), "mdx – schon eingerichtet");
    EXPECT_FALSE(item("mdx")->isEnabled());
    EXPECT_EQ(item("sitemap")->text(), "sitemap – sitemap.xml erzeugen");
    EXPECT_EQ(menu->actions().at(11)->text(), "cloudflare – Adapter für Cloudflare");

    // The separator depends on how the text ends: after "mdx," only a space is put before react,
    // and the later vue also gets just a space, which gives "mdx, react vue".
    sheet.setInput("mdx,");
    item("react")->trigger();
    EXPECT_EQ(sheet.input(), "mdx, react");
    item("react")->trigger();
    EXPECT_EQ(sheet.input(), "mdx, react");
    // This action is disabled and its name is already in the field, so the text has to stay as it
    // is.
    item("mdx")->trigger();
    EXPECT_EQ(sheet.input(), "mdx, react");
    item("vue")->trigger();
    EXPECT_EQ(sheet.input(), "mdx, react vue");
    // Computed once per sheet: a later change of the site does not show.
    write("astro.config.mjs", "import sitemap from '@astrojs/sitemap';\n");
    // The rewritten configuration quotes only sitemap. The row for typed names follows the file as
    // it is now, while the menu action keeps the state from when the sheet was made and stays
    // enabled.
    sheet.setInput("sitemap");
    EXPECT_EQ(presenceTexts(sheet), QStringList{"checkmark.circle sitemap ist schon eingerichtet (@astrojs/sitemap) – "
                                                "wird übersprungen."});
    EXPECT_TRUE(item("sitemap")->isEnabled());
}

TEST_F(IntegrationSheetTest, NamesFromTheTransferSheetFooterHelpAndSize)
{
    IntegrationSheet sheet(*m_model, {"react", "vue"});
    EXPECT_EQ(sheet.input(), "react vue");
    EXPECT_EQ(sheet.toRun(), (QStringList{"react", "vue"}));
    EXPECT_TRUE(button(&sheet, "add")->isEnabled());
    EXPECT_EQ(sheet.size(), QSize(520, 320));
    EXPECT_EQ(sheet.findChild<QLineEdit *>("names")->placeholderText(), "z. B. mdx sitemap");
    EXPECT_EQ(sheet.findChild<HelpButton *>()->path(), "installation/astro/");
    const QString first = "Führt „npx astro add“ in der Website aus: installiert die Pakete und trägt sie in die "
                          "Astro-Konfiguration ein. Die Pakete kommen aus der npm-Registry, ihre Installationsskripte "
                          "laufen mit deinen Rechten – nur Integrationen hinzufügen, denen du vertraust. ";
    EXPECT_EQ(sheet.footer(), first + "package.json und astro.config werden vorher gesichert (Website → Sicherungen "
                                      "im Dateimanager zeigen).");
    // The footer follows the model's mode even after the sheet was made; only the part after the
    // shared first text changes.
    m_model->setMode(SiteMode::Git);
    EXPECT_EQ(sheet.footer(), first + "Die Änderungen an package.json und astro.config kommen beim nächsten "
                                      "Veröffentlichen mit.");
}

// The registry of the environment check answers from the loopback.
class RegistrySetting
{
public:
    // The handler gives the same answer to any request. The base address is only known once the
    // server member exists, so it is written to the settings here.
    RegistrySetting()
    {
        m_server.setHandler([](const RecordedRequest &) {
            return FakeResponse::json(200, R"({"version":"5.18.2","engines":{"node":">=18.17.1"}})");
        });
        QSettings().setValue("npm.registryBase", m_server.base().toString());
    }
    // QSettings outlives the object, so the entry is removed. The destructor body runs before
    // m_server is destroyed, so the setting never names a server that is already gone.
    ~RegistrySetting() { QSettings().remove("npm.registryBase"); }

private:
    LoopbackHttpServer m_server;
};

// A stand-in npx beside the stand-in npm and node: "astro add" rewrites
// package.json and the configuration, creates tsconfig.json and exits with
// STANDIN_ADD_EXIT; "astro sync" exits with STANDIN_SYNC_EXIT. Without
// "--no-install" it refuses.
class IntegrationRunTest : public IntegrationSheetTest
{
protected:
    void SetUp() override
    {
        IntegrationSheetTest::SetUp();
        const QDir bin(qEnvironmentVariable("RAVELSUND_TEST_PATH"));
        // The environment check asks node for its version; the server
        // stand-in would keep it waiting.
        QFile::rename(bin.filePath("node"), bin.filePath("node-server"));
        // The wrapper answers --version itself and hands other calls to the renamed script beside
        // it. With exec that script takes over the process instead of running as a child of the
        // shell. The version lies within the range >=18.17.1 that RegistrySetting reports.
        writeScript(bin.filePath("node"), R"(#!/bin/bash
[ "$1" = "--version" ] && { echo v20.19.2; exit 0; }
exec "$(dirname "$0")/node-server" "$@"
)");
        // The files are named relative to the working directory, so the command must be started in
        // the site. The hold loop comes after the files are changed and before the exit, so a held
        // command has already altered them. Any subcommand other than add and sync ends with exit
        // 3.
        writeScript(bin.filePath("npx"), R"(#!/bin/bash
echo "$*" >> "$STANDIN_RECORD/npx-calls"
[ "$1" = "--no-install" ] && [ "$2" = astro ] || { echo "lädt nichts herunter"; exit 9; }
case "$3" in
  add)
    echo "✔ Resolving packages..."
    printf '{"dependencies": {"astro": "5.18.2", "@astrojs/vue": "^5.0.0"}}\n' > package.json
    echo "import vue from '@astrojs/vue';" >> astro.config.mjs
    [ -e tsconfig.json ] || echo '{"neu": true}' > tsconfig.json
    while [ -n "$STANDIN_HOLD" ] && [ ! -e "$STANDIN_RECORD/release" ]; do sleep 0.05; done
    exit "${STANDIN_ADD_EXIT:-0}" ;;
  sync) echo "Synced content"; exit "${STANDIN_SYNC_EXIT:-0}" ;;
esac
exit 3
)");
    }
    void TearDown() override
    {
        // Environment variables belong to the whole process and would otherwise reach the scripts
        // of the next test.
        for (const char *name : {"STANDIN_ADD_EXIT", "STANDIN_SYNC_EXIT", "STANDIN_HOLD"})
            qunsetenv(name);
        // Stops the server while the model still exists and before the base fixture cleans up.
        m_model->preview()->duvadid()->shutdown();
        IntegrationSheetTest::TearDown();
    }

    // A file that cannot be opened gives an empty array, so a missing file and an empty one look
    // alike to the caller.
    QByteArray bytes(const QString &path) const
    {
        QFile file(m_root + "/" + path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A failed ASSERT_TRUE leaves only this helper, not the calling test, and needs a function
    // that returns void.
    void writeBytes(const QString &path, const QByteArray &data)
    {
        QFile file(m_root + "/" + path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(data);
    }
    // Waits only until the state is no longer starting, which a failed start satisfies as well. A
    // test that needs a running server has to check for that itself.
    void startPreview()
    {
        runDetachedStart();
        ASSERT_TRUE(waitUntil([&] { return m_model->preview()->duvadid()->state().kind != DuvadidServer::State::Kind::starting; }));
    }
    void runDetachedStart();
    // Counts the argument dev with a space on either side in the recorded calls. Version queries
    // are answered by the wrapper and do not add to the count.
    int serverStarts() const { return int(m_tools.record("node-calls").count(" dev ")); }

    StandInTools m_tools;
    RegistrySetting m_registry;
};

void IntegrationRunTest::runDetachedStart()
{
    // Dereferences root(), so the model must have a site before this is called.
    runDetached(m_model->preview()->duvadid()->start(*m_model->root()), {});
}

TEST_F(IntegrationRunTest, AFailedAddPutsTheFilesBackByteForByteAndKeepsNewOnes)
{
    // Bytes that no text round trip keeps: CR LF, no final line feed, and a
    // byte that is not UTF-8.
    const QByteArray packageJson = "{\r\n  \"dependencies\": {\"astro\": \"5.18.2\"}\r\n}";
    const QByteArray config = "export default {};\n// \xff\n";
    writeBytes("package.json", packageJson);
    writeBytes("astro.config.mjs", config);
    writeBytes("package-lock.json", "{}\n");
    const QString backups = m_folder.filePath("sicherungen");
    // Has to be set before the run, since the run makes the backups that are checked below.
    m_model->backups()->setBackupRoot(backups);
    startPreview();
    ASSERT_EQ(m_model->preview()->duvadid()->state().kind, DuvadidServer::State::Kind::running);
    // Empty at this point, so that the filled result after the run shows that the run itself
    // started the check.
    ASSERT_TRUE(m_model->preview()->environment()->site().empty());

    qputenv("STANDIN_ADD_EXIT", "1");
    IntegrationSheet sheet(*m_model, {"vue"});
    awaitTask(sheet.run());
    EXPECT_EQ(sheet.error(), "astro add ist fehlgeschlagen (Exit 1). package.json und Konfiguration sind wieder wie vorher.");
    EXPECT_EQ(note(&sheet, "error"), sheet.error());
    EXPECT_EQ(bytes("package.json"), packageJson);
    EXPECT_EQ(bytes("astro.config.mjs"), config);
    // The failed command created this file. Putting the old files back does not delete it.
    EXPECT_EQ(bytes("tsconfig.json"), "{\"neu\": true}\n");
    // The log shows the name in quotes, while the script records its arguments after the quotes
    // are gone. The record holds a single line, so no astro sync follows a failed add.
    EXPECT_EQ(sheet.log().at(0), "$ npx --no-install astro add 'vue' --yes");
    EXPECT_EQ(m_tools.record("npx-calls"), "--no-install astro add vue --yes\n");
    // Backed up before the command, as they were.
    for (const QString &path : {"package.json", "astro.config.mjs", "package-lock.json"})
        EXPECT_TRUE(m_model->backups()->backedUp().contains(path)) << path.toStdString();
    EXPECT_FALSE(sheet.finished());
    EXPECT_TRUE(button(&sheet, "add")->isEnabled());
    EXPECT_TRUE(sheet.findChild<QLineEdit *>("names")->isEnabled());
    EXPECT_FALSE(m_model->siteCommand());
    // The preview that ran is started again; the check ran again.
    EXPECT_TRUE(waitUntil([&] { return serverStarts() == 2; }));
    EXPECT_FALSE(m_model->preview()->environment()->site().empty());
    // The sheet is 320 high before a run and 540 once it has a log.
    EXPECT_EQ(sheet.size(), QSize(520, 540));
}

TEST_F(IntegrationRunTest, ASecondWindowWaitsWhileTheCommandRuns)
{
    qputenv("STANDIN_HOLD", "1");
    IntegrationSheet sheet(*m_model, {"vue"});
    // A second model on the same folder stands for the second window. Its sheets have to notice a
    // command that was started through the first model.
    auto other = makeModel();
    other->setRoot(m_root);
    IntegrationSheet otherIntegration(*other, {"react"});
    BuildSheet otherBuild(*other);
    write("package.json", R"({"scripts": {"build": "astro build"}})");

    bool ended = false;
    // The lambda is a temporary that is gone after this statement, while its coroutine is still
    // suspended. Captures would dangle then, but parameters are copied into the coroutine frame.
    // The sheet and the flag are passed as pointers and must outlive the run.
    auto running = [](IntegrationSheet *adding, bool *done) -> QCoro::Task<> {
        co_await adding->run();
        *done = true;
    }(&sheet, &ended);
    // The script records its call before it enters the hold loop, so an entry here means that the
    // command has begun and cannot end before release().
    ASSERT_TRUE(waitUntil([&] { return !m_tools.record("npx-calls").isEmpty(); }));
    EXPECT_FALSE(note(&sheet, "busy"));
    EXPECT_FALSE(sheet.findChild<QLineEdit *>("names")->isEnabled());
    EXPECT_FALSE(button(&sheet, "close")->isEnabled());
    const QString busy = "Es läuft schon „Integration hinzufügen“ in dieser Website.";
    EXPECT_EQ(note(&otherIntegration, "busy"), busy);
    EXPECT_EQ(note(&otherBuild, "busy"), busy);
    EXPECT_FALSE(button(&otherIntegration, "add")->isEnabled());
    EXPECT_FALSE(button(&otherBuild, "build")->isEnabled());
    // While the other command runs, run() returns without starting anything, and the empty log
    // shows it.
    awaitTask(otherIntegration.run());
    EXPECT_TRUE(otherIntegration.log().isEmpty());

    m_tools.release();
    ASSERT_TRUE(waitUntil([&] { return ended; }));
    EXPECT_TRUE(button(&otherIntegration, "add")->isEnabled());
    // One add and one sync, both for vue: the refused run for react never reached npx.
    EXPECT_EQ(m_tools.record("npx-calls"), "--no-install astro add vue --yes\n--no-install astro sync\n");
}

TEST_F(IntegrationRunTest, ReturnInTheFieldStartsARunOnlyWhenOneMayStart)
{
    IntegrationSheet sheet(*m_model);
    sheet.show();
    auto *field = sheet.findChild<QLineEdit *>("names");
    field->setFocus();
    // The configured mdx leaves nothing to run, so Return must neither start a command nor close
    // the dialog. Processing the events gives a wrongly started run the chance to show.
    QTest::keyClicks(field, "mdx");
    QTest::keyClick(field, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(sheet.running());
    EXPECT_TRUE(sheet.isVisible());

    field->setText("vue");
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return sheet.finished() && !sheet.running(); }));
    EXPECT_EQ(m_tools.record("npx-calls"), "--no-install astro add vue --yes\n--no-install astro sync\n");
    // With the run finished, Escape may close the sheet.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_FALSE(sheet.isVisible());
}

// A real site, opened: the reload after a successful add, or the status text
// while edits are unsaved.
class IntegrationSiteTest : public IntegrationRunTest
{
protected:
    void SetUp() override
    {
        IntegrationRunTest::SetUp();
        m_site = copySite("blog");
        writeStandInAstro(m_site);
        // Replaces the model of the base fixtures, so the helpers and TearDown() that go through
        // m_model now act on the blog site and its server.
        m_model = makeModel();
        openSite(*m_model, m_site);
    }

    QString m_site;
};

TEST_F(IntegrationSiteTest, ASuccessfulAddReloadsTheSiteAndLeavesAStoppedPreviewStopped)
{
    // Written after the site was opened, so its title can only appear in the model through a
    // reload.
    writeText(m_site + "/src/content/blog/nach-dem-hinzufuegen.md", "---\ntitle: Danach\n---\nText\n");
    // Only the sync fails. The add still counts as finished and the site is reloaded, but the
    // sheet reports exit code 4 as an error.
    qputenv("STANDIN_SYNC_EXIT", "4");
    IntegrationSheet sheet(*m_model, {"mdx", "sitemap"});
    awaitTask(sheet.run());
    EXPECT_TRUE(sheet.finished());
    EXPECT_EQ(m_model->status(), "Hinzugefügt: mdx, sitemap");
    EXPECT_EQ(sheet.error(), "Integration hinzugefügt, aber astro sync ist fehlgeschlagen (Exit 4).");
    EXPECT_TRUE(titles(*m_model, "blog").contains("Danach"));
    EXPECT_FALSE(button(&sheet, "add")->isVisibleTo(&sheet));
    EXPECT_EQ(button(&sheet, "close")->text(), "Fertig");
    EXPECT_FALSE(sheet.findChild<QLineEdit *>("names")->isEnabled());
    // The filter keeps the command lines, which contain "$ ", and drops the output of the scripts.
    EXPECT_EQ(sheet.log().lines().filter("$ ").join('|'),
              "$ npx --no-install astro add 'mdx' 'sitemap' --yes|$ npx --no-install astro sync");
    EXPECT_EQ(m_model->preview()->duvadid()->state().kind, DuvadidServer::State::Kind::stopped);
    EXPECT_EQ(serverStarts(), 0);
    EXPECT_FALSE(m_model->preview()->environment()->site().empty());
}

TEST_F(IntegrationSiteTest, UnsavedEditsStayAndAFailedPreviewStartsAgain)
{
    // The first start has to fail, so the variable is changed to serve only after the failed state
    // is reached. The restart during the run then finds a working server.
    qputenv("STANDIN_NODE", "missing");
    runDetachedStart();
    ASSERT_TRUE(waitUntil([&] { return m_model->preview()->duvadid()->state().kind == DuvadidServer::State::Kind::failed; }));
    qputenv("STANDIN_NODE", "serve");

    const QString path = "src/content/blog/hallo-welt.md";
    m_model->setSelectedEntry(path);
    // The entry loads asynchronously. Editing waits until the draft equals the loaded data, so the
    // appended text is the only unsaved change.
    ASSERT_TRUE(waitUntil([&] { return !m_model->loadedText().isEmpty() && m_model->draft() == m_model->loadedData(); }));
    m_model->setBody(m_model->body() + "\nUngesichert.");
    writeText(m_site + "/src/content/blog/nach-dem-hinzufuegen.md", "---\ntitle: Danach\n---\nText\n");

    IntegrationSheet sheet(*m_model, {"vue"});
    awaitTask(sheet.run());
    EXPECT_TRUE(sheet.finished());
    EXPECT_FALSE(sheet.error());
    EXPECT_EQ(m_model->status(),
              "Integration hinzugefügt – nach dem Sichern Website neu öffnen, damit neue Collections erscheinen");
    EXPECT_TRUE(m_model->hasChanges());
    EXPECT_TRUE(m_model->body().endsWith("Ungesichert."));
    // A reload would have brought this title in; its absence shows that the edits held the reload
    // back.
    EXPECT_FALSE(titles(*m_model, "blog").contains("Danach"));
    EXPECT_TRUE(waitUntil([&] { return m_model->preview()->duvadid()->state().kind == DuvadidServer::State::Kind::running; }));
    // The failed start was recorded too, so the restart is the second.
    EXPECT_EQ(serverStarts(), 2);
}

} // namespace

namespace {

// The Website menu's commands open the sheets in the window; asking again
// while one is shown raises it.
TEST_F(IntegrationSheetTest, TheWindowPresentsBothSheets)
{
    ContentView view(m_model);
    view.show();
    view.perform(WebsiteAction::of(WebsiteAction::Kind::build));
    ASSERT_TRUE(view.buildSheet());
    EXPECT_TRUE(view.buildSheet()->isVisible());
    EXPECT_EQ(view.buildSheet()->windowModality(), Qt::WindowModal);
    BuildSheet *build = view.buildSheet();
    view.presentBuildSheet();
    EXPECT_EQ(view.buildSheet(), build);
    // The view lets go of the sheet only after events are processed, so the test waits before it
    // asks for the next one. The pointer in build must not be used after that.
    build->reject();
    ASSERT_TRUE(waitUntil([&] { return !view.buildSheet(); }));

    view.perform(WebsiteAction::of(WebsiteAction::Kind::addIntegration));
    ASSERT_TRUE(view.integrationSheet());
    EXPECT_EQ(view.integrationSheet()->input(), "");
    view.integrationSheet()->reject();
    ASSERT_TRUE(waitUntil([&] { return !view.integrationSheet(); }));
    view.presentIntegrationSheet({"react", "vue"});
    ASSERT_TRUE(view.integrationSheet());
    EXPECT_EQ(view.integrationSheet()->input(), "react vue");
    view.integrationSheet()->reject();
}

} // namespace

namespace {

// The real "astro add" on a copy of the blog site with a copy of its
// installed packages (npm writes into them): the package comes from the npm
// registry, and the site still builds with it.
class IntegrationSheetRealAdd : public SiteFixture
{
};

TEST_F(IntegrationSheetRealAdd, SitemapIsAddedAndTheSiteStillBuilds)
{
    // Redirects only the registry that the environment check asks; the npx run by the sheet still
    // gets its packages from npm.
    RegistrySetting registry;
    const QString site = copySite("blog");
    QProcess copy;
    // If the target already existed, cp -R would place a second node_modules inside it. The
    // packages must be there before the sheet is asked whether it can run.
    copy.start("cp", {"-R", fixtureSitePath("blog") + "/node_modules", site + "/node_modules"});
    // The exit code is only read once the process has ended, within two minutes at most.
    ASSERT_TRUE(copy.waitForFinished(120000) && copy.exitCode() == 0);
    auto model = makeModel();
    openSite(*model, site);

    IntegrationSheet sheet(*model, {"sitemap"});
    ASSERT_TRUE(sheet.canRun());
    awaitTask(sheet.run());
    ASSERT_TRUE(sheet.finished()) << sheet.log().lines().join('\n').toStdString();
    EXPECT_FALSE(sheet.error()) << sheet.error()->toStdString();
    EXPECT_EQ(model->status(), "Hinzugefügt: sitemap");
    EXPECT_EQ(sheet.log().at(0), "$ npx --no-install astro add 'sitemap' --yes");
    // Reads the site's files again rather than relying on what the sheet reported.
    EXPECT_EQ(AstroIntegrations::presence(QStringList{"sitemap"}, site).at("sitemap"),
              AstroIntegrations::Presence::configured("@astrojs/sitemap"));

    BuildSheet build(*model);
    awaitTask(build.run());
    EXPECT_TRUE(build.finished()) << build.log().lines().join('\n').toStdString();
    // The sitemap integration writes this file during a build, so it shows that the added entry
    // takes effect.
    EXPECT_TRUE(QFileInfo::exists(site + "/dist/sitemap-index.xml"));
}

} // namespace

/*
 * Runs real package managers and Node on copies of the blog fixture and checks that the preview
 * starts on the layout each manager leaves. RealManagers puts the installed pnpm and Yarn on the
 * search path for the length of a test, siteFor prepares a site that carries one manager's
 * lockfile, and commandLine reads from /proc what the server process really runs. Packages have to
 * be in place before the launcher is resolved; its path is then compared with the arguments of the
 * running process. The last test installs nothing: it writes tiny astro packages by hand and reads
 * the check's preview row.
 */
#include "Model/Preview/DuvadidServer.h"
#include "Model/Preview/EnvironmentCheck.h"
#include "Model/Preview/SitePreview.h"
#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "Preview/SiteDuvadidPane.h"
#include "Preview/StandInTools.h"
#include "Support/AwaitTask.h"
#include "Support/FixtureSites.h"
#include "Tooling/AstroRequirements.h"
#include "Tooling/PackageManager.h"
#include "Tooling/Shell.h"
#include "Window/ContentView.h"
#include "Window/MainWindow.h"

#include "Foundation/DetachedTask.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <csignal>

using namespace Ravelsund;
using namespace Ravelsund::Testing;
using Kind = DuvadidServer::State::Kind;

namespace {

// Real pnpm and Yarn, installed from the registry by scripts/install-deps
// (Tests/Fixtures/Tools, locked), first on the product's search path.
class RealManagers
{
public:
    // The earlier value is taken in the initialiser, before the body overwrites the variable. It
    // holds only while this object lives, so a test makes it before anything that has to find pnpm
    // or yarn.
    RealManagers() : m_previous(qgetenv("RAVELSUND_TEST_PATH"))
    {
        qputenv("RAVELSUND_TEST_PATH", QFile::encodeName(folder()));
    }
    ~RealManagers()
    {
        // qgetenv gives a null array for a variable that was not set and an empty one for a
        // variable set to nothing. Telling them apart brings back either state as it was.
        if (m_previous.isNull())
            qunsetenv("RAVELSUND_TEST_PATH");
        else
            qputenv("RAVELSUND_TEST_PATH", m_previous);
    }
    // RAVELSUND_FIXTURES_DIR has to expand to a string literal: the compiler joins it with the
    // path behind it into the one literal that QStringLiteral needs.
    static QString folder() { return QStringLiteral(RAVELSUND_FIXTURES_DIR "/Tools/node_modules/.bin"); }
    static bool installed()
    {
        // QFileInfo follows symbolic links, so a link in .bin whose target is gone counts as not
        // installed too.
        return QFileInfo(folder() + "/pnpm").isExecutable() && QFileInfo(folder() + "/yarn").isExecutable();
    }

private:
    QByteArray m_previous;
};

// The blog fixture without its npm lockfile and packages, with another
// manager's lockfile (Tests/Fixtures/PackageManagers/<lock>) and its
// generated schemas.
QString siteFor(const QTemporaryDir &folder, const QString &lock)
{
    // The returned path lies inside the temporary folder, so the caller has to keep that folder
    // alive for as long as it uses the site.
    const QString site = folder.filePath("blog");
    QDir().mkpath(site);
    // With false the fixture's node_modules is not linked in, so the manager under test has to
    // install the packages itself.
    EXPECT_TRUE(copyFixtureSite("blog", site, false));
    // The npm lockfile goes before the other one comes in. If it stayed, the later checks that no
    // package-lock.json exists could not tell whether the install had written one.
    QFile::remove(site + "/package-lock.json");
    const QDir locks(QStringLiteral(RAVELSUND_FIXTURES_DIR "/PackageManagers/") + lock);
    // Hidden is needed for dotfiles, which entryList leaves out otherwise. QFile::copy does not
    // overwrite, so a file that the site already has fails the expectation instead of being
    // replaced unnoticed.
    for (const QString &file : locks.entryList(QDir::Files | QDir::Hidden))
        EXPECT_TRUE(QFile::copy(locks.filePath(file), site + "/" + file)) << file.toStdString();
    // The schemas are copied in ready-made, so the site can be opened without running a sync
    // first.
    const QDir schemas(fixtureSitePath("blog") + "/.astro/collections");
    QDir().mkpath(site + "/.astro/collections");
    for (const QString &file : schemas.entryList(QDir::Files))
        QFile::copy(schemas.filePath(file), site + "/.astro/collections/" + file);
    return site;
}

// Arguments of a running process, which /proc ends with a NUL byte each. "node\0astro.js\0dev\0"
// splits into four pieces, the last one empty, and gives three arguments; an argument that is
// itself empty is dropped as well. For a process that is gone the list is empty, so callers check
// its size or read it with value().
QStringList commandLine(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList arguments;
    for (const QByteArray &piece : file.readAll().split('\0'))
        if (!piece.isEmpty())
            arguments << QString::fromLocal8Bit(piece);
    return arguments;
}

// A real pnpm site from beginning to end: the check installs it with real
// pnpm (its ".bin/astro" a shell script), the window opens it, the preview
// shows its page with node as the server process, and it builds.
TEST(PnpmIntegration, APnpmSiteInstallsOpensShowsItsPageAndBuilds)
{
    ASSERT_TRUE(RealManagers::installed()) << "run scripts/install-deps";
    // Has to live until the end of the test: the install, and also the build after the window has
    // closed, look for pnpm on this path.
    RealManagers managers;
    NoRegistry registry;
    QTemporaryDir folder;
    const QString site = siteFor(folder, "pnpm-blog");
    // Stops here if the lockfile does not select pnpm; otherwise the install would run with
    // another manager and fail in a less telling place.
    ASSERT_EQ(PackageManager::of(site).kind, PackageManager::Kind::pnpm);

    EnvironmentCheck check;
    awaitTask(check.apply(EnvironmentCheck::Fix::npmInstall, site));
    const std::string log = check.log().join('\n').toStdString();
    // The log begins with the command itself. With --frozen-lockfile pnpm fails on a lockfile that
    // does not match package.json instead of rewriting it. value(0) is an empty string when
    // nothing was logged, so the comparison fails cleanly.
    ASSERT_EQ(check.log().value(0), "$ pnpm install --frozen-lockfile") << log;
    ASSERT_TRUE(QFileInfo(site + "/node_modules/.pnpm").isDir()) << log;
    EXPECT_TRUE(check.failureText().isEmpty()) << log;
    EXPECT_FALSE(QFileInfo::exists(site + "/package-lock.json"));
    // pnpm keeps the packages in node_modules/.pnpm and puts links to them at the top; a plain
    // folder here would mean another layout.
    EXPECT_TRUE(QFileInfo(site + "/node_modules/astro").isSymLink());
    QFile shim(site + "/node_modules/.bin/astro");
    ASSERT_TRUE(shim.open(QIODevice::ReadOnly));
    EXPECT_TRUE(shim.readLine().startsWith("#!/bin/sh")) << "pnpm's launcher is a shell script";
    const std::optional<QString> launcher = AstroRequirements::launcher(site);
    ASSERT_TRUE(launcher);
    // Only part of the path is compared, because pnpm may add a suffix for peer dependencies to
    // the folder name after the version.
    EXPECT_TRUE(launcher->contains("/node_modules/.pnpm/astro@5.18.2")) << launcher->toStdString();
    const EnvironmentCheck::Item *preview = check.item("preview");
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->status, EnvironmentCheck::Status::ok) << preview->detail.toStdString();
    EXPECT_EQ(preview->detail, "astro v5.18.2");

    QSettings().remove("duvadidDevice");
    // The flag is static and outlives the window, so it is set before the window is made and put
    // back at the end; later tests in this process would inherit it otherwise.
    MainWindow::setDidAutoOpen(true);
    auto window = std::make_unique<MainWindow>();
    window->show();
    window->model().launch(window->model().siteOpening()->open(site));
    ASSERT_TRUE(waitUntil([&] { return window->model().root() && !window->model().siteOpening()->info(); }));
    EXPECT_EQ(window->model().root(), site);
    QAction *toggle = window->findChild<QAction *>("previewToggle");
    ASSERT_TRUE(toggle && toggle->isEnabled());
    toggle->trigger();
    SiteDuvadidPane *pane = window->content()->duvadidPane();
    ASSERT_TRUE(pane);
    QString loaded;
    QString title;
    QObject::connect(pane->webView(), &QWebEngineView::loadFinished, pane, [&](bool ok) {
        if (ok) {
            loaded = pane->webView()->url().path();
            title = pane->webView()->title();
        }
    });
    DuvadidServer *server = window->model().preview()->duvadid();
    // Failure ends the wait as well, so a server that cannot start is reported at once with its
    // log instead of after the full 120 seconds.
    ASSERT_TRUE(waitUntil([&] { return server->state().kind == Kind::running || server->state().kind == Kind::failed; },
                          std::chrono::seconds(120)));
    ASSERT_EQ(server->state().kind, Kind::running) << server->log().join("\n").toStdString();
    // The process held is node running Astro itself, not a shell.
    const QStringList arguments = commandLine(server->serverProcessId());
    // Guards the three indexes read next, since operator[] past the end of a list is not allowed.
    ASSERT_GE(arguments.size(), 3) << arguments.join(' ').toStdString();
    EXPECT_TRUE(QFileInfo(arguments[0]).fileName().startsWith("node")) << arguments.join(' ').toStdString();
    EXPECT_EQ(arguments[1], *launcher);
    EXPECT_EQ(arguments[2], "dev");
    ASSERT_TRUE(waitUntil([&] { return loaded == "/"; }, std::chrono::seconds(120)));
    EXPECT_FALSE(title.isEmpty());
    // Taken while the window lives: the server comes from the window's model and cannot be asked
    // once the window is gone.
    const qint64 pid = server->serverProcessId();
    window->close();
    window.reset();
    // Signal 0 sends nothing and only asks whether the process exists. One that has ended but has
    // not been reaped still answers, so the wait lasts until it has been collected too.
    EXPECT_TRUE(waitUntil([&] { return ::kill(pid_t(pid), 0) != 0; }, std::chrono::seconds(30)));
    MainWindow::setDidAutoOpen(false);

    // The build with the site's own manager.
    const auto [status, output] = awaitTask(Shell::output("pnpm run build", site));
    EXPECT_EQ(status, 0) << output.toStdString();
    EXPECT_TRUE(QFileInfo::exists(site + "/dist/index.html")) << output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(site + "/package-lock.json"));
}

// The preview starts on what npm and Yarn (1, with node_modules) leave: the
// launcher each resolves lies inside node_modules/astro, and node runs it.
TEST(PackageManagerLayoutsIntegration, ThePreviewStartsOnTheNpmAndYarnLayouts)
{
    ASSERT_TRUE(RealManagers::installed()) << "run scripts/install-deps";
    RealManagers managers;
    struct Case
    {
        const char *name;
        const char *lock; // none: the fixture's own npm install, linked
        // The full command expected from PackageManager, "yarn" and "install --frozen-lockfile"
        // joined by a space, which is then run as it stands. Empty for npm, where nothing is
        // installed.
        QString install;
    } cases[] = {
        {"npm", nullptr, {}},
        {"yarn", "yarn-blog", "yarn install --frozen-lockfile"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        QString site;
        if (c.lock) {
            site = siteFor(folder, c.lock);
            const PackageManager manager = PackageManager::of(site);
            ASSERT_EQ(manager.name() + " " + manager.installArguments(), c.install);
            const auto [status, output] = awaitTask(Shell::output(c.install, site));
            ASSERT_EQ(status, 0) << output.toStdString();
        } else {
            site = folder.filePath("blog");
            QDir().mkpath(site);
            ASSERT_TRUE(copyFixtureSite("blog", site, true));
        }
        const std::optional<QString> launcher = AstroRequirements::launcher(site);
        ASSERT_TRUE(launcher);
        EXPECT_TRUE(launcher->endsWith("/node_modules/astro/astro.js")) << launcher->toStdString();
        DuvadidServer server;
        // Started without waiting for it, so that the test can poll the state and give up after a
        // time limit.
        runDetached(server.start(site), {});
        ASSERT_TRUE(waitUntil([&] { return server.state().kind == Kind::running || server.state().kind == Kind::failed; },
                              std::chrono::seconds(120)));
        EXPECT_EQ(server.state().kind, Kind::running) << server.log().join("\n").toStdString();
        const QStringList arguments = commandLine(server.serverProcessId());
        // The state check above records a failure and goes on, so the list may be empty here;
        // value(1) then gives an empty string, where an index would be out of range.
        EXPECT_EQ(arguments.value(1), *launcher) << arguments.join(' ').toStdString();
        server.shutdown();
    }
}

// The check runs the site's Astro as the preview would: a launcher Node
// cannot read (what pnpm's ".bin/astro" was to the old command) or an Astro
// that refuses this Node is an error, with the reason.
TEST(EnvironmentCheckPreviewRowIntegration, NoticesAPreviewThatCannotStart)
{
    NoRegistry registry;
    struct Case
    {
        const char *name;
        // Raw JSON that is put behind "bin": as it is, so it has to be a complete value.
        // {"astro":"astro.js"} gives
        // {"name":"astro","version":"7.0.4","bin":{"astro":"astro.js"}}.
        QByteArray bin;
        QByteArray launcher; // none: no file
        EnvironmentCheck::Status status;
        // The exact text of the row. In the shell script case Node skips the "#!" line and reads
        // $(dirname "..." as a call in which a string follows a name without a comma, hence the
        // syntax error it reports.
        QString detail;
    } cases[] = {
        {"works", R"({"astro":"astro.js"})", "console.log('\\n  astro  v7.0.4\\n')", EnvironmentCheck::Status::ok,
         "astro v7.0.4"},
        {"a shell script", R"({"astro":"astro.js"})",
         "#!/bin/sh\nbasedir=$(dirname \"$(echo \"$0\" | sed -e 's,\\\\,/,g')\")\n", EnvironmentCheck::Status::error,
         "Astro startet nicht (Exit 1): SyntaxError: missing ) after argument list"},
        {"refuses this Node", R"({"astro":"astro.js"})",
         "console.error('Node.js v20.20.2 is not supported by Astro!'); process.exit(1)", EnvironmentCheck::Status::error,
         "Astro startet nicht (Exit 1): Node.js v20.20.2 is not supported by Astro!"},
        {"no launcher", R"({"create":"astro.js"})", "", EnvironmentCheck::Status::error,
         "node_modules/astro/package.json nennt unter „bin“ keine Startdatei – Abhängigkeiten neu installieren"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir site;
        QDir(site.path()).mkpath("node_modules/astro");
        const auto write = [&](const QString &path, const QByteArray &text) {
            QFile file(site.filePath(path));
            // ASSERT_TRUE leaves by a plain return: it ends this lambda, not the test, and
            // compiles only because the lambda returns nothing.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text);
        };
        write("package.json", R"({"dependencies":{"astro":"7.0.4"}})");
        write("node_modules/astro/package.json", R"({"name":"astro","version":"7.0.4","bin":)" + c.bin + "}");
        write("node_modules/astro/astro.js", c.launcher);
        EnvironmentCheck check;
        awaitTask(check.run(site.path()));
        const EnvironmentCheck::Item *row = check.item("preview");
        ASSERT_TRUE(row);
        EXPECT_EQ(row->title, "Vorschau startet");
        EXPECT_EQ(row->status, c.status);
        // In the "works" case the launcher prints "  astro  v7.0.4" between blank lines, and the
        // row has to show "astro v7.0.4": trimmed, with the two spaces made one.
        EXPECT_EQ(row->detail, c.detail);
        // A fix is expected in one case only, where "bin" names "create" and not "astro" and the
        // text advises installing again. The other two errors offer none.
        EXPECT_EQ(row->fix.has_value(), c.bin.contains("create"));
        // For the "works" case this also demands that no other row of so bare a site counts as a
        // problem.
        EXPECT_EQ(check.hasSiteProblems(), c.status == EnvironmentCheck::Status::error);
    }
}

} // namespace

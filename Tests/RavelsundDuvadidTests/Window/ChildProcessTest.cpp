/*
 * Checks that a command started while a site opens dies soon after the window closes or the
 * opening is cancelled. Fake npm and npx scripts report their process ID through a file in the
 * test's temporary folder. The test waits for that file, ends the opening and watches the process
 * ID disappear. The search path is shared by the whole process, so the fixture changes it before a
 * window exists and puts it back afterwards. Running model tasks are drained before the next case
 * begins.
 */
#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "Support/FixtureSites.h"
#include "Support/ProcessGone.h"
#include "Window/ContentView.h"
#include "Window/MainWindow.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

// A copy of the blog fixture without schemas, so opening it runs the site's
// tools, with stand-ins for npm and npx first on the search path: each
// writes its process ID and waits a minute.
class ChildProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings().clear();
        MainWindow::setDidAutoOpen(true);
        m_path = qgetenv("PATH");
        const QString bin = m_folder.filePath("bin");
        QDir().mkpath(bin);
        for (const QString name : {"npm", "npx"}) {
            QFile script(bin + "/" + name);
            script.open(QIODevice::WriteOnly);
            // The ID goes to a ".tmp" file that is then renamed, so a reader that sees the final
            // name finds the complete number. "exec" replaces the shell with sleep under the same
            // process ID, so the reported ID belongs to the process that has to end.
            script.write("#!/bin/sh\necho $$ > \"" + QFile::encodeName(m_folder.filePath(name)) + ".tmp\"\n"
                         "mv \"" + QFile::encodeName(m_folder.filePath(name)) + ".tmp\" \""
                         + QFile::encodeName(m_folder.filePath(name)) + "\"\nexec sleep 60\n");
            script.close();
            script.setPermissions(script.permissions() | QFile::ExeOwner);
        }
        qputenv("PATH", QFile::encodeName(bin) + ":" + m_path);
        // The login shell's profile may set its own search path (Debian's
        // /etc/profile does): the stand-ins come first after it too.
        qputenv("RAVELSUND_TEST_PATH", QFile::encodeName(bin));
    }
    void TearDown() override
    {
        qputenv("PATH", m_path);
        qunsetenv("RAVELSUND_TEST_PATH");
        // Waits up to ten seconds for tasks of the model, so none runs on into the next test.
        SiteModel::finishRunningTasks(std::chrono::seconds(10));
        EXPECT_EQ(SiteModel::runningTasks(), 0);
    }

    // Each case reuses the same "blog" folder, so what the previous case left is removed first.
    // With astroInstalled, a minimal package.json stands for the installed package, and the case
    // expects npx; without it the case expects npm.
    QString site(bool astroInstalled)
    {
        const QString target = m_folder.filePath("blog");
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        QString reason;
        EXPECT_TRUE(Testing::copyFixtureSite("blog", target, false, &reason)) << reason.toStdString();
        if (astroInstalled) {
            QDir().mkpath(target + "/node_modules/astro");
            QFile package(target + "/node_modules/astro/package.json");
            package.open(QIODevice::WriteOnly);
            package.write("{\"name\": \"astro\"}");
        }
        return target;
    }

    // The stand-in's process ID once it runs.
    pid_t standInPID(const QString &name)
    {
        const QString file = m_folder.filePath(name);
        // Gives up after twenty seconds with 0, which is never a started process's ID; the caller
        // asserts a value above 0.
        if (!QTest::qWaitFor([&] { return QFile::exists(file); }, 20000))
            return 0;
        QFile pid(file);
        pid.open(QIODevice::ReadOnly);
        return pid_t(pid.readAll().trimmed().toInt());
    }

    QTemporaryDir m_folder;
    QByteArray m_path;
};

// Takes both arguments by value: the coroutine's frame then keeps the model alive and holds its
// own folder string while it is suspended.
QCoro::Task<> installSchemas(std::shared_ptr<SiteModel> model, QString folder)
{
    co_await model->siteOpening()->prepareSchemas(folder, true);
}

} // namespace

// Closing the window, or "Abbrechen" while it opens, ends the command the
// opening runs (the dependency install, astro sync) at once.
TEST_F(ChildProcessTest, ClosingTheWindowOrCancellingEndsTheRunningCommand)
{
    enum class How { closeWindow, cancelOpening };
    struct Case
    {
        const char *name;
        const char *program;
        bool install;
        How how;
    } cases[] = {
        {"sync, window closed", "npx", false, How::closeWindow},
        {"sync, cancelled", "npx", false, How::cancelOpening},
        {"install, window closed", "npm", true, How::closeWindow},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Two cases use npx. Without this removal the second would find the first one's file at
        // once and watch a process that is already gone.
        QFile::remove(m_folder.filePath(c.program));
        const QString folder = site(!c.install);
        QPointer<MainWindow> window = new MainWindow;
        window->show();
        // This shared pointer keeps the model usable after the window has been deleted.
        std::shared_ptr<SiteModel> model = window->sharedModel();
        if (c.install)
            model->launch(installSchemas(model, folder));
        else
            window->content()->perform(WebsiteAction::openRecent(folder));
        const pid_t pid = standInPID(c.program);
        ASSERT_GT(pid, 0) << c.program << " did not start";
        // The process must be alive here, or its absence later would prove nothing.
        ASSERT_FALSE(Testing::processGone(pid));

        if (c.how == How::closeWindow)
            window->close();
        else
            model->siteOpening()->cancelOpening();
        // The script sleeps for sixty seconds, so it cannot have finished by itself within this
        // one second.
        EXPECT_TRUE(QTest::qWaitFor([&] { return Testing::processGone(pid); }, 1000))
            << c.program << " still runs one second later";
        if (c.how == How::closeWindow)
            EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 1000));
        // Lets the interrupted opening run to its end before its status and error are read.
        SiteModel::finishRunningTasks(std::chrono::seconds(10));
        if (c.how == How::cancelOpening) {
            EXPECT_EQ(model->status(), "Öffnen abgebrochen.");
            EXPECT_FALSE(model->errorMessage().has_value());
            // Cancelling leaves the window open, so this case deletes it; a closed window deletes
            // itself.
            delete window.data();
        }
    }
}

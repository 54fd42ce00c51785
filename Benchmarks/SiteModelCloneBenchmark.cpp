// Fetching a realistic website through the clone sheet: a generated
// repository of 5,000 entries, 300 images (about 150 MB) and 50 commits on
// the loopback Git server of the tests (Basic authentication), cloned with a
// newly entered token from "Holen" until the site is open in the window.
//
// CloneUntilOpen: the time from "Holen" to the open site, cloneSeconds the
// part until the opening starts; largestSlice*Ms
// are the longest stretches the GUI thread spent without returning to its
// event loop, while cloning and while opening; residentMBAboveIdle is the process's resident memory at the end over
// the idle window's before the first clone. Needs the Secret Service (the
// token is saved to it): run under scripts/run-tests' session or alike.
//
// GitCommandLineClone: "git clone" of the same repository from the same
// server with the same account, in the same run, for comparison.

#include "BenchmarkApplication.h"
#include "BenchmarkGit.h"
#include "EventLoopWatch.h"
#include "GeneratedSite.h"
#include "Git/Keychain.h"
#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "ProcessStatus.h"
#include "RunUntil.h"
#include "Setup/CloneSheet.h"
#include "Support/GitHttpServer.h"
#include "Support/TemporaryGitHome.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>

#include <cstdio>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

using BenchmarkGit::runGit;

constexpr int entryCount = 5000;
constexpr int imageCount = 300;
constexpr int commitCount = 50;

// Mean seconds of each road, for the side-by-side line at the end.
struct Means
{
    double appClone = 0;
    double appUntilOpen = 0;
    double gitClone = 0;
} means;

struct Repository
{
    QTemporaryDir folder;
    std::unique_ptr<GitHttpServer> server;
    QString url;
};

// The generated site, its images of incompressible bytes (about 500 KB
// each), committed folder by folder in 50 commits and pushed to a bare
// repository behind the loopback server.
Repository &repository()
{
    static Repository made;
    static const bool ready = [] {
        const QString site =
            GeneratedSite::createWithImages(made.folder.filePath(QStringLiteral("verein")), entryCount, imageCount);
        runGit(site, {"init", "-q", "-b", "main"});
        runGit(site, {"config", "user.name", "Anna"});
        runGit(site, {"config", "user.email", "anna@verein.example"});
        // The frame first, then one commit per entry folder; the last takes
        // the images.
        runGit(site, {"add", "package.json", "astro.config.mjs", "src/content.config.ts", "src/data", "src/pages",
                      ".astro"});
        runGit(site, {"commit", "-q", "-m", "Gerüst"});
        for (int folder = 0; folder < commitCount - 1; ++folder) {
            runGit(site, {"add", QStringLiteral("src/content/blog/ordner-%1").arg(folder)});
            runGit(site, {"commit", "-q", "-m", QStringLiteral("Ordner %1").arg(folder)});
        }
        runGit(site, {"add", "-A"});
        runGit(site, {"commit", "-q", "-m", "Bilder"});
        const QString srv = made.folder.filePath(QStringLiteral("srv"));
        BenchmarkGit::makeBareRepository(srv, QStringLiteral("anna/verein.git"));
        BenchmarkGit::pushMain(site, srv + QStringLiteral("/anna/verein.git"));
        made.server = std::make_unique<GitHttpServer>(srv);
        made.server->requireCredentials(QStringLiteral("anna"), QStringLiteral("tok"), true);
        made.url = made.server->url(QStringLiteral("anna/verein.git"));
        return true;
    }();
    (void)ready;
    return made;
}

void CloneUntilOpen(benchmark::State &state)
{
    Repository &served = repository();
    TemporaryGitHome home;
    const qint64 idle = [] {
        auto model = SiteModel::create();
        QTest::qWait(200);
        return residentKiB();
    }();
    std::chrono::milliseconds largest{0};
    std::chrono::milliseconds largestClone{0};
    qint64 cloneTime = 0;
    qint64 wholeTime = 0;
    int round = 0;
    resetPeak();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir websites;
        QSettings().setValue(QStringLiteral("git.websitesFolder"), websites.path());
        auto model = SiteModel::create();
        CloneSheet sheet(model);
        sheet.urlField()->setText(served.url);
        sheet.accountField()->setText(QStringLiteral("anna"));
        sheet.tokenField()->setText(QStringLiteral("tok"));
        sheet.authorField()->setText(QStringLiteral("Anna Beispiel"));
        sheet.emailField()->setText(QStringLiteral("anna@verein.example"));
        QTest::qWaitFor([&] { return sheet.cloneButton()->isEnabled() && !sheet.isLookingUpEmail(); }, 20000);
        const QString folder = websites.path() + QStringLiteral("/verein");
        state.ResumeTiming();

        EventLoopWatch watch;
        QElapsedTimer cloning;
        cloning.start();
        sheet.cloneButton()->click();
        // The clone itself (up to the opening), then the opening.
        Testing::runUntil([&] { return !model->isBusy() && (model->siteOpening()->info() || model->root() == folder); }, 300000);
        cloneTime += cloning.elapsed();
        largestClone = std::max(largestClone, watch.largestSlice());
        watch.restart();
        const bool opened = Testing::runUntil(
            [&] { return model->root() == folder && !model->isBusy() && !model->siteOpening()->info(); }, 300000);
        largest = std::max(largest, watch.largestSlice());
        wholeTime += cloning.elapsed();

        state.PauseTiming();
        if (!opened || model->errorMessage()) {
            const QString why = model->errorMessage().value_or(QStringLiteral("not opened"));
            qWarning("not opened: %s; opening %d, busy %d", qPrintable(why), int(model->siteOpening()->info().has_value()),
                     int(model->isBusy()));
            state.SkipWithError(why.toUtf8().constData());
            break;
        }
        state.counters["residentMBAboveIdle"] = double(residentKiB() - idle) / 1024.0;
        SiteModel::finishRunningTasks(std::chrono::seconds(10));
        Keychain::remove(QStringLiteral("ravelsund-git:127.0.0.1:%1").arg(served.server->port()),
                         QStringLiteral("anna"));
        ++round;
        state.ResumeTiming();
    }
    state.counters["entries"] = entryCount;
    state.counters["images"] = imageCount;
    state.counters["largestSliceCloneMs"] = double(largestClone.count());
    state.counters["largestSliceOpeningMs"] = double(largest.count());
    state.counters["peakMB"] = double(peakKiB()) / 1024.0;
    state.counters["cloneSeconds"] = round > 0 ? double(cloneTime) / 1000.0 / round : 0.0;
    if (round > 0) {
        means.appClone = double(cloneTime) / 1000.0 / round;
        means.appUntilOpen = double(wholeTime) / 1000.0 / round;
    }
}
BENCHMARK(CloneUntilOpen)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

void GitCommandLineClone(benchmark::State &state)
{
    Repository &served = repository();
    TemporaryGitHome home;
    QString address = served.url;
    address.replace(QStringLiteral("http://"), QStringLiteral("http://anna:tok@"));
    qint64 gitTime = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir websites;
        state.ResumeTiming();
        QElapsedTimer cloning;
        cloning.start();
        const int cloned = runGit(websites.path(), {"clone", "-q", address, "verein"});
        gitTime += cloning.elapsed();
        state.PauseTiming();
        if (cloned != 0) {
            state.SkipWithError("git clone failed");
            break;
        }
        ++round;
        state.ResumeTiming();
    }
    state.counters["entries"] = entryCount;
    state.counters["images"] = imageCount;
    if (round > 0)
        means.gitClone = double(gitTime) / 1000.0 / round;
}
BENCHMARK(GitCommandLineClone)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

void printSummary()
{
    // Both roads side by side, when both ran.
    if (means.appClone > 0 && means.gitClone > 0)
        std::printf("\nClone of %d entries, %d images and %d commits from the same loopback server:\n"
                    "  clone sheet %.2f s (until open %.2f s), git clone %.2f s, ratio %.2f (until open %.2f)\n",
                    entryCount, imageCount, commitCount, means.appClone, means.appUntilOpen, means.gitClone,
                    means.appClone / means.gitClone, means.appUntilOpen / means.gitClone);
}

} // namespace

const BenchmarkApplication application({.afterwards = printSummary});

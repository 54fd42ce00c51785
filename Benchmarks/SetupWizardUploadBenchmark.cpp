// The setup wizard's first upload of a realistic website: the generated
// site of the clone benchmark (5,000 entries, 300 images, about 150 MB), a
// plain folder, taken through the wizard to an empty repository on the
// loopback Git server with a Gitea API (FakeGitea, Basic authentication)
// and a newly entered token, from "Hochladen und öffnen" until the site is
// open in Git mode.
//
// UploadUntilOpen: the time from the click to the open site, uploadSeconds
// the part until the opening starts; largestSlice*Ms are the longest stretches the GUI thread spent without
// returning to its event loop, while uploading and while opening;
// residentMBAboveIdle is the process's resident memory at the end over the
// idle window's (a model and the wizard shown) before the first upload.
// Needs the Secret Service (the token is saved to it): run under
// scripts/run-tests' session or alike.
//
// StepsWithASlowKeyring: the fixture blog taken through the wizard's
// steps to a Gitea repository while the session's keyring answers only
// every 250 ms (the daemon held still in turn): largestSliceStepMs is the
// longest the GUI thread was held by a step's work, from its forward click
// until the step is done or, for the upload, the site begins to open. The
// first site stores a typed token, the second finds the stored one.
//
// GitCommandLineUpload: the same upload by the git program for comparison,
// in the same run: a fresh copy of the site committed whole ("git init",
// "git add -A", "git commit") and pushed ("git push") to a fresh empty
// repository on the same loopback server with the same account.

#include "BenchmarkApplication.h"
#include "BenchmarkGit.h"
#include "BenchmarkSites.h"
#include "EventLoopWatch.h"
#include "GeneratedSite.h"
#include "Git/Keychain.h"
#include "LoopbackGitea.h"
#include "Model/Git/GitWorkspace.h"
#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "ProcessStatus.h"
#include "RunUntil.h"
#include "Setup/SetupWizard.h"
#include "Setup/SiteCreation.h"
#include "SetupWizardSteps.h"
#include "Support/SlowKeyring.h"
#include "Support/TemporaryGitHome.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>

using namespace Ravelsund;
using namespace Ravelsund::Testing;
using namespace std::chrono_literals;

namespace {

using BenchmarkGit::runGit;
using SetupWizardSteps::toUpload;

constexpr int entryCount = 5000;
constexpr int imageCount = 300;

// Mean seconds of each road, for the side-by-side line at the end.
struct Means
{
    double appUpload = 0;
    double appUntilOpen = 0;
    double gitUpload = 0;
} means;

// The generated site as a plain folder (no Git), its images of
// incompressible bytes (about 500 KB each); every round uploads a copy.
QString &generatedSite()
{
    static QTemporaryDir folder;
    static QString site = GeneratedSite::createWithImages(folder.filePath(QStringLiteral("verein")), entryCount,
                                                          imageCount);
    return site;
}

// A copy of `site` in the folder `websites`; the copy's folder.
QString copyInto(const QTemporaryDir &websites, const QString &site)
{
    const QString copied = websites.filePath(QStringLiteral("verein"));
    QProcess copy;
    copy.start(QStringLiteral("cp"), {QStringLiteral("-r"), site, copied});
    copy.waitForFinished(-1);
    return copied;
}

void UploadUntilOpen(benchmark::State &state)
{
    const QString &generated = generatedSite();
    TemporaryGitHome home;
    LoopbackGitea gitea;
    const QString service = gitea.keychainService();
    QSettings().setValue(QStringLiteral("clone.email"), QStringLiteral("anna@verein.example"));

    const qint64 idle = [] {
        auto model = SiteModel::create();
        SetupWizard wizard(model, {}, nullptr, QDir::tempPath());
        wizard.show();
        runUntil([] { return false; }, 200ms);
        return residentKiB();
    }();
    std::chrono::milliseconds largestUpload{0};
    std::chrono::milliseconds largestOpening{0};
    qint64 uploadTime = 0;
    qint64 wholeTime = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh copy of the site and a fresh empty repository for it.
        QTemporaryDir websites;
        const QString site = copyInto(websites, generated);
        const QString address = gitea.addRepository(QStringLiteral("verein-%1").arg(round));

        auto model = SiteModel::create();
        model->git()->setSyncDelays({1h, 1h});
        QPointer<SetupWizard> wizard = new SetupWizard(model, {}, nullptr, websites.path());
        wizard->show();
        if (!toUpload(wizard, site, address, QStringLiteral("tok"))) {
            qWarning("not at the upload: %s", qPrintable(wizard->shownProblem()));
            state.SkipWithError(("not at the upload: " + wizard->shownProblem()).toUtf8().constData());
            delete wizard.data();
            break;
        }
        state.ResumeTiming();

        EventLoopWatch watch;
        QElapsedTimer uploading;
        uploading.start();
        QElapsedTimer whole;
        whole.start();
        wizard->forwardButton()->click();
        // The upload (until the opening starts), then the opening.
        runUntil([&] { return model->siteOpening()->info() || model->root() == site || (wizard && wizard->shownProblem() != QString()); },
                300s);
        uploadTime += uploading.elapsed();
        largestUpload = std::max(largestUpload, watch.largestSlice());
        watch.restart();
        const bool opened = runUntil(
            [&] { return model->root() == site && !model->siteOpening()->info() && !model->isBusy(); }, 300s);
        largestOpening = std::max(largestOpening, watch.largestSlice());
        wholeTime += whole.elapsed();

        state.PauseTiming();
        if (!opened || model->errorMessage() || model->mode() != SiteMode::Git) {
            const QString why = model->errorMessage().value_or(
                wizard && !wizard->shownProblem().isEmpty() ? wizard->shownProblem() : QStringLiteral("not opened in Git mode"));
            qWarning("not opened: %s; opening %d, busy %d", qPrintable(why), int(model->siteOpening()->info().has_value()),
                     int(model->isBusy()));
            state.SkipWithError(why.toUtf8().constData());
            delete wizard.data();
            break;
        }
        state.counters["residentMBAboveIdle"] = double(residentKiB() - idle) / 1024.0;
        SiteModel::finishRunningTasks(10s);
        delete wizard.data();
        model.reset();
        Keychain::remove(service, QStringLiteral("anna"));
        ++round;
        state.ResumeTiming();
    }
    state.counters["entries"] = entryCount;
    state.counters["images"] = imageCount;
    state.counters["largestSliceUploadMs"] = double(largestUpload.count());
    state.counters["largestSliceOpeningMs"] = double(largestOpening.count());
    state.counters["uploadSeconds"] = round > 0 ? double(uploadTime) / 1000.0 / round : 0.0;
    if (round > 0) {
        means.appUpload = double(uploadTime) / 1000.0 / round;
        means.appUntilOpen = double(wholeTime) / 1000.0 / round;
    }
}
BENCHMARK(UploadUntilOpen)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

void StepsWithASlowKeyring(benchmark::State &state)
{
    TemporaryGitHome home;
    LoopbackGitea gitea;
    const QString service = gitea.keychainService();
    QSettings().setValue(QStringLiteral("clone.email"), QStringLiteral("anna@verein.example"));
    std::chrono::milliseconds largest{0};
    int round = 0;
    for (auto _ : state) {
        QTemporaryDir websites;
        SlowKeyring keyring;
        if (!keyring.running()) {
            state.SkipWithError("no Secret Service in this session");
            break;
        }
        // Two sites in turn: the first stores the typed token, the second
        // finds it.
        for (const bool stored : {false, true}) {
            const QString name = QStringLiteral("verein-%1-%2").arg(round).arg(int(stored));
            const QString site = websites.filePath(name);
            BenchmarkSites::fixtureBlog(site);
            const QString address = gitea.addRepository(name);

            auto model = SiteModel::create();
            model->git()->setSyncDelays({1h, 1h});
            QPointer<SetupWizard> wizard = new SetupWizard(model, {}, nullptr, websites.path());
            wizard->show();
            // A step's work, without the typing before it (QTest sends a
            // whole text in one slice).
            const auto step = [&] {
                EventLoopWatch watch;
                std::optional<std::chrono::milliseconds> atOpening;
                const QMetaObject::Connection opening =
                    QObject::connect(model->siteOpening(), &SiteOpening::infoChanged, [&] {
                        if (!atOpening && model->siteOpening()->info())
                            atOpening = watch.largestSlice();
                    });
                const bool done = SetupWizardSteps::forward(wizard);
                QObject::disconnect(opening);
                largest = std::max(largest, atOpening.value_or(watch.largestSlice()));
                return done;
            };
            const std::optional<QString> token = stored ? std::nullopt : std::optional(QStringLiteral("tok"));
            bool ready = toUpload(wizard, site, address, token, step);
            if (ready) {
                ready = step()
                        && runUntil([&] { return model->root() == site && !model->siteOpening()->info() && !model->isBusy(); }, 60s);
            }
            if (!ready || model->mode() != SiteMode::Git) {
                const QString why = wizard && !wizard->shownProblem().isEmpty()
                                        ? wizard->shownProblem()
                                        : model->errorMessage().value_or(QStringLiteral("not opened in Git mode"));
                state.SkipWithError(why.toUtf8().constData());
                delete wizard.data();
                return;
            }
            SiteModel::finishRunningTasks(10s);
            delete wizard.data();
        }
        Keychain::remove(service, QStringLiteral("anna"));
        ++round;
    }
    state.counters["largestSliceStepMs"] = double(largest.count());
}
BENCHMARK(StepsWithASlowKeyring)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();

void GitCommandLineUpload(benchmark::State &state)
{
    const QString &generated = generatedSite();
    TemporaryGitHome home;
    LoopbackGitea server;
    int round = 0;
    qint64 gitTime = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir websites;
        const QString site = copyInto(websites, generated);
        QString address = server.addRepository(QStringLiteral("verein-%1").arg(round));
        address.replace(QStringLiteral("http://"), QStringLiteral("http://anna:tok@"));
        state.ResumeTiming();

        QElapsedTimer pushing;
        pushing.start();
        const bool committed =
            runGit(site, {"init", "-q", "-b", "main"}) == 0 && runGit(site, {"add", "-A"}) == 0
            && runGit(site, {"-c", "user.name=Anna Beispiel", "-c", "user.email=anna@verein.example", "commit", "-q",
                             "-m", "Erste Version"}) == 0;
        const bool pushed = committed && BenchmarkGit::pushMain(site, address);
        gitTime += pushing.elapsed();

        state.PauseTiming();
        if (!pushed) {
            state.SkipWithError("git commit or push failed");
            break;
        }
        ++round;
        state.ResumeTiming();
    }
    state.counters["entries"] = entryCount;
    state.counters["images"] = imageCount;
    if (round > 0)
        means.gitUpload = double(gitTime) / 1000.0 / round;
}
BENCHMARK(GitCommandLineUpload)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

void printSummary()
{
    // Both roads side by side, when both ran.
    if (means.appUpload > 0 && means.gitUpload > 0)
        std::printf("\nFirst upload of %d entries and %d images to the same loopback server:\n"
                    "  wizard upload %.2f s (until open %.2f s), git init+add+commit+push %.2f s, "
                    "ratio %.2f (until open %.2f)\n",
                    entryCount, imageCount, means.appUpload, means.appUntilOpen, means.gitUpload,
                    means.appUpload / means.gitUpload, means.appUntilOpen / means.gitUpload);
}

} // namespace

const BenchmarkApplication application({.afterwards = printSummary});

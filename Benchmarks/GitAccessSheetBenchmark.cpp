// The Git access sheet of a Gitea site while the session's keyring answers
// only every 250 ms (its daemon held still in turn): from "Weiter" with a
// typed token until the token is stored and the sheet accepted.
// largestSliceMs is the longest the GUI thread went without returning to
// its event loop meanwhile, over all runs; the goal is 50 ms. Needs the
// Secret Service: run under scripts/run-tests' session or alike.

#include "BenchmarkSites.h"
#include "EventLoopWatch.h"
#include "Git/GitCredentials.h"
#include "Git/Keychain.h"
#include "LoopbackGitSite.h"
#include "Model/Git/GitWorkspace.h"
#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "RunUntil.h"
#include "Support/FakeGitea.h"
#include "Support/GitHttpServer.h"
#include "Support/SlowKeyring.h"
#include "Support/TemporaryGitHome.h"
#include "Window/GitAccessSheet.h"

#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Ravelsund;
using namespace Ravelsund::Testing;
using namespace std::chrono_literals;

namespace {

void TokenStoredWithASlowKeyring(benchmark::State &state)
{
    TemporaryGitHome home;
    QTemporaryDir folder;
    // The fixture blog as a Git site whose origin is a Gitea repository the
    // computer has no access to yet.
    const QString site = folder.filePath(QStringLiteral("blog"));
    const bool copied = BenchmarkSites::fixtureBlog(site);
    LoopbackGitSite git(site, folder.filePath(QStringLiteral("srv")), QStringLiteral("verein/site.git"), true);
    FakeGitea gitea;
    gitea.addToken(QStringLiteral("tok"), QStringLiteral("anna"));
    git.server().forward(QStringLiteral("/api/"), gitea.server().port());
    if (!copied || !git.isMade()) {
        state.SkipWithError("the Git site could not be made");
        return;
    }
    const QString service = *GitCredentials::keychainService(git.origin());

    std::chrono::milliseconds largest{0};
    for (auto _ : state) {
        state.PauseTiming();
        Keychain::remove(service, QStringLiteral("anna"));
        QSettings().remove(QStringLiteral("git.account.") + service);
        auto model = SiteModel::create();
        QCoro::waitFor(model->siteOpening()->open(site));
        if (!model->git()->pendingAccess()) {
            state.SkipWithError("the site did not ask for access");
            break;
        }
        GitAccessSheet sheet(model, *model->git()->pendingAccess());
        sheet.show();
        sheet.tokenField()->setText(QStringLiteral("tok"));
        bool accepted = false;
        {
            SlowKeyring keyring;
            if (!keyring.running()) {
                state.SkipWithError("no Secret Service in this session");
                break;
            }
            state.ResumeTiming();
            EventLoopWatch watch;
            QObject::connect(&sheet, &QDialog::accepted, [&] {
                accepted = true;
                largest = std::max(largest, watch.largestSlice());
            });
            QCoro::Task<> going = sheet.go();
            runUntil([&] { return going.isReady(); }, 60s);
            state.PauseTiming();
        }
        if (!accepted) {
            state.SkipWithError(sheet.problem().value_or(QStringLiteral("the token was not stored")).toUtf8().constData());
            break;
        }
        SiteModel::finishRunningTasks(10s);
        state.ResumeTiming();
    }
    Keychain::remove(service, QStringLiteral("anna"));
    state.counters["largestSliceMs"] = double(largest.count());
}
BENCHMARK(TokenStoredWithASlowKeyring)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

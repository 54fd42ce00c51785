// Memory over a long day: a window that synchronises in the background
// fetches every few seconds. A thousand fetches of one repository from the
// loopback smart-HTTP server must leave the resident memory flat. For
// comparison, a thousand plain lookups of the remote "origin" show what each
// lookup costs in libgit2 1.5 (it never frees its pattern matcher's data),
// which is why the repository looks its origin up once.
#include "Git/GitRepository.h"

#include "Support/GitHttpServer.h"
#include "Support/GitTestTools.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <git2.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

// Resident memory now, in MiB (from /proc/self/statm).
double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

double peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

struct Served
{
    QTemporaryDir dir;
    std::unique_ptr<GitHttpServer> server;
    QString work;

    Served()
    {
        makeBareWithCommit(dir.path() + "/srv/site.git", "main", {{"index.md", "# Start\n"}});
        server = std::make_unique<GitHttpServer>(dir.path() + "/srv");
        work = dir.path() + "/work";
    }
};

void report(benchmark::State &state, double before, double peakBefore)
{
    const double after = residentMiB();
    state.counters["rss_before_MiB"] = before;
    state.counters["rss_after_MiB"] = after;
    state.counters["rss_growth_KiB_per_op"] = (after - before) * 1024.0 / double(state.iterations());
    state.counters["peak_before_MiB"] = peakBefore;
    state.counters["peak_after_MiB"] = peakMiB();
}

void BM_ThousandFetches(benchmark::State &state)
{
    Served served;
    GitRepository repo = GitRepository::clone(served.server->url("site.git"), served.work, std::nullopt);
    repo.fetch(std::nullopt); // warm up: first connection, caches
    const double before = residentMiB();
    const double peakBefore = peakMiB();
    for (auto _ : state)
        repo.fetch(std::nullopt);
    report(state, before, peakBefore);
}
BENCHMARK(BM_ThousandFetches)->Iterations(1000)->Unit(benchmark::kMillisecond);

void BM_ThousandOriginLookups(benchmark::State &state)
{
    Served served;
    GitRepository::clone(served.server->url("site.git"), served.work, std::nullopt);
    git_repository *repo = nullptr;
    git_repository_open(&repo, served.work.toUtf8().constData());
    const double before = residentMiB();
    const double peakBefore = peakMiB();
    for (auto _ : state) {
        git_remote *remote = nullptr;
        git_remote_lookup(&remote, repo, "origin");
        git_remote_free(remote);
    }
    report(state, before, peakBefore);
    git_repository_free(repo);
}
BENCHMARK(BM_ThousandOriginLookups)->Iterations(1000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv); // the loopback server's thread runs an event loop
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

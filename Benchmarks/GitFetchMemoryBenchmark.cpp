// Memory over a long day: a window that synchronises in the background
// fetches every few seconds. A thousand fetches of one repository from the
// loopback smart-HTTP server must leave the resident memory flat. For
// comparison, a thousand plain lookups of the remote "origin" show what each
// lookup costs in libgit2 1.5 (it never frees its pattern matcher's data),
// which is why the repository looks its origin up once. The server runs in a
// child process, so only the client's memory is measured.
#include "BenchmarkApplication.h"
#include "Git/GitRepository.h"

#include "Support/GitHttpServer.h"
#include "Support/GitTestTools.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <git2.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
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

// The served site: a bare repository and the loopback server in a child
// process, started before anything else of the benchmark.
struct Served
{
    QString root;
    QString url;
    pid_t server = -1;
};

Served &served()
{
    static Served instance;
    return instance;
}

QString clone(const QString &name)
{
    static QTemporaryDir work;
    const QString folder = work.path() + u'/' + name;
    GitRepository::clone(served().url, folder, std::nullopt);
    return folder;
}

void report(benchmark::State &state, double before, double peakBefore)
{
    const double after = residentMiB();
    state.counters["rss_before_MiB"] = before;
    state.counters["rss_after_MiB"] = after;
    state.counters["rss_growth_KiB_per_op"] = (after - before) * 1024.0 / double(state.iterations());
    state.counters["peak_before_MiB"] = peakBefore;
    state.counters["peak_after_MiB"] = peakMiB();
}

// Without the server there is nothing to measure.
bool serverMissing(benchmark::State &state)
{
    if (!served().url.isEmpty())
        return false;
    state.SkipWithError("the loopback server did not start");
    return true;
}

void BM_ThousandFetches(benchmark::State &state)
{
    if (serverMissing(state))
        return;
    GitRepository repo = GitRepository::open(clone(QStringLiteral("fetches")));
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
    if (serverMissing(state))
        return;
    git_repository *repo = nullptr;
    git_repository_open(&repo, clone(QStringLiteral("lookups")).toUtf8().constData());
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

// The server: a child process with its own application object and event
// loop, made before the benchmark's application exists.
void startServer(int argc, char **argv)
{
    static QTemporaryDir root;
    makeBareWithCommit(root.path() + "/srv/site.git", "main", {{"index.md", "# Start\n"}});
    int ports[2];
    if (pipe(ports) != 0)
        return;
    const pid_t child = fork();
    if (child == 0) {
        close(ports[0]);
        QCoreApplication app(argc, argv);
        GitHttpServer server(root.path() + "/srv");
        const quint16 port = server.port();
        if (write(ports[1], &port, sizeof port) != sizeof port)
            _exit(1);
        close(ports[1]);
        app.exec();
        _exit(0);
    }
    close(ports[1]);
    quint16 port = 0;
    const bool started = child > 0 && read(ports[0], &port, sizeof port) == sizeof port;
    close(ports[0]);
    served().server = child;
    if (started)
        served().url = QStringLiteral("http://127.0.0.1:%1/site.git").arg(port);
}

void stopServer()
{
    if (served().server > 0) {
        kill(served().server, SIGTERM);
        waitpid(served().server, nullptr, 0);
    }
}

} // namespace

const BenchmarkApplication application({.beforeApplication = startServer, .afterwards = stopServer});

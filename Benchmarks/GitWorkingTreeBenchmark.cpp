// Speed of the Git operations that run after every save of a site with a
// few thousand files: the working-folder status, the draft status and a
// commit of one file.
#include "Git/DraftStatus.h"
#include "Git/GitRepository.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Ravelsund;

namespace {

void write(const QString &path, const QByteArray &content)
{
    // QFile creates the file but not its missing parent folders, so they are made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(content);
}

// 2000 committed Markdown files in 40 folders, 10 of them edited and 10 new ones.
struct Site
{
    // Declared before repo, which is initialised in this folder, and so removed only after repo is
    // destroyed.
    QTemporaryDir dir;
    GitRepository repo;

    Site() : repo(GitRepository::initialize(dir.path(), QStringLiteral("main"), false))
    {
        // The remainder spreads the files evenly, 50 to a folder: file 41 becomes f1/e41.md.
        for (int i = 0; i < 2000; ++i)
            write(QStringLiteral("%1/src/content/f%2/e%3.md").arg(dir.path()).arg(i % 40).arg(i),
                  QByteArray("---\ntitle: Eintrag\n---\n\n") + QByteArray(400, 'x'));
        repo.commitAll(QStringLiteral("Anfang"), QStringLiteral("B"), QStringLiteral("b@example.invalid"));
        repo.switchToDraft();
        // These writes come after the commit and stay uncommitted, so there are changes to find.
        // For i below 10 the path is f0/e0.md to f9/e9.md, files the first loop made, while the
        // folder neu is new.
        for (int i = 0; i < 10; ++i) {
            write(QStringLiteral("%1/src/content/f%2/e%3.md").arg(dir.path()).arg(i % 40).arg(i), "edited\n");
            write(QStringLiteral("%1/src/content/neu/n%2.md").arg(dir.path()).arg(i), "new\n");
        }
    }
};

// Built on the first call and then shared by the benchmarks here, so commits made by one remain
// for the next.
Site &site()
{
    static Site instance;
    return instance;
}

void BM_changes(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(site().repo.changes());
}
BENCHMARK(BM_changes)->Unit(benchmark::kMillisecond);

void BM_draftStatus(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(site().repo.draftStatus());
}
BENCHMARK(BM_draftStatus)->Unit(benchmark::kMillisecond);

void BM_commitOnePath(benchmark::State &state)
{
    // The first of the edited files above.
    const QString path = QStringLiteral("src/content/f0/e0.md");
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The number grows with each pass of the loop, so the file differs from what the previous
        // pass committed. Writing it is kept out of the measured time.
        write(site().dir.path() + QLatin1Char('/') + path, QByteArray::number(++round));
        state.ResumeTiming();
        site().repo.commit({path}, QStringLiteral("Geändert: Eintrag"), QStringLiteral("B"),
                           QStringLiteral("b@example.invalid"));
    }
}
BENCHMARK(BM_commitOnePath)->Unit(benchmark::kMillisecond);

} // namespace

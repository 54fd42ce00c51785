// The tree merge of a site with 10,000 files in which both sides changed 10
// entries (different fields): libgit2's tree merge, the ten entry merges
// through the real script, the squash commit and the branch move.

#include "EntryDocuments/ScriptEngine.h"
#include "Git/GitRepository.h"
#include "Sync/SiteSync.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Ravelsund;

namespace {

void write(const QString &root, const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(root + "/" + path).path());
    QFile file(root + "/" + path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
}

void git(const QString &folder, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start("git", QStringList{"-c", "user.name=B", "-c", "user.email=b@example.invalid"} + arguments);
    process.waitForFinished(-1);
}

QByteArray entry(int i, const QString &title, const QString &description)
{
    return QString("---\ntitle: %1\ndescription: %2\nnummer: %3\n---\nText des Eintrags %3.\n")
        .arg(title, description)
        .arg(i)
        .toUtf8();
}

void BM_TreeMerge10Of10000Files(benchmark::State &state)
{
    // Not a static: an engine destroyed in the exit handlers ends its thread
    // after the libraries' own exit-time teardown, and the thread's cleanup
    // then fails (a corrupted heap, "corrupted double-linked list").
    ScriptEngine engine;
    QTemporaryDir dir;
    const QString work = dir.path();
    GitRepository repo = GitRepository::initialize(work, "entwurf", false);
    for (int i = 0; i < 10000; ++i)
        write(work, QString("src/content/blog/%1/eintrag-%2.md").arg(i / 100).arg(i), entry(i, "T", "D"));
    git(work, {"add", "-A"});
    git(work, {"commit", "-q", "-m", "Basis"});
    git(work, {"branch", "server"});
    for (int i = 0; i < 10; ++i)
        write(work, QString("src/content/blog/%1/eintrag-%2.md").arg(i * 37 / 100).arg(i * 37),
              entry(i * 37, "T", "lokal"));
    git(work, {"commit", "-q", "-a", "-m", "Lokal"});
    const GitOid local = repo.oid("HEAD");
    git(work, {"checkout", "-q", "server"});
    for (int i = 0; i < 10; ++i)
        write(work, QString("src/content/blog/%1/eintrag-%2.md").arg(i * 37 / 100).arg(i * 37),
              entry(i * 37, "Server", "D"));
    git(work, {"commit", "-q", "-a", "-m", "Server"});
    git(work, {"checkout", "-q", "entwurf"});

    SiteSync sync(repo, engine, std::nullopt, {"B", "b@example.invalid"}, {}, {});
    for (auto _ : state) {
        state.PauseTiming();
        git(work, {"reset", "-q", "--hard", local.toString()});
        state.ResumeTiming();
        SyncReport report;
        sync.mergeOntoServer(report, QString("refs/heads/server"), false, {});
        if (report.autoMerged.size() != 10)
            state.SkipWithError("unexpected merge");
    }
}
BENCHMARK(BM_TreeMerge10Of10000Files)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

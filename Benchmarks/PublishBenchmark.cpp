// Publishing a draft with 20 changed entries of a 5,000-entry site to the
// live branch through the loopback smart-HTTP server: the draft
// synchronisation (fetch, push of the draft), the check before publishing
// over the commit that goes live (with the real script), and the push to the
// live branch. Goal: at most 1 s. A second case also deletes a picture that
// no entry links to, so the check reads and parses every entry of the site.
#include "BenchmarkApplication.h"
#include "EntryDocuments/ScriptEngine.h"
#include "Git/GitRepository.h"
#include "ProjectModel/CollectionSchema.h"
#include "Sync/PublishCheck.h"
#include "Sync/SiteRepository.h"

#include "Support/AwaitTask.h"
#include "Support/GitHttpServer.h"
#include "Support/GitTestTools.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

constexpr int entryCount = 5000;

// The real git, waiting as long as it takes (making the site takes a while).
void runGit(const QString &folder, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("git"),
                  QStringList{"-c", "user.name=B", "-c", "user.email=b@example.invalid"} + arguments);
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        qFatal("git %s failed", qPrintable(arguments.join(u' ')));
}

QString entryPath(int i)
{
    return QStringLiteral("src/content/blog/%1/eintrag-%2.md").arg(i / 100).arg(i);
}

QByteArray entry(int i, int version)
{
    return QStringLiteral("---\ntitle: Eintrag %1\ndescription: Fassung %2\ntags: [a, b]\n---\n"
                          "Text des Eintrags %1.\n\n![Bild](../../bilder/bild-%3.png)\n")
        .arg(i)
        .arg(version)
        .arg(i % 50)
        .toUtf8();
}

std::vector<CollectionSchema> schemas()
{
    return {CollectionSchema(QStringLiteral("blog"), JSONValue::parse(R"({"type": "object", "required": ["title"],
        "properties": {"title": {"type": "string"}, "description": {"type": "string"},
        "tags": {"type": "array", "items": {"type": "string"}}}})"))};
}

struct Site
{
    QTemporaryDir dir;
    std::unique_ptr<GitHttpServer> server;
    std::shared_ptr<ScriptEngine> engine = std::make_shared<ScriptEngine>();
    std::shared_ptr<SiteRepository> repository;
    QString mine;
    int version = 0;

    Site()
    {
        const QString seed = dir.path() + "/seed";
        QDir().mkpath(seed);
        runGit(seed, {"init", "-q", "-b", "main"});
        writeFile(seed, "src/content.config.ts",
                  "import { defineCollection } from 'astro:content';\nimport { glob } from 'astro/loaders';\n"
                  "const blog = defineCollection({ loader: glob({ pattern: '**/*.md', base: "
                  "'./src/content/blog' }) });\nexport const collections = { blog };\n");
        for (int i = 0; i < 50; ++i)
            writeFile(seed, QStringLiteral("src/content/bilder/bild-%1.png").arg(i), "png");
        writeFile(seed, "src/content/bilder/unbenutzt.png", "png");
        for (int i = 0; i < entryCount; ++i)
            writeFile(seed, entryPath(i), entry(i, 0));
        runGit(seed, {"add", "-A"});
        runGit(seed, {"commit", "-q", "-m", "Start"});
        runGit(seed, {"branch", "entwurf"});
        runGit(dir.path(), {"clone", "-q", "--bare", seed, dir.path() + "/srv/site.git"});
        server = std::make_unique<GitHttpServer>(dir.path() + "/srv");
        server->requireCredentials("anna", "tok", false);

        mine = dir.path() + "/mine";
        // The first copy comes straight from the folder (a whole-site pack
        // over the loopback server is no part of publishing); every transfer
        // after it goes through the server.
        GitRepository::clone(dir.path() + "/srv/site.git", mine, std::nullopt).setOrigin(server->url("site.git"));
        repository = awaitTask(SiteRepository::open(
                                   mine, [] { return std::optional<GitCredentials>(GitCredentials{"anna", "tok"}); },
                                   engine, SiteSync::Author{"B", "b@example.invalid"}))
                         .repository;
    }

    // The next version of 20 entries spread over the site, committed.
    void change20(const QStringList &removed = {})
    {
        ++version;
        QStringList paths;
        for (int k = 0; k < 20; ++k) {
            const int i = (k * 251 + version) % entryCount;
            writeFile(mine, entryPath(i), entry(i, version));
            paths << entryPath(i);
        }
        for (const QString &path : removed) {
            QFile::remove(mine + "/" + path);
            paths << path;
        }
        awaitTask(repository->commit(paths, QStringLiteral("Fassung %1").arg(version)));
    }
};

std::unique_ptr<Site> g_site;

Site &site()
{
    if (!g_site)
        g_site = std::make_unique<Site>();
    return *g_site;
}

void publish(benchmark::State &state, const QStringList &removed)
{
    Site &s = site();
    const SiteRepository::Preflight check = PublishCheck::preflight(schemas(), s.engine);
    for (auto _ : state) {
        state.PauseTiming();
        s.change20(removed);
        state.ResumeTiming();
        const SyncReport report = awaitTask(s.repository->publishLive({}, {}, check, {}));
        if (report.action != SyncReport::Action::pushed)
            state.SkipWithError("nothing was published");
    }
}

void BM_Publish20ChangedEntriesOf5000(benchmark::State &state)
{
    publish(state, {});
}
BENCHMARK(BM_Publish20ChangedEntriesOf5000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// A removed file makes the check read every entry for links to it.
void BM_Publish20ChangedEntriesAndADeletionOf5000(benchmark::State &state)
{
    publish(state, {QStringLiteral("src/content/bilder/unbenutzt.png")});
}
BENCHMARK(BM_Publish20ChangedEntriesAndADeletionOf5000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

// The site ends while the application object still exists.
const BenchmarkApplication application({.afterwards = [] { g_site.reset(); }});

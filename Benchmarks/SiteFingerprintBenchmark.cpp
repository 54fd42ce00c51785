// What the assistant's policy reads before it lets installing, the site's
// scripts, Astro and git run: the site's fingerprint (every file that is not
// content) and Git's layout (a repository below the site), on a generated
// site of 5,000 entries with pages, components, styles and images. Taking
// the fingerprint reads every file that counts once; judging a command
// walks the site once more and reads only files whose identity or times
// changed. Goal: the walk, the layout and the judgement together under
// 100 ms.
#include "Assistant/SiteFingerprint.h"
#include "Foundation/SiteWalk.h"
#include "Git/GitLayout.h"

#include "GeneratedSite.h"

#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Ravelsund;

namespace {

constexpr int entryCount = 5000;

const QString &site()
{
    static QTemporaryDir folder;
    static const QString root = [] {
        const QString root = GeneratedSite::create(
            folder.filePath(QStringLiteral("gross")), {"src/pages/index.astro", "src/pages/blog/[...slug].astro"},
            entryCount,
            [](int i) { return QStringLiteral("---\ntitle: Beitrag %1\ndate: 2024-03-01\n---\n\nText %1.\n").arg(i); });
        for (int i = 0; i < 40; ++i) {
            GeneratedSite::write(root + QStringLiteral("/src/components/Teil%1.astro").arg(i),
                                 QStringLiteral("---\nconst { titel } = Astro.props;\n---\n<div>{titel}</div>\n"));
            GeneratedSite::write(root + QStringLiteral("/src/styles/teil-%1.css").arg(i),
                                 QStringLiteral(".teil-%1 { color: red; }\n").arg(i));
        }
        for (int i = 0; i < 300; ++i)
            GeneratedSite::write(root + QStringLiteral("/public/bilder/bild-%1.png").arg(i), QStringLiteral("png"));
        // Installed packages are left aside, however many.
        for (int i = 0; i < 2000; ++i)
            GeneratedSite::write(root + QStringLiteral("/node_modules/paket-%1/index.js").arg(i % 100),
                                 QStringLiteral("module.exports = %1;\n").arg(i));
        QProcess git;
        git.setWorkingDirectory(root);
        git.start(QStringLiteral("git"), {QStringLiteral("init"), QStringLiteral("-q")});
        git.waitForFinished();
        return root;
    }();
    return root;
}

// The fingerprint a conversation takes when it begins.
void TakeFingerprint(benchmark::State &state)
{
    const QString &root = site();
    for (auto _ : state)
        benchmark::DoNotOptimize(SiteFingerprint::take(root));
}
BENCHMARK(TakeFingerprint)->Unit(benchmark::kMillisecond);

// What judging "npm run build" costs on an unchanged site: one walk, no
// file read.
void JudgeUnchanged(benchmark::State &state)
{
    const QString &root = site();
    const SiteFingerprint fingerprint = SiteFingerprint::take(root);
    for (auto _ : state)
        benchmark::DoNotOptimize(fingerprint.changedIn(root));
}
BENCHMARK(JudgeUnchanged)->Unit(benchmark::kMillisecond);

// The Git layout and the fingerprint from one walk of the site: what the
// two took together before with two walks, the goal is under 100 ms.
void LayoutAndFingerprintFromOneWalk(benchmark::State &state)
{
    const QString &root = site();
    const SiteFingerprint fingerprint = SiteFingerprint::take(root);
    for (auto _ : state) {
        const SiteWalk walk = SiteWalk::of(root);
        benchmark::DoNotOptimize(GitLayout::unusual(root, walk));
        benchmark::DoNotOptimize(fingerprint.changedIn(walk));
    }
}
BENCHMARK(LayoutAndFingerprintFromOneWalk)->Unit(benchmark::kMillisecond);

} // namespace

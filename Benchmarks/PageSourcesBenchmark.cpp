// Finding the sources of a trial build's pages, reading the build output and
// scanning the project tree, on a generated site of 1,000 entries.
#include "ProjectModel/GitIgnore.h"
#include "ProjectModel/ProjectFiles.h"
#include "SiteStructure/BuiltSite.h"
#include "SiteStructure/PageSources.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <random>

using namespace Ravelsund;

namespace {

constexpr int entryCount = 1000;

void write(const QString &path, const QString &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text.toUtf8());
}

// Keeps the project and its build output in sibling folders, so that a scan of the project does
// not meet the built pages.
struct GeneratedSite
{
    QTemporaryDir dir;
    QString site() const { return dir.filePath("site"); }
    QString output() const { return dir.filePath("output"); }

    GeneratedSite()
    {
        // The fixed seed gives the same sequence of numbers in each run, which keeps the timings
        // comparable.
        std::mt19937 random(7);
        QStringList vocabulary;
        // Every seventh word ends in an umlaut (wort0ä, wort7ä), so the texts are not plain ASCII.
        for (int i = 0; i < 3000; ++i)
            vocabulary << QString("wort%1").arg(i) + (i % 7 == 0 ? QString::fromUtf8("ä") : QString());
        auto sentence = [&](int words) {
            QStringList out;
            for (int i = 0; i < words; ++i)
                out << vocabulary[random() % vocabulary.size()];
            return out.join(' ');
        };
        // Drawn once and repeated on each page, so these words cannot tell pages apart; only the
        // body can.
        const QString footer = sentence(40);
        const QString nav = sentence(15);
        for (int i = 0; i < entryCount; ++i) {
            const QString body = sentence(150) + ".\n\n" + sentence(80) + " [Mehr](/x)";
            write(site() + QString("/src/content/blog/post-%1.md").arg(i),
                  QString("---\ntitle: Beitrag %1\ntags:\n  - a\n  - b\n---\n").arg(i) + body);
            // The page's title lacks the number that the source's title has, and the script holds
            // text that is no part of the page's prose.
            write(output() + QString("/blog/post-%1/index.html").arg(i),
                  "<html><head><title>Beitrag</title><script>var x = 1;</script></head><body><nav>" + nav +
                      "</nav><main><p>" + body + "</p></main><footer>" + footer + "</footer></body></html>");
        }
        // A source that shares its 40 words with all 1,000 pages, competing with each page's own
        // entry.
        write(site() + "/src/components/Footer.astro", "<footer>" + footer + "</footer>");
    }
};

GeneratedSite &generated()
{
    static GeneratedSite site;
    return site;
}

void BM_PageSourcesMatch(benchmark::State &state)
{
    auto &site = generated();
    // Read once before the loop, so that only the matching is timed; BM_BuiltSiteTexts times the
    // reading.
    const auto texts = BuiltSite::texts(site.output());
    for (auto _ : state) {
        auto result = PageSources::match(texts, site.site(), {"src", "src/content/blog"});
        benchmark::DoNotOptimize(result);
        // Compares the number of results only: 1,000 pages, 1,000 results.
        if (result.size() != size_t(entryCount))
            state.SkipWithError("not every page found its source");
    }
}
BENCHMARK(BM_PageSourcesMatch)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_BuiltSiteTexts(benchmark::State &state)
{
    auto &site = generated();
    for (auto _ : state)
        benchmark::DoNotOptimize(BuiltSite::texts(site.output()));
}
BENCHMARK(BM_BuiltSiteTexts)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ProjectFilesScan(benchmark::State &state)
{
    auto &site = generated();
    // The ignore rules are parsed anew in each pass and count towards the time. None of the 1,001
    // generated files (1,000 entries and the footer) falls under them.
    for (auto _ : state)
        benchmark::DoNotOptimize(ProjectFiles::scan({site.site()}, GitIgnore(QStringLiteral("*.log\n/dist\n"))));
}
BENCHMARK(BM_ProjectFilesScan)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

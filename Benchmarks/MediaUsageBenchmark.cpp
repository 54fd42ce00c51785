// The media step of every reload of a site with 5,000 entries: the media scan
// of src and public, the mentions and links of every entry, and the usage and
// alternative-text maps. Entry texts are in memory (the reload has read them).
// Goal: the whole step in 300 ms or less.
#include "SiteStructure/MarkdownLinks.h"
#include "Media/MediaLibrary.h"
#include "ProjectModel/JSONValue.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Ravelsund;

namespace {

constexpr int entryCount = 5000;

// Makes the parent folders first, since QFile creates a file but not the folders above it.
void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// One entry as the reload would hold it: a path relative to the site's root, the body without
// front matter, and the front matter as parsed data.
struct Entry
{
    QString path;
    QString body;
    JSONValue data;
};

struct GeneratedSite
{
    QTemporaryDir dir;
    std::vector<Entry> entries;

    GeneratedSite()
    {
        const QString root = dir.path();
        for (int i = 0; i < 100; ++i)
            write(root + QString("/public/img/bild-%1.png").arg(i), "png");
        for (int i = 0; i < 50; ++i)
            write(root + QString("/src/assets/grafik-%1.svg").arg(i), "svg");
        // Lies outside src and public, so it should add nothing to the scan's result.
        write(root + "/node_modules/pkg/big.png", "never looked at");
        for (int i = 0; i < entryCount; ++i) {
            const QString folder = QString("src/content/blog/beitrag-%1").arg(i);
            write(root + u'/' + folder + "/cover.jpg", "jpg");
            // The file on disk is only a stub for the scan to walk past; the long body exists only
            // in memory, in the Entry added below.
            write(root + u'/' + folder + "/index.md", "---\ntitle: x\n---\n");
            // Each body mixes the reference forms to be found: a page link, a cover beside the
            // entry, a root path and an HTML image with a relative path. Entry 123 links to
            // beitrag-124 and shows bild-23 and grafik-23; entry 4999 links back to beitrag-0. The
            // three "../" lead from src/content/blog/beitrag-123 up to src, where assets lies. The
            // image inside backticks is code, not a picture.
            QString body = QString("Ein Absatz über Beitrag %1 mit [einem Link](/blog/beitrag-%2/) und Text.\n\n"
                                   "![Titelbild %1](./cover.jpg)\n\nMehr Text, `![](code.png)`, und ein Logo:\n\n"
                                   "![](/img/bild-%3.png)\n\n<img src=\"../../../assets/grafik-%4.svg\" alt=\"Grafik\">\n")
                               .arg(i)
                               .arg((i + 1) % entryCount)
                               .arg(i % 100)
                               .arg(i % 50);
            for (int p = 0; p < 6; ++p)
                body += "\nLorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt "
                        "ut labore et dolore magna aliqua. Ut enim ad minim veniam.\n";
            // The cover is named here as well as in the body, so one entry mentions the same file
            // from both places.
            JSONValue::Object data{{"title", QString("Beitrag %1").arg(i)},
                                   {"cover", QString("./cover.jpg")},
                                   {"coverAlt", QString("Titelbild")},
                                   {"tags", JSONValue::Array{QString("a"), QString("b")}}};
            entries.push_back({folder + "/index.md", body, JSONValue(data)});
        }
    }
};

// Built on the first call and shared by both benchmarks, which call it before their timed loops so
// that writing the site is not measured. As a static it keeps the temporary folder until the
// program exits.
GeneratedSite &generated()
{
    static GeneratedSite site;
    return site;
}

void BM_MediaScan(benchmark::State &state)
{
    GeneratedSite &site = generated();
    for (auto _ : state) {
        // Read as a wildcard, the pattern covers 11 of the 100 PNGs: bild-9 and bild-90 to
        // bild-99.
        const auto files = MediaLibrary::scan(site.dir.path(), {"public/img/bild-9*.png"});
        benchmark::DoNotOptimize(files.size());
    }
}
BENCHMARK(BM_MediaScan)->Unit(benchmark::kMillisecond);

void BM_MediaUsage(benchmark::State &state)
{
    GeneratedSite &site = generated();
    for (auto _ : state) {
        // The scan is timed here again because the goal is for the whole step; BM_MediaScan gives
        // its share alone.
        const auto files = MediaLibrary::scan(site.dir.path(), {"public/img/bild-9*.png"});
        std::vector<MediaLibrary::EntryTargets> targets;
        std::vector<MediaLibrary::EntryMentions> mentions;
        targets.reserve(site.entries.size());
        mentions.reserve(site.entries.size());
        for (const Entry &entry : site.entries) {
            std::vector<MediaLibrary::Mention> found = MediaLibrary::mentions(entry.body);
            const std::vector<MediaLibrary::Mention> inData = MediaLibrary::mentions(entry.data);
            found.insert(found.end(), inData.begin(), inData.end());
            // Targets gather more than mentions do: the data's strings, the body's link targets
            // and the targets of the mentions from both.
            QStringList list = MediaLibrary::strings(entry.data);
            for (const MarkdownLink &link : MarkdownLinks::extract(entry.body))
                list << link.target;
            for (const MediaLibrary::Mention &mention : found)
                list << mention.target;
            // Both lists are moved, so this has to stay after the loop that still reads `found`.
            targets.emplace_back(entry.path, std::move(list));
            mentions.emplace_back(entry.path, std::move(found));
        }
        const auto usage = MediaLibrary::usage(targets, QString());
        const auto alts = MediaLibrary::altTexts(mentions, QString());
        // Each entry has a cover of its own, so the covers alone make 5,000 distinct files; the
        // shared PNGs and SVGs come on top. Fewer means that references were lost and the time
        // would be for less work.
        if (usage.size() < 5000 || alts.size() < 5000)
            state.SkipWithError("the generated site's media were not all found");
        benchmark::DoNotOptimize(files.size() + usage.size() + alts.size());
    }
}
BENCHMARK(BM_MediaUsage)->Unit(benchmark::kMillisecond);

} // namespace

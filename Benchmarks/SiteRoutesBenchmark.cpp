// Building the route map of a generated site with 5,000 entries and judging
// every link of every entry (data, body, back-links).
//
// The site: 64 pages, an endpoint, a dynamic route, 200 public files; 4,000
// blog and 1,000 news entries with URL patterns. Each entry has four or five
// links in its data (two to the same other entry, a page without its
// trailing slash, an absolute address of the site) and five in its body
// (one in a code fence). One entry in ten has a mistyped link and one in
// about thirty a link to a page that does not exist; both start the
// suggestion search over all addresses.
#include "ProjectModel/JSONValue.h"
#include "ProjectModel/ProjectConfig.h"
#include "SiteStructure/SiteRoutes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Ravelsund;

namespace {

constexpr int entryCount = 5000;

struct GeneratedSite
{
    QTemporaryDir folder;
    ProjectConfig config;
    AstroSettings settings;
    std::vector<SiteRoutes::Entry> entries;
    std::vector<QString> bodies;
};

void write(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

bool isNews(int i)
{
    return i % 5 == 4;
}

QString entryID(int i)
{
    return isNews(i) ? QStringLiteral("meldung-%1").arg(i)
                     : QStringLiteral("%1/beitrag-nummer-%2").arg(2000 + i % 25).arg(i);
}

QString entryURL(int i)
{
    return isNews(i) ? QStringLiteral("/news/%1/meldung-%2/").arg(2000 + i % 25).arg(i)
                     : QStringLiteral("/blog/beitrag-nummer-%1/").arg(i);
}

const GeneratedSite &site()
{
    static GeneratedSite *generated = [] {
        auto *s = new GeneratedSite;
        const QString root = s->folder.path();
        write(root + "/src/pages/index.astro", "---\n---\n");
        write(root + "/src/pages/blog/index.astro", "---\n---\n");
        write(root + "/src/pages/blog/[...slug].astro", "---\n---\n");
        write(root + "/src/pages/rss.xml.js", "export function GET() {}\n");
        for (int i = 0; i < 60; ++i)
            write(root + QStringLiteral("/src/pages/seite-%1.astro").arg(i), "---\n---\n");
        for (int i = 0; i < 200; ++i)
            write(root + QStringLiteral("/public/bilder/foto-%1.jpg").arg(i), "x");

        s->config.collections["blog"] = ProjectConfig::Collection{QStringLiteral("/blog/{id|last}/"), std::nullopt};
        s->config.collections["news"] =
            ProjectConfig::Collection{QStringLiteral("/news/{jahr}/{id|last}/"), std::nullopt};
        s->config.extraUrls = {QStringLiteral("/suche/**")};
        s->settings.site = QUrl(QStringLiteral("https://www.example.org"));
        s->settings.trailingSlash = AstroSettings::TrailingSlash::Always;

        for (int i = 0; i < entryCount; ++i) {
            const bool news = isNews(i);
            const QString id = entryID(i);
            JSONValue::Object data{{"titel", QStringLiteral("Eintrag %1").arg(i)}, {"draft", i % 50 == 0}};
            if (news)
                data["jahr"] = 2000 + i % 25;
            const int other = (i * 7919) % entryCount;
            JSONValue::Array links{
                JSONValue::Object{{"href", entryURL(other)}, {"label", "A"}},
                JSONValue::Object{{"href", QStringLiteral("/seite-%1").arg(i % 60)}, {"label", "B"}},
                JSONValue::Object{{"href", entryURL(other)}, {"label", "C"}},
            };
            if (i % 10 == 0) { // a typo: missing, with a suggestion search
                JSONValue::Object typo;
                typo["href"] = QStringLiteral("/blog/beitrag-numer-%1/").arg(i);
                links.emplace_back(std::move(typo));
            }
            data["links"] = std::move(links);
            data["cover"] = QStringLiteral("https://www.example.org/bilder/foto-%1.jpg").arg(i % 200);
            s->entries.push_back({news ? "news" : "blog", id, std::move(data)});

            s->bodies.push_back(
                QStringLiteral("# Eintrag %1\n\nEin Absatz mit [einem Link](%2) "
                               "und [noch einem](/seite-%3/).\n\n```\n[kein](/link)\n```\n\n"
                               "![Bild](/bilder/foto-%4.jpg \"Titel\")\n<a href=\"/suche/x\">Suche</a>\n"
                               "Extern: <https://example.com/%1> und `[code](/x)`.\n")
                    .arg(i)
                    .arg(entryURL((i + 1) % entryCount))
                    .arg(i % 62)
                    .arg(i % 200));
        }
        return s;
    }();
    return *generated;
}

void judgeAll(const SiteRoutes &routes, const GeneratedSite &s, benchmark::State &state)
{
    size_t findings = 0;
    for (size_t i = 0; i < s.entries.size(); ++i) {
        const JSONValue data(s.entries[i].data);
        findings += routes.findings(data, QString()).size();
        findings += routes.findingsInMarkdown(s.bodies[i]).size();
        findings += size_t(routes.linkedKeys(data, s.bodies[i]).size());
    }
    benchmark::DoNotOptimize(findings);
    state.counters["findings"] = double(findings);
}

void BM_BuildRouteMapAndJudgeAllLinks(benchmark::State &state)
{
    const GeneratedSite &s = site();
    for (auto _ : state) {
        const SiteRoutes routes(s.folder.path(), s.config, s.entries, s.settings);
        judgeAll(routes, s, state);
    }
}

void BM_BuildRouteMap(benchmark::State &state)
{
    const GeneratedSite &s = site();
    for (auto _ : state) {
        const SiteRoutes routes(s.folder.path(), s.config, s.entries, s.settings);
        benchmark::DoNotOptimize(routes.targets().size());
    }
}

void BM_JudgeAllLinks(benchmark::State &state)
{
    const GeneratedSite &s = site();
    const SiteRoutes routes(s.folder.path(), s.config, s.entries, s.settings);
    for (auto _ : state)
        judgeAll(routes, s, state);
}

} // namespace

BENCHMARK(BM_BuildRouteMapAndJudgeAllLinks)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_BuildRouteMap)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_JudgeAllLinks)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// How fast a site's files are sorted into collections and its content
// configuration is read.
#include "ProjectModel/CollectionSource.h"
#include "ProjectModel/ContentConfig.h"

#include <benchmark/benchmark.h>

using namespace Ravelsund;

namespace {

QStringList generatedPaths(int count)
{
    QStringList paths;
    const QStringList folders{"", "2024/", "2025/mai/", "drafts/", "reisen/über-see/", ".hidden/"};
    const QStringList extensions{"md", "mdx", "json", "png"};
    for (int i = 0; i < count; ++i)
        paths << folders[i % folders.size()] + QStringLiteral("beitrag-%1.").arg(i) + extensions[i % extensions.size()];
    return paths;
}

void BM_CollectionSourceMatches(benchmark::State &state)
{
    const CollectionSource source(QStringLiteral("src/content/blog"),
                                  QStringList{QStringLiteral("**/*.{md,mdx}"), QStringLiteral("!drafts")}, false);
    const QStringList paths = generatedPaths(int(state.range(0)));
    for (auto _ : state) {
        int members = 0;
        for (const QString &path : paths)
            members += source.matches(path) ? 1 : 0;
        benchmark::DoNotOptimize(members);
    }
    state.SetItemsProcessed(state.iterations() * paths.size());
}
BENCHMARK(BM_CollectionSourceMatches)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_ContentConfigParse(benchmark::State &state)
{
    QString config = QStringLiteral("import { defineCollection, reference, z } from 'astro:content';\n"
                                    "import { glob, file } from 'astro/loaders';\n");
    QStringList names;
    for (int i = 0; i < state.range(0); ++i) {
        const QString name = QStringLiteral("c%1").arg(i);
        names << name;
        config += QStringLiteral("// Collection %1 — Beiträge über „Reisen“\nconst %1 = defineCollection({\n"
                                 "  loader: glob({ base: './src/content/%1', pattern: '**/*.{md,mdx}' }),\n"
                                 "  schema: ({ image }) => z.object({ title: z.string(), cover: image(),\n"
                                 "    author: reference('authors'), tags: z.array(z.string()).default([]) }),\n"
                                 "});\n")
                      .arg(name);
    }
    config +=
        QStringLiteral("export const collections = { ") + names.join(QStringLiteral(", ")) + QStringLiteral(" };\n");
    for (auto _ : state)
        benchmark::DoNotOptimize(ContentConfig::parse(config));
}
BENCHMARK(BM_ContentConfigParse)->Arg(50)->Unit(benchmark::kMillisecond);

} // namespace

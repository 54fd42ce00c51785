// The page tree of a generated site of 5,000 entries: what the pages view
// reads when routes, entries or a trial build's result change (never on a
// paint). "Tree" is the tree from the route map and the entries alone,
// "TreeWithBuild" the same with a build result that holds every entry's page
// and 500 pages only the build knows, and "ViewRefresh" the pages view's
// rows rebuilt from it. Goal for the tree: 30 ms.
#include "GeneratedSite.h"
#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "Model/Preview/TrialBuild.h"
#include "Pages/PagesView.h"
#include "SiteStructure/SiteRoutes.h"

#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <benchmark/benchmark.h>

using namespace Ravelsund;

namespace {

constexpr int entryCount = 5000;

const QString &generatedSite()
{
    static QTemporaryDir folder;
    static const QString site = [] {
        const QString path = GeneratedSite::create(
            folder.filePath(QStringLiteral("gross")), {"src/pages/index.astro", "src/pages/blog/[...slug].astro"},
            entryCount, [](int i) {
                return QStringLiteral("---\ntitle: Beitrag %1 über das Vereinsleben\ndate: 2024-05-01\n"
                                      "draft: %2\nauthor: anna\n---\n\nText %1.\n")
                    .arg(i)
                    .arg(i % 100 == 0 ? QStringLiteral("true") : QStringLiteral("false"));
            });
        // Entries written a moment ago are read again on every opening.
        QThread::sleep(3);
        return path;
    }();
    return site;
}

std::shared_ptr<SiteModel> openedModel()
{
    auto model = SiteModel::create();
    QCoro::waitFor(model->siteOpening()->open(generatedSite()));
    SiteModel::finishRunningTasks(std::chrono::seconds(10));
    return model;
}

// A build result: every entry's page but the drafts, and 500 pages only
// the build wrote.
std::vector<BuiltSite::Page> buildResult(const SiteModel &model)
{
    std::vector<BuiltSite::Page> pages{{QStringLiteral("/"), QStringLiteral("Start"), false, std::nullopt}};
    const TrialBuild::EntryURLs urls = model.trialBuild()->entryURLsByFile();
    int i = 0;
    for (auto url = urls.cbegin(); url != urls.cend(); ++url, ++i) {
        if (i % 100 != 0)
            pages.push_back({SiteRoutes::key(url.value()), std::nullopt, false, std::nullopt});
    }
    for (int j = 0; j < 500; ++j)
        pages.push_back(
            {QStringLiteral("/archiv/%1").arg(j), QStringLiteral("Archiv %1").arg(j), false,
             j % 2 ? std::optional<QString>(QStringLiteral("src/content/blog/ordner-1/beitrag-1.md")) : std::nullopt});
    return pages;
}

size_t countNodes(const std::vector<SitePageNode> &nodes)
{
    size_t count = nodes.size();
    for (const SitePageNode &node : nodes)
        if (node.children)
            count += countNodes(*node.children);
    return count;
}

void Tree(benchmark::State &state)
{
    auto model = openedModel();
    size_t nodes = 0;
    for (auto _ : state) {
        std::vector<SitePageNode> tree = model->trialBuild()->sitePageTree();
        nodes = countNodes(tree);
        benchmark::DoNotOptimize(tree);
    }
    if (nodes < size_t(entryCount))
        state.SkipWithError("the tree lacks entries");
    state.counters["nodes"] = double(nodes);
}
BENCHMARK(Tree)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void TreeWithBuild(benchmark::State &state)
{
    auto model = openedModel();
    model->trialBuild()->setBuiltPages(buildResult(*model));
    size_t nodes = 0;
    for (auto _ : state) {
        std::vector<SitePageNode> tree = model->trialBuild()->sitePageTree();
        nodes = countNodes(tree);
        benchmark::DoNotOptimize(tree);
    }
    if (nodes < size_t(entryCount + 500))
        state.SkipWithError("the tree lacks pages");
    state.counters["nodes"] = double(nodes);
}
BENCHMARK(TreeWithBuild)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void ViewRefresh(benchmark::State &state)
{
    auto model = openedModel();
    model->trialBuild()->setBuiltPages(buildResult(*model));
    PagesView view(model.get());
    view.resize(500, 800);
    view.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        view.refreshTree();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(ViewRefresh)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

// The collection views over a generated site of 5,000 entries in 50 folders:
// the sidebar's overview of every collection without folder pages (goal
// 5 ms for all of them), the collection info view drawn with folder pages
// (goal 20 ms), one keystroke in the new-collection sheet, that is the name
// check and the preview (goal 16 ms), and one change in the new-route sheet,
// which reads and parses its layout again (goal 5 ms).

#include "Collections/CollectionInfoView.h"
#include "Collections/NewCollectionSheet.h"
#include "Collections/NewRouteSheet.h"
#include "GeneratedSite.h"
#include "Model/SiteModel.h"
#include "Model/Lists/CollectionOverviews.h"
#include "Model/Opening/SiteOpening.h"
#include "Model/Scaffolding/SiteScaffolding.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>

using namespace Ravelsund;

namespace {

constexpr int entryCount = 5000;

const QString layoutText = QStringLiteral(R"(---
import type { CollectionEntry } from "astro:content";
import Header from "../components/Header.astro";
interface Props {
  title: string;
  description?: string;
  date: Date;
  cover?: ImageMetadata;
  tags: string[];
}
const { title, description, date, cover, tags } = Astro.props;
const kicker = Astro.props.kicker;
---
<html lang="de">
  <head><title>{title}</title></head>
  <body>
    <Header />
    <main><slot /></main>
  </body>
</html>
)");

// Function-local statics build the site and open it once, on the first call; later calls return
// the same model, so the benchmarks share its state and pay for the opening in their setup,
// outside the timed loop. Statics are destroyed in reverse order, so the model goes before the
// folder its site lies in.
std::shared_ptr<SiteModel> openedSite()
{
    static QTemporaryDir folder;
    static const QString site = GeneratedSite::create(
        folder.filePath(QStringLiteral("gross")), {"src/pages/blog/[...slug].astro"}, entryCount, [](int i) {
            // The day stays within 1 to 28, valid in any month, and is padded to two digits: entry
            // 27 gets 2024-05-28, entry 28 gets 2024-05-01 again.
            return QStringLiteral("---\ntitle: Beitrag %1\ndate: 2024-05-%2\nauthor: anna\n---\n\nText.\n")
                .arg(i)
                .arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        });
    // A static initialiser makes the write happen once, and its place before the model's puts the
    // layout on disk before the site is opened.
    static const bool layout = [] {
        GeneratedSite::write(site + QStringLiteral("/src/layouts/Base.astro"), layoutText);
        return true;
    }();
    (void)layout;
    static std::shared_ptr<SiteModel> model = [] {
        auto opened = SiteModel::create();
        QCoro::waitFor(opened->siteOpening()->open(site));
        return opened;
    }();
    return model;
}

void SidebarOverviews(benchmark::State &state)
{
    auto model = openedSite();
    for (auto _ : state) {
        // One iteration goes through all schemas, so the reported time is for the whole set, not
        // for one collection.
        for (const CollectionSchema &schema : model->schemas())
            benchmark::DoNotOptimize(model->overviews()->overview(schema.name, false));
    }
    state.counters["collections"] = double(model->schemas().size());
}
BENCHMARK(SidebarOverviews)->Unit(benchmark::kMillisecond);

void InfoViewWithFolderPages(benchmark::State &state)
{
    auto model = openedSite();
    CollectionInfoView view(model.get());
    for (auto _ : state) {
        view.setCollection(QStringLiteral("blog"));
        state.PauseTiming();
        // Clearing the collection makes the next round a real change from empty to "blog". No
        // event loop runs here, so objects waiting for deleteLater are destroyed by hand;
        // otherwise they could pile up over the rounds. Both stay outside the measured time.
        view.setCollection(QString());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["folderPages"] = double(model->overviews()->overview(QStringLiteral("blog"), true)->folderPages.size());
}
BENCHMARK(InfoViewWithFolderPages)->Unit(benchmark::kMillisecond);

void NewCollectionKeystroke(benchmark::State &state)
{
    auto model = openedSite();
    NewCollectionSheet sheet(model.get());
    auto *name = sheet.findChild<QLineEdit *>(QStringLiteral("name"));
    const QString typed = QStringLiteral("veranstaltungen");
    qsizetype length = 0;
    for (auto _ : state) {
        // The length runs from 1 to 15 and starts over (14 gives 15, 15 gives 1), so the text is
        // never empty and differs from the previous one each round; QLineEdit emits textChanged
        // only for a different text.
        length = length % typed.size() + 1;
        name->setText(typed.left(length));
    }
}
BENCHMARK(NewCollectionKeystroke)->Unit(benchmark::kMillisecond);

void NewRouteChange(benchmark::State &state)
{
    auto model = openedSite();
    NewRouteSheet sheet(model.get(), QStringLiteral("blog"));
    sheet.chooseLayout(QStringLiteral("src/layouts/Base.astro"));
    bool flip = false;
    for (auto _ : state) {
        // Alternating the two values, "title" first, gives every call a value other than the last
        // one set.
        flip = !flip;
        sheet.setField(QStringLiteral("description"), flip ? QStringLiteral("title") : QStringLiteral("description"));
    }
}
BENCHMARK(NewRouteChange)->Unit(benchmark::kMillisecond);

void LayoutPropsRead(benchmark::State &state)
{
    auto model = openedSite();
    for (auto _ : state)
        benchmark::DoNotOptimize(model->scaffolding()->layoutProps(QStringLiteral("src/layouts/Base.astro")));
}
BENCHMARK(LayoutPropsRead)->Unit(benchmark::kMicrosecond);

} // namespace

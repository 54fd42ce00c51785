// Validation while editing, in a generated site of 5,000 blog entries: one
// entry with 50 links in its body (site links, relative files, an image
// without a description) is edited, and each run is timed from the end of
// the pause after the edit (the timer firing) to the messages stored.
// "FirstRun" opens the site in a new window each time and times the first
// check of an entry, after the background work of the opening has had its
// second; "Edit" times the runs that follow further edits.

#include "GeneratedSite.h"
#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "Model/Document/DraftValidation.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>

using namespace Ravelsund;

namespace {

constexpr int entryCount = 5000;
const QString checkedEntry = QStringLiteral("src/content/blog/ordner-0/mit-links.md");

const QString &generatedSite()
{
    static QTemporaryDir folder;
    static const QString site = [] {
        const QString body =
            QStringLiteral("Ein Absatz mit einem [Link](/blog/beitrag-7/) zum Verein.\n\n").repeated(20);
        const QString root = GeneratedSite::create(
            folder.filePath(QStringLiteral("gross")), {"src/pages/blog/[...slug].astro", "src/pages/index.astro"},
            entryCount, [&](int i) {
                return QStringLiteral("---\ntitle: Beitrag %1\ndate: 2024-05-01T08:15:00Z\ntags: [verein]\n"
                                      "author: anna\n---\n\n")
                           .arg(i)
                       + body;
            });
        // The entry under test: 50 links of every kind the check knows.
        QString links;
        for (int i = 0; i < 50; ++i) {
            switch (i % 5) {
            case 0: links += QStringLiteral("Siehe [Beitrag](/blog/beitrag-%1/).\n").arg(i); break;
            case 1: links += QStringLiteral("Siehe [fehlt](/blog/gibt-es-nicht-%1/).\n").arg(i); break;
            case 2: links += QStringLiteral("Datei [hier](./datei-%1.pdf).\n").arg(i); break;
            case 3: links += QStringLiteral("![](./bild-%1.png)\n").arg(i); break;
            default: links += QStringLiteral("Extern [Seite](https://example.org/%1).\n").arg(i); break;
            }
        }
        GeneratedSite::write(root + u'/' + checkedEntry,
                             QStringLiteral("---\ntitle: Mit Links\ndate: 2024-05-01T08:15:00Z\ntags: [a, b]\n"
                                            "author: niemand\n"
                                            "links:\n  - label: Start\n    href: https://example.org/\n---\n\n")
                                 + links);
        return root;
    }();
    return site;
}

// Selects the checked entry and waits for its load and first check.
bool selectChecked(SiteModel &model)
{
    model.setSidebarSelection(SidebarItem::collection(QStringLiteral("blog")));
    model.setSelectedEntry(checkedEntry);
    return QTest::qWaitFor([&] { return !model.draft().empty() && !model.validation()->pending(); }, 20000);
}

// Edits the body and times the run that follows, from the timer firing.
std::optional<double> timedRun(SiteModel &model)
{
    QElapsedTimer clock;
    const auto started = QObject::connect(model.validation(), &DraftValidation::due, &model, [&] { clock.start(); });
    model.setBody(model.body() + QStringLiteral(" "));
    const bool done = QTest::qWaitFor([&] { return clock.isValid() && !model.validation()->pending(); }, 20000);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    QObject::disconnect(started);
    if (!done || model.validation()->bodyMessages().empty())
        return std::nullopt;
    return seconds;
}

void FirstRun(benchmark::State &state)
{
    const QString site = generatedSite();
    for (auto _ : state) {
        auto model = SiteModel::create();
        QCoro::waitFor(model->siteOpening()->open(site));
        // The editor opens a moment after the site; the opening's
        // background work runs meanwhile.
        QTest::qWait(1000);
        model->setSidebarSelection(SidebarItem::collection(QStringLiteral("blog")));
        QElapsedTimer clock;
        QObject::connect(model->validation(), &DraftValidation::due, model.get(), [&] {
            if (!clock.isValid())
                clock.start();
        });
        model->setSelectedEntry(checkedEntry);
        if (!QTest::qWaitFor([&] { return clock.isValid() && !model->validation()->pending(); }, 20000)
            || model->validation()->bodyMessages().empty()) {
            state.SkipWithError("the entry was not checked");
            break;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    state.counters["entries"] = entryCount;
}
BENCHMARK(FirstRun)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void Edit(benchmark::State &state)
{
    const QString site = generatedSite();
    auto model = SiteModel::create();
    QCoro::waitFor(model->siteOpening()->open(site));
    if (!selectChecked(*model))
        state.SkipWithError("the entry did not load");
    for (auto _ : state) {
        const std::optional<double> seconds = timedRun(*model);
        if (!seconds) {
            state.SkipWithError("the entry was not checked");
            break;
        }
        state.SetIterationTime(*seconds);
    }
    state.counters["bodyMessages"] = double(model->validation()->bodyMessages().size());
}
BENCHMARK(Edit)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

} // namespace

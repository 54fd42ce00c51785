// The entry list of a site with 5,000 entries in 50 folders, opened through
// the window's model: typing a search one key at a time (filtering the whole
// collection, updating the rows and laying out and painting what is
// visible), and scrolling the list page by page. Rows come from the model's
// lists only; the scrolling run moves the content folder away first, so a
// row that read its file would show nothing. Goal: at most 16 ms per
// keystroke.

#include "GeneratedSite.h"
#include "Model/SiteModel.h"
#include "Model/Lists/EntryListSearch.h"
#include "Model/Opening/SiteOpening.h"
#include "Window/EntryListModel.h"
#include "Window/EntryListView.h"
#include "Window/SearchField.h"
#include "Window/WindowViewState.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>

using namespace Ravelsund;

namespace {

constexpr int entryCount = 5000;

// A site like the blog fixture with 5,000 short articles in 50 folders.
const QString &generatedSite()
{
    static QTemporaryDir folder;
    static const QString site =
        GeneratedSite::create(folder.filePath(QStringLiteral("gross")), {}, entryCount, [](int i) {
            return QStringLiteral("---\ntitle: Beitrag %1 über das Vereinsleben im Frühjahr\n"
                                  "date: 2024-01-01\nauthor: anna\n---\n\nText.\n")
                .arg(i);
        });
    return site;
}

struct OpenList
{
    std::shared_ptr<SiteModel> model = SiteModel::create();
    WindowViewState viewState;
    std::unique_ptr<EntryListView> view;

    explicit OpenList(benchmark::State &state)
    {
        QCoro::waitFor(model->siteOpening()->open(generatedSite()));
        if (model->entries().count(QStringLiteral("blog")) == 0 ||
            model->entries().at(QStringLiteral("blog")).size() != size_t(entryCount))
            state.SkipWithError("not every entry was listed");
        view = std::make_unique<EntryListView>(model.get(), &viewState);
        view->resize(300, 800);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            state.SkipWithError("the list was not shown");
        model->setSidebarSelection(SidebarItem::collection(QStringLiteral("blog")));
        QCoreApplication::processEvents();
    }
};

// One key typed into the search field, until the list shows the result.
void SearchKeystroke(benchmark::State &state)
{
    OpenList open(state);
    QLineEdit *edit = open.view->searchField()->edit();
    const QString query = QStringLiteral("über beitrag 47");
    qsizetype at = 0;
    bool typing = true;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Type the query, then take it back key by key.
        if (typing) {
            // A key with its text, as the keyboard sends it (also "ü").
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, query.mid(at, 1));
            QApplication::sendEvent(edit, &press);
            ++at;
        } else {
            QTest::keyClick(edit, Qt::Key_Backspace);
            --at;
        }
        QCoreApplication::processEvents();
        open.view->list()->viewport()->repaint();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (at == query.size())
            typing = false;
        else if (at == 0)
            typing = true;
    }
    state.counters["entries"] = entryCount;
}
BENCHMARK(SearchKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(90);

// The filter alone: the view model asked for a new search text.
void FilterOnly(benchmark::State &state)
{
    OpenList open(state);
    const QStringList texts{QStringLiteral("b"), QStringLiteral("be"), QStringLiteral("beitrag 4"),
                            QStringLiteral("über beitrag 47"), QStringLiteral("")};
    int n = 0;
    for (auto _ : state)
        open.view->rows()->setSearch(texts.at(n++ % texts.size()));
}
BENCHMARK(FilterOnly)->Unit(benchmark::kMillisecond)->Iterations(50);

// What the view model asks of the site model per keystroke, apart.
void ModelVisible(benchmark::State &state)
{
    OpenList open(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(open.model->visibleEntries());
}
BENCHMARK(ModelVisible)->Unit(benchmark::kMillisecond)->Iterations(20);

void ModelListed(benchmark::State &state)
{
    OpenList open(state);
    const std::vector<EntryRef> visible = open.model->visibleEntries();
    for (auto _ : state)
        benchmark::DoNotOptimize(open.model->search()->listedEntries(QStringLiteral("über beitrag 47"), visible));
}
BENCHMARK(ModelListed)->Unit(benchmark::kMillisecond)->Iterations(20);

// Scrolling the whole collection's rows (a search for "beitrag" lists all
// 5,000) one page at a time, painting each page, with the entry files gone.
void ScrollPage(benchmark::State &state)
{
    OpenList open(state);
    open.view->searchField()->setText(QStringLiteral("beitrag"));
    QCoreApplication::processEvents();
    const QString content = generatedSite() + QStringLiteral("/src/content");
    QDir().rename(content, content + QStringLiteral("-weg"));
    QScrollBar *bar = open.view->list()->verticalScrollBar();
    for (auto _ : state) {
        if (bar->value() >= bar->maximum())
            bar->setValue(0);
        bar->setValue(bar->value() + bar->pageStep());
        open.view->list()->viewport()->repaint();
    }
    QDir().rename(content + QStringLiteral("-weg"), content);
    state.counters["rows"] = double(open.view->rows()->rowCount());
}
BENCHMARK(ScrollPage)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace

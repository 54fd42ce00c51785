// The project-file browser over a generated site whose project holds 20,000
// files in 2,000 folders (5,000 of them text that imports a component):
// a refresh of the tree after a save (goal: no GUI-thread slice over 16 ms,
// the scan on its pool thread within 300 ms), listing a folder of 2,000
// files (goal 50 ms), the reference search after deleting one file (goal
// 500 ms, no GUI-thread slice over 16 ms) and saving a 1 MB project file up
// to the status line (goal 50 ms).

#include "Platform/Workspace.h"
#include "GeneratedSite.h"
#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "Model/ProjectFiles/SiteProjectFiles.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

using namespace Ravelsund;

namespace {

// Deleting leaves the file where it is, so every round deletes the same.
class KeepingWorkspace final : public Workspace
{
public:
    void revealFiles(const QStringList &) override {}
    bool openURL(const QUrl &) override { return false; }
    bool openFile(const QString &) override { return false; }
    QString moveToTrash(const QString &) override { return {}; }
};

// The longest time the GUI thread did not get back to its event loop while
// work ran: a zero timer notes the gaps between its turns.
class SliceWatch
{
public:
    SliceWatch()
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_clock.nsecsElapsed());
            m_clock.restart();
        });
        m_clock.start();
        m_timer.start();
    }
    double longestMs()
    {
        m_longest = std::max(m_longest, m_clock.nsecsElapsed());
        return double(m_longest) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_longest = 0;
};

std::shared_ptr<SiteModel> openedSite()
{
    static QTemporaryDir folder;
    static const QString site = [] {
        const QString root = GeneratedSite::create(folder.filePath(QStringLiteral("projekt")), {}, 50, [](int i) {
            return QStringLiteral("---\ntitle: Beitrag %1\nauthor: anna\n---\n\nText.\n").arg(i);
        });
        GeneratedSite::write(root + QStringLiteral("/src/components/Karte.astro"), QStringLiteral("<div />\n"));
        // 2,000 folders of 10 files; every fourth file is text.
        for (int f = 0; f < 2000; ++f) {
            const QString dir = root + QStringLiteral("/src/teile/gruppe-%1/ordner-%2").arg(f / 100).arg(f);
            QDir().mkpath(dir);
            for (int i = 0; i < 10; ++i) {
                QFile file(dir + (i % 4 == 0 ? QStringLiteral("/modul-%1.ts").arg(i) : QStringLiteral("/bild-%1.png").arg(i)));
                file.open(QIODevice::WriteOnly);
                file.write(i % 4 == 0 ? "import Card from '../../../components/Karte.astro';\nexport const x = 1;\n"
                                      : "\x89PNG");
            }
        }
        // One folder of 2,000 files.
        for (int i = 0; i < 2000; ++i) {
            QFile file(root + QStringLiteral("/public/viele/datei-%1.txt").arg(i));
            QDir().mkpath(QFileInfo(file).path());
            file.open(QIODevice::WriteOnly);
            file.write("x\n");
        }
        GeneratedSite::write(root + QStringLiteral("/src/styles/gross.css"),
                             QStringLiteral("/* Zeile */ body { margin: 0; }\n").repeated(32768));
        return root;
    }();
    static std::shared_ptr<SiteModel> model = [] {
        auto opened = SiteModel::create();
        QCoro::waitFor(opened->siteOpening()->open(site));
        return opened;
    }();
    return model;
}

void RefreshAfterSave(benchmark::State &state)
{
    auto model = openedSite();
    double slice = 0;
    for (auto _ : state) {
        SliceWatch watch;
        QCoro::waitFor(model->project()->updateProjectTree());
        slice = std::max(slice, watch.longestMs());
    }
    state.counters["files"] = double(model->project()->projectTree()->totalFiles());
    state.counters["longestGuiSliceMs"] = slice;
}
BENCHMARK(RefreshAfterSave)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same without the watch, whose zero timer keeps the GUI thread busy:
// the CPU time is then the GUI thread's own share of a refresh (the scan's
// pool thread is not counted).
void RefreshGuiThreadTime(benchmark::State &state)
{
    auto model = openedSite();
    for (auto _ : state)
        QCoro::waitFor(model->project()->updateProjectTree());
}
BENCHMARK(RefreshGuiThreadTime)->Unit(benchmark::kMillisecond)->UseRealTime();

void ListFolderOf2000Files(benchmark::State &state)
{
    auto model = openedSite();
    for (auto _ : state) {
        model->setSidebarSelection(SidebarItem::project(QStringLiteral("public")));
        model->setSidebarSelection(SidebarItem::project(QStringLiteral("public/viele")));
        benchmark::DoNotOptimize(model->project()->visibleProjectFiles());
    }
    state.counters["listed"] = double(model->project()->visibleProjectFiles().size());
}
BENCHMARK(ListFolderOf2000Files)->Unit(benchmark::kMillisecond);

void ReferenceSearchAfterDelete(benchmark::State &state)
{
    auto model = openedSite();
    KeepingWorkspace workspace;
    Workspace::setShared(&workspace);
    double slice = 0;
    for (auto _ : state) {
        model->setErrorMessage(std::nullopt);
        SliceWatch watch;
        QCoro::waitFor(model->project()->deleteProjectItem(QStringLiteral("src/components/Karte.astro")));
        slice = std::max(slice, watch.longestMs());
    }
    Workspace::setShared(nullptr);
    state.counters["hitsShown"] = double(model->errorMessage().value_or(QString()).count(u'•'));
    state.counters["longestGuiSliceMs"] = slice;
}
BENCHMARK(ReferenceSearchAfterDelete)->Unit(benchmark::kMillisecond)->UseRealTime();

void Save1MBFile(benchmark::State &state)
{
    auto model = openedSite();
    model->setSidebarSelection(SidebarItem::project(QStringLiteral("src/styles")));
    model->setSelectedFile(QStringLiteral("src/styles/gross.css"));
    int round = 0;
    for (auto _ : state) {
        model->setFileText(model->loadedFileText() + QStringLiteral("/* %1 */\n").arg(++round));
        QCoro::waitFor(model->save());
        if (!model->status().startsWith(QStringLiteral("Gespeichert")))
            state.SkipWithError("not saved");
    }
    state.counters["bytes"] = double(model->fileText().toUtf8().size());
}
BENCHMARK(Save1MBFile)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

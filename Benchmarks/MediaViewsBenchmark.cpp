// The media views over a library of 2,000 photographs (3000 × 2000 JPEGs,
// with some PNG, WebP and HEIC among them), in an offscreen window:
// switching to the library shows its grid with placeholders; the first
// screen of thumbnails completes; scrolling from top to bottom keeps every
// frame short; the memory it leaves; one keystroke in the search; and the
// strip of an entry with 200 files beside it.
//
// The pictures are made once into $RAVELSUND_MEDIA_BENCH (default
// /tmp/ravelsund-media-bench) and kept for later runs.
#include "BenchmarkApplication.h"
#include "Media/MediaLibraryView.h"
#include "Media/MediaStrip.h"
#include "Media/ThumbnailCache.h"
#include "Model/Lists/SidebarItem.h"
#include "Model/Media/SiteMedia.h"
#include "Model/SiteModel.h"
#include "ProcessStatus.h"
#include "Support/HeifWriter.h"
#include "Support/MediaFiles.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QScrollBar>
#include <QTimer>
#include <QtConcurrent/QtConcurrentMap>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>

using namespace Ravelsund;

namespace {

constexpr int photoCount = 2000;
constexpr int stripCount = 200;

QString benchFolder()
{
    const QString set = qEnvironmentVariable("RAVELSUND_MEDIA_BENCH");
    return set.isEmpty() ? QStringLiteral("/tmp/ravelsund-media-bench") : set;
}

// Makes the site once: src/assets/fotos with the photographs, and an entry
// with 200 files beside it.
QString site()
{
    const QString root = benchFolder();
    const QString done = root + QStringLiteral("/.fertig");
    if (QFileInfo::exists(done))
        return root;
    QDir().mkpath(root + QStringLiteral("/src/assets/fotos"));
    QDir().mkpath(root + QStringLiteral("/src/content/blog/reise"));
    std::vector<int> numbers(photoCount);
    std::iota(numbers.begin(), numbers.end(), 0);
    QtConcurrent::blockingMap(numbers, [&](int i) {
        const QImage image = Testing::picture(3000, 2000);
        QString name;
        QByteArray bytes;
        if (i % 200 == 7) {
            if (const std::optional<QByteArray> heic = Testing::heicOf(image)) {
                name = QStringLiteral("bild-%1.heic").arg(i, 4, 10, QLatin1Char('0'));
                bytes = *heic;
            }
        } else if (i % 40 == 3) {
            name = QStringLiteral("bild-%1.png").arg(i, 4, 10, QLatin1Char('0'));
            bytes = Testing::encoded(image, "png");
        } else if (i % 40 == 5) {
            name = QStringLiteral("bild-%1.webp").arg(i, 4, 10, QLatin1Char('0'));
            bytes = Testing::encoded(image, "webp");
        }
        if (bytes.isEmpty()) {
            name = QStringLiteral("bild-%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
            bytes = Testing::encoded(image, "jpeg");
        }
        Testing::writeFile(root + QStringLiteral("/src/assets/fotos/") + name, bytes);
    });
    const QByteArray small = Testing::encoded(Testing::picture(800, 600), "jpeg");
    QString body;
    for (int i = 0; i < stripCount; ++i) {
        const QString name = QStringLiteral("foto-%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
        Testing::writeFile(root + QStringLiteral("/src/content/blog/reise/") + name, small);
        body += QStringLiteral("![](./%1)\n").arg(name);
    }
    Testing::writeFile(root + QStringLiteral("/src/content/blog/reise/index.md"),
                       ("---\ntitle: Reise\n---\n" + body).toUtf8());
    Testing::writeFile(done, "");
    return root;
}

std::shared_ptr<SiteModel> libraryModel()
{
    auto model = SiteModel::create();
    model->setRoot(site());
    model->media()->setMediaFiles(MediaLibrary::scan(*model->root(), {}));
    return model;
}

// CPU time of the calling thread: a frame's own work, apart from the time
// other programs on a busy machine take from it.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

bool firstScreenComplete(QListView *grid)
{
    const QRect visible = grid->viewport()->rect();
    auto &cache = ThumbnailCache::shared();
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        const QModelIndex index = grid->model()->index(row, 0);
        const QRect tile = grid->visualRect(index);
        if (tile.top() > visible.bottom())
            break; // rows below the screen
        if (!tile.intersects(visible))
            continue;
        const QString file = index.data(Qt::UserRole + 2).toString();
        if (!file.isEmpty() && !cache.find(cache.key(file, QSize(100, 75), false)))
            return false;
    }
    return true;
}

// Lets the event loop run for a while, sleeping when nothing happens (a
// loop that spins would take a core from the thumbnail workers).
void runEvents(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void libraryOfTwoThousandPhotos(benchmark::State &state)
{
    auto model = libraryModel();
    // The window has run for a while: its style, fonts and symbols are
    // loaded before the switch to the library is timed.
    {
        const std::shared_ptr<SiteModel> empty = SiteModel::create();
        MediaLibraryView warm(empty.get(), MediaLibraryView::Purpose::Browse);
        warm.resize(900, 700);
        warm.show();
        QApplication::processEvents();
    }
    for (auto _ : state) {
        ThumbnailCache::shared().clear();
        QApplication::processEvents();
        const long idle = Testing::residentKiB();

        QElapsedTimer timer;
        timer.start();
        const double shownCpuStart = threadCpuMs();
        MediaLibraryView view(model.get(), MediaLibraryView::Purpose::Browse);
        view.setFolder(QStringLiteral("src/assets/fotos"));
        view.resize(900, 700);
        view.show();
        QApplication::processEvents();
        const double shown = timer.nsecsElapsed() / 1e6;
        const double shownCpu = threadCpuMs() - shownCpuStart;

        while (!firstScreenComplete(view.grid()) && timer.elapsed() < 20000)
            runEvents(5);
        const double firstScreen = timer.nsecsElapsed() / 1e6;

        // Down the whole grid a screen at a time, each step drawn at once.
        QScrollBar *bar = view.grid()->verticalScrollBar();
        // Every GUI-thread frame counts: the scroll step with its drawing,
        // and the event handling in between (arriving thumbnails).
        std::vector<double> frames;
        double slowestCpu = 0;
        const auto measure = [&](const auto &work) {
            QElapsedTimer frame;
            frame.start();
            const double cpu = threadCpuMs();
            work();
            slowestCpu = std::max(slowestCpu, threadCpuMs() - cpu);
            frames.push_back(frame.nsecsElapsed() / 1e6);
        };
        for (int value = 0; value <= bar->maximum(); value += view.grid()->viewport()->height() / 2) {
            measure([&] {
                bar->setValue(value);
                view.grid()->viewport()->repaint();
            });
            measure([] { QApplication::processEvents(); });
        }
        std::sort(frames.begin(), frames.end());
        const double slowestFrame = frames.empty() ? 0 : frames.back();
        const double frame95 = frames.empty() ? 0 : frames[frames.size() * 95 / 100];
        while (ThumbnailCache::shared().waiting() > 0 && timer.elapsed() < 120000)
            runEvents(20);
        QApplication::processEvents();
        const long after = Testing::residentKiB();

        QElapsedTimer keystroke;
        keystroke.start();
        const double searchCpuStart = threadCpuMs();
        view.setSearch(QStringLiteral("bild-12"));
        QApplication::processEvents();
        const double search = keystroke.nsecsElapsed() / 1e6;
        const double searchCpu = threadCpuMs() - searchCpuStart;

        state.counters["shown_ms"] = shown;
        state.counters["shown_cpu_ms"] = shownCpu;
        state.counters["search_key_cpu_ms"] = searchCpu;
        state.counters["first_screen_ms"] = firstScreen;
        state.counters["slowest_frame_ms"] = slowestFrame;
        state.counters["frame_p95_ms"] = frame95;
        state.counters["slowest_frame_cpu_ms"] = slowestCpu;
        state.counters["memory_MB"] = double(after - idle) / 1024;
        state.counters["search_key_ms"] = search;
    }
}
BENCHMARK(libraryOfTwoThousandPhotos)->Iterations(1)->Unit(benchmark::kMillisecond);

void stripOfTwoHundredFiles(benchmark::State &state)
{
    auto model = SiteModel::create();
    model->setRoot(site());
    model->setSidebarSelection(SidebarItem::collection(QStringLiteral("blog")));
    model->setSelectedEntry(QStringLiteral("src/content/blog/reise/index.md"));
    QString body;
    for (int i = 0; i < stripCount; ++i)
        body += QStringLiteral("![](./foto-%1.jpg)\n").arg(i, 3, 10, QLatin1Char('0'));
    model->setBody(body);
    model->media()->refreshEntryMedia();
    for (auto _ : state) {
        MediaStrip strip(model.get(), true, {});
        strip.resize(900, MediaStrip::bandHeight);
        strip.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(strip.tiles().size());
    }
}
BENCHMARK(stripOfTwoHundredFiles)->Unit(benchmark::kMillisecond);

} // namespace

const BenchmarkApplication application({.afterwards = [] { ThumbnailCache::shared().stopWork(); }});

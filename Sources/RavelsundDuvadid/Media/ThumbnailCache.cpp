#include "Media/ThumbnailCache.h"

#include "Media/ThumbnailMaker.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>

#include <mutex>

namespace Ravelsund {

// The waiting requests, newest first, and the workers that take them.
struct ThumbnailCache::Queue
{
    struct Request
    {
        QString key;
        QString path;
        QSize pixels;
        bool fit = false;
    };
    std::mutex mutex;
    std::deque<Request> waiting;
    int workers = 0;
    int maxWorkers = 1;
    QThreadPool pool;
};

ThumbnailCache &ThumbnailCache::shared()
{
    static ThumbnailCache *cache = new ThumbnailCache;
    return *cache;
}

ThumbnailCache::ThumbnailCache() : m_queue(std::make_shared<Queue>())
{
    // About 800 thumbnails of a library tile.
    m_images.setMaxCost(96 * 1024 * 1024);
    m_queue->maxWorkers = std::clamp(QThread::idealThreadCount() / 2, 1, 3);
    m_queue->pool.setMaxThreadCount(m_queue->maxWorkers);
    // Nothing is decoded while the application ends.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, &ThumbnailCache::stopWork);
    }
}

void ThumbnailCache::stopWork()
{
    {
        std::lock_guard lock(m_queue->mutex);
        for (const Queue::Request &request : m_queue->waiting)
            m_requested.remove(request.key);
        m_queue->waiting.clear();
    }
    m_queue->pool.waitForDone();
}

QString ThumbnailCache::key(const QString &path, QSize size, bool fit)
{
    return QStringLiteral("%1×%2%3|%4").arg(size.width()).arg(size.height()).arg(fit ? u'f' : u'c').arg(path);
}

std::optional<QImage> ThumbnailCache::find(const QString &key)
{
    if (const QImage *image = m_images.object(key))
        return *image;
    return std::nullopt;
}

void ThumbnailCache::request(const QString &path, QSize size, bool fit)
{
    const QString k = key(path, size, fit);
    if (m_images.contains(k) || m_requested.contains(k))
        return;
    m_requested.insert(k);
    bool startWorker = false;
    {
        std::lock_guard lock(m_queue->mutex);
        m_queue->waiting.push_front({k, path, size * 2, fit});
        // The oldest waiting requests go; their views ask again.
        while (int(m_queue->waiting.size()) > maxWaiting) {
            m_requested.remove(m_queue->waiting.back().key);
            m_queue->waiting.pop_back();
        }
        if (m_queue->workers < m_queue->maxWorkers) {
            ++m_queue->workers;
            startWorker = true;
        }
    }
    if (!startWorker)
        return;
    m_queue->pool.start([queue = m_queue, self = this] {
        for (;;) {
            Queue::Request next;
            {
                std::lock_guard lock(queue->mutex);
                if (queue->waiting.empty()) {
                    --queue->workers;
                    return;
                }
                next = std::move(queue->waiting.front());
                queue->waiting.pop_front();
            }
            const QImage image = ThumbnailMaker::make(next.path, next.pixels, next.fit);
            QMetaObject::invokeMethod(
                self, [self, key = next.key, image] { self->finished(key, image); }, Qt::QueuedConnection);
        }
    });
}

void ThumbnailCache::finished(const QString &key, const QImage &image)
{
    m_requested.remove(key);
    m_images.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes()));
    emit ready(key);
}

} // namespace Ravelsund

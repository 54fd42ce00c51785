#include "Media/ThumbnailCache.h"

#include "Media/ThumbnailMaker.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileSystemWatcher>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>

#include <mutex>

#include <sys/stat.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace Ravelsund {

// The waiting requests, newest first, and the workers that take them.
// Files that must be decoded whole (all but JPEG, which decodes at a
// reduced size) wait ahead of the others: the longest jobs start first, so
// a screen with one HEIC among many JPEGs is done when the HEIC is.
struct ThumbnailCache::Queue
{
    struct Request
    {
        QString key;
        QString path;
        ThumbnailCache::Identity identity;
        QSize pixels;
        bool fit = false;
        bool whole = false;
    };
    std::mutex mutex;
    std::deque<Request> waiting; // the whole-decoding ones first
    int wholeWaiting = 0;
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
#ifdef __GLIBC__
    // A picture that cannot be decoded at a reduced size (PNG, HEIC, TIFF)
    // passes through a full-size buffer on a worker. Such buffers go back to
    // the system when freed, instead of staying in the worker's heap after
    // the heap's threshold has grown to their size.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &ThumbnailCache::fileChanged);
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
        m_queue->wholeWaiting = 0;
    }
    m_queue->pool.waitForDone();
}

ThumbnailCache::Identity ThumbnailCache::identity(const QString &path)
{
    struct stat status{};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return {quint64(status.st_dev), quint64(status.st_ino),
            qint64(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec, qint64(status.st_size)};
}

QString ThumbnailCache::key(const QString &path, QSize size, bool fit)
{
    // Asked for by every tile drawn: one stat of the file, and the key put
    // together without format parsing.
    const Identity now = identity(path);
    const auto seen = m_identities.constFind(path);
    if (seen != m_identities.cend() && *seen != now)
        forget(path);
    m_identities.insert(path, now);
    return QString::number(size.width()) + u'×' + QString::number(size.height()) + (fit ? u'f' : u'c') + u'|' +
           QString::number(now.device, 36) + u':' + QString::number(now.inode, 36) + u':' +
           QString::number(now.modifiedNs, 36) + u':' + QString::number(now.size, 36) + u'|' + path;
}

void ThumbnailCache::clear()
{
    m_images.clear();
    m_keysOfPath.clear();
}

void ThumbnailCache::forget(const QString &path)
{
    const QSet<QString> keys = m_keysOfPath.take(path);
    m_identities.remove(path);
    for (const QString &k : keys)
        m_images.remove(k);
    // Views that showed one of them ask again under the file's new key.
    for (const QString &k : keys)
        emit ready(k);
}

void ThumbnailCache::fileChanged(const QString &path)
{
    forget(path);
    // A file replaced by a rename or deleted is no longer watched; the
    // watch goes to what is under the path now (it comes again with its
    // next thumbnail otherwise).
    m_watched.remove(path);
    m_watcher->removePath(path);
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
    const Identity identity = m_identities.value(path);
    if (m_images.contains(k) || m_requested.contains(k))
        return;
    m_requested.insert(k);
    bool startWorker = false;
    {
        std::lock_guard lock(m_queue->mutex);
        const QString suffix = path.section(u'.', -1).toLower();
        const bool whole = suffix != QLatin1String("jpg") && suffix != QLatin1String("jpeg");
        Queue::Request next{k, path, identity, size * 2, fit, whole};
        if (whole) {
            m_queue->waiting.push_front(std::move(next));
            ++m_queue->wholeWaiting;
        } else {
            m_queue->waiting.insert(m_queue->waiting.begin() + m_queue->wholeWaiting, std::move(next));
        }
        // The oldest waiting requests go; their views ask again.
        while (int(m_queue->waiting.size()) > maxWaiting) {
            if (m_queue->waiting.back().whole)
                --m_queue->wholeWaiting;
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
                if (next.whole)
                    --queue->wholeWaiting;
            }
            // The picture belongs to the state the key names: a file that
            // changed before or while it was read gives none.
            QImage image;
            bool current = ThumbnailCache::identity(next.path) == next.identity;
            if (current) {
                image = ThumbnailMaker::make(next.path, next.pixels, next.fit);
                current = ThumbnailCache::identity(next.path) == next.identity;
            }
            QMetaObject::invokeMethod(
                self,
                [self, key = next.key, path = next.path, identity = next.identity, current, image] {
                    self->finished(key, path, identity, current, image);
                },
                Qt::QueuedConnection);
        }
    });
}

void ThumbnailCache::finished(const QString &key, const QString &path, const Identity &made, bool current,
                              const QImage &image)
{
    m_requested.remove(key);
    // Kept only while it still shows the file's state last seen; otherwise
    // the views that wait for it ask again under the file's present key.
    const auto seen = m_identities.constFind(path);
    if (current && seen != m_identities.cend() && *seen == made) {
        m_images.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes()));
        m_keysOfPath[path].insert(key);
        if (!m_watched.contains(path) && m_watched.size() < maxWatched && made != Identity{}) {
            if (m_watcher->addPath(path))
                m_watched.insert(path);
        }
    }
    emit ready(key);
}

} // namespace Ravelsund

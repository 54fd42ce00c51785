#include "Media/ThumbnailCache.h"

#include "Media/ThumbnailMaker.h"

#include <QMetaObject>
#include <QPointer>

#include <atomic>

namespace Ravelsund {

struct ThumbnailCache::Job
{
    quint64 order = 0;
    std::atomic<bool> dropped{false};
    std::atomic<bool> started{false};
};

ThumbnailCache &ThumbnailCache::shared()
{
    static ThumbnailCache *cache = new ThumbnailCache;
    return *cache;
}

ThumbnailCache::ThumbnailCache()
{
    // About 800 thumbnails of a library tile.
    m_images.setMaxCost(96 * 1024 * 1024);
    m_pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 1, 3));
    m_pool.setObjectName(QStringLiteral("Thumbnails"));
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
    if (m_images.contains(k))
        return;
    if (const auto pending = m_pending.constFind(k); pending != m_pending.constEnd()) {
        // Asked again: it moves to the front of the queue when not begun.
        const std::shared_ptr<Job> job = *pending;
        if (job->started)
            return;
        job->dropped = true;
        m_order.erase(job->order);
        m_pending.erase(pending);
    }
    auto job = std::make_shared<Job>();
    job->order = ++m_next;
    m_pending.insert(k, job);
    m_order.emplace(job->order, k);

    // The oldest waiting requests go when too many wait.
    while (int(m_order.size()) > maxWaiting) {
        const auto oldest = m_order.begin();
        const QString dropped = oldest->second;
        m_order.erase(oldest);
        if (const auto found = m_pending.find(dropped); found != m_pending.end()) {
            (*found)->dropped = true;
            m_pending.erase(found);
        }
        QMetaObject::invokeMethod(this, [this, dropped] { emit ready(dropped); }, Qt::QueuedConnection);
    }

    const QSize pixels = size * 2;
    const int priority = int(job->order & 0x3fffffff);
    m_pool.start(
        [this, job, k, path, pixels, fit] {
            if (job->dropped)
                return;
            job->started = true;
            const QImage image = ThumbnailMaker::make(path, pixels, fit);
            QMetaObject::invokeMethod(
                this, [this, k, order = job->order, image] { finished(k, order, image, true); }, Qt::QueuedConnection);
        },
        priority);
}

void ThumbnailCache::finished(const QString &key, quint64 order, const QImage &image, bool made)
{
    m_order.erase(order);
    const auto pending = m_pending.find(key);
    if (pending != m_pending.end() && (*pending)->order == order)
        m_pending.erase(pending);
    if (made) {
        const qint64 cost = std::max<qint64>(1, image.sizeInBytes());
        m_images.insert(key, new QImage(image), cost);
    }
    emit ready(key);
}

} // namespace Ravelsund

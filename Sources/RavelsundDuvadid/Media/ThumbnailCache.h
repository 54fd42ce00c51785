#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>

#include <deque>
#include <memory>
#include <optional>

namespace Ravelsund {

// The thumbnails of every media view, made on a few threads of their own
// and kept in one cache bounded by bytes. A request names a file, the size
// it is shown at (points) and whether it is fitted or fills its frame; the
// picture is made at twice that size. The newest requests are made first;
// when many wait, the oldest waiting ones are dropped (their views ask again
// when they are drawn again, which every arriving thumbnail causes).
class ThumbnailCache : public QObject
{
    Q_OBJECT

public:
    static ThumbnailCache &shared();

    static QString key(const QString &path, QSize size, bool fit);

    // The made thumbnail: a null image when the file has none (its icon
    // shows for good); nothing while it is not made yet.
    std::optional<QImage> find(const QString &key);
    // Asks for the thumbnail unless it is cached or on its way.
    void request(const QString &path, QSize size, bool fit);

    qint64 cachedBytes() const { return m_images.totalCost(); }
    void setMaxBytes(qint64 bytes) { m_images.setMaxCost(bytes); }
    // Requests not made yet (waiting or being made).
    int waiting() const { return int(m_requested.size()); }
    // Drops the waiting requests and waits for those being made (when the
    // application ends).
    void stopWork();
    // Empties the cache (the requests on their way still arrive).
    void clear() { m_images.clear(); }

    // How many requests wait before the oldest are dropped.
    static constexpr int maxWaiting = 160;

signals:
    // The thumbnail of the key was made; views showing it draw again.
    void ready(const QString &key);

private:
    ThumbnailCache();
    struct Queue;
    void finished(const QString &key, const QImage &image);

    QCache<QString, QImage> m_images;
    QSet<QString> m_requested;
    std::shared_ptr<Queue> m_queue;
};

} // namespace Ravelsund

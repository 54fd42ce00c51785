#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <map>
#include <memory>
#include <optional>

namespace Ravelsund {

// The thumbnails of every media view, made on a few threads of their own
// and kept in one cache bounded by bytes. A request names a file, the size
// it is shown at (points) and whether it is fitted or fills its frame; the
// picture is made at twice that size. The newest requests are made first;
// when many wait, the oldest waiting ones are dropped (their views ask again
// when they are painted again).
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
    int waiting() const { return int(m_pending.size()); }
    // Empties the cache (the requests on their way still arrive).
    void clear() { m_images.clear(); }

    // How many requests wait before the oldest are dropped.
    static constexpr int maxWaiting = 160;

signals:
    // The thumbnail of the key was made, or its request was dropped; views
    // showing the key look again.
    void ready(const QString &key);

private:
    ThumbnailCache();
    struct Job;
    void finished(const QString &key, quint64 order, const QImage &image, bool made);

    QCache<QString, QImage> m_images;
    QHash<QString, std::shared_ptr<Job>> m_pending;
    std::map<quint64, QString> m_order; // waiting jobs, oldest first
    quint64 m_next = 0;
    QThreadPool m_pool;
};

} // namespace Ravelsund

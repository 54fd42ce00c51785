#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>

class QFileSystemWatcher;

#include <deque>
#include <memory>
#include <optional>

namespace Ravelsund {

// The thumbnails of every media view, made on a few threads of their own
// and kept in one cache bounded by bytes. A request names a file, the size
// it is shown at (points) and whether it is fitted or fills its frame; the
// picture is made at twice that size. The newest requests are made first,
// those of files decoded whole (slow) before the JPEGs; when many wait, the oldest waiting ones are dropped (their views ask again
// when they are drawn again, which every arriving thumbnail causes).
//
// A thumbnail belongs to one state of its file: the key holds the file's
// identity (device, inode, modification time and size) besides its path, so
// a file another program or a pull replaced, or a new file under a freed
// name, is never shown with the old picture. When a key finds a path's
// file changed, the thumbnails of its earlier state go; files with cached
// thumbnails are also watched, so a change drops them at once and the views
// showing them draw again.
class ThumbnailCache : public QObject
{
    Q_OBJECT

public:
    static ThumbnailCache &shared();

    // The state of a file a thumbnail was made from; all zero when the file
    // does not exist.
    struct Identity
    {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 modifiedNs = 0;
        qint64 size = 0;

        friend bool operator==(const Identity &, const Identity &) = default;
    };
    static Identity identity(const QString &path);

    // The key of the file's thumbnail in its present state. Looking the file
    // up drops the thumbnails of its earlier state.
    QString key(const QString &path, QSize size, bool fit);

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
    void clear();
    // Drops every thumbnail of the file; views showing one draw again.
    void forget(const QString &path);

    // How many requests wait before the oldest are dropped.
    static constexpr int maxWaiting = 160;
    // How many files are watched for changes; beyond them a change is
    // noticed when a view next draws the file.
    static constexpr int maxWatched = 512;

signals:
    // The thumbnail of the key was made; views showing it draw again.
    void ready(const QString &key);

private:
    ThumbnailCache();
    struct Queue;
    // made: the state the picture was made from; current: the file still
    // had it when the picture was done.
    void finished(const QString &key, const QString &path, const Identity &made, bool current, const QImage &image);
    void fileChanged(const QString &path);

    QCache<QString, QImage> m_images;
    QSet<QString> m_requested;
    // The identity last seen of each file with thumbnails, and their keys.
    QHash<QString, Identity> m_identities;
    QHash<QString, QSet<QString>> m_keysOfPath;
    QFileSystemWatcher *m_watcher = nullptr;
    QSet<QString> m_watched;
    std::shared_ptr<Queue> m_queue;
};

} // namespace Ravelsund

#include "Media/MediaThumbnail.h"

#include "Media/FileIcon.h"
#include "Media/ThumbnailCache.h"

#include <QPainter>
#include <QPainterPath>

namespace Ravelsund {

namespace {

void drawPicture(QPainter &painter, const QRectF &rect, const QImage &image, bool fit, qreal radius = 0)
{
    QSizeF size = QSizeF(image.size()).scaled(rect.size(), fit ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
    const QRectF target(rect.center().x() - size.width() / 2, rect.center().y() - size.height() / 2, size.width(),
                        size.height());
    if (radius > 0) {
        // Rounded: the picture fills a rounded rectangle as its brush, which
        // draws far faster than through a rounded clip path.
        QTransform place;
        place.translate(target.left(), target.top());
        place.scale(target.width() / image.width(), target.height() / image.height());
        QBrush brush(image);
        brush.setTransform(place);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setPen(Qt::NoPen);
        painter.setBrush(brush);
        painter.drawRoundedRect(target.intersected(rect), radius, radius);
        painter.restore();
        return;
    }
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.restore();
}

void drawIcon(QPainter &painter, const QRectF &rect, const QString &path, const QPalette &palette)
{
    const QRectF inner = rect.adjusted(10, 10, -10, -10);
    if (inner.isEmpty())
        return;
    const int side = int(std::min(inner.width(), inner.height()));
    const QRectF square(inner.center().x() - side / 2.0, inner.center().y() - side / 2.0, side, side);
    painter.drawPixmap(square.topLeft(), FileIcon::pixmap(path, side, painter.device()->devicePixelRatioF(), palette));
}

} // namespace

MediaThumbnail::MediaThumbnail(QSize size, bool fit, QWidget *parent) : QWidget(parent), m_size(size), m_fit(fit)
{
    setObjectName(QStringLiteral("mediaThumbnail"));
    connect(&ThumbnailCache::shared(), &ThumbnailCache::ready, this, &MediaThumbnail::arrived);
}

void MediaThumbnail::setFile(const QString &path)
{
    // The same file in the same state keeps its picture; a file that
    // changed since is shown anew.
    const QString key = ThumbnailCache::shared().key(path, m_size, m_fit);
    if (path == m_path && key == m_key)
        return;
    m_path = path;
    m_key = key;
    m_image = QImage();
    if (const std::optional<QImage> cached = ThumbnailCache::shared().find(m_key))
        m_image = *cached;
    else if (isVisible())
        request();
    update();
}

void MediaThumbnail::setCornerRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void MediaThumbnail::setBackground(const QColor &color)
{
    m_background = color;
    update();
}

void MediaThumbnail::request()
{
    if (m_path.isEmpty() || !m_image.isNull())
        return;
    ThumbnailCache &cache = ThumbnailCache::shared();
    m_key = cache.key(m_path, m_size, m_fit);
    if (const std::optional<QImage> cached = cache.find(m_key)) {
        m_image = *cached;
        update();
    } else {
        cache.request(m_path, m_size, m_fit);
    }
}

void MediaThumbnail::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    request();
}

void MediaThumbnail::arrived(const QString &key)
{
    // Only the file shown now; a late picture of an earlier one is dropped.
    if (key != m_key)
        return;
    if (const std::optional<QImage> image = ThumbnailCache::shared().find(key)) {
        m_image = *image;
        update();
        return;
    }
    // Dropped while waiting, or the file changed: asked again for the
    // file's present state.
    m_image = QImage();
    update();
    if (isVisible())
        request();
}

void MediaThumbnail::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    if (m_radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(box, m_radius, m_radius);
        painter.setClipPath(clip);
    }
    if (m_background.isValid())
        painter.fillRect(box, m_background);
    if (!m_image.isNull())
        drawPicture(painter, box, m_image, m_fit);
    else if (!m_path.isEmpty())
        drawIcon(painter, box, m_path, palette());
}

bool MediaThumbnail::paintFile(QPainter &painter, const QRectF &rect, const QString &path, QSize size, bool fit,
                               const QPalette &palette, qreal radius)
{
    ThumbnailCache &cache = ThumbnailCache::shared();
    const std::optional<QImage> image = cache.find(cache.key(path, size, fit));
    if (!image)
        cache.request(path, size, fit);
    if (image && !image->isNull()) {
        drawPicture(painter, rect, *image, fit, radius);
        return true;
    }
    drawIcon(painter, rect, path, palette);
    return false;
}

} // namespace Ravelsund

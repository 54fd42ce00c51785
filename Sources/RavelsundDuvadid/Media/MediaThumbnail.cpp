#include "Media/MediaThumbnail.h"

#include "Media/FileIcon.h"
#include "Media/ThumbnailCache.h"

#include <QPainter>
#include <QPainterPath>

namespace Ravelsund {

namespace {

void drawPicture(QPainter &painter, const QRectF &rect, const QImage &image, bool fit)
{
    QSizeF size = QSizeF(image.size()).scaled(rect.size(), fit ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
    const QRectF target(rect.center().x() - size.width() / 2, rect.center().y() - size.height() / 2, size.width(),
                        size.height());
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
    if (path == m_path && !m_key.isEmpty())
        return;
    m_path = path;
    m_key = ThumbnailCache::key(path, m_size, m_fit);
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
    if (!m_path.isEmpty() && m_image.isNull() && !ThumbnailCache::shared().find(m_key))
        ThumbnailCache::shared().request(m_path, m_size, m_fit);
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
    } else if (isVisible()) {
        request(); // dropped while waiting: asked again
    }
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
                               const QPalette &palette)
{
    ThumbnailCache &cache = ThumbnailCache::shared();
    const std::optional<QImage> image = cache.find(ThumbnailCache::key(path, size, fit));
    if (!image)
        cache.request(path, size, fit);
    if (image && !image->isNull()) {
        drawPicture(painter, rect, *image, fit);
        return true;
    }
    drawIcon(painter, rect, path, palette);
    return false;
}

} // namespace Ravelsund

#include "Editors/ImageThumbnail.h"

#include "Settings/AppSettings.h"

#include <QFutureWatcher>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace Ravelsund {

namespace {

constexpr int cornerRadius = 4;
const QSize placeholderSize(60, 40);
// Thumbnails are drawn at twice the density: 240 pixels show as 120.
constexpr qreal scale = 2.0;
const QSize largestSize(120, 80);

} // namespace

ImageThumbnail::ImageThumbnail(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("imageThumbnail"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

int ImageThumbnail::maxSide()
{
    const qint64 importLimit = AppSettings::maxImagePixels();
    return int(std::clamp<qint64>(importLimit, 1, 240));
}

std::optional<QImage> ImageThumbnail::thumbnail(const QString &path, int maxSide)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && std::max(size.width(), size.height()) > maxSide)
        reader.setScaledSize(size.scaled(maxSide, maxSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // Formats that cannot decode at a smaller size are scaled afterwards.
    if (std::max(image.width(), image.height()) > maxSide)
        image = image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

void ImageThumbnail::setFile(const QString &path, const QString &label)
{
    m_label = label;
    setAccessibleName(tr("Vorschau von %1").arg(label));
    // Keyed by the file: the same file is neither decoded again nor
    // waited for twice.
    if (path == m_file)
        return;
    m_file = path;
    updateGeometry();
    update();
    auto *watcher = new QFutureWatcher<std::optional<QImage>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, path] {
        apply(path, watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(&ImageThumbnail::thumbnail, path, maxSide()));
}

void ImageThumbnail::apply(const QString &path, const std::optional<QImage> &image)
{
    // Only the current file's result is kept: a late one for an earlier
    // file would pair its image with the wrong value.
    if (path != m_file)
        return;
    m_loadedFile = path;
    m_image = image.value_or(QImage());
    updateGeometry();
    update();
    emit loaded();
}

QSize ImageThumbnail::sizeHint() const
{
    if (m_loadedFile != m_file)
        return placeholderSize;
    if (m_image.isNull())
        return {1, 1};
    QSize logical = (QSizeF(m_image.size()) / scale).toSize();
    if (logical.width() > largestSize.width() || logical.height() > largestSize.height())
        logical = logical.scaled(largestSize, Qt::KeepAspectRatio);
    return logical.expandedTo(QSize(1, 1));
}

void ImageThumbnail::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath rounded;
    if (m_loadedFile != m_file) {
        rounded.addRoundedRect(QRectF(QPointF(0, 0), placeholderSize), cornerRadius, cornerRadius);
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.08);
        painter.fillPath(rounded, fill);
        return;
    }
    if (m_image.isNull())
        return;
    const QRectF target(QPointF(0, 0), sizeHint());
    rounded.addRoundedRect(target, cornerRadius, cornerRadius);
    painter.setClipPath(rounded);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_image);
}

} // namespace Ravelsund

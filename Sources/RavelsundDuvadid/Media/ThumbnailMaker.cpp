#include "Media/ThumbnailMaker.h"

#include "Media/HeifImage.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPdfDocument>
#include <QSvgRenderer>

namespace Ravelsund::ThumbnailMaker {

namespace {

// The picture brought into the box: scaled down (never up) to fit inside it,
// or to cover it and then cut to it around the centre.
QImage finish(const QImage &image, QSize box, bool fit)
{
    if (image.isNull() || box.isEmpty())
        return {};
    QImage scaled = image;
    const QSize wanted = image.size().scaled(box, fit ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
    if (wanted.width() < image.width() || wanted.height() < image.height())
        scaled = image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!fit && (scaled.width() > box.width() || scaled.height() > box.height())) {
        const int w = std::min(scaled.width(), box.width());
        const int h = std::min(scaled.height(), box.height());
        scaled = scaled.copy((scaled.width() - w) / 2, (scaled.height() - h) / 2, w, h);
    }
    return scaled;
}

// The size at which the source is decoded: large enough to make the box,
// in the file's own orientation.
QSize decodeSize(QSize source, QSize box, bool fit, bool turned)
{
    if (turned)
        box.transpose();
    const QSize wanted = source.scaled(box, fit ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
    if (wanted.width() >= source.width() || wanted.height() >= source.height())
        return source;
    return wanted.expandedTo(QSize(1, 1));
}

// A JPEG whose last marker is missing was cut short.
bool jpegComplete(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 4)
        return false;
    // Some writers pad after the end marker; look at the last few bytes.
    const qint64 tail = std::min<qint64>(file.size(), 64);
    file.seek(file.size() - tail);
    const QByteArray end = file.read(tail);
    return end.contains("\xFF\xD9");
}

QImage fromReader(const QString &path, QSize box, bool fit)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(int(maxJpegPixels * 4 / (1024 * 1024)));
    const QSize source = reader.size();
    if (!source.isValid() || source.isEmpty())
        return {};
    const QByteArray format = reader.format();
    const bool jpeg = format == "jpeg" || format == "jpg";
    const qint64 pixels = qint64(source.width()) * source.height();
    if (pixels > (jpeg ? maxJpegPixels : maxDecodedPixels))
        return {};
    if (jpeg && !jpegComplete(path))
        return {};
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    reader.setScaledSize(decodeSize(source, box, fit, turned));
    QImage image;
    if (!reader.read(&image))
        return {};
    return finish(image, box, fit);
}

QImage fromHeif(const QString &path, QSize box, bool fit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > 256 * 1024 * 1024)
        return {};
    const QByteArray bytes = file.readAll();
    const QSize source = HeifImage::size(bytes);
    if (!source.isValid() || qint64(source.width()) * source.height() > maxDecodedPixels)
        return {};
    return finish(HeifImage::decode(bytes), box, fit);
}

QImage fromPdf(const QString &path, QSize box, bool fit)
{
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None || document.pageCount() < 1)
        return {};
    const QSizeF page = document.pagePointSize(0);
    if (page.isEmpty())
        return {};
    const QSize size = page.toSize().scaled(box, fit ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
    QImage image = document.render(0, size.expandedTo(QSize(1, 1)));
    if (image.isNull())
        return {};
    // Pages are paper: transparent parts show white.
    QImage page_(image.size(), QImage::Format_ARGB32_Premultiplied);
    page_.fill(Qt::white);
    QPainter(&page_).drawImage(0, 0, image);
    return finish(page_, box, fit);
}

QImage fromSvg(const QString &path, QSize box, bool fit)
{
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    QSize source = renderer.defaultSize();
    if (source.isEmpty())
        source = box;
    const QSize size = source.scaled(box, fit ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(image.size())));
    painter.end();
    return finish(image, box, fit);
}

} // namespace

QImage make(const QString &path, QSize pixels, bool fit)
{
    if (pixels.isEmpty() || !QFileInfo(path).isFile())
        return {};
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == QLatin1String("heic") || extension == QLatin1String("heif"))
        return fromHeif(path, pixels, fit);
    if (extension == QLatin1String("pdf"))
        return fromPdf(path, pixels, fit);
    if (extension == QLatin1String("svg"))
        return fromSvg(path, pixels, fit);
    static const QStringList pictures{QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                      QStringLiteral("gif"),  QStringLiteral("webp"), QStringLiteral("tif"),
                                      QStringLiteral("tiff"), QStringLiteral("bmp"),  QStringLiteral("avif"),
                                      QStringLiteral("ico")};
    if (pictures.contains(extension))
        return fromReader(path, pixels, fit);
    return {};
}

} // namespace Ravelsund::ThumbnailMaker

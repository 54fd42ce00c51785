/*
 * Turns an outside file into bytes, an extension and a note for the site, and works out the copy's
 * name and its Markdown. Preparation reads the whole file, then decides by extension and pixel
 * size whether to re-encode; once the file is read, each failure on the way falls back to the
 * source bytes instead of an error. The extension it returns can differ from the source's, so it
 * is meant to be known before a name is built. Naming works on strings alone and compares against
 * the names it is given, without touching the disk.
 */
#include "Media/MediaImport.h"

#include "SiteStructure/MarkdownLinks.h"
#include "Foundation/FileError.h"
#include "Foundation/TextFolding.h"
#include "Media/ExifLocation.h"
#include "Media/HeifImage.h"
#include "ProjectModel/PathText.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>

#include <unicode/translit.h>
#include <unicode/unistr.h>
#include <memory>
#include <mutex>

namespace Ravelsund::MediaImport {

namespace {

// The functions here belong to no QObject, so the translation context is named by hand.
QString tr(const char *text)
{
    return QCoreApplication::translate("MediaImport", text);
}

QString lowerExtension(const QString &name)
{
    return PathText::pathExtension(PathText::lastComponent(name)).toLower();
}

// Any script in Latin letters; nothing when ICU has no such transform.
std::optional<QString> toLatin(const QString &text)
{
    // One transliterator serves all calls. It is created once, and if that fails it stays null and
    // later calls return nothing without trying again. The mutex lets one thread at a time use the
    // shared object.
    static std::once_flag once;
    static std::unique_ptr<icu::Transliterator> transform;
    static std::mutex use;
    std::call_once(once, [] {
        UErrorCode status = U_ZERO_ERROR;
        transform.reset(icu::Transliterator::createInstance("Any-Latin", UTRANS_FORWARD, status));
        if (U_FAILURE(status))
            transform.reset();
    });
    if (!transform)
        return std::nullopt;
    // QString and ICU both store UTF-16, so the text passes over without conversion; the length
    // counts code units, not characters.
    icu::UnicodeString unicode(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
    {
        const std::lock_guard lock(use);
        transform->transliterate(unicode);
    }
    return QString(reinterpret_cast<const QChar *>(unicode.getBuffer()), unicode.length());
}

QImage withoutAlpha(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image;
    // Transparent areas turn white here; JPEG has no alpha channel to hold them.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    return flat;
}

// Returns nothing both when Qt has no writer for the format and when writing fails, so the caller
// can try another format.
std::optional<QByteArray> encode(const QImage &image, const QByteArray &format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.canWrite())
        return std::nullopt;
    writer.setQuality(85);
    if (!writer.write(format == "jpeg" ? withoutAlpha(image) : image))
        return std::nullopt;
    return bytes;
}

QString pixels(const QImage &image)
{
    return QString::number(image.width()) + QStringLiteral(" × ") + QString::number(image.height()) + QStringLiteral(" px");
}

} // namespace

const QSet<QString> &webImages()
{
    static const QSet<QString> set{"jpg", "jpeg", "png", "webp", "gif", "avif", "svg"};
    return set;
}

const QSet<QString> &convertToJPEG()
{
    static const QSet<QString> set{"heic", "heif", "tif", "tiff"};
    return set;
}

bool isImage(const QString &name)
{
    const QString extension = lowerExtension(name);
    return webImages().contains(extension) || convertToJPEG().contains(extension);
}

Prepared prepare(const QString &path, qint64 maxPixels, bool keepOriginal)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(tr("„%1“ ließ sich nicht lesen: %2").arg(path, file.errorString()));
    const QByteArray source = file.readAll();
    // readAll() returns what it got even after an error, so the error state is checked separately;
    // otherwise a partly read file would pass for a whole one.
    if (file.error() != QFileDevice::NoError)
        throw FileError(tr("„%1“ ließ sich nicht lesen: %2").arg(path, file.errorString()));
    const QString extension = lowerExtension(path);

    // SVG and GIF count as web images but are copied byte for byte: neither scaling nor the
    // removal of location data applies to them.
    const bool raster = (webImages().contains(extension) || convertToJPEG().contains(extension))
                     && extension != u"svg" && extension != u"gif";
    // The common way out for files that need no re-encoding and for those that cannot be
    // re-encoded. It keeps the source's extension, so a HEIC that fails to decode comes back as
    // "heic", not "jpg".
    const auto unchanged = [&]() -> Prepared {
        if (raster && !keepOriginal)
            if (const std::optional<QByteArray> stripped = ExifLocation::withoutLocation(source))
                return {*stripped, extension, tr("Standortdaten entfernt")};
        return {source, extension, std::nullopt};
    };
    if (!raster)
        return unchanged();

    const bool convert = convertToJPEG().contains(extension);
    const bool heif = extension == u"heic" || extension == u"heif";
    QSize size;
    // The buffer is declared before the reader that reads from it, so it is destroyed after it.
    QBuffer buffer;
    QImageReader reader;
    if (heif) {
        size = HeifImage::size(source);
    } else {
        buffer.setData(source);
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        // The content decides the format, so a PNG named .jpg is still read.
        reader.setDecideFormatFromContent(true);
        if (!reader.canRead())
            return unchanged();
        size = reader.size();
    }
    if (!size.isValid() || size.isEmpty())
        return unchanged();
    const qint64 longer = std::max(size.width(), size.height());
    // A longer side of exactly maxPixels is not scaled. A conversion format goes on even when it
    // is small enough.
    const bool scale = maxPixels < longer;
    if (!scale && !convert)
        return unchanged();

    const qint64 limit = std::min(maxPixels, longer);
    // With maxPixels 2400, 4000 × 3000 gives the factor 0.6 and the target 2400 × 1800. The lower
    // bound of 1 keeps a very narrow image from losing a side to rounding.
    const double factor = double(limit) / double(longer);
    const QSize target(std::max(1, int(std::lround(size.width() * factor))),
                       std::max(1, int(std::lround(size.height() * factor))));
    QImage image;
    if (heif) {
        image = HeifImage::decode(source); // upright: the file's rotations applied
        if (!image.isNull() && scale)
            image = image.scaled(QSize(int(limit), int(limit)), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    } else {
        // Qt scales first and applies the orientation afterwards, so the target is given in the
        // stored orientation: a photo stored as 4000 × 3000 and turned by 90° is read as 2400 ×
        // 1800 and comes out as 1800 × 2400.
        reader.setAutoTransform(true);
        if (scale)
            reader.setScaledSize(target);
        image = reader.read();
    }
    if (image.isNull())
        return unchanged();

    // A re-encoded "jpeg" file gets the extension "jpg", while an unchanged one keeps its own.
    const QString output = convert || extension == u"jpeg" ? QStringLiteral("jpg") : extension;
    const QByteArray format = output == u"png" ? "png" : output == u"webp" ? "webp" : output == u"avif" ? "avif" : "jpeg";
    {
        // Without a writer for the wanted format the source is kept. The JPEG fallback below is
        // therefore left for a writer that exists but fails on this image.
        QByteArray probe;
        QBuffer probeBuffer(&probe);
        probeBuffer.open(QIODevice::WriteOnly);
        if (!QImageWriter(&probeBuffer, format).canWrite())
            return unchanged();
    }
    if (const std::optional<QByteArray> encoded = encode(image, format)) {
        // At least one note applies, because an image needing neither step has already returned.
        QStringList notes;
        if (convert)
            notes << tr("in JPEG umgewandelt");
        if (scale)
            notes << tr("verkleinert auf ") + pixels(image);
        return {*encoded, output, notes.join(QStringLiteral(", "))};
    }
    if (const std::optional<QByteArray> jpeg = encode(image, "jpeg"))
        return {*jpeg, QStringLiteral("jpg"), tr("als JPEG, ") + pixels(image)};
    return unchanged();
}

// Builds the stem in steps whose order matters, then counts up until a name is free. "Größe
// 1.HEIC" with the extension "jpg" becomes "groesse-1.jpg", or "groesse-1-2.jpg" when that is
// taken. A name such as ".env" has an empty stem and becomes "datei.env".
QString fileName(const QString &source, const std::optional<QString> &fileExtension, const QSet<QString> &existing)
{
    const QString last = PathText::lastComponent(source);
    const qsizetype dot = last.lastIndexOf(u'.');
    const QString ownExtension = dot >= 0 ? last.mid(dot + 1) : QString();
    QString stem = dot >= 0 ? last.left(dot) : last;
    const QString extension = fileExtension.value_or(ownExtension).toLower();

    // Lower case comes first because just the small umlauts are listed, and the umlauts come
    // before the folding below, which would strip "ä" to a plain "a".
    stem = stem.toLower();
    stem.replace(QStringLiteral("ä"), QStringLiteral("ae"));
    stem.replace(QStringLiteral("ö"), QStringLiteral("oe"));
    stem.replace(QStringLiteral("ü"), QStringLiteral("ue"));
    stem.replace(QStringLiteral("ß"), QStringLiteral("ss"));
    // When no transform is available the stem goes on as it is, and letters outside a–z end up as
    // "-".
    if (const std::optional<QString> latin = toLatin(stem); latin && !latin->isEmpty()) {
        const QString plain = TextFolding::foldDiacriticsAndWidth(*latin);
        if (!plain.isEmpty())
            stem = plain;
    }
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    stem.replace(others, QStringLiteral("-"));
    while (stem.startsWith(u'-'))
        stem.remove(0, 1);
    while (stem.endsWith(u'-'))
        stem.chop(1);
    if (stem.isEmpty())
        stem = QStringLiteral("datei");

    QSet<QString> taken;
    for (const QString &name : existing)
        taken.insert(name.toLower());
    // Ends because existing is finite. The first candidate carries no number, so counting starts
    // visibly at "-2".
    for (qint64 n = 1;; ++n) {
        QString candidate = n == 1 ? stem : stem + u'-' + QString::number(n);
        if (!extension.isEmpty())
            candidate += u'.' + extension;
        if (!taken.contains(candidate))
            return candidate;
    }
}

QString markdown(const QString &reference)
{
    if (isImage(reference))
        return QStringLiteral("![](") + reference + u')';
    return u'[' + PathText::lastComponent(reference) + QStringLiteral("](") + reference + u')';
}

} // namespace Ravelsund::MediaImport

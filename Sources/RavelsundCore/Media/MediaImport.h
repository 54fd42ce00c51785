#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace Ravelsund::MediaImport {

// Makes a file from outside fit to be placed into a site: large images scaled
// down, HEIC/HEIF/TIFF turned into JPEG, a clean unique file name, the
// Markdown that inserts it, and the check for images without alternative
// text.

inline constexpr qint64 defaultMaxPixels = 2400;

// Images browsers show.
const QSet<QString> &webImages();
// Images always turned into JPEG.
const QSet<QString> &convertToJPEG();

struct Prepared
{
    // The bytes to write into the site.
    QByteArray data;
    // Lower case, without the dot.
    QString fileExtension;
    // What was done to the file, in German; absent when the bytes are the
    // source's own.
    std::optional<QString> note;

    friend bool operator==(const Prepared &, const Prepared &) = default;
};

// Reads the file and prepares it: an image whose longer side exceeds
// maxPixels is scaled down (upright, by its orientation), a conversion format
// becomes JPEG, everything else stays as it is. Throws FileError when the
// file cannot be read.
//
// Location: a re-encoded image carries no metadata at all, so no GPS
// position. An image copied with its own pixels keeps its bytes, except that
// its EXIF GPS position is removed in place, unless keepOriginal says the
// user keeps the original on purpose; then the bytes are the source's own.
Prepared prepare(const QString &path, qint64 maxPixels, bool keepOriginal = false);

// A web-safe name for the copy in a folder holding existing (compared
// without letter case): lower case, umlauts spelt out, other scripts in
// Latin letters, runs of other characters as "-", "-2", "-3", … for names
// taken; "datei" when nothing is left of the stem.
QString fileName(const QString &source, const std::optional<QString> &fileExtension, const QSet<QString> &existing);

// "![](reference)" for an image, "[name](reference)" for anything else.
QString markdown(const QString &reference);

// The extension is one of webImages or convertToJPEG.
bool isImage(const QString &name);

} // namespace Ravelsund::MediaImport

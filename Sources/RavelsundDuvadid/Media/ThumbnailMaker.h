#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace Ravelsund::ThumbnailMaker {

// Makes the thumbnail of a file in `pixels` (width × height): photographs
// and pictures Qt reads (upright, decoded at a reduced scale where the format
// allows), HEIC/HEIF, the first page of a PDF, SVG. With fit the picture
// lies whole inside the box; without it covers the box and is cut to it. It
// never holds more pixels than the box. A null image when the file has no
// picture, cannot be read, is cut short, or claims a size too large to
// decode safely. Runs on any thread.
QImage make(const QString &path, QSize pixels, bool fit);

// The largest source (width × height) decoded whole, and the largest JPEG,
// which is decoded at a reduced scale.
inline constexpr qint64 maxDecodedPixels = 40'000'000;
inline constexpr qint64 maxJpegPixels = 120'000'000;

} // namespace Ravelsund::ThumbnailMaker

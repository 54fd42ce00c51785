#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace Ravelsund::HeifImage {

// HEIC/HEIF photographs through libheif (Qt has no reader for them here).

// The pixel size of the primary image; invalid when the bytes cannot be read.
QSize size(const QByteArray &bytes);

// The primary image, upright (the file's rotation and mirroring applied);
// null when it cannot be decoded.
QImage decode(const QByteArray &bytes);

// The primary image, upright, reduced by a whole step to no less than
// atLeast (whole when it is smaller): decoded in its own colour planes and
// converted only at the reduced size, which takes a fraction of converting
// every pixel. An image with transparency or more than 8 bits comes whole.
// Null when it cannot be decoded.
QImage reduced(const QByteArray &bytes, QSize atLeast);

} // namespace Ravelsund::HeifImage

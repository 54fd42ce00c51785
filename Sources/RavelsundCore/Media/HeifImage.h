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

} // namespace Ravelsund::HeifImage

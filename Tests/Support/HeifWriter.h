#pragma once

#include <QByteArray>
#include <QImage>
#include <optional>

namespace Ravelsund::Testing {

// The image as a HEIC file (HEVC through libheif), as a phone writes it;
// nothing when no HEVC encoder is installed.
std::optional<QByteArray> heicOf(const QImage &image);

} // namespace Ravelsund::Testing

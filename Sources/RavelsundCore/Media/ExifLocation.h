#pragma once

#include <QByteArray>
#include <optional>

namespace Ravelsund::ExifLocation {

// The GPS position that cameras and phones write into a photo's EXIF data
// (JPEG APP1, PNG eXIf, WebP EXIF, and the Exif item of HEIF/AVIF files).

// Whether the bytes hold a non-empty EXIF GPS directory.
bool hasLocation(const QByteArray &bytes);

// The bytes with every EXIF GPS directory emptied in place (its entries and
// their values overwritten with zeros, its entry count set to 0) and, in
// JPEG and PNG, the XMP packets that carry GPS tags dropped. Nothing else
// changes: the orientation and the other tags stay, and no pixel is
// re-encoded. Nothing when the bytes hold no location.
std::optional<QByteArray> withoutLocation(const QByteArray &bytes);

} // namespace Ravelsund::ExifLocation

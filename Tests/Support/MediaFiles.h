#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace Ravelsund::Testing {

// Real media files made in the tests.

// A picture with something to see: a gradient with a red bar along the top.
QImage picture(int width, int height);
// The image in a format Qt writes ("jpeg", "png", "webp", "tiff", "gif", "bmp").
QByteArray encoded(const QImage &image, const char *format);
// A JPEG carrying EXIF orientation and, with gps, a GPS position.
QByteArray jpegWithExif(const QImage &image, quint16 orientation, bool gps);
// A GIF of one pixel.
QByteArray gif();
// A one-page PDF (QPdfWriter) with a coloured box.
QByteArray pdf();
// A short MP4 (the boxes of an empty track) and MP3 (silent frames).
QByteArray mp4();
QByteArray mp3();
// An SVG picture.
QByteArray svg(int width, int height);
// A PNG that claims a huge pixel size and has no image data behind it.
QByteArray hugeClaimPng(int width, int height);

// Writes bytes to a file, creating its folders; false when it cannot.
bool writeFile(const QString &path, const QByteArray &bytes);

// Puts the media of the "medien" fixture site into a copy of it: pictures
// beside the entries, in src/assets and public/images, a PDF, a video and a
// sound file.
void addFixtureMedia(const QString &siteRoot);

} // namespace Ravelsund::Testing

#include "Support/MediaFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QtEndian>

namespace Ravelsund::Testing {

namespace {

void putU16(QByteArray &b, quint16 v)
{
    b.append(char(v >> 8)).append(char(v));
}

void putU32(QByteArray &b, quint32 v)
{
    putU16(b, quint16(v >> 16));
    putU16(b, quint16(v));
}

// A big-endian EXIF block as a phone writes it: IFD0 with the orientation
// and, with gps, a pointer to a GPS directory (latitude reference and
// latitude).
QByteArray exifBlock(quint16 orientation, bool gps)
{
    QByteArray tiff("MM\0*", 4);
    putU32(tiff, 8);
    putU16(tiff, gps ? 2 : 1);
    putU16(tiff, 0x0112), putU16(tiff, 3), putU32(tiff, 1), putU16(tiff, orientation), putU16(tiff, 0);
    if (gps)
        putU16(tiff, 0x8825), putU16(tiff, 4), putU32(tiff, 1), putU32(tiff, 38);
    putU32(tiff, 0);
    if (gps) {
        putU16(tiff, 2); // GPS at 38
        putU16(tiff, 0x0001), putU16(tiff, 2), putU32(tiff, 2), tiff.append("N\0\0\0", 4);
        putU16(tiff, 0x0002), putU16(tiff, 5), putU32(tiff, 3), putU32(tiff, 68);
        putU32(tiff, 0);
        for (quint32 v : {52u, 1u, 31u, 1u, 7u, 1u}) // 52° 31' 7" at 68
            putU32(tiff, v);
    }
    return QByteArray("Exif\0\0", 6) + tiff;
}

QByteArray box(const char *type, const QByteArray &content)
{
    QByteArray b;
    putU32(b, quint32(content.size() + 8));
    b.append(type, 4);
    return b + content;
}

quint32 crc(const QByteArray &bytes)
{
    static quint32 table[256];
    static bool made = false;
    if (!made) {
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        made = true;
    }
    quint32 c = 0xFFFFFFFFu;
    for (const char ch : bytes)
        c = table[(c ^ quint8(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

} // namespace

QImage picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(40, 110, 160));
    gradient.setColorAt(1, QColor(230, 190, 90));
    painter.fillRect(image.rect(), gradient);
    painter.fillRect(QRect(0, 0, width / 2, std::max(1, height / 12)), QColor(200, 30, 30));
    painter.end();
    return image;
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(image);
    return bytes;
}

QByteArray jpegWithExif(const QImage &image, quint16 orientation, bool gps)
{
    const QByteArray jpeg = encoded(image, "jpeg");
    const QByteArray exif = exifBlock(orientation, gps);
    QByteArray segment("\xFF\xE1", 2);
    putU16(segment, quint16(exif.size() + 2));
    return jpeg.left(2) + segment + exif + jpeg.mid(2);
}

QByteArray gif()
{
    // One pixel, as the smallest GIF writers make it (Qt writes no GIF).
    return QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
                      ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
                      35);
}

QByteArray pdf()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(72);
        QPainter painter(&writer);
        painter.fillRect(QRect(60, 60, 300, 200), QColor(40, 110, 160));
        painter.drawText(QPoint(60, 320), QStringLiteral("Preisliste"));
    }
    return bytes;
}

QByteArray mp4()
{
    QByteArray ftyp;
    ftyp.append("isom", 4);
    putU32(ftyp, 512);
    ftyp.append("isomiso2mp41", 12);
    QByteArray mvhd(100, '\0');
    mvhd[19] = char(0xE8), mvhd[18] = char(0x03); // time scale 1000
    return box("ftyp", ftyp) + box("moov", box("mvhd", mvhd)) + box("mdat", QByteArray(64, '\0'));
}

QByteArray mp3()
{
    QByteArray bytes("ID3\x03\0\0\0\0\0\0", 10);
    // MPEG-1 layer III, 128 kbit/s, 44.1 kHz: 417 bytes a frame.
    for (int i = 0; i < 20; ++i) {
        QByteArray frame("\xFF\xFB\x90\x64", 4);
        frame.append(QByteArray(417 - 4, '\0'));
        bytes += frame;
    }
    return bytes;
}

QByteArray svg(int width, int height)
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\">"
                          "<rect width=\"%1\" height=\"%2\" fill=\"#2a7ab0\"/><circle cx=\"%3\" cy=\"%4\" r=\"%5\" "
                          "fill=\"#f2c14e\"/></svg>")
        .arg(width)
        .arg(height)
        .arg(width / 2)
        .arg(height / 2)
        .arg(std::min(width, height) / 3)
        .toUtf8();
}

QByteArray hugeClaimPng(int width, int height)
{
    QByteArray header;
    putU32(header, quint32(width));
    putU32(header, quint32(height));
    header.append("\x08\x02\0\0\0", 5);
    QByteArray chunk("IHDR", 4);
    chunk += header;
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    putU32(png, 13);
    png += chunk;
    putU32(png, crc(chunk));
    // A few KB of data that does not make the image.
    QByteArray data("IDAT", 4);
    data += QByteArray(4000, '\x11');
    putU32(png, 4000);
    png += data;
    putU32(png, crc(data));
    return png;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void addFixtureMedia(const QString &root)
{
    const QString reise = root + QStringLiteral("/src/content/blog/reise/");
    writeFile(reise + QStringLiteral("Karte.png"), encoded(picture(640, 400), "png"));
    writeFile(reise + QStringLiteral("bild.jpg"), jpegWithExif(picture(1200, 800), 1, true));
    writeFile(reise + QStringLiteral("galerie/strand.png"), encoded(picture(800, 600), "png"));
    writeFile(root + QStringLiteral("/src/assets/hero.jpg"), encoded(picture(1600, 900), "jpeg"));
    writeFile(root + QStringLiteral("/src/assets/unbenutzt.webp"), encoded(picture(600, 400), "webp"));
    writeFile(root + QStringLiteral("/src/assets/ton/intro.mp3"), mp3());
    writeFile(root + QStringLiteral("/public/images/logo.png"), encoded(picture(256, 128), "png"));
    writeFile(root + QStringLiteral("/public/images/team/anna.jpg"), encoded(picture(480, 640), "jpeg"));
    writeFile(root + QStringLiteral("/public/docs/preise.pdf"), pdf());
    writeFile(root + QStringLiteral("/public/video/clip.mp4"), mp4());
}

} // namespace Ravelsund::Testing

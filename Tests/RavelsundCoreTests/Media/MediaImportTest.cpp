#include "Foundation/FileError.h"
#include "Media/ExifLocation.h"
#include "EntryDocuments/AltText.h"
#include "Media/MediaImport.h"
#include "Support/HeifWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>

using namespace Ravelsund;

namespace {

QImage picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    for (int x = 0; x < width / 2; ++x)
        image.setPixel(x, 0, qRgb(200, 30, 30));
    return image;
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(image)) << format;
    return bytes;
}

void putU16(QByteArray &b, quint16 v)
{
    b.append(char(v >> 8)).append(char(v));
}
void putU32(QByteArray &b, quint32 v)
{
    putU16(b, quint16(v >> 16));
    putU16(b, quint16(v));
}

// A big-endian EXIF block as a phone writes it: IFD0 with the orientation and
// a pointer to a GPS directory holding latitude reference and latitude.
QByteArray exifBlock(quint16 orientation)
{
    QByteArray tiff("MM\0*", 4);
    putU32(tiff, 8);
    putU16(tiff, 2);                                           // IFD0 at 8
    putU16(tiff, 0x0112), putU16(tiff, 3), putU32(tiff, 1), putU16(tiff, orientation), putU16(tiff, 0);
    putU16(tiff, 0x8825), putU16(tiff, 4), putU32(tiff, 1), putU32(tiff, 38);
    putU32(tiff, 0);
    putU16(tiff, 2);                                           // GPS at 38
    putU16(tiff, 0x0001), putU16(tiff, 2), putU32(tiff, 2), tiff.append("N\0\0\0", 4);
    putU16(tiff, 0x0002), putU16(tiff, 5), putU32(tiff, 3), putU32(tiff, 68);
    putU32(tiff, 0);
    for (quint32 v : {52u, 1u, 31u, 1u, 7u, 1u})              // 52° 31' 7" at 68
        putU32(tiff, v);
    return QByteArray("Exif\0\0", 6) + tiff;
}

QByteArray jpegWithExif(const QImage &image, quint16 orientation)
{
    const QByteArray jpeg = encoded(image, "jpeg");
    const QByteArray exif = exifBlock(orientation);
    QByteArray segment("\xFF\xE1", 2);
    putU16(segment, quint16(exif.size() + 2));
    return jpeg.left(2) + segment + exif + jpeg.mid(2);
}

class MediaImportFiles : public testing::Test
{
protected:
    QString put(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    static QSize sizeOf(const QByteArray &bytes)
    {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        return reader.read().size();
    }
    QTemporaryDir dir;
};

TEST_F(MediaImportFiles, scalesLargeImagesAndKeepsTheRestByteForByte)
{
    const auto png = MediaImport::prepare(put("Gross.png", encoded(picture(3000, 2000), "png")), 2400);
    EXPECT_EQ(png.fileExtension, QStringLiteral("png"));
    EXPECT_EQ(png.note, QStringLiteral("verkleinert auf 2400 × 1600 px"));
    EXPECT_EQ(sizeOf(png.data), QSize(2400, 1600));

    const QByteArray exact = encoded(picture(2400, 1000), "jpeg");
    const auto kept = MediaImport::prepare(put("exact.JPEG", exact), 2400);
    EXPECT_EQ(kept, (MediaImport::Prepared{exact, "jpeg", std::nullopt}));
    const auto scaled = MediaImport::prepare(put("over.JPEG", encoded(picture(2401, 1000), "jpeg")), 2400);
    EXPECT_EQ(scaled.fileExtension, QStringLiteral("jpg"));
    EXPECT_EQ(sizeOf(scaled.data).width(), 2400);

    const auto webp = MediaImport::prepare(put("a.webp", encoded(picture(800, 400), "webp")), 400);
    EXPECT_EQ(webp.fileExtension, QStringLiteral("webp"));
    EXPECT_EQ(webp.note, QStringLiteral("verkleinert auf 400 × 200 px"));

    // Never touched, whatever the size: vectors, animations, other media,
    // and files that only claim to be images.
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='9000' height='9000'/>";
    const QByteArray gif("GIF89a\xb8\x0b\x0a\x00\x00\x00\x00;", 14);
    for (const auto &[name, bytes] : std::vector<std::pair<QString, QByteArray>>{
             {"Logo.SVG", svg}, {"anim.gif", gif}, {"doc.pdf", "%PDF-1.4"}, {"clip.MP4", "....ftypisom"},
             {"broken.png", "not a png at all"}}) {
        const auto prepared = MediaImport::prepare(put(name, bytes), 100);
        EXPECT_EQ(prepared, (MediaImport::Prepared{bytes, name.section('.', -1).toLower(), std::nullopt}))
            << name.toStdString();
    }

    // With no limit only the conversion formats are re-encoded.
    const qint64 noLimit = std::numeric_limits<qint64>::max();
    const QByteArray big = encoded(picture(5000, 100), "png");
    EXPECT_EQ(MediaImport::prepare(put("big.png", big), noLimit).data, big);
    const auto tiff = MediaImport::prepare(put("scan.TIF", encoded(picture(300, 200), "tiff")), noLimit);
    EXPECT_EQ(tiff.fileExtension, QStringLiteral("jpg"));
    EXPECT_EQ(tiff.note, QStringLiteral("in JPEG umgewandelt"));
    EXPECT_EQ(sizeOf(tiff.data), QSize(300, 200));

    EXPECT_THROW(MediaImport::prepare(dir.filePath("missing.png"), 2400), FileError);
}

TEST_F(MediaImportFiles, heicBecomesJpeg)
{
    const std::optional<QByteArray> large = Testing::heicOf(picture(4000, 3000));
    if (!large)
        GTEST_SKIP() << "no HEVC encoder installed";
    const auto scaled = MediaImport::prepare(put("IMG_0001.HEIC", *large), 2400);
    EXPECT_EQ(scaled.fileExtension, QStringLiteral("jpg"));
    EXPECT_EQ(scaled.note, QStringLiteral("in JPEG umgewandelt, verkleinert auf 2400 × 1800 px"));
    EXPECT_EQ(sizeOf(scaled.data), QSize(2400, 1800));
    EXPECT_EQ(MediaImport::fileName("IMG_0001.HEIC", scaled.fileExtension, {}), QStringLiteral("img-0001.jpg"));

    const auto small = MediaImport::prepare(put("small.heic", *Testing::heicOf(picture(1000, 800))), 2400);
    EXPECT_EQ(small.note, QStringLiteral("in JPEG umgewandelt"));
    EXPECT_EQ(sizeOf(small.data), QSize(1000, 800));
}

// The location rule: an image copied with its own pixels loses only its GPS
// directory (orientation and pixels stay) unless the user keeps the original;
// a re-encoded image carries no metadata, so no location, and is upright.
TEST_F(MediaImportFiles, photosLoseTheirLocation)
{
    const QByteArray photo = jpegWithExif(picture(1200, 800), 6);
    ASSERT_TRUE(ExifLocation::hasLocation(photo));

    const auto copied = MediaImport::prepare(put("foto.jpg", photo), 2400);
    EXPECT_EQ(copied.note, QStringLiteral("Standortdaten entfernt"));
    EXPECT_EQ(copied.data.size(), photo.size());
    EXPECT_FALSE(ExifLocation::hasLocation(copied.data));
    EXPECT_FALSE(copied.data.contains(QByteArray("\0\0\0\x34\0\0\0\x01", 8))) << "the latitude itself is gone";
    EXPECT_EQ(sizeOf(copied.data), QSize(800, 1200)) << "the orientation still applies";

    const auto original = MediaImport::prepare(put("original.jpg", photo), 2400, true);
    EXPECT_EQ(original, (MediaImport::Prepared{photo, "jpg", std::nullopt}));

    const auto scaled = MediaImport::prepare(put("gross.jpg", photo), 600);
    EXPECT_FALSE(ExifLocation::hasLocation(scaled.data));
    EXPECT_EQ(sizeOf(scaled.data), QSize(400, 600)) << "scaled upright";
    EXPECT_EQ(scaled.note, QStringLiteral("verkleinert auf 400 × 600 px"));

    const QByteArray plain = encoded(picture(50, 50), "jpeg");
    EXPECT_EQ(ExifLocation::withoutLocation(plain), std::nullopt);
}

TEST(MediaImport, fileNames)
{
    const std::vector<std::tuple<QString, std::optional<QString>, QSet<QString>, QString>> cases{
        {"Müller Straße.PNG", std::nullopt, {}, "mueller-strasse.png"},
        {"/Users/x/Ölbild (1).jpg", std::nullopt, {}, "oelbild-1.jpg"},
        {"archive.tar.gz", std::nullopt, {}, "archive-tar.gz"},
        {"!!!.jpg", std::nullopt, {}, "datei.jpg"},
        {"😀🎉.png", std::nullopt, {}, "datei.png"},
        {"README", std::nullopt, {}, "readme"},
        {"Foto.jpg", std::nullopt, {"foto.jpg", "Foto-2.JPG"}, "foto-3.jpg"},
        {"Café Crème.webp", std::nullopt, {}, "cafe-creme.webp"},
        {"Москва.jpg", std::nullopt, {}, "moskva.jpg"},
        {"scan.tiff", "jpg", {}, "scan.jpg"},
    };
    for (const auto &[source, extension, existing, expected] : cases)
        EXPECT_EQ(MediaImport::fileName(source, extension, existing), expected) << source.toStdString();
}

TEST(MediaImport, markdownAndImagesWithoutAlt)
{
    EXPECT_EQ(MediaImport::markdown("src/assets/bild.webp"), QStringLiteral("![](src/assets/bild.webp)"));
    EXPECT_EQ(MediaImport::markdown("/files/preisliste.pdf"), QStringLiteral("[preisliste.pdf](/files/preisliste.pdf)"));
    EXPECT_TRUE(MediaImport::isImage("a/B.HEIC"));
    EXPECT_FALSE(MediaImport::isImage("a/b.bmp"));

    const QString body = "Text\n\n![ ](a.png)\n\n![Logo](b.png)\n\n```\n![](c.png)\n```\n`![](d.png)` and ~~~\n"
                         "\t```\n![](e.png)\n";
    EXPECT_EQ(AltText::imagesWithoutAlt(body), (QList<int>{3, 12}));
    EXPECT_EQ(AltText::imagesWithoutAlt("````\n![](x.png)\n```\n![](y.png)"), QList<int>{4});
}

} // namespace

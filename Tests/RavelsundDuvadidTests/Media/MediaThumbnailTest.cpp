#include "Media/MediaThumbnail.h"
#include "Media/ThumbnailCache.h"
#include "Media/ThumbnailMaker.h"

#include "Media/HeifImage.h"
#include "Support/HeifWriter.h"
#include "Support/MediaFiles.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace Ravelsund {
namespace {

class MediaThumbnails : public testing::Test
{
protected:
    QString put(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        Testing::writeFile(path, bytes);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(MediaThumbnails, EveryKindGivesAPictureNoLargerThanItsBoxOrNone)
{
    const QImage wide = Testing::picture(1200, 800);
    struct Case
    {
        QString name;
        QByteArray bytes;
        bool picture;
    };
    std::vector<Case> cases = {
        {"a.jpg", Testing::encoded(wide, "jpeg"), true},
        {"a.png", Testing::encoded(wide, "png"), true},
        {"a.webp", Testing::encoded(wide, "webp"), true},
        {"a.tiff", Testing::encoded(wide, "tiff"), true},
        {"a.gif", Testing::gif(), true},
        {"a.bmp", Testing::encoded(wide, "bmp"), true},
        {"a.svg", Testing::svg(300, 200), true},
        {"a.pdf", Testing::pdf(), true},
        {"a.mp3", Testing::mp3(), false},
        {"a.mp4", Testing::mp4(), false},
        {"a.txt", "Text", false},
        // Bounded: a few KB claiming 50,000 × 50,000 pixels, and a JPEG cut
        // short, show their icon.
        {"riesig.png", Testing::hugeClaimPng(50000, 50000), false},
        {"kurz.jpg", Testing::encoded(wide, "jpeg").left(3000), false},
        {"kaputt.png", Testing::encoded(wide, "png").left(2000), false},
    };
    if (const std::optional<QByteArray> heic = Testing::heicOf(wide))
        cases.push_back({"a.heic", *heic, true});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = put(c.name, c.bytes);
        for (const bool fit : {true, false}) {
            const QImage image = ThumbnailMaker::make(path, QSize(200, 150), fit);
            EXPECT_EQ(!image.isNull(), c.picture) << (fit ? "fit" : "fill");
            if (image.isNull())
                continue;
            EXPECT_LE(image.width(), 200);
            EXPECT_LE(image.height(), 150);
            if (!fit && c.name != "a.svg" && c.name != "a.pdf" && c.name != "a.gif")
                EXPECT_EQ(image.size(), QSize(200, 150)) << "a filling thumbnail is cut to its box";
        }
    }
}

TEST_F(MediaThumbnails, AReducedHeicKeepsTheColoursOfTheWholePicture)
{
    const std::optional<QByteArray> heic = Testing::heicOf(Testing::picture(1200, 800));
    if (!heic)
        GTEST_SKIP() << "no HEIC encoder";
    const QImage reduced = HeifImage::reduced(*heic, QSize(300, 200));
    ASSERT_FALSE(reduced.isNull());
    EXPECT_GE(reduced.width(), 300);
    EXPECT_LT(reduced.width(), 1200) << "decoded at a reduced size";
    const QSize compared(120, 80);
    const QImage a = reduced.scaled(compared, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    const QImage b = HeifImage::decode(*heic).scaled(compared, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(a.size(), b.size());
    double difference = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            difference += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    EXPECT_LT(difference / (a.width() * a.height() * 3), 6.0) << "the same colours as libheif's own conversion";
}

TEST_F(MediaThumbnails, PhotosAreShownUpright)
{
    // Stored 300 × 200, turned by 90° through its EXIF orientation.
    const QString path = put("hoch.jpg", Testing::jpegWithExif(Testing::picture(300, 200), 6, true));
    const QImage image = ThumbnailMaker::make(path, QSize(160, 160), true);
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.height(), image.width());
}

TEST_F(MediaThumbnails, TheIconShowsFirstThenThePictureAndALatePictureIsDropped)
{
    ThumbnailCache::shared().clear();
    const QString photo = put("foto.png", Testing::encoded(Testing::picture(400, 300), "png"));
    const QString sound = put("ton.mp3", Testing::mp3());
    MediaThumbnail thumbnail(QSize(80, 60), false);
    thumbnail.resize(80, 60);
    thumbnail.show();

    thumbnail.setFile(photo);
    EXPECT_TRUE(thumbnail.image().isNull()) << "the icon shows while the picture is made";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !thumbnail.image().isNull(); }, 10000));
    EXPECT_EQ(thumbnail.image().size(), QSize(160, 120)) << "made at twice the size asked for";

    // Another photo asked for, then at once a sound file: the photo's
    // picture arrives late and must not replace the sound's icon.
    const QString other = put("anders.png", Testing::encoded(Testing::picture(300, 400), "png"));
    thumbnail.setFile(other);
    thumbnail.setFile(sound);
    auto &cache = ThumbnailCache::shared();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return cache.find(cache.key(other, QSize(80, 60), false)) &&
                   cache.find(cache.key(sound, QSize(80, 60), false));
        },
        10000));
    QTest::qWait(20);
    EXPECT_EQ(thumbnail.file(), sound);
    EXPECT_TRUE(thumbnail.image().isNull());
}

// The colour in the middle of a picture, each channel rounded to full or
// none (scaling may shift a channel by a step).
QRgb middle(const QImage &image)
{
    if (image.isNull())
        return 0;
    const QRgb pixel = image.pixel(image.width() / 2, image.height() / 2);
    return (qRed(pixel) > 127 ? 0xFF0000 : 0) | (qGreen(pixel) > 127 ? 0x00FF00 : 0) | (qBlue(pixel) > 127 ? 0x0000FF : 0);
}

QByteArray plain(QRgb colour, const char *format = "png")
{
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(colour);
    return Testing::encoded(image, format);
}

TEST_F(MediaThumbnails, AFileAnotherProgramReplacesIsShownAnewAndItsOldPictureGoes)
{
    auto &cache = ThumbnailCache::shared();
    const QString path = put("bild.png", plain(0xFF0000));
    MediaThumbnail thumbnail(QSize(80, 60), false);
    thumbnail.resize(80, 60);
    thumbnail.show();
    thumbnail.setFile(path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return middle(thumbnail.image()) == 0xFF0000; }, 10000));
    const QString redKey = cache.key(path, QSize(80, 60), false);
    ASSERT_TRUE(cache.find(redKey));

    // Replaced through a rename, as editors and Git write: the key changes
    // at once, the old picture is gone, and the view shows the new one
    // without being told.
    const QString written = put("bild.png.neu", plain(0x0000FF));
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(written, path));
    const QString blueKey = cache.key(path, QSize(80, 60), false);
    EXPECT_NE(blueKey, redKey);
    EXPECT_FALSE(cache.find(redKey)) << "the picture of the file's earlier state was dropped";
    EXPECT_TRUE(QTest::qWaitFor([&] { return middle(thumbnail.image()) == 0x0000FF; }, 10000));

    // Rewritten in place with the same length: still a new state.
    const QByteArray green = plain(0x00FF00, "bmp");
    const QString bmp = put("bild.bmp", plain(0xFF0000, "bmp"));
    thumbnail.setFile(bmp);
    ASSERT_TRUE(QTest::qWaitFor([&] { return middle(thumbnail.image()) == 0xFF0000; }, 10000));
    {
        QFile file(bmp);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_EQ(file.write(green), green.size());
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return middle(thumbnail.image()) == 0x00FF00; }, 10000));

    // A tile drawn by a list's delegate asks under the new key as well.
    const QString tile = put("kachel.png", plain(0xFF0000));
    QImage canvas(100, 100, QImage::Format_RGB32);
    const auto draw = [&] {
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        MediaThumbnail::paintFile(painter, QRectF(0, 0, 100, 100), tile, QSize(100, 100), false, QPalette());
        painter.end();
        return middle(canvas);
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return draw() == 0xFF0000; }, 10000));
    put("kachel.png", plain(0x0000FF));
    EXPECT_TRUE(QTest::qWaitFor([&] { return draw() == 0x0000FF; }, 10000));
}

TEST_F(MediaThumbnails, TheCacheStaysWithinItsBytes)
{
    auto &cache = ThumbnailCache::shared();
    cache.clear();
    cache.setMaxBytes(400 * 1024);
    for (int i = 0; i < 12; ++i) {
        const QString path = put(QStringLiteral("b%1.png").arg(i), Testing::encoded(Testing::picture(600, 400), "png"));
        cache.request(path, QSize(100, 75), false);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return cache.waiting() == 0; }, 20000));
    EXPECT_LE(cache.cachedBytes(), 400 * 1024);
    cache.setMaxBytes(96 * 1024 * 1024);
}

} // namespace
} // namespace Ravelsund

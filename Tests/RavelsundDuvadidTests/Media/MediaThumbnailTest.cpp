#include "Media/MediaThumbnail.h"
#include "Media/ThumbnailCache.h"
#include "Media/ThumbnailMaker.h"

#include "Support/HeifWriter.h"
#include "Support/MediaFiles.h"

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
            return cache.find(ThumbnailCache::key(other, QSize(80, 60), false)) &&
                   cache.find(ThumbnailCache::key(sound, QSize(80, 60), false));
        },
        10000));
    QTest::qWait(20);
    EXPECT_EQ(thumbnail.file(), sound);
    EXPECT_TRUE(thumbnail.image().isNull());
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

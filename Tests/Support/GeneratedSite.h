#pragma once

// The large sites the model benchmarks and the responsiveness tests open:
// the blog fixture's configuration with thousands of generated entries in 50
// folders.
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QFileInfo>
#include <QString>

#include <functional>
#include <initializer_list>

namespace GeneratedSite {

// Writes `text` as UTF-8 to `path`, creating the folders it needs.
inline void write(const QString &path, const QString &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text.toUtf8());
}

// Writes a site at `root`: the blog fixture's configuration, author data and
// schemas, the fixture's `pages` (paths inside the fixture), and `count`
// entries src/content/blog/ordner-<i % 50>/beitrag-<i>.md whose text is
// `entryText(i)`. Returns `root`.
inline QString create(const QString &root, std::initializer_list<const char *> pages, int count,
                      const std::function<QString(int)> &entryText)
{
    const QString fixture = QStringLiteral(RAVELSUND_FIXTURES_DIR "/Sites/blog/");
    QStringList files{QStringLiteral("package.json"),
                      QStringLiteral("astro.config.mjs"),
                      QStringLiteral("src/content.config.ts"),
                      QStringLiteral("src/data/authors.json"),
                      QStringLiteral(".astro/collections/blog.schema.json"),
                      QStringLiteral(".astro/collections/authors.schema.json")};
    for (const char *page : pages)
        files << QString::fromUtf8(page);
    for (const QString &file : files) {
        QDir().mkpath(QFileInfo(root + u'/' + file).path());
        QFile::copy(fixture + file, root + u'/' + file);
    }
    for (int i = 0; i < count; ++i)
        write(root + QStringLiteral("/src/content/blog/ordner-%1/beitrag-%2.md").arg(i % 50).arg(i), entryText(i));
    return root;
}

// Writes `count` small files into `public/` of the site at `root`, in 50
// folders (public/dateien/ordner-<i % 50>/datei-<i>.txt), as a site keeps
// its images and downloads there; the route map walks them.
inline void addPublicFiles(const QString &root, int count)
{
    for (int i = 0; i < count; ++i)
        write(root + QStringLiteral("/public/dateien/ordner-%1/datei-%2.txt").arg(i % 50).arg(i),
              QStringLiteral("Datei %1\n").arg(i));
}

// Writes a club's site of `count` entries at `root` with `images` files
// public/bilder/bild-<i>.jpg of incompressible bytes (about 500 KB each,
// always the same), each entry naming one of them: the size of a real
// repository for cloning and uploading. Returns `root`.
inline QString createWithImages(const QString &root, int count, int images)
{
    create(root, {"src/pages/blog/[...slug].astro"}, count, [images](int i) {
        return QStringLiteral("---\ntitle: Beitrag %1 über das Vereinsleben\ndate: 2024-03-01T08:15:00Z\n"
                              "tags: [verein, bericht]\ndraft: false\nauthor: anna\ncategory: news\n"
                              "image: /bilder/bild-%2.jpg\n---\n\nEin Absatz mit **fettem** Text.\n")
            .arg(i)
            .arg(i % images);
    });
    QRandomGenerator random(4711);
    QDir().mkpath(root + QStringLiteral("/public/bilder"));
    for (int i = 0; i < images; ++i) {
        QByteArray bytes(500 * 1024, Qt::Uninitialized);
        random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        QFile image(root + QStringLiteral("/public/bilder/bild-%1.jpg").arg(i));
        image.open(QIODevice::WriteOnly);
        image.write(bytes);
    }
    return root;
}

} // namespace GeneratedSite

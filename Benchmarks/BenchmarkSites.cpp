#include "BenchmarkSites.h"

#include "FixtureSites.h"
#include "GeneratedSite.h"

#include <QDir>
#include <QFile>

namespace BenchmarkSites {

QString blogEntry(int i, int version)
{
    return QStringLiteral("---\ntitle: Beitrag %1 über das Vereinsleben%2\ndate: 2024-03-01T08:15:00Z\n"
                          "tags: [verein, bericht]\ndraft: false\nauthor: anna\ncategory: news\n---\n\n"
                          "Ein Absatz mit **fettem** Text.\n")
        .arg(i)
        .arg(version < 0 ? QString() : QStringLiteral(" (Fassung %1)").arg(version));
}

QString generatedBlog(const QString &folder, int entries)
{
    return GeneratedSite::create(folder, {"src/pages/blog/[...slug].astro"}, entries,
                                 [](int i) { return blogEntry(i); });
}

bool fixtureBlog(const QString &site)
{
    const QString blog = QStringLiteral("blog");
    const QString collections = QStringLiteral("/.astro/collections/");
    if (!QDir().mkpath(site + collections) || !Ravelsund::Testing::copyFixtureSite(blog, site, false))
        return false;
    // The schemas "astro sync" made, so that no benchmark waits for Astro.
    const QDir schemas(Ravelsund::Testing::fixtureSitePath(blog) + collections);
    bool copied = true;
    for (const QString &file : schemas.entryList(QDir::Files))
        copied = QFile::copy(schemas.filePath(file), site + collections + file) && copied;
    return copied;
}

} // namespace BenchmarkSites

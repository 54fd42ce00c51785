#include "Model/SiteModel.h"

#include "Foundation/SiteFiles.h"
#include "Media/MediaLibrary.h"
#include "SiteStructure/SiteRoutes.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace Ravelsund {

namespace {

// The site paths of the files that lie inside the site (links resolved, so
// a link that leads out counts as outside), and the names of the others.
struct Placement
{
    QStringList sitePaths;
    QStringList outside;
};

Placement place(const QString &siteRoot, const QStringList &files)
{
    Placement result;
    const QString root = QFileInfo(siteRoot).canonicalFilePath();
    for (const QString &file : files) {
        const QString canonical = QFileInfo(file).canonicalFilePath();
        if (canonical.isEmpty() || canonical == root || !SiteFiles::isInside(root, canonical) ||
            !QFileInfo(canonical).isFile())
            result.outside << QFileInfo(file).fileName();
        else
            result.sitePaths << QDir(root).relativeFilePath(canonical);
    }
    return result;
}

} // namespace

bool SiteModel::canImportMedia() const
{
    if (!m_selectedEntry || !selectedCollection())
        return false;
    return !splitEntryPath(*m_selectedEntry).id && !isTrash() && !isTOMLEntry();
}

std::optional<QString> SiteModel::mediaReference(const QString &mediaPath) const
{
    if (!m_selectedEntry || splitEntryPath(*m_selectedEntry).id)
        return std::nullopt;
    const QString base = m_routes ? m_routes->settings().base : QString();
    return MediaLibrary::reference(mediaPath, *m_selectedEntry, base);
}

QCoro::Task<QStringList> SiteModel::importMedia(QStringList files)
{
    QStringList references;
    if (!canImportMedia() || !m_root || files.isEmpty())
        co_return references;
    const std::optional<QString> entry = m_selectedEntry;
    const Placement placement = co_await QtConcurrent::run(place, *m_root, files);
    if (!placement.outside.isEmpty())
        setErrorMessage(tr("„%1“ liegt nicht im Ordner der Website. Dateien von außerhalb übernimmt die App noch "
                           "nicht: Bitte die Datei zuerst in den Ordner der Website legen.")
                            .arg(placement.outside.join(QStringLiteral("“, „"))));
    // The references are seen from the entry they were asked for.
    if (m_selectedEntry != entry)
        co_return references;
    for (const QString &path : placement.sitePaths) {
        if (const std::optional<QString> reference = mediaReference(path))
            references << *reference;
    }
    if (!placement.sitePaths.isEmpty())
        setStatus(tr("Verweis auf %1").arg(placement.sitePaths.join(QStringLiteral(", "))));
    co_return references;
}

} // namespace Ravelsund

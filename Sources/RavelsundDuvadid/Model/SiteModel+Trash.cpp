#include "Model/SiteModel.h"

#include "Foundation/Error.h"
#include "ProjectModel/Trash.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <sys/stat.h>

namespace Ravelsund {

namespace {

// The text of an error as it describes itself.
QString describe(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const Error *>(&error))
        return own->description();
    return QString::fromUtf8(error.what());
}

// Whether anything (also a dangling link) is at the path.
bool exists(const QString &absolute)
{
    struct stat info;
    return ::lstat(QFile::encodeName(absolute).constData(), &info) == 0;
}

} // namespace

void SiteModel::dropSelectedEntry()
{
    // The entry's file has moved or is gone: its unsaved edits go with it, so
    // nothing counts as unsaved for a file that is not there any more.
    setDraft(m_loadedData);
    setBody(m_loadedBody);
    setSelectedEntry(std::nullopt);
}

QCoro::Task<> SiteModel::trashSelectedEntry()
{
    if (m_mode != SiteMode::Git || isTrash() || !m_selectedEntry || !m_root)
        co_return;
    const QString path = *m_selectedEntry;
    const QString prefix = tr("Konnte nicht in den Papierkorb legen: ");
    try {
        Trash::moveToTrash(path, *m_root);
    } catch (const std::exception &error) {
        setErrorMessage(prefix + describe(error));
        co_return;
    }
    dropSelectedEntry();
    try {
        co_await reloadAfterChange();
    } catch (const std::exception &error) {
        setErrorMessage(prefix + describe(error));
        co_return;
    }
    setStatus(tr("In den Papierkorb gelegt: %1 · geht mit „Veröffentlichen“ offline, bleibt wiederherstellbar").arg(path));
}

QCoro::Task<> SiteModel::restoreSelectedEntry()
{
    if (m_mode != SiteMode::Git || !isTrash() || !m_selectedEntry || !m_root)
        co_return;
    const QString prefix = tr("Wiederherstellen fehlgeschlagen: ");
    QString original;
    try {
        original = Trash::restore(*m_selectedEntry, *m_root);
    } catch (const std::exception &error) {
        setErrorMessage(prefix + describe(error));
        co_return;
    }
    dropSelectedEntry();
    try {
        co_await reloadAfterChange();
    } catch (const std::exception &error) {
        setErrorMessage(prefix + describe(error));
        co_return;
    }
    reveal(original);
    setStatus(QStringLiteral("Wiederhergestellt: ") + original);
}

QCoro::Task<> SiteModel::purgeSelectedEntry()
{
    if (m_mode != SiteMode::Git || !isTrash() || !m_selectedEntry || !m_root)
        co_return;
    const QString path = *m_selectedEntry;
    const QString prefix = tr("Löschen fehlgeschlagen: ");
    try {
        Trash::purge(path, *m_root);
    } catch (const std::exception &error) {
        setErrorMessage(prefix + describe(error));
        co_return;
    }
    dropSelectedEntry();
    try {
        co_await reloadAfterChange();
    } catch (const std::exception &error) {
        setErrorMessage(prefix + describe(error));
        co_return;
    }
    setStatus(tr("Endgültig gelöscht: %1 · wird mit „Veröffentlichen“ für alle entfernt").arg(path));
}

QStringList SiteModel::purgeDuvadid() const
{
    if (!isTrash() || !m_selectedEntry || !m_root)
        return {};
    const QString unit = Trash::unit(*m_selectedEntry);
    const QString location = QDir(*m_root).filePath(unit);
    const QFileInfo info(location);
    if (!unit.endsWith(u'/') && !(info.isDir() && !info.isSymLink()))
        return {*m_selectedEntry};
    // Every file below the folder, hidden ones included, by name.
    QStringList names;
    QDirIterator it(location, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        names << it.fileName();
    }
    std::sort(names.begin(), names.end());
    return names;
}

QCoro::Task<> SiteModel::emptyTrash()
{
    if (m_mode != SiteMode::Git || !m_root)
        co_return;
    const QString root = *m_root;
    const QString prefix = tr("Papierkorb leeren fehlgeschlagen: ");
    const QStringList paths = Trash::entries(root);
    // Each unit once: the files of an entry's folder go with its index file,
    // and what an earlier purge removed is not purged again.
    QStringList purged;
    std::optional<QString> failure;
    for (const QString &path : paths) {
        const QString unit = Trash::unit(path);
        const bool done = std::any_of(purged.cbegin(), purged.cend(), [&](const QString &gone) {
            return unit == gone || unit.startsWith(gone + u'/');
        });
        if (done || !exists(QDir(root).filePath(unit)))
            continue;
        try {
            Trash::purge(path, root);
            purged << unit;
        } catch (const std::exception &error) {
            failure = prefix + describe(error);
            break;
        }
    }
    if (failure) {
        // What was purged stays purged; the lists show it all the same.
        setErrorMessage(*failure);
        try {
            co_await reloadAfterChange();
        } catch (const std::exception &) {
            // The failure of the purge is the one to show.
        }
        co_return;
    }
    dropSelectedEntry();
    try {
        co_await reloadAfterChange();
    } catch (const std::exception &error) {
        setErrorMessage(prefix + describe(error));
        co_return;
    }
    setStatus(tr("Papierkorb geleert: %1 Einträge · wird mit „Veröffentlichen“ für alle entfernt").arg(paths.size()));
}

} // namespace Ravelsund

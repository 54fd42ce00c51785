#include "Model/SiteAssistant.h"
#include "Model/SiteModel.h"
#include "Model/OpenSite.h"

#include "Foundation/DetachedTask.h"
#include "ProjectModel/Trash.h"

#include <QCoroFuture>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <sys/stat.h>

namespace Ravelsund {

namespace {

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
    setDraft(m_open->session->loadedData);
    setBody(m_open->session->loadedBody);
    setSelectedEntry(std::nullopt);
}

QCoro::Task<bool> SiteModel::changeTrash(QString failurePrefix, std::function<void()> change)
{
    // A save of the open entry that runs or waits ends before any file
    // moves: the trash then holds the text it saved.
    const std::shared_ptr<DocumentSession> session = m_open->session;
    if (session->queuedSave) {
        const QFuture<void> queued = *session->queuedSave;
        co_await queued;
    } else if (session->runningSave) {
        const QFuture<void> running = *session->runningSave;
        co_await running;
    }
    try {
        // What the trash moves is the window's doing, not the assistant's.
        QCoro::Task<> changing = m_assistant->adoptingChanges(std::move(change));
        co_await std::move(changing);
    } catch (const std::exception &) {
        setErrorMessage(failurePrefix + errorDescription(std::current_exception()));
        co_return false;
    }
    co_return co_await reloadAfterTrashChange(std::move(failurePrefix));
}

QCoro::Task<bool> SiteModel::reloadAfterTrashChange(QString failurePrefix)
{
    // An entry whose file is still there (another one, selected while the
    // trash was changed) keeps its edits: they are saved before it is let
    // go, and it stays selected when they cannot be.
    const bool fileStays = m_open->selectedEntry && m_root && QFileInfo::exists(fileURL(*m_open->selectedEntry));
    if (fileStays && hasChanges())
        co_await save();
    if (!fileStays || !hasChanges())
        dropSelectedEntry();
    try {
        co_await reloadAfterChange();
    } catch (const std::exception &) {
        setErrorMessage(failurePrefix + errorDescription(std::current_exception()));
        co_return false;
    }
    co_return true;
}

QCoro::Task<> SiteModel::trashSelectedEntry()
{
    if (m_mode != SiteMode::Git || isTrash() || !m_open->selectedEntry || !m_root)
        co_return;
    const QString path = *m_open->selectedEntry;
    std::function<void()> change = [path, root = *m_root] { Trash::moveToTrash(path, root); };
    if (!co_await changeTrash(tr("Konnte nicht in den Papierkorb legen: "), std::move(change)))
        co_return;
    setStatus(tr("In den Papierkorb gelegt: %1 · geht mit „Veröffentlichen“ offline, bleibt wiederherstellbar").arg(path));
}

QCoro::Task<> SiteModel::restoreSelectedEntry()
{
    if (m_mode != SiteMode::Git || !isTrash() || !m_open->selectedEntry || !m_root)
        co_return;
    QString original;
    std::function<void()> change = [&original, path = *m_open->selectedEntry, root = *m_root] {
        original = Trash::restore(path, root);
    };
    if (!co_await changeTrash(tr("Wiederherstellen fehlgeschlagen: "), std::move(change)))
        co_return;
    reveal(original);
    setStatus(QStringLiteral("Wiederhergestellt: ") + original);
}

QCoro::Task<> SiteModel::purgeSelectedEntry()
{
    if (m_mode != SiteMode::Git || !isTrash() || !m_open->selectedEntry || !m_root)
        co_return;
    const QString path = *m_open->selectedEntry;
    std::function<void()> change = [path, root = *m_root] { Trash::purge(path, root); };
    if (!co_await changeTrash(tr("Löschen fehlgeschlagen: "), std::move(change)))
        co_return;
    setStatus(tr("Endgültig gelöscht: %1 · wird mit „Veröffentlichen“ für alle entfernt").arg(path));
}

QStringList SiteModel::purgeDuvadid() const
{
    if (!isTrash() || !m_open->selectedEntry || !m_root)
        return {};
    const QString unit = Trash::unit(*m_open->selectedEntry);
    const QString location = QDir(*m_root).filePath(unit);
    const QFileInfo info(location);
    if (!unit.endsWith(u'/') && !(info.isDir() && !info.isSymLink()))
        return {*m_open->selectedEntry};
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
        } catch (const std::exception &) {
            failure = prefix + errorDescription(std::current_exception());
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
    if (!co_await reloadAfterTrashChange(prefix))
        co_return;
    setStatus(tr("Papierkorb geleert: %1 Einträge · wird mit „Veröffentlichen“ für alle entfernt").arg(paths.size()));
}

} // namespace Ravelsund

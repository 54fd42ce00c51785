#include "Model/Lists/SiteTrash.h"

#include "Model/Document/DocumentSaves.h"
#include "Model/OpenSite.h"
#include "Model/Assistant/SiteAssistant.h"
#include "Model/SiteModel.h"
#include "Model/Lists/SiteReveal.h"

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

SiteTrash::SiteTrash(SiteModel &model)
    : SitePart(model)
{
}

SiteTrash::~SiteTrash() = default;

std::optional<SiteTrash::Selected> SiteTrash::selectedEntry(bool inTrash) const
{
    const std::optional<QString> &selected = m_model.openSite().selectedEntry;
    if (m_model.mode() != SiteMode::Git || m_model.isTrash() != inTrash || !selected || !m_model.root())
        return std::nullopt;
    return Selected{*selected, *m_model.root()};
}

QCoro::Task<bool> SiteTrash::changeTrash(QString failurePrefix, std::function<void()> change)
{
    const quint64 site = m_model.siteIdentity();
    // A save of the open entry that runs or waits ends before any file
    // moves: the trash then holds the text it saved.
    QCoro::Task<> waiting = DocumentSaves::settled(m_model.openSite().session);
    co_await std::move(waiting);
    // Another site opened meanwhile: nothing of the site before moves while
    // it is no longer shown.
    if (!m_model.isOpenSite(site))
        co_return false;
    try {
        // What the trash moves is the window's doing, not the assistant's.
        QCoro::Task<> changing = m_model.assistant()->adoptingChanges(std::move(change));
        co_await std::move(changing);
    } catch (const std::exception &) {
        if (m_model.isOpenSite(site))
            m_model.setErrorMessage(failurePrefix + errorDescription(std::current_exception()));
        co_return false;
    }
    if (!m_model.isOpenSite(site))
        co_return false;
    QCoro::Task<bool> reloading = reloadAfterTrashChange(std::move(failurePrefix));
    co_return co_await std::move(reloading);
}

QCoro::Task<bool> SiteTrash::reloadAfterTrashChange(QString failurePrefix)
{
    const quint64 site = m_model.siteIdentity();
    // An entry whose file is still there (another one, selected while the
    // trash was changed) keeps its edits: they are saved before it is let
    // go, and it stays selected when they cannot be.
    const std::optional<QString> &selected = m_model.openSite().selectedEntry;
    const bool fileStays = selected && m_model.root() && QFileInfo::exists(m_model.fileURL(*selected));
    if (fileStays && m_model.hasChanges()) {
        QCoro::Task<> saving = m_model.save();
        co_await std::move(saving);
        // The selection of a site opened meanwhile is that site's own.
        if (!m_model.isOpenSite(site))
            co_return false;
    }
    if (!fileStays || !m_model.hasChanges())
        m_model.dropSelectedEntry();
    try {
        QCoro::Task<> reloading = m_model.reloadAfterChange();
        co_await std::move(reloading);
    } catch (const std::exception &) {
        if (m_model.isOpenSite(site))
            m_model.setErrorMessage(failurePrefix + errorDescription(std::current_exception()));
        co_return false;
    }
    co_return m_model.isOpenSite(site);
}

QCoro::Task<> SiteTrash::trashSelectedEntry()
{
    const std::optional<Selected> selected = selectedEntry(false);
    if (!selected)
        co_return;
    const QString path = selected->path;
    std::function<void()> change = [path, root = selected->root] { Trash::moveToTrash(path, root); };
    QCoro::Task<bool> changing = changeTrash(tr("Konnte nicht in den Papierkorb legen: "), std::move(change));
    if (!co_await std::move(changing))
        co_return;
    m_model.setStatus(tr("In den Papierkorb gelegt: %1 · geht mit „Veröffentlichen“ offline, bleibt wiederherstellbar").arg(path));
}

QCoro::Task<> SiteTrash::restoreSelectedEntry()
{
    const std::optional<Selected> selected = selectedEntry(true);
    if (!selected)
        co_return;
    QString original;
    std::function<void()> change = [&original, path = selected->path, root = selected->root] {
        original = Trash::restore(path, root);
    };
    QCoro::Task<bool> changing = changeTrash(tr("Wiederherstellen fehlgeschlagen: "), std::move(change));
    if (!co_await std::move(changing))
        co_return;
    m_model.revealing()->reveal(original);
    m_model.setStatus(QStringLiteral("Wiederhergestellt: ") + original);
}

QCoro::Task<> SiteTrash::purgeSelectedEntry()
{
    const std::optional<Selected> selected = selectedEntry(true);
    if (!selected)
        co_return;
    const QString path = selected->path;
    std::function<void()> change = [path, root = selected->root] { Trash::purge(path, root); };
    QCoro::Task<bool> changing = changeTrash(tr("Löschen fehlgeschlagen: "), std::move(change));
    if (!co_await std::move(changing))
        co_return;
    m_model.setStatus(tr("Endgültig gelöscht: %1 · wird mit „Veröffentlichen“ für alle entfernt").arg(path));
}

QStringList SiteTrash::purgeDuvadid() const
{
    if (!m_model.isTrash() || !m_model.openSite().selectedEntry || !m_model.root())
        return {};
    const QString unit = Trash::unit(*m_model.openSite().selectedEntry);
    const QString location = QDir(*m_model.root()).filePath(unit);
    const QFileInfo info(location);
    if (!unit.endsWith(u'/') && !(info.isDir() && !info.isSymLink()))
        return {*m_model.openSite().selectedEntry};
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

QCoro::Task<> SiteTrash::emptyTrash()
{
    if (m_model.mode() != SiteMode::Git || !m_model.root())
        co_return;
    const QString root = *m_model.root();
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
        m_model.setErrorMessage(*failure);
        try {
            QCoro::Task<> reloading = m_model.reloadAfterChange();
            co_await std::move(reloading);
        } catch (const std::exception &) {
            // The failure of the purge is the one to show.
        }
        co_return;
    }
    QCoro::Task<bool> reloading = reloadAfterTrashChange(prefix);
    if (!co_await std::move(reloading))
        co_return;
    m_model.setStatus(tr("Papierkorb geleert: %1 Einträge · wird mit „Veröffentlichen“ für alle entfernt").arg(paths.size()));
}

} // namespace Ravelsund

#include "Model/SiteModel.h"

#include "Platform/Workspace.h"

#include <QDir>

namespace Ravelsund {

const ProjectFiles::Folder *SiteModel::projectFolder(const QString &path) const
{
    if (!m_projectTree)
        return nullptr;
    const ProjectFiles::Folder *folder = &*m_projectTree;
    if (path.isEmpty())
        return folder;
    for (const QString &part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const auto found = std::find_if(folder->folders.begin(), folder->folders.end(),
                                        [&](const ProjectFiles::Folder &sub) { return sub.name == part; });
        if (found == folder->folders.end())
            return nullptr;
        folder = &*found;
    }
    return folder;
}

bool SiteModel::isProjectFolder(const QString &path) const
{
    return !path.isEmpty() && projectFolder(path) != nullptr;
}

QStringList SiteModel::projectFiles(const QString &under) const
{
    if (!under.isEmpty())
        if (const ProjectFiles::Folder *folder = projectFolder(under))
            return ProjectFiles::allFiles(*folder);
    return {under};
}

QCoro::Task<> SiteModel::deleteProjectItem(QString path)
{
    // The top of the site is no item that can be deleted.
    if (!canChangeProjectFiles() || path.isEmpty())
        co_return;
    const QString root = *m_root;
    const bool holdsOpenFile =
        m_selectedFile && (*m_selectedFile == path || m_selectedFile->startsWith(path + QLatin1Char('/')));
    if (holdsOpenFile) {
        // Its edits go with it: the file itself is being deleted.
        setFileText(m_loadedFileText);
        setSelectedFile(std::nullopt);
    } else if (hasChanges()) {
        co_await save();
        if (hasChanges())
            co_return;
    }
    // Only paths below the site are touched, however the path was spelled.
    const QString absolute = QDir::cleanPath(QDir(root).filePath(path));
    if (!absolute.startsWith(QDir::cleanPath(root) + QLatin1Char('/'))) {
        setErrorMessage(path + tr(" ließ sich nicht löschen: ") + tr("liegt nicht in der Website"));
        co_return;
    }
    QString reason;
    // Deleted by the user, so a conversation neither lists nor restores it.
    QCoro::Task<> trashing =
        adoptingChanges([&reason, &absolute] { reason = Workspace::shared().moveToTrash(absolute); });
    co_await std::move(trashing);
    if (!reason.isEmpty()) {
        setErrorMessage(path + tr(" ließ sich nicht löschen: ") + reason);
        co_return;
    }
    try {
        co_await reloadAfterChange();
    } catch (...) {
        // The item is gone all the same; the lists catch up with the next
        // reload.
    }
    refreshProjectTree();
    setStatus(tr("In den Papierkorb gelegt: ") + path +
              tr(" · dort wiederherstellbar · für alle wirksam mit „Veröffentlichen“"));
}

} // namespace Ravelsund

#include "Model/Assistant/SiteAssistant.h"
#include "ProjectModel/ProjectFiles+Templates.h"
#include "ProjectModel/ProjectFiles.h"
#include "Model/ProjectFiles/SiteProjectFiles.h"

#include "Model/Menus/MenuLinks.h"
#include "Model/SiteModel.h"
#include "Model/Preview/TrialBuild.h"
#include "Model/OpenSite.h"

#include "Platform/Workspace.h"
#include "Foundation/Error.h"
#include "Foundation/PoolRun.h"
#include "Foundation/SiteFiles.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace Ravelsund {

namespace {

// The same file on disk (device and inode), as a case-insensitive file
// system reports for two spellings of one name.
bool sameFile(const QString &a, const QString &b)
{
    struct stat first {};
    struct stat second {};
    if (::lstat(QFile::encodeName(a).constData(), &first) != 0 ||
        ::lstat(QFile::encodeName(b).constData(), &second) != 0)
        return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Something exists at the path, a dangling link included.
bool occupied(const QString &absolute)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(absolute).constData(), &info) == 0;
}

// Moves an item without ever replacing another one at the target; the
// reason when it failed. Only a target that is the item itself (another
// spelling on a case-insensitive file system) is moved onto.
std::optional<QString> moveItem(const QString &from, const QString &to, bool ontoItself)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (ontoItself) {
        if (::rename(source.constData(), target.constData()) != 0)
            return QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return std::nullopt;
    const int error = errno;
    if (error == EEXIST)
        return SiteModel::tr("Es gibt schon ein Objekt mit diesem Namen");
    if (error != EINVAL && error != ENOSYS)
        return QString::fromLocal8Bit(std::strerror(error));
    // A file system without the no-replace move: a hard link fails on an
    // existing target for files; folders are checked first.
    if (QFileInfo(from).isDir() && !QFileInfo(from).isSymLink()) {
        if (occupied(to))
            return SiteModel::tr("Es gibt schon ein Objekt mit diesem Namen");
        if (::rename(source.constData(), target.constData()) != 0)
            return QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    if (::link(source.constData(), target.constData()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    ::unlink(source.constData());
    return std::nullopt;
}

QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

bool isInsideItem(const QString &path, const QString &item)
{
    return path == item || path.startsWith(item + u'/');
}

} // namespace

const ProjectFiles::Folder *SiteProjectFiles::projectFolder(const QString &path) const
{
    if (!m_model.openSite().projectTree)
        return nullptr;
    const ProjectFiles::Folder *folder = &*m_model.openSite().projectTree;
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

bool SiteProjectFiles::isProjectFolder(const QString &path) const
{
    return !path.isEmpty() && projectFolder(path) != nullptr;
}

QStringList SiteProjectFiles::projectFiles(const QString &under) const
{
    if (!under.isEmpty())
        if (const ProjectFiles::Folder *folder = projectFolder(under))
            return ProjectFiles::allFiles(*folder);
    return {under};
}

QCoro::Task<bool> SiteProjectFiles::createProjectFile(QString folder, QString name, ProjectFiles::Template kind)
{
    if (!m_model.root())
        co_return false;
    const quint64 site = m_model.siteIdentity();
    QCoro::Task<bool> saving = saveBeforeChange(site);
    if (!co_await std::move(saving))
        co_return false;
    const QString fileName = ProjectFiles::fileName(name, kind);
    if (const std::optional<QString> problem = ProjectFiles::problem(fileName)) {
        m_model.setErrorMessage(*problem);
        co_return false;
    }
    const QString path = folder.isEmpty() ? fileName : folder + u'/' + fileName;
    if (projectFileURL(path)) {
        m_model.setErrorMessage(tr("„%1“ gibt es schon.").arg(path));
        co_return false;
    }
    const QString failure = path + tr(" ließ sich nicht anlegen: ");
    const QString writeRoot = (m_model.mode() == SiteMode::Folder && m_model.workRoot()) ? *m_model.workRoot() : *m_model.root();
    if (const std::optional<QString> outside = outsideSite(path)) {
        m_model.setErrorMessage(failure + *outside);
        co_return false;
    }
    const QString target = QDir::cleanPath(QDir(writeRoot).filePath(path));
    if (kind == ProjectFiles::Template::folder) {
        if (!QDir().mkpath(target)) {
            m_model.setErrorMessage(failure + tr("Der Ordner lässt sich nicht anlegen"));
            co_return false;
        }
    } else {
        const QByteArray bytes = ProjectFiles::content(kind, fileName, path).toUtf8();
        try {
            // Never over a file that appeared meanwhile.
            if (!SiteFiles::createInside(writeRoot, path, bytes)) {
                m_model.setErrorMessage(tr("„%1“ gibt es schon.").arg(path));
                co_return false;
            }
        } catch (const Error &error) {
            m_model.setErrorMessage(failure + error.description());
            co_return false;
        }
        m_model.noteOwnWrites({path});
    }
    // From here on the file exists; once another site opened, nothing of it
    // is shown or selected there.
    QCoro::Task<bool> reloading = reloadAfterItemChange(site, failure);
    if (!co_await std::move(reloading))
        co_return false;
    if (kind == ProjectFiles::Template::folder) {
        m_model.changeSelection([this, path] { m_model.setSidebarSelection(SidebarItem::project(path)); });
        m_model.setStatus(tr("Ordner %1 angelegt · leer veröffentlicht Git ihn nicht, erst mit einer Datei darin").arg(path));
        co_return true;
    }
    // The folder first: changing it closes the open file.
    m_model.changeSelection([this, path] {
        m_model.setSidebarSelection(SidebarItem::project(parentOf(path)));
        m_model.setSelectedFile(path);
    });
    QString status = tr("Angelegt: ") + path;
    if (const std::optional<QString> note = ProjectFiles::pageNote(path))
        status += QStringLiteral(" · ") + *note;
    m_model.setStatus(status);
    co_return true;
}

QCoro::Task<> SiteProjectFiles::deleteProjectItem(QString path)
{
    // The top of the site is no item that can be deleted.
    if (!canChangeProjectFiles() || path.isEmpty())
        co_return;
    const QString root = *m_model.root();
    const quint64 site = m_model.siteIdentity();
    if (m_model.openSite().selectedFile && isInsideItem(*m_model.openSite().selectedFile, path)) {
        // Its edits go with it: the file itself is being deleted.
        m_model.setFileText(m_model.openSite().fileSession->loadedText);
        m_model.setSelectedFile(std::nullopt);
    } else {
        // Nothing of a site no longer shown is deleted.
        QCoro::Task<bool> saving = saveBeforeChange(site);
        if (!co_await std::move(saving))
            co_return;
    }
    // Only items inside the site are touched, however the path was spelled
    // and wherever a link in it leads.
    if (const std::optional<QString> outside = outsideSite(path)) {
        m_model.setErrorMessage(path + tr(" ließ sich nicht löschen: ") + *outside);
        co_return;
    }
    const QStringList files = projectFiles(path);
    const bool isFolder = isProjectFolder(path);
    const QString absolute = QDir::cleanPath(QDir(root).filePath(path));
    QString reason;
    // Deleted by the user, so a conversation neither lists nor restores it.
    QCoro::Task<> trashing =
        m_model.assistant()->adoptingChanges([&reason, &absolute] { reason = Workspace::shared().moveToTrash(absolute); });
    co_await std::move(trashing);
    if (!m_model.isOpenSite(site))
        co_return;
    if (!reason.isEmpty()) {
        m_model.setErrorMessage(path + tr(" ließ sich nicht löschen: ") + reason);
        co_return;
    }
    // The item is gone all the same, also when the reading fails.
    QCoro::Task<bool> reloading = reloadAfterItemChange(site, std::nullopt);
    if (!co_await std::move(reloading))
        co_return;
    m_model.setStatus(tr("In den Papierkorb gelegt: ") + path +
              (m_model.mode() == SiteMode::Git ? tr(" · dort wiederherstellbar · für alle wirksam mit „Veröffentlichen“")
                                       : tr(" · dort wiederherstellbar")));
    const std::optional<QString> folder = isFolder ? std::optional<QString>(path) : std::nullopt;
    QCoro::Task<> warning = warnAboutReferences(files, folder, {});
    co_await std::move(warning);
}

QCoro::Task<bool> SiteProjectFiles::renameProjectItem(QString path, QString name)
{
    if (!canChangeProjectFiles() || !m_model.root())
        co_return false;
    const quint64 site = m_model.siteIdentity();
    // Nothing of a site no longer shown is renamed.
    QCoro::Task<bool> saving = saveBeforeChange(site);
    if (!co_await std::move(saving))
        co_return false;
    // Spaces and tabs at either end do not count; line breaks do.
    qsizetype begin = 0;
    qsizetype end = name.size();
    while (begin < end && (name.at(begin) == u' ' || name.at(begin) == u'\t'))
        ++begin;
    while (end > begin && (name.at(end - 1) == u' ' || name.at(end - 1) == u'\t'))
        --end;
    const QString trimmed = name.mid(begin, end - begin);
    if (const std::optional<QString> problem = ProjectFiles::problem(trimmed)) {
        m_model.setErrorMessage(*problem);
        co_return false;
    }
    const QString parent = parentOf(path);
    const QString newPath = parent.isEmpty() ? trimmed : parent + u'/' + trimmed;
    if (newPath == path)
        co_return true;
    const QString failure = path + tr(" ließ sich nicht umbenennen: ");
    const QString root = *m_model.root();
    // A folder cannot go into its own subtree; nothing is created for it.
    if (newPath.startsWith(path + u'/')) {
        m_model.setErrorMessage(failure + tr("Ein Ordner kann nicht in sich selbst verschoben werden"));
        co_return false;
    }
    if (const std::optional<QString> outside = outsideSite(path) ? outsideSite(path) : outsideSite(newPath)) {
        m_model.setErrorMessage(failure + *outside);
        co_return false;
    }
    const QString source = QDir::cleanPath(QDir(root).filePath(path));
    const QString target = QDir::cleanPath(QDir(root).filePath(newPath));
    // Only another spelling of the item itself may already exist there.
    const bool ontoItself = occupied(target) && ProjectFiles::differsOnlyInCase(path, newPath) && sameFile(source, target);
    if (occupied(target) && !ontoItself) {
        m_model.setErrorMessage(tr("„%1“ gibt es schon.").arg(newPath));
        co_return false;
    }

    const QStringList files = projectFiles(path);
    const bool isFolder = isProjectFolder(path);
    const TrialBuild::EntryURLs before = m_model.trialBuild()->entryURLsByFile();
    // The reload below lets a selected folder inside the item fall back to
    // the top; the selection as it was decides where it goes.
    const std::optional<SidebarItem> selectionBefore = m_model.openSite().sidebarSelection;

    if (!QDir().mkpath(QFileInfo(target).path())) {
        m_model.setErrorMessage(failure + tr("Der Ordner %1 lässt sich nicht anlegen").arg(parentOf(newPath)));
        co_return false;
    }
    std::optional<QString> reason;
    QCoro::Task<> moving = m_model.assistant()->adoptingChanges(
        [&reason, &source, &target, ontoItself] { reason = moveItem(source, target, ontoItself); });
    co_await std::move(moving);
    // Moved or not, the result is the site's it was for: once another site
    // opened, nothing of it is noted, selected or said there.
    if (!m_model.isOpenSite(site))
        co_return false;
    if (reason) {
        m_model.setErrorMessage(failure + *reason);
        co_return false;
    }
    QStringList writes;
    for (const QString &file : files)
        writes << file << ProjectFiles::movedPath(file, path, newPath);
    m_model.noteOwnWrites(writes);

    // Moved all the same, also when the reading fails.
    QCoro::Task<bool> reloading = reloadAfterItemChange(site, std::nullopt);
    if (!co_await std::move(reloading))
        co_return false;

    const TrialBuild::EntryURLs after = m_model.trialBuild()->entryURLsByFile();
    std::vector<MenuLinks::AddressChange> changes;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const QString moved = ProjectFiles::movedPath(it.key(), path, newPath);
        if (moved == it.key())
            continue;
        const auto now = after.constFind(moved);
        if (now != after.cend())
            changes.push_back({moved, it.value(), now.value()});
    }
    QCoro::Task<QString> following = m_model.menuLinks()->followAddressChanges(std::move(changes));
    const QString menuStatus = co_await std::move(following);
    if (!m_model.isOpenSite(site))
        co_return false;

    // The sidebar follows first: changing it closes the open file.
    if (selectionBefore && selectionBefore->kind == SidebarItem::Kind::Project &&
        isInsideItem(selectionBefore->name, path) &&
        (m_model.openSite().sidebarSelection == selectionBefore || m_model.openSite().sidebarSelection == SidebarItem::project(QString())))
        m_model.setSidebarSelection(SidebarItem::project(ProjectFiles::movedPath(selectionBefore->name, path, newPath)));
    if (m_model.openSite().selectedFile && isInsideItem(*m_model.openSite().selectedFile, path)) {
        const QString moved = ProjectFiles::movedPath(*m_model.openSite().selectedFile, path, newPath);
        if (!isFolder)
            m_model.setSidebarSelection(SidebarItem::project(parentOf(moved)));
        m_model.setSelectedFile(moved);
    }

    QString status = tr("Umbenannt: %1 → %2").arg(path, newPath);
    if (const std::optional<QString> note = ProjectFiles::pageNote(newPath))
        status += QStringLiteral(" · ") + *note;
    m_model.setStatus(status + menuStatus);

    QStringList skipping;
    for (const QString &file : files)
        skipping << ProjectFiles::movedPath(file, path, newPath);
    const std::optional<QString> folder = isFolder ? std::optional<QString>(path) : std::nullopt;
    QCoro::Task<> warning = warnAboutReferences(files, folder, skipping);
    co_await std::move(warning);
    co_return true;
}

QCoro::Task<bool> SiteProjectFiles::saveBeforeChange(quint64 site)
{
    if (!m_model.hasChanges())
        co_return true;
    QCoro::Task<> saving = m_model.save();
    co_await std::move(saving);
    co_return m_model.isOpenSite(site) && !m_model.hasChanges();
}

QCoro::Task<bool> SiteProjectFiles::reloadAfterWrite(quint64 site, std::optional<QString> failure)
{
    std::optional<QString> problem;
    try {
        QCoro::Task<> reloading = m_model.reloadAfterChange();
        co_await std::move(reloading);
    } catch (const Error &error) {
        problem = error.description();
    } catch (const std::exception &error) {
        problem = QString::fromUtf8(error.what());
    }
    if (!m_model.isOpenSite(site))
        co_return false;
    if (problem && failure) {
        m_model.setErrorMessage(*failure + *problem);
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> SiteProjectFiles::reloadAfterItemChange(quint64 site, std::optional<QString> failure)
{
    QCoro::Task<bool> reloading = reloadAfterWrite(site, std::move(failure));
    if (!co_await std::move(reloading))
        co_return false;
    QCoro::Task<> scanning = updateProjectTree();
    co_await std::move(scanning);
    co_return m_model.isOpenSite(site);
}

QCoro::Task<> SiteProjectFiles::warnAboutReferences(QStringList names, std::optional<QString> folder, QStringList skipping)
{
    if (!m_model.openSite().projectTree || names.isEmpty())
        co_return;
    const ProjectFiles::Folder tree = *m_model.openSite().projectTree;
    const QStringList roots = projectRoots();
    const quint64 site = m_model.siteIdentity();
    // Thousands of files may be read: on a pool thread, and only what
    // resolves inside the site.
    QFuture<QStringList> searching = runInPool([names, folder, skipping, tree, roots] {
        return ProjectFiles::referencing(names, folder, skipping, tree, [&roots](const QString &path) {
            for (const QString &root : roots)
                if (const std::optional<QString> text = SiteFiles::readInside(root, path))
                    return text;
            return std::optional<QString>();
        });
    });
    const QStringList hits = co_await searching;
    if (hits.isEmpty() || !m_model.isOpenSite(site))
        co_return;
    constexpr qsizetype shown = 15;
    QStringList lines;
    for (qsizetype i = 0; i < std::min(shown, hits.size()); ++i)
        lines << QStringLiteral("• ") + hits.at(i);
    QString list = lines.join(u'\n');
    if (hits.size() > shown)
        list += u'\n' + tr("… und %1 weitere").arg(hits.size() - shown);
    QString message;
    if (m_model.errorMessage())
        message = *m_model.errorMessage() + QStringLiteral("\n\n");
    message += tr("Nicht vergessen: Diese Dateien nennen den alten Namen noch und brechen sonst den Build:") +
               QStringLiteral("\n\n") + list + QStringLiteral("\n\n") +
               tr("Die Suche ist eine Heuristik (Dateiname im Text); Treffer in Kommentaren zählen mit.");
    m_model.setErrorMessage(message);
}

} // namespace Ravelsund

#include "Model/Document/SiteBackups.h"

#include "Model/OpenSite.h"
#include "Model/SiteModel.h"
#include "Model/ProjectFiles/SiteProjectFiles.h"

#include "Foundation/AnnouncedFields.h"
#include "Foundation/Error.h"
#include "Foundation/FileError.h"
#include "Foundation/PoolRun.h"
#include "Foundation/SiteFiles.h"
#include "Platform/Workspace.h"

#include <QCoroFuture>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace Ravelsund {

namespace {

// The regular files of a legacy work copy, relative to it; hidden files,
// and everything inside hidden folders, are left out.
QStringList workCopyFilesIn(const QString &location)
{
    QStringList files;
    if (!QFileInfo(location).isDir())
        return files;
    const QDir base(location);
    QDirIterator it(location, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << base.relativeFilePath(it.next());
    files.sort();
    return files;
}


// Copies the site file into the backup folder; the reason when that failed,
// empty when it was copied, nothing when there was nothing to copy. Touches
// nothing but the files, so it runs in a pool job as well.
std::optional<QString> copyToBackup(const QString &root, const QString &backupRoot, const QString &path)
{
    const QString source = QDir(root).filePath(path);
    if (!QFileInfo::exists(source))
        return std::nullopt;
    const QString target = QDir(backupRoot).filePath(path);
    if (QFileInfo::exists(target)) {
        // Already saved in this opening's folder: it is never overwritten.
        return QString();
    }
    if (!QDir().mkpath(QFileInfo(target).path()))
        return SiteBackups::tr("Der Ordner %1 lässt sich nicht anlegen").arg(QFileInfo(target).path());
    QFile file(source);
    if (!file.copy(target))
        return file.errorString();
    return QString();
}

} // namespace

SiteBackups::SiteBackups(SiteModel &model)
    : SitePart(model)
{
}

SiteBackups::~SiteBackups() = default;

void SiteBackups::beginFolder(const QString &siteFolder, const QString &base)
{
    const QString workCopy = workCopyFolder(siteFolder, base);

    // The backups of this opening: a folder of its own, also when another
    // opening of the site fell in the same second.
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HHmmss"));
    const QDir backups(QDir(base).filePath(QStringLiteral("Sicherungen/") + QFileInfo(workCopy).fileName()));
    backups.mkpath(QStringLiteral("."));
    QString backupName = stamp;
    for (int n = 2; !backups.mkdir(backupName); ++n) {
        if (!backups.exists(backupName) || n > 1000)
            throw FileError(tr("Der Sicherungsordner lässt sich nicht anlegen: %1").arg(backups.filePath(stamp)));
        backupName = stamp + QStringLiteral("-") + QString::number(n);
    }
    FolderBackups opened;
    opened.workCopyLocation = workCopy;
    opened.backupRoot = backups.filePath(backupName);
    opened.pendingWorkCopy = !workCopyFilesIn(workCopy).isEmpty();
    replaceFolder(std::move(opened));
}

void SiteBackups::clear()
{
    replaceFolder({});
}

void SiteBackups::replaceFolder(FolderBackups value)
{
    const FolderBackups before = std::exchange(m_site, std::move(value));
    using namespace AnnouncedFields;
    static const auto table = std::make_tuple(
        bySignal(&FolderBackups::workCopyLocation, &SiteBackups::workCopyLocationChanged),
        bySignal(&FolderBackups::pendingWorkCopy, &SiteBackups::pendingWorkCopyChanged),
        bySignal(&FolderBackups::backupRoot, &SiteBackups::backupRootChanged),
        bySignal(&FolderBackups::backedUp, &SiteBackups::backedUpChanged));
    announce(before, m_site, [this](auto) { return this; }, table);
}

bool SiteBackups::needsBackup(const QString &path) const
{
    return m_model.mode() == SiteMode::Folder && m_model.root() && m_site.backupRoot && !m_site.backedUp.contains(path);
}

std::optional<QString> SiteBackups::noteBackup(const QString &path, const std::optional<QString> &failure)
{
    if (!failure)
        return std::nullopt;
    if (!failure->isEmpty()) {
        const QString message = tr("Sicherung von %1 fehlgeschlagen: %2").arg(path, *failure);
        m_model.setStatus(message);
        return message;
    }
    QSet<QString> done = m_site.backedUp;
    done.insert(path);
    setBackedUp(std::move(done));
    return std::nullopt;
}

std::optional<QString> SiteBackups::backupBeforeOverwrite(const QString &path)
{
    if (!needsBackup(path))
        return std::nullopt;
    return noteBackup(path, copyToBackup(*m_model.root(), *m_site.backupRoot, path));
}

QCoro::Task<std::optional<QString>> SiteBackups::backUp(QString path)
{
    if (!needsBackup(path))
        co_return std::nullopt;
    const QString root = *m_model.root();
    const QString backupRoot = *m_site.backupRoot;
    const quint64 site = m_model.siteIdentity();
    // The copy may be large: it runs beside the window.
    // Named before the await: g++ 12 destroys the captured copies of a lambda
    // made inside an awaited expression twice.
    QFuture<std::optional<QString>> copying =
        runInPool([root, backupRoot, path] { return copyToBackup(root, backupRoot, path); });
    const std::optional<QString> failure = co_await copying;
    // Another site opened meanwhile: the copy is the site's before, and the
    // path counts as backed up in none that is open.
    if (!m_model.isOpenSite(site))
        co_return failure;
    co_return noteBackup(path, failure);
}

void SiteBackups::showBackupsInFinder()
{
    if (!m_site.backupRoot)
        return;
    const QString folder = QFileInfo(*m_site.backupRoot).path();
    QDir().mkpath(folder);
    Workspace::shared().revealFiles({folder});
}

QString SiteBackups::workCopyFolder(const QString &siteFolder, const QString &base)
{
    const QString standardized = QDir::cleanPath(QDir(siteFolder).absolutePath());
    const QByteArray digest =
        QCryptographicHash::hash(standardized.toLower().toUtf8(), QCryptographicHash::Sha256).left(4);
    const QString name = QFileInfo(standardized).fileName();
    const QString newer = QDir(base).filePath(name + QLatin1Char('-') + QString::fromLatin1(digest.toHex()));
    const QString older = QDir(base).filePath(name);
    if (QFileInfo::exists(newer) || !QFileInfo::exists(older) || name == QLatin1String("Klone"))
        return newer;
    QDir().rename(older, newer); // a failed move leaves the older folder
    return newer;
}

QStringList SiteBackups::workCopyFiles() const
{
    return m_site.workCopyLocation ? workCopyFilesIn(*m_site.workCopyLocation) : QStringList();
}

QString SiteBackups::workCopyMessage() const
{
    const QStringList files = workCopyFiles();
    QString text = tr("Ravelsund speichert jetzt direkt im Ordner der Website. Aus früheren Sitzungen liegen noch "
                      "%1 Dateien in einer Arbeitskopie daneben:")
                       .arg(files.size());
    text += u'\n' + files.mid(0, 12).join(u'\n');
    if (files.size() > 12)
        text += QStringLiteral("\n…");
    text += QStringLiteral("\n\n")
        + tr("Übernehmen schreibt sie in den Ordner (ersetzte Dateien kommen vorher in die Sicherung). Verwerfen "
             "legt die Arbeitskopie in den Papierkorb.");
    return text;
}

QCoro::Task<> SiteBackups::resolveWorkCopy(bool apply)
{
    if (m_model.mode() != SiteMode::Folder || !m_model.root() || !m_site.workCopyLocation) {
        setPendingWorkCopy(false);
        co_return;
    }
    const QString root = *m_model.root();
    const QString location = *m_site.workCopyLocation;
    // The takeover ends in the site it began for; once another site opened,
    // nothing of it is said or shown there.
    const quint64 site = m_model.siteIdentity();
    if (apply) {
        for (const QString &path : workCopyFiles()) {
            // No file of it is replaced without its backup, which only the
            // open site makes: what is left stays in the work copy.
            if (!m_model.isOpenSite(site))
                co_return;
            QString failure;
            try {
                const QString target = SiteFiles::writeTarget(root, path);
                // A file whose old version could not be saved is not replaced.
                if (const std::optional<QString> backup = co_await backUp(path))
                    failure = *backup;
                else if (!QDir().mkpath(QFileInfo(target).path()))
                    failure = tr("Der Ordner lässt sich nicht anlegen");
                else if (QFileInfo::exists(target) && !QFile::remove(target))
                    failure = tr("Die vorhandene Datei lässt sich nicht ersetzen");
                else if (!QFile::rename(QDir(location).filePath(path), target))
                    failure = tr("Die Datei lässt sich nicht verschieben");
            } catch (const Error &error) {
                failure = error.description();
            }
            if (!failure.isEmpty()) {
                if (m_model.isOpenSite(site)) {
                    m_model.setErrorMessage(tr("%1 ließ sich nicht übernehmen: %2").arg(QDir(root).filePath(path), failure));
                    setPendingWorkCopy(false);
                }
                co_return;
            }
        }
        // What is left (hidden files) goes to the desktop's trash, not away
        // for good.
        const QString reason = Workspace::shared().moveToTrash(location);
        if (!m_model.isOpenSite(site))
            co_return;
        if (!reason.isEmpty())
            m_model.setErrorMessage(tr("%1 ließ sich nicht in den Papierkorb legen: %2").arg(location, reason));
        m_model.setStatus(tr("Arbeitskopie übernommen"));
    } else {
        const QString reason = Workspace::shared().moveToTrash(location);
        if (!reason.isEmpty()) {
            m_model.setErrorMessage(tr("Arbeitskopie ließ sich nicht in den Papierkorb legen: %1 (%2)").arg(reason, location));
            setPendingWorkCopy(false);
            co_return;
        }
        m_model.setStatus(tr("Arbeitskopie in den Papierkorb gelegt"));
    }
    const std::optional<QString> selected = m_model.selectedEntry();
    try {
        co_await m_model.reloadEntries();
    } catch (...) {
        // The lists stay as they were; the takeover itself is done.
    }
    if (!m_model.isOpenSite(site))
        co_return;
    m_model.project()->refreshProjectTree();
    if (selected) {
        // The editor reads the entry again from the possibly replaced file;
        // edits made meanwhile are saved first (asking, as the file changed).
        SiteModel &model = m_model;
        model.changeSelection([&model, selected] {
            model.setSelectedEntry(std::nullopt);
            model.setSelectedEntry(selected);
        });
    }
    setPendingWorkCopy(false);
}

} // namespace Ravelsund

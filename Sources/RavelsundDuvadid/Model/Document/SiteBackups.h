#pragma once

#include "Foundation/WriteEqual.h"
#include "Model/Document/FolderBackups.h"
#include "Model/SitePart.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace Ravelsund {

class SiteModel;

// The backups of a plain site folder and the legacy work copy beside it:
// each opening gets a backup folder of its own, into which a site file is
// copied once before its first overwrite; the work copy an earlier version
// kept is found when the folder opens, and taken over into the site or put
// into the desktop's trash. A Git working copy has neither. Files a tool
// command may change are kept beforehand and written back when it fails.
// The window's model owns it (SiteModel::backups()).
class SiteBackups : public QObject, public SitePart
{
    Q_OBJECT

public:
    explicit SiteBackups(SiteModel &model);
    ~SiteBackups() override;

    // The open folder's backups as one value, replaced whole when another
    // site opens; each field that changes is announced.
    const FolderBackups &folder() const { return m_site; }
    void replaceFolder(FolderBackups value);

    const std::optional<QString> &workCopyLocation() const { return m_site.workCopyLocation; }
    void setWorkCopyLocation(std::optional<QString> value) { writeEqual(m_site.workCopyLocation, std::move(value), &SiteBackups::workCopyLocationChanged); }
    // The legacy work copy holds files the window asks about.
    bool pendingWorkCopy() const { return m_site.pendingWorkCopy; }
    void setPendingWorkCopy(bool value) { writeEqual(m_site.pendingWorkCopy, value, &SiteBackups::pendingWorkCopyChanged); }
    // This opening's backup folder, and the site paths saved in it.
    const std::optional<QString> &backupRoot() const { return m_site.backupRoot; }
    void setBackupRoot(std::optional<QString> value) { writeEqual(m_site.backupRoot, std::move(value), &SiteBackups::backupRootChanged); }
    const QSet<QString> &backedUp() const { return m_site.backedUp; }
    void setBackedUp(QSet<QString> value) { writeEqual(m_site.backedUp, std::move(value), &SiteBackups::backedUpChanged); }

    // A plain folder opens: its work copy below base is looked at, and a
    // backup folder of its own made for this opening. Throws FileError when
    // that folder cannot be made.
    void beginFolder(const QString &siteFolder, const QString &base);
    // A Git working copy opens: no backups, no work copy.
    void clear();

    // Copies a site file into this opening's backup folder before its first
    // overwrite (plain folders only). Gives the failure's text when the copy
    // failed (also shown in status); nothing when it is saved or needs none.
    std::optional<QString> backupBeforeOverwrite(const QString &path);
    // The same in a pool job: the copy may be large.
    QCoro::Task<std::optional<QString>> backUp(QString path);
    void showBackupsInFinder();

    // Where an earlier version kept its work copy of a site folder, below
    // base: the folder name, "-" and 8 hex digits of the path's SHA-256.
    // Renames a folder of the older bare-name form to it.
    static QString workCopyFolder(const QString &siteFolder, const QString &base);
    // The regular files left in the legacy work copy, site-relative.
    QStringList workCopyFiles() const;
    QString workCopyMessage() const;
    // Takes the legacy work copy over into the site, or puts it into the
    // desktop's trash.
    QCoro::Task<> resolveWorkCopy(bool apply);

    // The bytes of those site files that can be read, by site path, read on
    // a pool thread: what a command may change, kept to be written back.
    QCoro::Task<std::map<QString, QByteArray>> keepSiteFiles(QStringList paths);
    // Writes kept files back into the site they were kept from (`root`, whose
    // identity is `site`), each whole and atomically through the site's
    // write rules; every write is tried. True when all succeeded. The window
    // hears of the writes only while that site is open.
    QCoro::Task<bool> restoreSiteFiles(std::map<QString, QByteArray> kept, QString root, quint64 site);

signals:
    void workCopyLocationChanged();
    void pendingWorkCopyChanged();
    void backupRootChanged();
    void backedUpChanged();

private:
    // Whether a copy of the path is still to be made.
    bool needsBackup(const QString &path) const;
    // What a backup copy of path came to: a failure is shown in the status
    // line and given back; a made copy is remembered so it is made once.
    std::optional<QString> noteBackup(const QString &path, const std::optional<QString> &failure);

    template <class T> void writeEqual(T &slot, T value, void (SiteBackups::*changed)())
    {
        Ravelsund::writeEqual(this, slot, std::move(value), changed);
    }

    FolderBackups m_site;
};

} // namespace Ravelsund

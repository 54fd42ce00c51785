#pragma once

#include "Foundation/WriteEqual.h"
#include "Foundation/CoalescedRun.h"
#include "Model/Lists/SidebarNode.h"
#include "Model/SitePart.h"
#include "ProjectModel/ProjectFiles.h"
#include "ProjectModel/ProjectFiles+Templates.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>


namespace Ravelsund {

class SiteModel;

// The project files of the site a window has open: the tree the sidebar
// shows (scanned on a pool thread, coalesced), the files of a project folder,
// and creating, renaming and deleting files and folders with the warning about
// files that still name old paths; reading the open project file into the
// editor and saving it (its values live in the window's document session).
// The project browser and the file editor take this object from the model
// (SiteModel::project()).
class SiteProjectFiles : public QObject, public SitePart
{
    Q_OBJECT

public:
    explicit SiteProjectFiles(SiteModel &model);
    ~SiteProjectFiles() override;

    // The open site's tree (kept with the open site: another site begins
    // without one until its own is scanned).
    const std::optional<ProjectFiles::Folder> &projectTree() const;
    void setProjectTree(std::optional<ProjectFiles::Folder> value);
    void refreshProjectTree();
    // The project tree of a site folder, as the sidebar shows it.
    static ProjectFiles::Folder scanProjectTree(const QString &root);
    // Rescans the project tree on a pool thread and applies it in one step;
    // a request while a scan runs is joined into one more scan. Ends when a
    // scan that began after the call has been applied.
    QCoro::Task<> updateProjectTree();
    // The absolute path of a site-relative path under the first project root
    // that has it on disk (file or folder); nothing when none has it.
    std::optional<QString> projectFileURL(const QString &path) const;
    // The files directly in the selected project folder, site-relative.
    QStringList visibleProjectFiles() const;
    // The project tree as one sidebar node (none without a tree).
    std::vector<SidebarNode> projectNodes() const;
    // Shows the item in the file manager; nothing when it does not exist.
    void revealProjectPath(const QString &path) const;
    // Creates a file from a template, or a folder, in a project folder; the
    // name may hold sub-folders. True when it was created and the site read
    // again.
    QCoro::Task<bool> createProjectFile(QString folder, QString name, ProjectFiles::Template kind);
    // Gives a project file or folder a new name inside its folder (the name
    // may hold sub-folders); true when it has it now or it was unchanged.
    QCoro::Task<bool> renameProjectItem(QString path, QString name);
    // Moves a project file or folder to the desktop's trash (unsaved edits
    // are saved first), then reloads; the outcome goes to status or
    // errorMessage.
    QCoro::Task<> deleteProjectItem(QString path);
    // A site is open, so its project files may be changed.
    bool canChangeProjectFiles() const;
    // The folder of the project tree at a site-relative path ("" is the
    // top); nothing when the tree has no such folder.
    const ProjectFiles::Folder *projectFolder(const QString &path) const;
    // The path names a folder of the project tree (never the top).
    bool isProjectFolder(const QString &path) const;
    // Every file below a folder of the tree, site-relative; for anything
    // else the path alone.
    QStringList projectFiles(const QString &under) const;

    // The open project file is no text the editor can show (binary, too
    // large or not UTF-8): the editor shows a preview instead.
    bool fileIsBinary() const;
    void setFileIsBinary(bool value);
    // Reads the selected project file into the editor's values.
    void loadSelectedFile();
    // Writes the open project file (backup, atomic write, reload); the
    // outcome goes to status or errorMessage. The model's save() hands over
    // to it.
    QCoro::Task<> saveFile();
    // Stores a scanned tree (the model's reading scans it beside the
    // lists); a selected project folder that is gone falls back to the top
    // of the site.
    void applyProjectTree(ProjectFiles::Folder tree);

signals:
    void projectTreeChanged();
    void fileIsBinaryChanged();

private:
    // Adds the warning about files that still name the old paths to
    // errorMessage; the search reads on pool threads.
    QCoro::Task<> warnAboutReferences(QStringList names, std::optional<QString> folder, QStringList skipping);
    QCoro::Task<> scanProjectTreeNow();
    // Saves the window's edits before an item of the site changes; true when
    // that site is still open and nothing is left unsaved.
    QCoro::Task<bool> saveBeforeChange(quint64 site);
    // Reads the site again after a file of it was written; true when that
    // site is still open and the reading worked. A failed reading is shown
    // after failure; without one it is left to the next reload.
    QCoro::Task<bool> reloadAfterWrite(quint64 site, std::optional<QString> failure);
    // The same, and then the project tree.
    QCoro::Task<bool> reloadAfterItemChange(quint64 site, std::optional<QString> failure);
    // The project roots in order: the legacy work copy (plain folders only),
    // then the site.
    QStringList projectRoots() const;
    // The reason a site path may not be written, moved or trashed (a link
    // leading out of the site); nothing when it may.
    std::optional<QString> outsideSite(const QString &path) const;
    QCoro::Task<> writeProjectFile();
    CoalescedRun m_treeScans; // plain
    CoalescedRun m_fileSaves; // plain

    template <class T> void writeEqual(T &slot, T value, void (SiteProjectFiles::*changed)())
    {
        Ravelsund::writeEqual(this, slot, std::move(value), changed);
    }
};

} // namespace Ravelsund

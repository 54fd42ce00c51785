/*
 * Gives views a window onto the open site's project files: its tree, the binary flag of the open
 * file, the files of the selected folder and the disk location of a path. The tree, flag and
 * selection live in the model's open site, so readers look them up there on each call and setters
 * pass that slot to writeEqual with the matching signal. Sidebar nodes are built afresh from the
 * tree, and revealing a path first resolves it to an existing item.
 */
#include "Model/ProjectFiles/SiteProjectFiles.h"
#include "ProjectModel/ProjectFiles.h"

#include "Model/SiteModel.h"
#include "Model/OpenSite.h"

#include "Platform/Workspace.h"
#include "ProjectModel/ProjectFiles+Templates.h"

#include <QDir>
#include <QFileInfo>

namespace Ravelsund {

SiteProjectFiles::SiteProjectFiles(SiteModel &model)
    : SitePart(model)
{
}

SiteProjectFiles::~SiteProjectFiles() = default;

// The reference points into the open site's state, not at a copy, so a later setProjectTree shows
// through it.
const std::optional<ProjectFiles::Folder> &SiteProjectFiles::projectTree() const
{
    return m_model.openSite().projectTree;
}

void SiteProjectFiles::setProjectTree(std::optional<ProjectFiles::Folder> value)
{
    writeEqual(m_model.openSite().projectTree, std::move(value), &SiteProjectFiles::projectTreeChanged);
}

bool SiteProjectFiles::fileIsBinary() const
{
    return m_model.openSite().fileIsBinary;
}

void SiteProjectFiles::setFileIsBinary(bool value)
{
    writeEqual(m_model.openSite().fileIsBinary, value, &SiteProjectFiles::fileIsBinaryChanged);
}

bool SiteProjectFiles::canChangeProjectFiles() const
{
    return m_model.root().has_value();
}

namespace {

// Calls itself for each sub-folder. The empty path marks the top, which gets its own icon even
// when isIgnored is set. The count covers direct files only: two files beside a sub-folder holding
// five give 2.
SidebarNode projectNode(const ProjectFiles::Folder &folder)
{
    SidebarNode node;
    node.id = SidebarItem::project(folder.path);
    node.name = folder.name;
    node.icon = folder.path.isEmpty() ? QStringLiteral("shippingbox")
                : folder.isIgnored    ? QStringLiteral("folder.badge.minus")
                                      : QStringLiteral("folder");
    node.count = folder.files.size();
    if (!folder.folders.empty()) {
        std::vector<SidebarNode> children;
        children.reserve(folder.folders.size());
        for (const ProjectFiles::Folder &sub : folder.folders)
            children.push_back(projectNode(sub));
        node.children = std::move(children);
    }
    return node;
}

} // namespace

std::optional<QString> SiteProjectFiles::projectFileURL(const QString &path) const
{
    // Only paths inside the site: no absolute path, no way up and out.
    const QString clean = QDir::cleanPath(path);
    // Cleaning first folds inner steps, so "a/../../b" arrives here as "../b" and is refused,
    // while a name such as "..a" passes.
    if (QDir::isAbsolutePath(clean) || clean == QLatin1String("..") || clean.startsWith(QLatin1String("../")))
        return std::nullopt;
    // The old work copy of a plain folder comes first, then the site.
    QStringList roots;
    if (m_model.mode() == SiteMode::Folder && m_model.workRoot())
        roots << *m_model.workRoot();
    if (m_model.root())
        roots << *m_model.root();
    for (const QString &root : roots) {
        const QString candidate = QDir::cleanPath(QDir(root).filePath(clean));
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return std::nullopt;
}

QStringList SiteProjectFiles::visibleProjectFiles() const
{
    if (!m_model.openSite().sidebarSelection || m_model.openSite().sidebarSelection->kind != SidebarItem::Kind::Project)
        return {};
    const QString &path = m_model.openSite().sidebarSelection->name;
    const ProjectFiles::Folder *folder = projectFolder(path);
    if (!folder)
        return {};
    QStringList files;
    files.reserve(folder->files.size());
    // At the top a file is just "a.txt"; in folder "img" it becomes "img/a.txt".
    for (const QString &name : folder->files)
        files << (path.isEmpty() ? name : path + u'/' + name);
    return files;
}

std::vector<SidebarNode> SiteProjectFiles::projectNodes() const
{
    if (!m_model.openSite().projectTree)
        return {};
    return {projectNode(*m_model.openSite().projectTree)};
}

void SiteProjectFiles::revealProjectPath(const QString &path) const
{
    if (const std::optional<QString> location = projectFileURL(path))
        Workspace::shared().revealFiles({*location});
}


} // namespace Ravelsund

#include "Model/SiteModel.h"

#include "Platform/Workspace.h"
#include "ProjectModel/ProjectFiles+Templates.h"

#include <QDir>
#include <QFileInfo>

namespace Ravelsund {

namespace {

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

std::optional<QString> SiteModel::projectFileURL(const QString &path) const
{
    // Only paths inside the site: no absolute path, no way up and out.
    const QString clean = QDir::cleanPath(path);
    if (QDir::isAbsolutePath(clean) || clean == QLatin1String("..") || clean.startsWith(QLatin1String("../")))
        return std::nullopt;
    // The old work copy of a plain folder comes first, then the site.
    QStringList roots;
    if (m_mode == SiteMode::Folder && m_workRoot)
        roots << *m_workRoot;
    if (m_root)
        roots << *m_root;
    for (const QString &root : roots) {
        const QString candidate = QDir::cleanPath(QDir(root).filePath(clean));
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return std::nullopt;
}

QStringList SiteModel::visibleProjectFiles() const
{
    if (!m_open->sidebarSelection || m_open->sidebarSelection->kind != SidebarItem::Kind::Project)
        return {};
    const QString &path = m_open->sidebarSelection->name;
    const ProjectFiles::Folder *folder = projectFolder(path);
    if (!folder)
        return {};
    QStringList files;
    files.reserve(folder->files.size());
    for (const QString &name : folder->files)
        files << (path.isEmpty() ? name : path + u'/' + name);
    return files;
}

std::vector<SidebarNode> SiteModel::projectNodes() const
{
    if (!m_projectTree)
        return {};
    return {projectNode(*m_projectTree)};
}

void SiteModel::revealProjectPath(const QString &path) const
{
    if (const std::optional<QString> location = projectFileURL(path))
        Workspace::shared().revealFiles({*location});
}

std::optional<QString> SiteModel::duvadidPath() const
{
    if (std::optional<QString> url = selectedEntryURL())
        return url;
    if (!m_open->selectedFile)
        return std::nullopt;
    std::optional<QString> page = ProjectFiles::pageURL(*m_open->selectedFile);
    if (!page || page->contains(u'['))
        return std::nullopt;
    return page;
}

} // namespace Ravelsund

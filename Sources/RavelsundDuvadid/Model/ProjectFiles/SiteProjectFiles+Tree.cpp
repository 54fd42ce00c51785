#include "Model/ProjectFiles/SiteProjectFiles.h"
#include "ProjectModel/ProjectFiles.h"

#include "Model/SiteModel.h"
#include "Model/OpenSite.h"

#include "Foundation/PoolRun.h"
#include "ProjectModel/GitIgnore.h"

#include <QCoroFuture>
#include <QPromise>

namespace Ravelsund {

QStringList SiteProjectFiles::projectRoots() const
{
    QStringList roots;
    if (m_model.mode() == SiteMode::Folder && m_model.workRoot())
        roots << *m_model.workRoot();
    if (m_model.root())
        roots << *m_model.root();
    return roots;
}

ProjectFiles::Folder SiteProjectFiles::scanProjectTree(const QString &root)
{
    return ProjectFiles::scan({root}, GitIgnore::fromSiteRoot(root));
}

void SiteProjectFiles::refreshProjectTree()
{
    launch(updateProjectTree());
}

QCoro::Task<> SiteProjectFiles::updateProjectTree()
{
    // A request while another waits joins the waiting scan: that one begins
    // after this call, so it sees what the caller changed.
    QCoro::Task<> scanning = m_treeScans.run([this] { return scanProjectTreeNow(); });
    co_await std::move(scanning);
}

QCoro::Task<> SiteProjectFiles::scanProjectTreeNow()
{
    if (!m_model.root()) {
        setProjectTree(std::nullopt);
    } else {
        const QString root = *m_model.root();
        const quint64 site = m_model.siteIdentity();
        const QStringList roots = projectRoots();
        // Named before the await: g++ 12 destroys the captured copies of a lambda
        // made inside an awaited expression twice.
        QFuture<ProjectFiles::Folder> scanning =
            runInPool([roots, root] { return ProjectFiles::scan(roots, GitIgnore::fromSiteRoot(root)); });
        ProjectFiles::Folder tree = co_await scanning;
        // Another site opened meanwhile: its own reading brings its tree.
        if (m_model.isOpenSite(site))
            applyProjectTree(std::move(tree));
    }
}

void SiteProjectFiles::applyProjectTree(ProjectFiles::Folder tree)
{
    setProjectTree(std::move(tree));
    // A selected folder that is gone (also by another program) gives way to
    // the top of the site, which closes the open project file.
    if (m_model.openSite().sidebarSelection && m_model.openSite().sidebarSelection->kind == SidebarItem::Kind::Project &&
        !projectFolder(m_model.openSite().sidebarSelection->name))
        m_model.setSidebarSelection(SidebarItem::project(QString()));
}

} // namespace Ravelsund

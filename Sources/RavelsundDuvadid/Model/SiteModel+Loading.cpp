#include "Model/SiteModel.h"
#include "Model/Opening/SiteOpening.h"
#include "Model/Preview/TrialBuild.h"
#include "Model/ProjectFiles/SiteProjectFiles.h"
#include "Model/Git/GitWorkspace.h"

#include "EntryDocuments/ScriptEngine.h"
#include "Foundation/FileError.h"
#include "Foundation/SiteFiles.h"
#include "Model/Opening/OpeningCancelled.h"
#include "ProjectModel/ContentConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace Ravelsund {

QCoro::Task<> SiteModel::loadSite(QString folder, std::optional<quint64> site)
{
    if (!m_engine)
        co_return;
    // The preview server of another site is stopped here once it exists.
    m_siteOpening->setStep(tr("Lese die Collections …"));

    std::vector<CollectionSchema> loaded = CollectionSchema::loadAll(folder);
    Schemas ordered;
    ordered.reserve(loaded.size());
    const QDir collections(QDir(folder).filePath(QStringLiteral(".astro/collections")));
    for (const CollectionSchema &schema : loaded) {
        m_siteOpening->checkCancelled();
        const QString file = collections.filePath(schema.name + QStringLiteral(".schema.json"));
        const std::optional<QString> text = SiteFiles::readUtf8(file);
        if (!text)
            throw FileError(tr("Das Schema %1 lässt sich nicht lesen").arg(file));
        const CollectionSchema::PropertyOrder order = co_await m_engine->propertyOrder(*text);
        ordered.push_back(schema.ordered(order));
    }
    if (site && !isOpenSite(*site))
        co_return;

    const std::optional<QString> previousRoot = m_root;
    if (previousRoot != folder) {
        // Another site: nothing of the open document, the selection or the
        // media of the site before stays, also where the new site has an
        // entry at the same path.
        replaceOpenSite();
    }
    setRoot(folder);
    QStringList names;
    for (const CollectionSchema &schema : ordered)
        names << schema.name;
    setSchemas(std::move(ordered));
    setSources(ContentConfig::load(folder, names));

    ProjectConfig file;
    try {
        file = ProjectConfig::load(folder);
    } catch (const Error &error) {
        setErrorMessage(error.description() + tr(" · Linkprüfung nur mit abgeleiteten URL-Mustern"));
        file = ProjectConfig();
    }
    ProjectConfig::Effective effective = ProjectConfig::effective(file, folder, names);
    setProjectConfig(std::move(effective.config));
    setGuessedURLCollections(std::move(effective.guessed));

    if (previousRoot != folder) {
        // The consent to trial builds holds until the window changes sites.
        if (previousRoot)
            m_trialBuild->forgetBuildStructure(*previousRoot);
    }
    if (!names.isEmpty())
        setSidebarSelection(SidebarItem::collection(names.first()));
    else
        setSidebarSelection(std::nullopt);
    setStatus(tr("%1: %2 Collections").arg(QFileInfo(QDir::cleanPath(folder)).fileName()).arg(names.size()));
}

QCoro::Task<> SiteModel::reloadSite()
{
    if (!m_root)
        co_return;
    // Unsaved edits are never thrown away by a reload.
    if (hasChanges())
        co_return;
    // Another site opened meanwhile: nothing of this one is read into it.
    const quint64 site = siteIdentity();
    try {
        co_await loadSite(*m_root, site);
        if (!isOpenSite(site))
            co_return;
        co_await reloadAfterChange();
        if (!isOpenSite(site))
            co_return;
        m_projectFiles->refreshProjectTree();
    } catch (const Error &error) {
        if (isOpenSite(site))
            setErrorMessage(tr("Neu laden fehlgeschlagen: ") + error.description());
    } catch (const std::exception &error) {
        if (isOpenSite(site))
            setErrorMessage(tr("Neu laden fehlgeschlagen: ") + QString::fromUtf8(error.what()));
    }
}

QCoro::Task<> SiteModel::reloadAfterChange()
{
    // In a Git working copy the refresh of the Git state commits the
    // window's own changes first and reads the lists again.
    if (m_mode == SiteMode::Git && m_git->site()) {
        co_await m_git->refreshGitState();
        co_return;
    }
    co_await reloadEntries();
}

} // namespace Ravelsund

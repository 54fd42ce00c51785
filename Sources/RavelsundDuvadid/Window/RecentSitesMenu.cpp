/*
 * Rebuilds the submenu of recently opened sites from the settings. Each call of fill() reads the
 * stored paths again, so the menu shows the state of that moment and has to be filled anew to pick
 * up changes.
 */
#include "Window/RecentSitesMenu.h"

#include "Model/SiteModel.h"
#include "ProjectModel/RecentSites.h"

#include <QFileInfo>
#include <QMenu>
#include <QSettings>

namespace Ravelsund::RecentSitesMenu {

QStringList recentPaths()
{
    QStringList existing;
    for (const QString &path : RecentSites::load(QSettings()))
        if (QFileInfo::exists(path))
            existing << path;
    return existing;
}

void fill(QMenu *menu, const SiteModel *model, const std::function<void(const WebsiteAction &)> &perform)
{
    menu->clear();
    menu->setTitle(QMenu::tr("Zuletzt geöffnet"));
    menu->setEnabled(model != nullptr);

    const QStringList paths = recentPaths();
    const QStringList titles = RecentSites::titles(paths);
    // Blocks reopening the folder that is already open; in another mode the same path stays
    // selectable.
    const bool openAsFolder = model && model->mode() == SiteMode::Folder && model->root();
    for (int i = 0; i < paths.size(); ++i) {
        // value() gives an empty title instead of failing if there are fewer titles than paths.
        QAction *entry = menu->addAction(titles.value(i));
        entry->setToolTip(paths[i]);
        entry->setData(paths[i]);
        entry->setEnabled(!(openAsFolder && RecentSites::isSame(*model->root(), paths[i])));
        const QString path = paths[i];
        QObject::connect(entry, &QAction::triggered, menu, [perform, path] { perform(WebsiteAction::openRecent(path)); });
    }
    menu->setToolTipsVisible(true);
    if (!paths.isEmpty())
        menu->addSeparator();
    QAction *clear = menu->addAction(QMenu::tr("Liste löschen"));
    clear->setObjectName(QStringLiteral("clearRecentSites"));
    // Asks the stored list, not `paths`: entries whose folders have vanished can still be cleared.
    clear->setEnabled(!RecentSites::load(QSettings()).isEmpty());
    QObject::connect(clear, &QAction::triggered, menu, [] { QSettings().setValue(QLatin1String(RecentSites::key), QString()); });
}

} // namespace Ravelsund::RecentSitesMenu

#include "Window/WebsiteMenu.h"

#include "Model/SiteModel.h"
#include "Window/RecentSitesMenu.h"

#include <QMenu>

namespace Ravelsund::WebsiteMenu {

void fill(QMenu *menu, const SiteModel *model, bool shortcuts,
          const std::function<void(const WebsiteAction &)> &perform)
{
    menu->clear();
    // clear() leaves the submenus of the last filling behind, with their
    // connections: they go, so each filling has one.
    for (QMenu *old : menu->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly))
        delete old;
    QAction *openFolder = menu->addAction(QMenu::tr("Ordner öffnen …"));
    openFolder->setObjectName(QStringLiteral("openFolderAction"));
    openFolder->setEnabled(model != nullptr);
    if (shortcuts)
        openFolder->setShortcut(QKeySequence::Open);
    QObject::connect(openFolder, &QAction::triggered, menu,
                     [perform] { perform(WebsiteAction::of(WebsiteAction::Kind::openFolder)); });

    auto *recent = menu->addMenu(QMenu::tr("Zuletzt geöffnet"));
    recent->setObjectName(QStringLiteral("recentSitesMenu"));
    RecentSitesMenu::fill(recent, model, perform);
}

} // namespace Ravelsund::WebsiteMenu

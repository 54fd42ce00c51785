#include "Window/WebsiteMenu.h"

#include "Model/SiteModel.h"
#include "Platform/SingleWindows.h"
#include "Window/ContentView.h"
#include "Window/RecentSitesMenu.h"

#include <QMenu>

namespace Ravelsund::WebsiteMenu {

namespace {

using Kind = WebsiteAction::Kind;

// When an item can be chosen.
enum class Needs {
    model, // a window
    site,  // a window with a site open
};

// When an item is there at all (beyond the window carrying it out).
enum class Shown {
    always,
    gitSite,    // a site open as a Git working copy
    folderSite, // a site open as a plain folder
};

struct Item
{
    Kind kind;
    const char *title;
    const char *objectName;
    Needs needs;
    Shown shown = Shown::always;
};

// The menu in its order; each inner list is a group, and groups are
// separated by a line. The component library (a window of its own, not a
// command) and the recent sites have their places marked below.
const std::vector<std::vector<Item>> &groups()
{
    static const std::vector<std::vector<Item>> table = {
        {
            {Kind::setup, QT_TRANSLATE_NOOP("QMenu", "Website einrichten …"), "setupAction", Needs::model},
            {Kind::newSite, QT_TRANSLATE_NOOP("QMenu", "Neue Website …"), "newSiteAction", Needs::model},
        },
        {
            {Kind::addComponents, QT_TRANSLATE_NOOP("QMenu", "Komponenten hinzufügen …"), "addComponentsAction", Needs::site},
            {Kind::addIntegration, QT_TRANSLATE_NOOP("QMenu", "Integration hinzufügen …"), "addIntegrationAction", Needs::site},
            {Kind::build, QT_TRANSLATE_NOOP("QMenu", "Website bauen …"), "buildAction", Needs::site},
            // (the component library window goes here)
            {Kind::checkEnvironment, QT_TRANSLATE_NOOP("QMenu", "Umgebung prüfen …"), "checkEnvironmentAction", Needs::site},
        },
        {
            {Kind::clone, QT_TRANSLATE_NOOP("QMenu", "Aus Git holen …"), "cloneAction", Needs::model},
            {Kind::openFolder, QT_TRANSLATE_NOOP("QMenu", "Ordner öffnen …"), "openFolderAction", Needs::model},
            // (the recent sites follow)
        },
        {
            {Kind::siteAccount, QT_TRANSLATE_NOOP("QMenu", "Konto für diese Website …"), "siteAccountAction", Needs::site, Shown::gitSite},
        },
        {
            {Kind::showBackups, QT_TRANSLATE_NOOP("QMenu", "Sicherungen im Dateimanager zeigen"), "showBackupsAction", Needs::site, Shown::folderSite},
        },
    };
    return table;
}

} // namespace

void fill(QMenu *menu, const SiteModel *model, bool shortcuts, const Perform &perform, const CanPerform &canPerform)
{
    menu->clear();
    // clear() leaves the submenus of the last filling behind, with their
    // connections: they go, so each filling has one.
    for (QMenu *old : menu->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly))
        delete old;
    const bool siteOpen = model && model->root().has_value();
    const auto can = [&](Kind kind) { return canPerform ? canPerform(kind) : ContentView::canPerform(kind); };
    const auto present = [&](const Item &item) {
        if (!can(item.kind))
            return false;
        switch (item.shown) {
        case Shown::always:
            return true;
        case Shown::gitSite:
            return siteOpen && model->mode() == SiteMode::Git;
        case Shown::folderSite:
            return siteOpen && model->mode() == SiteMode::Folder;
        }
        return false;
    };

    bool groupStarted = false;
    const auto startGroup = [&] {
        if (!groupStarted && !menu->isEmpty())
            menu->addSeparator();
        groupStarted = true;
    };

    for (const std::vector<Item> &group : groups()) {
        groupStarted = false;
        for (const Item &item : group) {
            if (item.kind == Kind::checkEnvironment && SingleWindows::isDeclared(SingleWindows::components)) {
                // The component library is a window of the application, open
                // also without a main window.
                startGroup();
                QAction *library = menu->addAction(QMenu::tr("Komponenten-Bibliothek"));
                library->setObjectName(QStringLiteral("componentLibraryAction"));
                QObject::connect(library, &QAction::triggered, menu,
                                 [menu] { SingleWindows::open(SingleWindows::components, menu->parentWidget()); });
            }
            if (present(item)) {
                startGroup();
                QAction *action = menu->addAction(QMenu::tr(item.title));
                action->setObjectName(QString::fromLatin1(item.objectName));
                action->setEnabled(item.needs == Needs::model ? model != nullptr : siteOpen);
                if (shortcuts && item.kind == Kind::openFolder)
                    action->setShortcut(QKeySequence::Open);
                const WebsiteAction chosen = WebsiteAction::of(item.kind);
                QObject::connect(action, &QAction::triggered, menu, [perform, chosen] { perform(chosen); });
            }
            if (item.kind == Kind::openFolder && can(Kind::openRecent)) {
                startGroup();
                QMenu *recent = menu->addMenu(QMenu::tr("Zuletzt geöffnet"));
                recent->setObjectName(QStringLiteral("recentSitesMenu"));
                RecentSitesMenu::fill(recent, model, perform);
            }
        }
    }
}

} // namespace Ravelsund::WebsiteMenu

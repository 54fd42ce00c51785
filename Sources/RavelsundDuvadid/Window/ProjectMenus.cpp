#include "Window/ProjectMenus.h"

#include "Platform/Workspace.h"
#include "Model/SiteModel.h"
#include "Model/ProjectFiles/SiteProjectFiles.h"
#include "Window/WindowViewState.h"

#include <QCoreApplication>
#include <QMenu>

namespace Ravelsund::ProjectMenus {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ProjectMenus", text);
}

// An item that opens one of the window's sheets: disabled, with the reason,
// while the window has no such sheet.
QAction *sheetItem(QMenu *menu, const QString &text, const WindowViewState &state, WindowViewState::Sheet sheet)
{
    QAction *action = menu->addAction(text);
    if (!state.canPresent(sheet)) {
        action->setEnabled(false);
        action->setToolTip(WindowViewState::unavailableReason());
        menu->setToolTipsVisible(true);
    }
    return action;
}

} // namespace

std::optional<QString> folderPath(const SiteModel &model, const SidebarItem &item)
{
    switch (item.kind) {
    case SidebarItem::Kind::Folder: {
        const QString base = model.source(item.name).base;
        return base.isEmpty() ? item.folder : base + u'/' + item.folder;
    }
    case SidebarItem::Kind::Collection:
    case SidebarItem::Kind::CollectionInfo:
        return model.source(item.name).base;
    case SidebarItem::Kind::Project:
        return item.name;
    default:
        return std::nullopt;
    }
}

void revealFolder(const SiteModel &model, const QString &path)
{
    std::optional<QString> target = model.project()->projectFileURL(path.isEmpty() ? QStringLiteral(".") : path);
    if (!target)
        target = model.root();
    if (target)
        Workspace::shared().revealFiles({*target});
}

void addFolderItems(QMenu *menu, SiteModel &model, WindowViewState &state, const SidebarItem &item)
{
    const std::optional<QString> path = folderPath(model, item);
    if (!path)
        return;
    QAction *newFile = sheetItem(menu, tr("Neue Datei hier …"), state, WindowViewState::Sheet::NewFile);
    QObject::connect(newFile, &QAction::triggered, &state, [&state, folder = *path] { state.setNewFileFolder(folder); });
    QAction *reveal = menu->addAction(tr("Im Dateimanager zeigen"));
    QObject::connect(reveal, &QAction::triggered, &model, [&model, folder = *path] { revealFolder(model, folder); });
}

void addChangeItems(QMenu *menu, SiteModel &model, WindowViewState &state, const QString &path)
{
    if (path.isEmpty())
        return;
    menu->addSeparator();
    const bool allowed = model.project()->canChangeProjectFiles();
    QAction *rename = sheetItem(menu, tr("Umbenennen …"), state, WindowViewState::Sheet::Rename);
    QObject::connect(rename, &QAction::triggered, &state, [&state, path] { state.setRenamePath(path); });
    QAction *remove = sheetItem(menu, tr("In den Papierkorb legen …"), state, WindowViewState::Sheet::Delete);
    remove->setProperty("destructive", true);
    QObject::connect(remove, &QAction::triggered, &state, [&state, path] { state.setDeletePath(path); });
    if (!allowed) {
        rename->setEnabled(false);
        remove->setEnabled(false);
        QAction *note = menu->addAction(tr("Umbenennen und Löschen nur bei Websites aus Git"));
        note->setEnabled(false);
    }
}

} // namespace Ravelsund::ProjectMenus

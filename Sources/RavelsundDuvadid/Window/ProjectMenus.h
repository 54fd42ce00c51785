#pragma once

#include "Model/Lists/SidebarItem.h"

#include <QString>

#include <optional>

class QMenu;

namespace Ravelsund {

class SiteModel;
class WindowViewState;

// The context-menu items of folders and project items, shared by the
// sidebar and the project file list.
namespace ProjectMenus {

// The site-relative folder of a sidebar row: a collection's base folder (with
// the folder inside it), a project folder; nothing for other rows.
std::optional<QString> folderPath(const SiteModel &model, const SidebarItem &item);

// Shows a site-relative folder in the file manager ("" is the site folder),
// falling back to the site folder; nothing without either.
void revealFolder(const SiteModel &model, const QString &path);

// "Neue Datei hier …" and "Im Dateimanager zeigen" for the row's folder; nothing
// for rows without one.
void addFolderItems(QMenu *menu, SiteModel &model, WindowViewState &state, const SidebarItem &item);

// A divider, "Umbenennen …", "In den Papierkorb legen …" and, while project
// files cannot be changed, the note why; nothing for the site folder itself.
void addChangeItems(QMenu *menu, SiteModel &model, WindowViewState &state, const QString &path);

} // namespace ProjectMenus
} // namespace Ravelsund

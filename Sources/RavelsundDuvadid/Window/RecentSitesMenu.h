#pragma once

#include "Model/WebsiteAction.h"

#include <QStringList>

#include <functional>

class QMenu;

namespace Ravelsund {

class SiteModel;

// The submenu "Zuletzt geöffnet": the recently opened site folders that
// still exist, each handed to a window as `openRecent`, and "Liste löschen".
namespace RecentSitesMenu {

// The stored folders that exist now, in stored order.
QStringList recentPaths();

// Fills `menu` (its old items go). Without a model the whole submenu is
// disabled; the folder the model has open as a plain folder is disabled.
void fill(QMenu *menu, const SiteModel *model, const std::function<void(const WebsiteAction &)> &perform);

} // namespace RecentSitesMenu

} // namespace Ravelsund

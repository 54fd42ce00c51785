#pragma once

#include "Model/WebsiteAction.h"

#include <functional>

class QMenu;

namespace Ravelsund {

class SiteModel;

// The items of the Website menu, in the menu bar (with shortcuts) and in
// each window's toolbar (without): open a folder, the recent sites, and for
// a site open as a plain folder its backups.
namespace WebsiteMenu {

// Fills `menu` (its old items go) for a window's model, or for none.
void fill(QMenu *menu, const SiteModel *model, bool shortcuts,
          const std::function<void(const WebsiteAction &)> &perform);

} // namespace WebsiteMenu

} // namespace Ravelsund

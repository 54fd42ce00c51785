#pragma once

#include "Model/WebsiteAction.h"

#include <functional>

class QMenu;

namespace Ravelsund {

class SiteModel;

// The items of the Website menu, in the menu bar (with shortcuts) and in
// each window's toolbar (without): set up, create, clone or open a site, the
// recent sites, the commands on the open site, and by the site's mode its
// account or its backups. An item is there only when the window can carry
// out its command.
namespace WebsiteMenu {

using Perform = std::function<void(const WebsiteAction &)>;
using CanPerform = std::function<bool(WebsiteAction::Kind)>;

// Fills `menu` (its old items go) for a window's model, or for none.
// `canPerform` says which commands the window carries out (the window's own
// rule unless given).
void fill(QMenu *menu, const SiteModel *model, bool shortcuts, const Perform &perform,
          const CanPerform &canPerform = {});

} // namespace WebsiteMenu

} // namespace Ravelsund

#pragma once

#include "SiteStructure/SitePageNode.h"

#include <QString>
#include <Qt>

namespace Ravelsund::PageRow {

// What a row of the page tree shows, derived from its node and page alone.

// Item roles of the page tree's rows (besides the display text, the tooltip
// and the accessible text).
enum Role : int {
    Symbol = Qt::UserRole + 1, // QString: the symbol at the leading edge
    Detail,                    // QString: the second line, empty for a folder
    Badge,                     // QString: the badge text, empty for none
    HasPage,                   // bool: a page opens on click (else a folder)
    NodeID,                    // QString: the node's id
};

// The symbol of the page's origin.
QString symbol(const SitePage &page);
// "Startseite" for "/", else the page's title or the node's name.
QString title(const SitePageNode &node, const SitePage &page);
// The line below the title: where the page comes from.
QString detail(const SitePage &page);
// The tooltip: the address and at most one explanation.
QString help(const SitePage &page);
// "Entwurf" for a draft entry, else "nicht im Build" for a page the build
// left out, else nothing.
QString badge(const SitePage &page);

} // namespace Ravelsund::PageRow

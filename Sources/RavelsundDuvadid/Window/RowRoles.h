#pragma once

#include <Qt>

namespace Ravelsund::RowRoles {

// Item roles shared by the sidebar and the lists of the main window.
enum : int {
    Symbol = Qt::UserRole + 1, // QString: the system symbol of the row
    Count,                     // qsizetype: the badge; 0 shows none
    Secondary,                 // bool: drawn in the secondary style
    Section,                   // bool: a section header, not selectable
    Dot,                       // bool: the blue "changed, not published" dot
    Subtitle,                  // QString: the second line of a row
    Badge,                     // QString: the symbol of a trailing badge
};

} // namespace Ravelsund::RowRoles

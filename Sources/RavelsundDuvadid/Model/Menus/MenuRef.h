#pragma once

#include <QHash>
#include <QString>

namespace Ravelsund {

// A navigation menu of the site: the entry (of a data-file collection whose
// entries hold menu trees) that holds it.
struct MenuRef
{
    QString id; // the entry's relativePath
    QString collection;
    QString title;

    friend bool operator==(const MenuRef &, const MenuRef &) = default;
};

inline size_t qHash(const MenuRef &menu, size_t seed = 0)
{
    return qHashMulti(seed, menu.id, menu.collection, menu.title);
}

} // namespace Ravelsund

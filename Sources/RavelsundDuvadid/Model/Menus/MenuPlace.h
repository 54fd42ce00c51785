#pragma once

#include "Model/Menus/MenuRef.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace Ravelsund {

// A node of a menu tree, or the top level of a menu (empty path), with the
// text that names it ("Hauptmenü › News").
struct MenuPlace
{
    MenuRef menu;
    std::vector<int> path;
    QString trail;

    // The menu's id, "/" and the path's indices joined by ".":
    // "src/data/menus.json#main/0.2"; the top level ends in "/".
    QString id() const
    {
        QStringList indices;
        for (const int index : path)
            indices << QString::number(index);
        return menu.id + u'/' + indices.join(u'.');
    }

    friend bool operator==(const MenuPlace &, const MenuPlace &) = default;
};

inline size_t qHash(const MenuPlace &place, size_t seed = 0)
{
    return qHashMulti(seed, place.id(), place.trail);
}

} // namespace Ravelsund

#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace Ravelsund {

// What the sidebar has selected: a collection's entry list, one folder of a
// collection, the project trash, the project files at a folder, the media
// library, a collection's overview, or the page tree.
struct SidebarItem
{
    enum class Kind { Collection, Folder, Trash, Project, Media, CollectionInfo, Pages };

    Kind kind = Kind::Collection;
    // Collection name (Collection, Folder, CollectionInfo) or the project
    // folder relative to the site ("" for the top).
    QString name;
    // The folder inside the collection (Folder only).
    QString folder;

    static SidebarItem collection(QString name) { return {Kind::Collection, std::move(name), {}}; }
    static SidebarItem inFolder(QString collection, QString folder)
    {
        return {Kind::Folder, std::move(collection), std::move(folder)};
    }
    static SidebarItem trash() { return {Kind::Trash, {}, {}}; }
    static SidebarItem project(QString folder) { return {Kind::Project, std::move(folder), {}}; }
    static SidebarItem media() { return {Kind::Media, {}, {}}; }
    static SidebarItem collectionInfo(QString name) { return {Kind::CollectionInfo, std::move(name), {}}; }
    static SidebarItem pages() { return {Kind::Pages, {}, {}}; }

    // The collection the item belongs to: a collection's or folder's name,
    // "__papierkorb" for the trash, nothing for every other item.
    std::optional<QString> selectedCollection() const;
    // The folder of a folder item, "" for every other item.
    QString selectedFolder() const { return kind == Kind::Folder ? folder : QString(); }

    friend bool operator==(const SidebarItem &, const SidebarItem &) = default;
};

inline size_t qHash(const SidebarItem &item, size_t seed = 0)
{
    return qHashMulti(seed, int(item.kind), item.name, item.folder);
}

inline std::optional<QString> SidebarItem::selectedCollection() const
{
    switch (kind) {
    case Kind::Collection:
    case Kind::Folder:
        return name;
    case Kind::Trash:
        return QStringLiteral("__papierkorb");
    default:
        return std::nullopt;
    }
}

} // namespace Ravelsund

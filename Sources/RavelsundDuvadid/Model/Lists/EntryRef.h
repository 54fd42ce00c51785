#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace Ravelsund {

// One entry of an open site as the lists show it. relativePath is the
// identity: the site-relative file path, or for an entry inside a shared data
// file that file's path, "#" and the entry's identifier. The project trash
// lists its files under the collection "__papierkorb".
struct EntryRef
{
    QString collection;
    QString relativePath;
    QString title;
    std::optional<QString> slug;
    bool changed = false;
    // Why the file could not be read; nothing for a file that reads.
    std::optional<QString> unreadable;

    const QString &id() const { return relativePath; }

    friend bool operator==(const EntryRef &, const EntryRef &) = default;
};

inline size_t qHash(const EntryRef &entry, size_t seed = 0)
{
    return qHashMulti(seed, entry.collection, entry.relativePath, entry.title, entry.slug.value_or(QString()),
                      entry.slug.has_value(), entry.changed,
                      entry.unreadable.value_or(QString()));
}

} // namespace Ravelsund

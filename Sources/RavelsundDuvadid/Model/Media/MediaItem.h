#pragma once

#include <QHash>
#include <QString>
#include <optional>

namespace Ravelsund {

// One media file as the media views show it: its site path, where it lies on
// disk, and for a public file the address exactly as the entry writes it.
struct MediaItem
{
    QString path;
    QString url;
    std::optional<QString> absoluteRef;

    const QString &id() const { return path; }
    friend bool operator==(const MediaItem &, const MediaItem &) = default;
};

inline size_t qHash(const MediaItem &item, size_t seed = 0)
{
    seed = ::qHash(item.path, seed);
    seed = ::qHash(item.url, seed);
    return ::qHash(item.absoluteRef.value_or(QString()), seed ^ size_t(item.absoluteRef.has_value()));
}

} // namespace Ravelsund

#pragma once

#include <QString>
#include <optional>
#include <variant>

namespace Ravelsund {

// One page of the site: its URL (also its identity), title, origin and
// whether the last trial build produced it.
struct SitePage
{
    struct File // a page file
    {
        QString path;
        friend bool operator==(const File &, const File &) = default;
    };
    struct Entry // a collection entry
    {
        QString collection;
        QString path;
        bool draft = false;
        friend bool operator==(const Entry &, const Entry &) = default;
    };
    struct Dynamic // a dynamic route no known URL fills
    {
        QString file;
        friend bool operator==(const Dynamic &, const Dynamic &) = default;
    };
    struct Derived // a built page whose source was found by its text
    {
        QString file;
        friend bool operator==(const Derived &, const Derived &) = default;
    };
    struct Built // only in the build output
    {
        friend bool operator==(const Built &, const Built &) = default;
    };
    using Kind = std::variant<File, Entry, Dynamic, Derived, Built>;

    enum class BuildState { unknown, built, notBuilt };

    QString url;
    std::optional<QString> title;
    Kind kind;
    BuildState build = BuildState::unknown;

    const QString &id() const { return url; }

    friend bool operator==(const SitePage &, const SitePage &) = default;
};

size_t qHash(const SitePage &page, size_t seed = 0);

} // namespace Ravelsund

#pragma once

#include <QString>
#include <optional>
#include <variant>

namespace Ravelsund {

// One problem with a link in an entry: where it stands, the link as written,
// what is wrong and, for body links, the line.
struct LinkFinding
{
    struct Missing
    {
        std::optional<QString> suggestion;
        friend bool operator==(const Missing &, const Missing &) = default;
    };
    struct TrailingSlash
    {
        QString expected;
        friend bool operator==(const TrailingSlash &, const TrailingSlash &) = default;
    };
    // The same target as the element with this 0-based index in the same list.
    struct Duplicate
    {
        int of = 0;
        friend bool operator==(const Duplicate &, const Duplicate &) = default;
    };
    // A relative file that does not exist; resolved is the site path the link
    // leads to (or "außerhalb der Site").
    struct MissingFile
    {
        QString resolved;
        std::optional<QString> suggestion;
        friend bool operator==(const MissingFile &, const MissingFile &) = default;
    };
    struct Draft
    {
        friend bool operator==(const Draft &, const Draft &) = default;
    };
    using Kind = std::variant<Missing, TrailingSlash, Duplicate, MissingFile, Draft>;

    // Pointer into the entry data ("/links/2/href"); empty for body links.
    QString path;
    QString link;
    Kind kind;
    std::optional<int> line;

    // The top-level field the link belongs to; nothing for body links.
    std::optional<QString> field() const;
    // Missing files are errors; everything else is a note.
    bool isError() const;
    // The German text shown under the field or above the line.
    QString message() const;

    friend bool operator==(const LinkFinding &, const LinkFinding &) = default;
};

} // namespace Ravelsund

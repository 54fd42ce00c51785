#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace Ravelsund {

// One Astro component as its text describes it: name, summary, props,
// imports and the content collections it reads.
struct ComponentInfo
{
    struct Prop
    {
        QString name;
        QString type; // as written
        bool optional = false;
        // The default where Astro.props is destructured, as written.
        std::optional<QString> defaultValue;
        std::optional<QString> doc;

        friend bool operator==(const Prop &, const Prop &) = default;
    };

    struct Import
    {
        QString specifier;
        // The names asked for in braces; empty for default, namespace,
        // type-only and side-effect imports.
        QStringList names;

        friend bool operator==(const Import &, const Import &) = default;
    };

    QString path; // relative to its component tree
    QString name;
    std::optional<QString> summary;
    std::vector<Prop> props;
    std::vector<Import> imports;
    QStringList collections; // unique, ascending
    // Parts of the Props declaration that cannot be read (named types,
    // unions), as written on one line; empty when all of it was read.
    QStringList unreadProps;

    friend bool operator==(const ComponentInfo &, const ComponentInfo &) = default;
};

} // namespace Ravelsund

#pragma once

#include "ProjectModel/Field.h"

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace Ravelsund {

// What an Astro layout expects: its props (name, whether required, a coarse
// type), whether it renders a <slot />, and whether its props are a
// collection entry's data. Read from the text alone; nothing is compiled.
struct LayoutProps
{
    struct PropType
    {
        enum class Kind { Other, String, Number, Boolean, Date, Image, Array };
        Kind kind = Kind::Other;
        QString text; // the TypeScript text of Other

        static PropType other(QString text) { return {Kind::Other, std::move(text)}; }
        static PropType of(Kind kind) { return {kind, {}}; }

        // The German name shown beside a prop; Other shows its text.
        QString label() const;
        // The coarse type of a TypeScript type text.
        static PropType parse(const QString &typeScript);
        // The type a collection field gives a prop; nothing for objects,
        // dictionaries, references and unknown kinds.
        static std::optional<PropType> fromField(const Field &field, bool isImage);

        friend bool operator==(const PropType &, const PropType &) = default;
    };

    struct Prop
    {
        QString name;
        // Not stated: only seen in use.
        std::optional<bool> required;
        std::optional<PropType> type;

        friend bool operator==(const Prop &, const Prop &) = default;
    };

    std::vector<Prop> props;
    bool hasSlot = false;
    std::optional<QString> collectionData;

    // The names of the props whose required is true, in order.
    QStringList requiredNames() const;

    // Reads a layout's text. fields: collection name to its fields; images:
    // collection name to the names of its image fields.
    static LayoutProps parse(const QString &text, const std::map<QString, std::vector<Field>> &fields,
                             const std::map<QString, std::set<QString>> &images);

    // A German warning when the field does not fit the prop, else nothing.
    static std::optional<QString> mismatch(const Prop &prop, const Field &field, bool isImage);

    // Whether a field's values can be handed to the prop, as far as the
    // prop's type tells: a prop of unstated type, or of a type this reading
    // cannot judge (any, unknown, keyof, an indexed type), takes every field;
    // one of a known kind takes the fields of that kind; one of a named or
    // literal object type takes the fields whose values are objects. A field
    // of unknown kind is always taken.
    static bool fits(const Prop &prop, const Field &field, bool isImage);
    // The German name of a field's type, as the sheet names fields it does
    // not offer ("Text", "Objekt", …).
    static QString fieldTypeLabel(const Field &field, bool isImage);

    // The members of a type literal's body, cut at top-level ";", "," and
    // line feeds.
    static QStringList members(const QString &body);

    friend bool operator==(const LayoutProps &, const LayoutProps &) = default;
};

} // namespace Ravelsund

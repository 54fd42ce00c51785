/*
 * Builds, prints and compares the nested description of a field's type. The factories set the tag
 * and just the member that goes with it: texts, one element or a field list. describe() and
 * operator== switch on the tag and recurse through that member, so they depend on the factories
 * having filled it.
 */
#include "ProjectModel/FieldKind.h"

#include "ProjectModel/Field.h"

namespace Ravelsund {

FieldKind FieldKind::choice(QStringList options)
{
    FieldKind kind(Tag::Choice);
    kind.m_texts = std::move(options);
    return kind;
}

FieldKind FieldKind::list(FieldKind item)
{
    FieldKind kind(Tag::List);
    // Lists and dictionaries can only be made with an element, which is why describe() and
    // operator== dereference m_element without a null test.
    kind.m_element = std::make_shared<const FieldKind>(std::move(item));
    return kind;
}

FieldKind FieldKind::object(std::vector<Field> fields)
{
    FieldKind kind(Tag::Object);
    kind.m_fields = std::make_shared<const std::vector<Field>>(std::move(fields));
    return kind;
}

FieldKind FieldKind::dictionary(FieldKind value)
{
    FieldKind kind(Tag::Dictionary);
    kind.m_element = std::make_shared<const FieldKind>(std::move(value));
    return kind;
}

FieldKind FieldKind::unknown(QString reason)
{
    FieldKind kind(Tag::Unknown);
    kind.m_texts = QStringList{std::move(reason)};
    return kind;
}

const std::vector<Field> &FieldKind::fields() const
{
    // Static, so that the returned reference stays valid for kinds that are not objects.
    static const std::vector<Field> none;
    return m_fields ? *m_fields : none;
}

QString FieldKind::describe() const
{
    switch (m_tag) {
    case Tag::Text:
        return QStringLiteral("text");
    case Tag::Number:
        return QStringLiteral("number");
    case Tag::Integer:
        return QStringLiteral("integer");
    case Tag::Boolean:
        return QStringLiteral("boolean");
    case Tag::Date:
        return QStringLiteral("date");
    case Tag::Reference:
        return QStringLiteral("reference");
    case Tag::Choice:
        return QStringLiteral("choice(%1)").arg(m_texts.join(QStringLiteral(", ")));
    case Tag::List:
        return QStringLiteral("list(%1)").arg(m_element->describe());
    case Tag::Dictionary:
        return QStringLiteral("dictionary(%1)").arg(m_element->describe());
    case Tag::Object: {
        QStringList parts;
        for (const Field &field : fields())
            parts << field.name + QStringLiteral(": ") + field.kind.describe();
        // A nested example is "object{tags: list(text), size: number}". Only names and kinds
        // appear, not whether a field is required.
        return QStringLiteral("object{%1}").arg(parts.join(QStringLiteral(", ")));
    }
    case Tag::Unknown:
        return QStringLiteral("unknown(%1)").arg(reason());
    }
    return QString();
}

bool operator==(const FieldKind &a, const FieldKind &b)
{
    if (a.m_tag != b.m_tag)
        return false;
    switch (a.m_tag) {
    case FieldKind::Tag::Choice:
        return a.m_texts == b.m_texts;
    case FieldKind::Tag::Unknown:
        // Compared through reason(), which also copes with a default-constructed kind, whose
        // m_texts is empty.
        return a.reason() == b.reason();
    case FieldKind::Tag::List:
    case FieldKind::Tag::Dictionary:
        // The pointed-to kinds are compared, not the pointers, so two lists built separately can
        // be equal.
        return *a.m_element == *b.m_element;
    case FieldKind::Tag::Object:
        return a.fields() == b.fields();
    default:
        return true;
    }
}

} // namespace Ravelsund

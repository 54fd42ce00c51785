#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace Ravelsund {

struct Field;

// What the value of a schema field is. Lists and dictionaries hold their
// item kind and objects their fields by shared, immutable reference, so kinds
// nest to any depth and copy cheaply.
class FieldKind
{
public:
    enum class Tag { Text, Number, Integer, Boolean, Date, Reference, Choice, List, Object, Dictionary, Unknown };

    static FieldKind text() { return FieldKind(Tag::Text); }
    static FieldKind number() { return FieldKind(Tag::Number); }
    static FieldKind integer() { return FieldKind(Tag::Integer); }
    static FieldKind boolean() { return FieldKind(Tag::Boolean); }
    static FieldKind date() { return FieldKind(Tag::Date); }
    static FieldKind reference() { return FieldKind(Tag::Reference); }
    static FieldKind choice(QStringList options);
    static FieldKind list(FieldKind item);
    static FieldKind object(std::vector<Field> fields);
    static FieldKind dictionary(FieldKind value);
    // reason: a few words on why the kind is not known ("ohne type", "anyOf").
    static FieldKind unknown(QString reason);

    FieldKind() = default; // unknown without a reason
    Tag tag() const { return m_tag; }

    // The options of a choice, else empty.
    const QStringList &choices() const { return m_texts; }
    // The reason of an unknown kind, else empty.
    QString reason() const { return m_tag == Tag::Unknown && !m_texts.isEmpty() ? m_texts.first() : QString(); }
    // The item kind of a list or the value kind of a dictionary, else nullptr.
    const FieldKind *element() const { return m_element.get(); }
    // The fields of an object, else empty.
    const std::vector<Field> &fields() const;

    // A short text form for messages and test output, such as
    // "list(object{label: text, href: text})".
    QString describe() const;

    friend bool operator==(const FieldKind &a, const FieldKind &b);

private:
    explicit FieldKind(Tag tag) : m_tag(tag) {}

    Tag m_tag = Tag::Unknown;
    QStringList m_texts; // choices, or the one reason of unknown
    std::shared_ptr<const FieldKind> m_element;
    std::shared_ptr<const std::vector<Field>> m_fields;
};

} // namespace Ravelsund

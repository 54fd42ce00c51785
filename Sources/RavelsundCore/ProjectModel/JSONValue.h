#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <variant>
#include <vector>

class QJsonValue;

namespace Ravelsund {

// The one JSON value of the system: null, bool, number (always a double),
// string, array or object. Equality is structural; object members have no
// order (the map below keeps them sorted only so output is reproducible).
class JSONValue
{
public:
    enum class Kind { Null, Bool, Number, String, Array, Object };
    using Array = std::vector<JSONValue>;
    using Object = std::map<QString, JSONValue>;

    JSONValue() = default;
    JSONValue(std::nullptr_t) {}
    JSONValue(bool value) : m_value(value) {}
    JSONValue(double value) : m_value(value) {}
    JSONValue(int value) : m_value(double(value)) {}
    JSONValue(qint64 value) : m_value(double(value)) {}
    JSONValue(const QString &value) : m_value(value) {}
    JSONValue(const char *value) : m_value(QString::fromUtf8(value)) {}
    JSONValue(Array value) : m_value(std::move(value)) {}
    JSONValue(Object value) : m_value(std::move(value)) {}

    Kind kind() const { return Kind(m_value.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    bool isBool() const { return kind() == Kind::Bool; }
    bool isNumber() const { return kind() == Kind::Number; }
    bool isString() const { return kind() == Kind::String; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isObject() const { return kind() == Kind::Object; }

    // The payload of a bool; false for every other alternative.
    bool toBool() const;

    // The member under key when this is an object that has it, else nothing.
    std::optional<JSONValue> operator[](const QString &key) const;
    // The same without a copy: nullptr when there is no such member.
    const JSONValue *find(const QString &key) const;

    const Array *arrayValue() const { return std::get_if<Array>(&m_value); }
    const Object *objectValue() const { return std::get_if<Object>(&m_value); }
    Array *arrayValue() { return std::get_if<Array>(&m_value); }
    Object *objectValue() { return std::get_if<Object>(&m_value); }
    std::optional<QString> stringValue() const;
    std::optional<double> numberValue() const;

    // The title under which entry data is listed, in the order title, titel,
    // name, label; per-language objects are resolved with the given tags,
    // then "de" and "en".
    std::optional<QString> displayTitle(const QStringList &languages) const;

    // Reads a whole JSON text (any value at the top). Throws JSONError.
    static JSONValue parse(const QByteArray &json);
    static std::optional<JSONValue> tryParse(const QByteArray &json);
    static JSONValue fromQJsonValue(const QJsonValue &value);
    QJsonValue toQJsonValue() const;

    // Writes JSON text. Whole numbers below 10^15 in magnitude are written as
    // integers, everything else in the shortest form that reads back to the
    // same double. Throws JSONError for a number that is not finite.
    QByteArray toJson(bool pretty = false) const;

    friend bool operator==(const JSONValue &a, const JSONValue &b);

private:
    void write(QByteArray &out, bool pretty, int depth) const;

    std::variant<std::monostate, bool, double, QString, Array, Object> m_value;
};

size_t qHash(const JSONValue &value, size_t seed = 0);

// JSON text of a string, total: every QString (even with lone surrogates)
// gives valid JSON.
QByteArray jsonQuoted(const QString &text);
// JSON text of a number under the integer rule above. Throws for NaN/inf.
QByteArray jsonNumber(double value);

} // namespace Ravelsund

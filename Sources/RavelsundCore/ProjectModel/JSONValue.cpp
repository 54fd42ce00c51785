#include "ProjectModel/JSONValue.h"

#include "Foundation/TextOrder.h"
#include "ProjectModel/JSONError.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Ravelsund {

bool JSONValue::toBool() const
{
    const bool *value = std::get_if<bool>(&m_value);
    return value && *value;
}

const JSONValue *JSONValue::find(const QString &key) const
{
    const Object *object = objectValue();
    if (!object)
        return nullptr;
    const auto it = object->find(key);
    return it == object->end() ? nullptr : &it->second;
}

std::optional<JSONValue> JSONValue::operator[](const QString &key) const
{
    if (const JSONValue *member = find(key))
        return *member;
    return std::nullopt;
}

std::optional<QString> JSONValue::stringValue() const
{
    if (const QString *text = std::get_if<QString>(&m_value))
        return *text;
    return std::nullopt;
}

std::optional<double> JSONValue::numberValue() const
{
    if (const double *number = std::get_if<double>(&m_value))
        return *number;
    return std::nullopt;
}

std::optional<QString> JSONValue::displayTitle(const QStringList &languages) const
{
    QStringList codes;
    for (const QString &tag : languages)
        codes << tag.left(2).toLower();
    codes << QStringLiteral("de") << QStringLiteral("en");

    const Object *object = objectValue();
    if (!object || object->empty())
        return std::nullopt;

    auto nonEmptyString = [](const JSONValue &value) -> std::optional<QString> {
        if (const QString *text = std::get_if<QString>(&value.m_value); text && !text->isEmpty())
            return *text;
        return std::nullopt;
    };

    for (const char *key : {"title", "titel", "name", "label"}) {
        const JSONValue *value = find(QString::fromLatin1(key));
        if (!value)
            continue;
        if (auto text = nonEmptyString(*value))
            return text;
        const Object *perLanguage = value->objectValue();
        if (!perLanguage)
            continue;
        for (const QString &code : codes) {
            const auto it = perLanguage->find(code);
            if (it != perLanguage->end()) {
                if (auto text = nonEmptyString(it->second))
                    return text;
            }
        }
        std::vector<QString> keys;
        for (const auto &[k, v] : *perLanguage)
            keys.push_back(k);
        std::sort(keys.begin(), keys.end(), TextOrder::codePointLess);
        for (const QString &k : keys) {
            if (auto text = nonEmptyString(perLanguage->at(k)))
                return text;
        }
    }
    return std::nullopt;
}

JSONValue JSONValue::fromQJsonValue(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return JSONValue(value.toBool());
    case QJsonValue::Double:
        return JSONValue(value.toDouble());
    case QJsonValue::String:
        return JSONValue(value.toString());
    case QJsonValue::Array: {
        Array array;
        const QJsonArray source = value.toArray();
        array.reserve(source.size());
        for (const QJsonValue &element : source)
            array.push_back(fromQJsonValue(element));
        return JSONValue(std::move(array));
    }
    case QJsonValue::Object: {
        Object object;
        const QJsonObject source = value.toObject();
        for (auto it = source.begin(); it != source.end(); ++it)
            object.emplace(it.key(), fromQJsonValue(it.value()));
        return JSONValue(std::move(object));
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return JSONValue();
}

QJsonValue JSONValue::toQJsonValue() const
{
    switch (kind()) {
    case Kind::Null:
        return QJsonValue(QJsonValue::Null);
    case Kind::Bool:
        return QJsonValue(std::get<bool>(m_value));
    case Kind::Number:
        return QJsonValue(std::get<double>(m_value));
    case Kind::String:
        return QJsonValue(std::get<QString>(m_value));
    case Kind::Array: {
        QJsonArray array;
        for (const JSONValue &element : std::get<Array>(m_value))
            array.append(element.toQJsonValue());
        return array;
    }
    case Kind::Object: {
        QJsonObject object;
        for (const auto &[key, member] : std::get<Object>(m_value))
            object.insert(key, member.toQJsonValue());
        return object;
    }
    }
    return {};
}

namespace {

// Qt's reader drops a U+FEFF that starts a string (it takes it for a byte
// order mark), but keeps the escaped form. The text with every U+FEFF inside
// a string written as "\ufeff", so that strings come back as written; the
// same text when it holds none.
QByteArray withEscapedByteOrderMarks(const QByteArray &json)
{
    static const QByteArray mark("\xEF\xBB\xBF");
    if (!json.contains(mark))
        return json;
    QByteArray out;
    out.reserve(json.size() + 16);
    bool inString = false;
    const qsizetype n = json.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = json[i];
        if (inString && c == '\\' && i + 1 < n) {
            out += c;
            out += json[++i];
            continue;
        }
        if (c == '"')
            inString = !inString;
        if (inString && c == '\xEF' && i + 2 < n && json[i + 1] == '\xBB' && json[i + 2] == '\xBF') {
            out += "\\ufeff";
            i += 2;
            continue;
        }
        out += c;
    }
    return out;
}

} // namespace

JSONValue JSONValue::parse(const QByteArray &json)
{
    // QJsonDocument only takes arrays and objects at the top; wrapping the text
    // in an array lets any value stand there.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson("[" + withEscapedByteOrderMarks(json) + "\n]", &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1) {
        const QString reason =
            error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("genau ein Wert erwartet");
        throw JSONError(QStringLiteral("Ungültiges JSON: %1").arg(reason));
    }
    return fromQJsonValue(document.array().at(0));
}

std::optional<JSONValue> JSONValue::tryParse(const QByteArray &json)
{
    try {
        return parse(json);
    } catch (const JSONError &) {
        return std::nullopt;
    }
}

QByteArray jsonNumber(double value)
{
    if (!std::isfinite(value))
        throw JSONError(QStringLiteral("Die Zahl %1 lässt sich nicht als JSON schreiben").arg(value));
    if (value == std::nearbyint(value) && std::fabs(value) < 1e15)
        return QByteArray::number(qint64(value)); // -0 becomes 0 here
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QByteArray(buffer, result.ptr - buffer);
}

QByteArray jsonQuoted(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() + text.size() / 8 + 2);
    out += '"';
    static const char hex[] = "0123456789abcdef";
    auto escapeUnit = [&](char16_t unit) {
        out += "\\u";
        out += hex[(unit >> 12) & 0xF];
        out += hex[(unit >> 8) & 0xF];
        out += hex[(unit >> 4) & 0xF];
        out += hex[unit & 0xF];
    };
    // Characters are written as UTF-8 in place: one step per unit, no
    // temporary text per character (entry texts of 100 KB pass here).
    auto put = [&](char32_t code) {
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    };
    const char16_t *units = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = units[i];
        switch (unit) {
        case u'"':
            out += "\\\"";
            continue;
        case u'\\':
            out += "\\\\";
            continue;
        case u'\n':
            out += "\\n";
            continue;
        case u'\r':
            out += "\\r";
            continue;
        case u'\t':
            out += "\\t";
            continue;
        case u'\b':
            out += "\\b";
            continue;
        case u'\f':
            out += "\\f";
            continue;
        default:
            break;
        }
        if (unit < 0x20) {
            escapeUnit(unit);
        } else if (QChar::isHighSurrogate(unit) && i + 1 < n && QChar::isLowSurrogate(units[i + 1])) {
            put(QChar::surrogateToUcs4(unit, units[i + 1]));
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            escapeUnit(unit); // a lone half of a pair: still valid JSON text
        } else {
            put(unit);
        }
    }
    out += '"';
    return out;
}

void JSONValue::write(QByteArray &out, bool pretty, int depth) const
{
    auto newline = [&](int level) {
        if (!pretty)
            return;
        out += '\n';
        out += QByteArray(level * 2, ' ');
    };
    switch (kind()) {
    case Kind::Null:
        out += "null";
        break;
    case Kind::Bool:
        out += std::get<bool>(m_value) ? "true" : "false";
        break;
    case Kind::Number:
        out += jsonNumber(std::get<double>(m_value));
        break;
    case Kind::String:
        out += jsonQuoted(std::get<QString>(m_value));
        break;
    case Kind::Array: {
        const Array &array = std::get<Array>(m_value);
        out += '[';
        bool first = true;
        for (const JSONValue &element : array) {
            if (!first)
                out += ',';
            first = false;
            newline(depth + 1);
            element.write(out, pretty, depth + 1);
        }
        if (!array.empty())
            newline(depth);
        out += ']';
        break;
    }
    case Kind::Object: {
        const Object &object = std::get<Object>(m_value);
        out += '{';
        bool first = true;
        for (const auto &[key, member] : object) {
            if (!first)
                out += ',';
            first = false;
            newline(depth + 1);
            out += jsonQuoted(key);
            out += pretty ? ": " : ":";
            member.write(out, pretty, depth + 1);
        }
        if (!object.empty())
            newline(depth);
        out += '}';
        break;
    }
    }
}

QByteArray JSONValue::toJson(bool pretty) const
{
    QByteArray out;
    write(out, pretty, 0);
    return out;
}

bool operator==(const JSONValue &a, const JSONValue &b)
{
    return a.m_value == b.m_value; // doubles compare by value, so 0 == -0
}

size_t qHash(const JSONValue &value, size_t seed)
{
    switch (value.kind()) {
    case JSONValue::Kind::Null:
        return ::qHash(0, seed);
    case JSONValue::Kind::Bool:
        return ::qHash(value.toBool() ? 2 : 1, seed);
    case JSONValue::Kind::Number: {
        const double number = *value.numberValue();
        return ::qHash(number == 0 ? 0.0 : number, seed ^ 3);
    }
    case JSONValue::Kind::String:
        return ::qHash(*value.stringValue(), seed ^ 4);
    case JSONValue::Kind::Array: {
        size_t hash = seed ^ 5;
        for (const JSONValue &element : *value.arrayValue())
            hash = qHash(element, hash * 31 + 7);
        return hash;
    }
    case JSONValue::Kind::Object: {
        // Order-independent by construction, and the map is sorted anyway.
        size_t hash = seed ^ 6;
        for (const auto &[key, member] : *value.objectValue())
            hash += ::qHash(key, 0) ^ qHash(member, 0);
        return hash;
    }
    }
    return seed;
}

} // namespace Ravelsund

#include "Editors/FieldValues.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTextBoundaryFinder>
#include <QTimeZone>

#include <charconv>
#include <cmath>

namespace Ravelsund {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("Ravelsund::FieldRow", text);
}

bool isWhole(double value)
{
    return std::isfinite(value) && std::round(value) == value;
}

// A whole text in the C locale's number syntax, else nothing.
std::optional<double> readNumber(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    if (bytes.isEmpty() || text.size() != bytes.size())
        return std::nullopt;
    const char *begin = bytes.constData();
    const char *end = begin + bytes.size();
    if (*begin == '+')
        ++begin;
    // Only digits, one point, an exponent and signs: no "inf", "nan" or hex.
    for (const char *c = begin; c != end; ++c) {
        if (!std::isdigit(static_cast<unsigned char>(*c)) && *c != '.' && *c != 'e' && *c != 'E' && *c != '-' &&
            *c != '+')
            return std::nullopt;
    }
    double value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::general);
    if (ec != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

QString FieldValues::label(const Field &field)
{
    return field.required ? field.name + QStringLiteral(" *") : field.name;
}

QString FieldValues::spokenLabel(const Field &field)
{
    return field.required ? tr("%1, Pflichtfeld").arg(field.name) : field.name;
}

QString FieldValues::text(const std::optional<JSONValue> &value)
{
    if (value)
        if (auto string = value->stringValue())
            return *string;
    return {};
}

FieldValues::Change FieldValues::writeText(const Field &field, const QString &text)
{
    if (!text.isEmpty())
        return Change::store(text);
    if (!field.required)
        return Change::remove();
    return field.nullable ? Change::store(nullptr) : Change::store(QString());
}

FieldValues::Change FieldValues::writeChoice(const Field &field, const QString &text)
{
    if (!text.isEmpty())
        return Change::store(text);
    return field.required && field.nullable ? Change::store(nullptr) : Change::remove();
}

bool FieldValues::offersEmptyChoice(const Field &field, const std::optional<JSONValue> &value)
{
    return !(field.required && !field.nullable && !text(value).isEmpty());
}

QString FieldValues::numberText(const std::optional<JSONValue> &value)
{
    // Text that is not a number stays in sight as it was typed (or read),
    // so the field shows what would be saved.
    if (value)
        if (auto string = value->stringValue())
            return *string;
    const auto number = value ? value->numberValue() : std::nullopt;
    if (!number || !std::isfinite(*number))
        return {};
    if (isWhole(*number) && std::abs(*number) < 9.2e18)
        return QString::number(qint64(*number));
    return doubleText(*number);
}

FieldValues::Change FieldValues::writeNumber(const Field &field, const QString &text)
{
    QString cleaned = text;
    cleaned.replace(QLatin1Char(','), QLatin1Char('.'));
    qsizetype start = 0, end = cleaned.size();
    while (start < end && (cleaned[start] == u' ' || cleaned[start] == u'\t'))
        ++start;
    while (end > start && (cleaned[end - 1] == u' ' || cleaned[end - 1] == u'\t'))
        --end;
    cleaned = cleaned.mid(start, end - start);
    if (cleaned.isEmpty()) {
        if (!field.required)
            return Change::remove();
        return field.nullable ? Change::store(nullptr) : Change::store(QString());
    }
    // Whatever is not a number in full, and a fraction in a whole-number
    // field, is kept as typed: the validation says what is wrong with it,
    // and nothing different from what the field shows is ever saved.
    if (const auto number = readNumber(cleaned))
        return Change::store(*number);
    return Change::store(text);
}

QString FieldValues::doubleText(double value)
{
    char buffer[400];
    if (value != 0 && std::abs(value) < 1e-4) {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
        return QString::fromLatin1(buffer, result.ptr - buffer);
    }
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    QString out = QString::fromLatin1(buffer, result.ptr - buffer);
    if (!out.contains(QLatin1Char('.')))
        out += QStringLiteral(".0");
    return out;
}

bool FieldValues::boolValue(const Field &field, const std::optional<JSONValue> &value)
{
    if (value && value->isBool())
        return value->toBool();
    if (field.defaultValue && field.defaultValue->isBool())
        return field.defaultValue->toBool();
    return false;
}

std::optional<QDate> FieldValues::calendarDate(const std::optional<JSONValue> &value)
{
    const auto string = value ? value->stringValue() : std::nullopt;
    if (!string || string->size() != 10)
        return std::nullopt;
    const QDate date = QDate::fromString(*string, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString FieldValues::dateText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QDate FieldValues::todayUTC()
{
    return QDateTime::currentDateTimeUtc().date();
}

QString FieldValues::summary(const std::optional<JSONValue> &value)
{
    if (!value)
        return QStringLiteral("—");
    switch (value->kind()) {
    case JSONValue::Kind::Null:
        return QStringLiteral("null");
    case JSONValue::Kind::Bool:
        return value->toBool() ? QStringLiteral("bool(true)") : QStringLiteral("bool(false)");
    case JSONValue::Kind::Number:
        return QStringLiteral("number(%1)").arg(doubleText(*value->numberValue()));
    case JSONValue::Kind::String: {
        QString escaped;
        const QString text = *value->stringValue();
        for (const QChar c : text) {
            if (c == u'"' || c == u'\\')
                escaped += QLatin1Char('\\') + c;
            else if (c == u'\n')
                escaped += QStringLiteral("\\n");
            else if (c == u'\t')
                escaped += QStringLiteral("\\t");
            else if (c == u'\r')
                escaped += QStringLiteral("\\r");
            else if (c.unicode() < 0x20)
                escaped += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                escaped += c;
        }
        return QStringLiteral("string(\"%1\")").arg(escaped);
    }
    case JSONValue::Kind::Array: {
        const auto count = value->arrayValue()->size();
        return count == 0 ? tr("leer") : tr("%1 Einträge").arg(count);
    }
    case JSONValue::Kind::Object:
        return tr("%1 Felder").arg(value->objectValue()->size());
    }
    return {};
}

bool FieldValues::editable(const FieldKind &kind)
{
    switch (kind.tag()) {
    case FieldKind::Tag::Unknown:
        return false;
    case FieldKind::Tag::List:
    case FieldKind::Tag::Dictionary:
        return kind.element() && editable(*kind.element());
    case FieldKind::Tag::Object:
        for (const Field &field : kind.fields())
            if (field.kind.tag() == FieldKind::Tag::Unknown)
                return false;
        return true;
    default:
        return true;
    }
}

JSONValue FieldValues::emptyValue(const FieldKind &kind)
{
    switch (kind.tag()) {
    case FieldKind::Tag::Number:
    case FieldKind::Tag::Integer:
        return 0.0;
    case FieldKind::Tag::Boolean:
        return false;
    case FieldKind::Tag::Choice:
        return kind.choices().isEmpty() ? QString() : kind.choices().first();
    case FieldKind::Tag::List:
        return JSONValue::Array{};
    case FieldKind::Tag::Dictionary:
        return JSONValue::Object{};
    case FieldKind::Tag::Object: {
        JSONValue::Object object;
        for (const Field &field : kind.fields())
            if (field.required)
                object[field.name] = emptyValue(field.kind);
        return object;
    }
    default:
        return QString();
    }
}

QString FieldValues::itemTitle(const JSONValue::Array &items, std::size_t index)
{
    const QString base = tr("Nr. %1").arg(index + 1);
    if (index >= items.size())
        return base;
    const JSONValue &item = items[index];
    std::optional<QString> label;
    if (const auto *object = item.objectValue()) {
        for (const char *name : {"label", "title", "titel", "name"}) {
            const auto member = object->find(QString::fromLatin1(name));
            if (member == object->end())
                continue;
            const auto string = member->second.stringValue();
            if (string && !string->isEmpty()) {
                label = *string;
                break;
            }
        }
    }
    if (!label)
        label = item.stringValue();
    return label ? base + QStringLiteral(" · ") + *label : base;
}

QString FieldValues::newKey(const QSet<QString> &taken)
{
    const QString base = tr("neu");
    if (!taken.contains(base))
        return base;
    for (int n = 2;; ++n) {
        const QString key = QStringLiteral("%1-%2").arg(base).arg(n);
        if (!taken.contains(key))
            return key;
    }
}

std::optional<QString> FieldValues::keyProblem(const QString &key, const QString &current, const QSet<QString> &taken)
{
    const QString trimmed = key.trimmed();
    if (trimmed.isEmpty())
        return tr("Schlüssel fehlt");
    if (trimmed != current && taken.contains(trimmed))
        return tr("Gibt es schon");
    return std::nullopt;
}

bool FieldValues::isImageField(const Field &field, const std::optional<std::set<QString>> &imageFields, int depth,
                               const std::optional<QString> &listFieldName)
{
    if (field.kind.tag() != FieldKind::Tag::Text || !imageFields)
        return false;
    if (imageFields->count(field.name))
        return true;
    return depth > 0 && listFieldName && imageFields->count(*listFieldName);
}

bool FieldValues::isFileField(const Field &field, const std::optional<JSONValue> &value, bool isImageField,
                              bool canImportMedia, bool configurationReadable)
{
    if (field.kind.tag() != FieldKind::Tag::Text || !canImportMedia)
        return false;
    if (isImageField)
        return true;
    if (value && value->isString()) {
        const QString text = *value->stringValue();
        if (text.startsWith(QLatin1String("./")) || text.startsWith(QLatin1String("../")))
            return true;
    }
    static const QStringList readable{QStringLiteral("datei"), QStringLiteral("file"), QStringLiteral("pdf")};
    static const QStringList byName{QStringLiteral("cover"), QStringLiteral("bild"),  QStringLiteral("image"),
                                    QStringLiteral("foto"),  QStringLiteral("photo"), QStringLiteral("logo"),
                                    QStringLiteral("datei"), QStringLiteral("file"),  QStringLiteral("pdf")};
    const QString name = field.name.toLower();
    for (const QString &word : configurationReadable ? readable : byName) {
        if (name.endsWith(word))
            return true;
    }
    return false;
}

} // namespace Ravelsund

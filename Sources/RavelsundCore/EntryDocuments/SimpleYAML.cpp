#include "EntryDocuments/SimpleYAML.h"

#include <yaml.h>

#include <cmath>
#include <cstdlib>

namespace Ravelsund::SimpleYAML {

namespace {

// Text the two readers might take differently, found before parsing:
// - tabs and backslashes (indentation rules, escapes of YAML 1.1 and 1.2);
// - characters that are line breaks in YAML 1.1 only, and byte order marks;
// - a comment right after a quote or a bracket, which libyaml takes and the
//   script's library refuses;
// - lines that are directives, or keys and values given with "?" and ":".
bool mayDiffer(const QString &text)
{
    const QChar *chars = text.constData();
    const qsizetype size = text.size();
    bool lineStart = true;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = chars[i].unicode();
        switch (c) {
        case u'\t':
        case u'\\':
        case u'\u0085':
        case u'\u2028':
        case u'\u2029':
        case u'\ufeff':
            return true;
        case u'\r':
            if (i + 1 >= size || chars[i + 1] != u'\n')
                return true;
            break;
        case u'#':
            if (i > 0) {
                const char16_t before = chars[i - 1].unicode();
                if (before == u'"' || before == u'\'' || before == u']' || before == u'}')
                    return true;
            }
            break;
        default:
            break;
        }
        if (lineStart && c != u' ') {
            if (c == u'%')
                return true;
            if ((c == u'?' || c == u':') && (i + 1 >= size || chars[i + 1] == u' ' || chars[i + 1] == u'\n'
                                              || chars[i + 1] == u'\r'))
                return true;
        }
        if (c == u'\n')
            lineStart = true;
        else if (c != u' ')
            lineStart = false;
    }
    return false;
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Digits from position i on; returns how many.
qsizetype digitsAt(const QString &text, qsizetype i)
{
    qsizetype n = 0;
    while (i + n < text.size() && isDigit(text[i + n]))
        ++n;
    return n;
}

// A finite number as JSON gives it back (no negative zero); null for one
// that is not finite, as JSON writes it.
JSONValue numberValue(double value)
{
    if (!std::isfinite(value))
        return JSONValue(nullptr);
    return JSONValue(value == 0 ? 0.0 : value);
}

// The core schema's floats: [-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?
// where a float without exponent needs its point.
bool isCoreFloat(const QString &text)
{
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    const qsizetype whole = digitsAt(text, i);
    i += whole;
    bool point = false;
    qsizetype fraction = 0;
    if (i < text.size() && text[i] == u'.') {
        point = true;
        fraction = digitsAt(text, i + 1);
        i += 1 + fraction;
    }
    if (whole == 0 && fraction == 0)
        return false;
    if (i == text.size())
        return point;
    if (text[i] != u'e' && text[i] != u'E')
        return false;
    ++i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    const qsizetype exponent = digitsAt(text, i);
    return exponent > 0 && i + exponent == text.size();
}

// A plain scalar's value by the core schema, in its order: null, bool,
// octal, decimal and hexadecimal integers, the special floats, floats; else
// the text. Nothing where the script's number might differ (integers too
// long to be exact).
std::optional<JSONValue> resolvePlain(const QString &text)
{
    if (text.isEmpty() || text == u"~" || text == u"null" || text == u"Null" || text == u"NULL")
        return JSONValue(nullptr);
    const QChar first = text[0];
    if (!isDigit(first) && first != u'+' && first != u'-' && first != u'.' && first != u't' && first != u'T'
        && first != u'f' && first != u'F')
        return JSONValue(text);
    if (text == u"true" || text == u"True" || text == u"TRUE")
        return JSONValue(true);
    if (text == u"false" || text == u"False" || text == u"FALSE")
        return JSONValue(false);
    if (text.size() > 2 && text.startsWith(u"0o")) {
        bool octal = true;
        for (qsizetype i = 2; i < text.size() && octal; ++i)
            octal = text[i] >= u'0' && text[i] <= u'7';
        if (octal)
            return text.size() > 17 ? std::nullopt : std::optional(numberValue(double(text.mid(2).toLongLong(nullptr, 8))));
    }
    {
        const qsizetype sign = (first == u'+' || first == u'-') ? 1 : 0;
        const qsizetype digits = digitsAt(text, sign);
        if (digits > 0 && sign + digits == text.size()) {
            if (digits > 15)
                return std::nullopt;
            return numberValue(double(text.toLongLong(nullptr, 10)));
        }
    }
    if (text.size() > 2 && text.startsWith(u"0x")) {
        bool hex = true;
        for (qsizetype i = 2; i < text.size() && hex; ++i)
            hex = isDigit(text[i]) || (text[i] >= u'a' && text[i] <= u'f') || (text[i] >= u'A' && text[i] <= u'F');
        if (hex)
            return text.size() > 14 ? std::nullopt : std::optional(numberValue(double(text.mid(2).toLongLong(nullptr, 16))));
    }
    {
        QStringView rest(text);
        if (rest.startsWith(u'+') || rest.startsWith(u'-'))
            rest = rest.mid(1);
        if (text == u".nan" || text == u".NaN" || text == u".NAN" || rest == u".inf" || rest == u".Inf" || rest == u".INF")
            return JSONValue(nullptr); // NaN and the infinities are null in JSON
    }
    if (isCoreFloat(text))
        return numberValue(std::strtod(text.toLatin1().constData(), nullptr));
    return JSONValue(text);
}

// Walks libyaml's events of one text.
class Reader
{
public:
    explicit Reader(const QByteArray &utf8)
        : m_utf8(utf8)
    {
        m_ready = yaml_parser_initialize(&m_parser) != 0;
        if (m_ready) {
            yaml_parser_set_encoding(&m_parser, YAML_UTF8_ENCODING);
            yaml_parser_set_input_string(&m_parser, reinterpret_cast<const unsigned char *>(m_utf8.constData()),
                                         size_t(m_utf8.size()));
        }
    }
    ~Reader()
    {
        if (m_hasEvent)
            yaml_event_delete(&m_event);
        if (m_ready)
            yaml_parser_delete(&m_parser);
    }
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    std::optional<JSONValue> document()
    {
        if (!m_ready || !next() || m_event.type != YAML_STREAM_START_EVENT || !next())
            return std::nullopt;
        if (m_event.type == YAML_STREAM_END_EVENT)
            return JSONValue(nullptr);
        if (m_event.type != YAML_DOCUMENT_START_EVENT || !m_event.data.document_start.implicit
            || m_event.data.document_start.version_directive
            || m_event.data.document_start.tag_directives.start != m_event.data.document_start.tag_directives.end)
            return std::nullopt;
        if (!next() || m_event.type != YAML_MAPPING_START_EVENT)
            return std::nullopt;
        std::optional<JSONValue> root = node();
        if (!root || !next() || m_event.type != YAML_DOCUMENT_END_EVENT || !m_event.data.document_end.implicit)
            return std::nullopt;
        if (!next() || m_event.type != YAML_STREAM_END_EVENT)
            return std::nullopt;
        return root;
    }

private:
    bool next()
    {
        if (m_hasEvent)
            yaml_event_delete(&m_event);
        m_hasEvent = yaml_parser_parse(&m_parser, &m_event) != 0;
        return m_hasEvent;
    }

    QString scalarText() const
    {
        return QString::fromUtf8(reinterpret_cast<const char *>(m_event.data.scalar.value),
                                 qsizetype(m_event.data.scalar.length));
    }

    // A scalar on one line, without anchor or tag, in plain or quoted style.
    std::optional<JSONValue> scalar() const
    {
        const auto &s = m_event.data.scalar;
        if (s.anchor || s.tag || m_event.start_mark.line != m_event.end_mark.line)
            return std::nullopt;
        switch (s.style) {
        case YAML_PLAIN_SCALAR_STYLE:
            return resolvePlain(scalarText());
        case YAML_SINGLE_QUOTED_SCALAR_STYLE:
        case YAML_DOUBLE_QUOTED_SCALAR_STYLE:
            return JSONValue(scalarText());
        default:
            return std::nullopt;
        }
    }

    // The node whose first event is the current one.
    std::optional<JSONValue> node()
    {
        switch (m_event.type) {
        case YAML_SCALAR_EVENT:
            return scalar();
        case YAML_SEQUENCE_START_EVENT:
            return sequence();
        case YAML_MAPPING_START_EVENT:
            return blockMapping();
        default:
            return std::nullopt; // aliases
        }
    }

    // A block list, or a list in brackets on one line of scalars only.
    std::optional<JSONValue> sequence()
    {
        const auto &start = m_event.data.sequence_start;
        if (start.anchor || start.tag)
            return std::nullopt;
        const bool flow = start.style == YAML_FLOW_SEQUENCE_STYLE;
        const size_t line = m_event.start_mark.line;
        JSONValue::Array items;
        for (;;) {
            if (!next())
                return std::nullopt;
            if (m_event.type == YAML_SEQUENCE_END_EVENT) {
                if (flow && m_event.end_mark.line != line)
                    return std::nullopt;
                return JSONValue(std::move(items));
            }
            if (flow && m_event.type != YAML_SCALAR_EVENT)
                return std::nullopt;
            std::optional<JSONValue> item = node();
            if (!item)
                return std::nullopt;
            items.push_back(std::move(*item));
        }
    }

    std::optional<JSONValue> blockMapping()
    {
        const auto &start = m_event.data.mapping_start;
        if (start.anchor || start.tag || start.style == YAML_FLOW_MAPPING_STYLE)
            return std::nullopt;
        JSONValue::Object members;
        for (;;) {
            if (!next())
                return std::nullopt;
            if (m_event.type == YAML_MAPPING_END_EVENT)
                return JSONValue(std::move(members));
            // Keys are texts on one line; keys the script would turn from
            // another value into text, or treat specially, are left to it.
            if (m_event.type != YAML_SCALAR_EVENT)
                return std::nullopt;
            const std::optional<JSONValue> key = scalar();
            if (!key || !key->isString())
                return std::nullopt;
            const QString name = *key->stringValue();
            if (name.isEmpty() || name.size() > 1000 || name == u"__proto__" || name == u"<<")
                return std::nullopt;
            if (!next())
                return std::nullopt;
            std::optional<JSONValue> value = node();
            if (!value)
                return std::nullopt;
            // A key given twice is an error for the script.
            if (!members.emplace(name, std::move(*value)).second)
                return std::nullopt;
        }
    }

    QByteArray m_utf8;
    yaml_parser_t m_parser{};
    yaml_event_t m_event{};
    bool m_ready = false;
    bool m_hasEvent = false;
};

} // namespace

std::optional<JSONValue> read(const QString &text)
{
    if (mayDiffer(text))
        return std::nullopt;
    Reader reader(text.toUtf8());
    return reader.document();
}

} // namespace Ravelsund::SimpleYAML

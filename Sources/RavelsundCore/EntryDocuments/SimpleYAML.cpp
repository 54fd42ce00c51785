#include "EntryDocuments/SimpleYAML.h"

#include <yaml.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace Ravelsund::SimpleYAML {

namespace {

// Collections nested deeper than this are left to the script: front matter
// hardly goes past a handful of levels, and the reading below follows the
// nesting on the stack of whatever thread it runs on.
constexpr int depthLimit = 64;

// The script's YAML library refuses an implicit key whose ":" stands more
// than this many UTF-16 units after the key's start.
constexpr qsizetype keyReachLimit = 1024;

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

// A core-schema float (isCoreFloat) as a double, whatever the C locale
// says about decimal points: numbers too large for a double are the
// infinity of their sign, too small ones zero of their sign.
double coreFloat(const QString &text)
{
    const QByteArray latin = text.toLatin1();
    const char *begin = latin.constData();
    const char *end = begin + latin.size();
    bool negative = false;
    if (begin != end && (*begin == '+' || *begin == '-')) {
        negative = *begin == '-';
        ++begin;
    }
    double value = 0;
    const std::from_chars_result result = std::from_chars(begin, end, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Overflow or underflow: the decimal exponent of the first digit
        // that is not zero tells which.
        const char *p = begin;
        qsizetype whole = 0; // digits before the point, from the first one not zero
        while (p != end && *p == '0')
            ++p;
        for (; p != end && *p >= '0' && *p <= '9'; ++p)
            ++whole;
        qsizetype exponent = whole - 1;
        bool seen = whole > 0;
        if (p != end && *p == '.') {
            ++p;
            for (qsizetype zeros = 1; p != end && *p >= '0' && *p <= '9'; ++p, ++zeros) {
                if (*p != '0' && !seen) {
                    seen = true;
                    exponent = -zeros;
                }
            }
        }
        if (p != end && (*p == 'e' || *p == 'E')) {
            bool ok = false;
            const qlonglong shift = QByteArray(p + 1, end - p - 1).toLongLong(&ok);
            exponent = ok ? exponent + shift : (p + 1 != end && p[1] == '-' ? -1 : 1);
        }
        value = seen && exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (result.ec != std::errc() || result.ptr != end) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return negative ? -value : value;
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
        return numberValue(coreFloat(text));
    return JSONValue(text);
}

// Walks libyaml's events of one text.
class Reader
{
public:
    explicit Reader(const QString &text)
        : m_text(text), m_utf8(text.toUtf8())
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
        case YAML_MAPPING_START_EVENT: {
            if (m_depth >= depthLimit)
                return std::nullopt;
            ++m_depth;
            std::optional<JSONValue> value = m_event.type == YAML_SEQUENCE_START_EVENT ? sequence() : blockMapping();
            --m_depth;
            return value;
        }
        default:
            return std::nullopt; // aliases
        }
    }

    // Where a mark stands in the text, in UTF-16 units (libyaml counts
    // lines and characters).
    qsizetype offsetOf(const yaml_mark_t &mark)
    {
        if (m_lineStarts.empty()) {
            m_lineStarts.push_back(0);
            for (qsizetype i = 0; i < m_text.size(); ++i) {
                if (m_text[i] == u'\n')
                    m_lineStarts.push_back(i + 1);
            }
        }
        if (mark.line >= m_lineStarts.size())
            return m_text.size();
        qsizetype at = m_lineStarts[mark.line];
        for (size_t column = 0; column < mark.column && at < m_text.size(); ++column)
            at += m_text[at].isHighSurrogate() && at + 1 < m_text.size() ? 2 : 1;
        return at;
    }

    // Whether the ":" after the current key event stands close enough to
    // the key's start for the script's library.
    bool keyWithinReach()
    {
        const qsizetype start = offsetOf(m_event.start_mark);
        qsizetype colon = offsetOf(m_event.end_mark);
        while (colon < m_text.size() && m_text[colon] == u' ')
            ++colon;
        return colon - start <= keyReachLimit;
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
            // A lone "-" in brackets is text to libyaml and an error to the
            // script's library.
            if (flow && m_event.data.scalar.style == YAML_PLAIN_SCALAR_STYLE && m_event.data.scalar.length > 0
                && m_event.data.scalar.value[0] == '-'
                && (m_event.data.scalar.length == 1 || m_event.data.scalar.value[1] == ' '))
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
            if (name.isEmpty() || name == u"__proto__" || name == u"<<" || !keyWithinReach())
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

    const QString &m_text;
    QByteArray m_utf8;
    std::vector<qsizetype> m_lineStarts; // filled when first asked
    int m_depth = 0;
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
    Reader reader(text);
    return reader.document();
}

} // namespace Ravelsund::SimpleYAML

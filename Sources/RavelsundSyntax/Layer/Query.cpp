/*
 * Compiles a tree-sitter query and evaluates the predicates that the library stores but does not
 * run. The constructor does the costly work once: it compiles the source, caches the capture names
 * by id and turns each pattern's raw predicate steps into typed entries of m_patterns. Matching
 * then only reads that state: satisfies() takes the match's pattern index, looks up the entry and
 * has holds() test its predicates against the text. Matches must therefore come from this very
 * query, and the text must be the one the tree was parsed from, since node positions are used to
 * slice it.
 */
#include "Layer/Query.h"

#include "SyntaxError.h"

#include <QCoreApplication>

namespace Ravelsund {

namespace {

// A value without a text of its own ends in the generic word after the switch.
QString queryErrorText(TSQueryError error)
{
    switch (error) {
    case TSQueryErrorSyntax:
        return QStringLiteral("Syntaxfehler");
    case TSQueryErrorNodeType:
        return QStringLiteral("unbekannter Knotentyp");
    case TSQueryErrorField:
        return QStringLiteral("unbekanntes Feld");
    case TSQueryErrorCapture:
        return QStringLiteral("unbekannte Erfassung");
    case TSQueryErrorStructure:
        return QStringLiteral("unmögliche Struktur");
    case TSQueryErrorLanguage:
        return QStringLiteral("unpassende Grammatik");
    case TSQueryErrorNone:
        break;
    }
    return QStringLiteral("Fehler");
}

// Only the sentence around the label goes through translation; the detail is passed on as it is.
SyntaxError queryError(const QString &label, const QString &detail)
{
    return SyntaxError(SyntaxError::Kind::query,
                       QCoreApplication::translate("Query", "Die Abfrage „%1“ ist fehlerhaft").arg(label), detail);
}

// The text of a node, or none when it lies outside the text.
std::optional<QStringView> nodeText(TSNode node, QStringView text)
{
    // Byte offsets are halved to UTF-16 units: bytes 6 to 14 become mid(3, 4). The result is a
    // view, so it is valid only as long as the text behind it.
    const qsizetype start = ts_node_start_byte(node) / 2;
    const qsizetype end = ts_node_end_byte(node) / 2;
    if (end > text.size() || start > end)
        return std::nullopt;
    return text.mid(start, end - start);
}

} // namespace

Query::Query(const TSLanguage *grammar, const QByteArray &source, const QString &label)
{
    uint32_t errorOffset = 0;
    TSQueryError errorType = TSQueryErrorNone;
    // On failure the result is null and errorOffset holds the byte position in the source, from
    // which the line and column are worked out.
    m_query = ts_query_new(grammar, source.constData(), static_cast<uint32_t>(source.size()), &errorOffset, &errorType);
    if (!m_query) {
        const QByteArray before = source.left(errorOffset);
        const qsizetype line = before.count('\n') + 1;
        const qsizetype column = errorOffset - (before.lastIndexOf('\n') + 1) + 1;
        throw queryError(
            label, QStringLiteral("%1 in Zeile %2, Spalte %3").arg(queryErrorText(errorType)).arg(line).arg(column));
    }
    // Capture ids run from 0 without gaps, so the position in the list is the id; captureIndex()
    // relies on this order.
    const uint32_t captures = ts_query_capture_count(m_query);
    m_captureNames.reserve(captures);
    for (uint32_t i = 0; i < captures; ++i) {
        uint32_t length = 0;
        const char *name = ts_query_capture_name_for_id(m_query, i, &length);
        m_captureNames.append(QString::fromUtf8(name, length));
    }
    // Sized before any predicate is read, so that a pattern without predicates has an (empty)
    // entry too and can be looked up by its index.
    m_patterns.resize(ts_query_pattern_count(m_query));
    try {
        for (uint32_t pattern = 0; pattern < m_patterns.size(); ++pattern)
            readPredicates(pattern, label);
    } catch (...) {
        // A destructor does not run for an object whose constructor throws, so the query has to be
        // released here.
        ts_query_delete(m_query);
        throw;
    }
}

Query::~Query()
{
    ts_query_delete(m_query);
}

std::optional<uint32_t> Query::captureIndex(const QString &name) const
{
    const qsizetype index = m_captureNames.indexOf(name);
    if (index < 0)
        return std::nullopt;
    return static_cast<uint32_t>(index);
}

// Splits the flat step array of one pattern into predicates and files each under predicates,
// properties or offsets. A name that no branch knows is skipped without an error, while a known
// one with the wrong arguments throws.
void Query::readPredicates(uint32_t patternIndex, const QString &label)
{
    uint32_t count = 0;
    const TSQueryPredicateStep *steps = ts_query_predicates_for_pattern(m_query, patternIndex, &count);
    Pattern &pattern = m_patterns[patternIndex];
    auto stringAt = [&](const TSQueryPredicateStep &step) {
        uint32_t length = 0;
        const char *value = ts_query_string_value_for_id(m_query, step.value_id, &length);
        return QString::fromUtf8(value, length);
    };

    uint32_t i = 0;
    while (i < count) {
        // One predicate: a name, its arguments, then a "done" step.
        uint32_t end = i;
        while (end < count && steps[end].type != TSQueryPredicateStepTypeDone)
            ++end;
        // For (#eq? @a "b") the steps are string, capture, string, done: with i = 0, end is 3 and
        // argCount 2. The name is stored without its "#".
        const TSQueryPredicateStep *args = steps + i + 1;
        const uint32_t argCount = end - i - 1;
        const QString name = steps[i].type == TSQueryPredicateStepTypeString ? stringAt(steps[i]) : QString();
        auto malformed = [&] { return queryError(label, QStringLiteral("ungültiges Prädikat #%1").arg(name)); };
        auto isCapture = [&](uint32_t k) { return k < argCount && args[k].type == TSQueryPredicateStepTypeCapture; };
        auto isString = [&](uint32_t k) { return k < argCount && args[k].type == TSQueryPredicateStepTypeString; };

        Predicate predicate;
        // Tested before the prefixes are taken off, because "any-of?" would otherwise lose its
        // "any-" and be left as the unknown "of?".
        if (name == u"any-of?" || name == u"not-any-of?") {
            // The capture's text is one of the strings.
            if (argCount < 2 || !isCapture(0))
                throw malformed();
            predicate.kind = Predicate::Kind::anyOf;
            predicate.negated = name.startsWith(u"not-");
            predicate.capture = args[0].value_id;
            for (uint32_t k = 1; k < argCount; ++k) {
                if (!isString(k))
                    throw malformed();
                predicate.values.append(stringAt(args[k]));
            }
            pattern.predicates.push_back(std::move(predicate));
            i = end + 1;
            continue;
        }
        // The prefixes come off in a fixed order, so "any-not-eq?" sets both flags and ends as
        // "eq?".
        QString base = name;
        if (base.startsWith(u"any-")) {
            predicate.any = true;
            base = base.mid(4);
        }
        if (base.startsWith(u"not-")) {
            predicate.negated = true;
            base = base.mid(4);
        }

        if (base == u"eq?") {
            if (argCount != 2 || !isCapture(0) || !(isCapture(1) || isString(1)))
                throw malformed();
            predicate.kind = Predicate::Kind::equal;
            predicate.capture = args[0].value_id;
            if (isCapture(1))
                predicate.otherCapture = args[1].value_id;
            else
                predicate.value = stringAt(args[1]);
            pattern.predicates.push_back(std::move(predicate));
        } else if (base == u"match?") {
            if (argCount != 2 || !isCapture(0) || !isString(1))
                throw malformed();
            predicate.kind = Predicate::Kind::match;
            predicate.capture = args[0].value_id;
            predicate.regex = QRegularExpression(stringAt(args[1]));
            if (!predicate.regex.isValid())
                throw queryError(label, QStringLiteral("ungültiger regulärer Ausdruck „%1“").arg(stringAt(args[1])));
            // Compiles the pattern now rather than during matching.
            predicate.regex.optimize();
            pattern.predicates.push_back(std::move(predicate));
        } else if (name == u"set!") {
            if (argCount < 1 || argCount > 2 || !isString(0) || (argCount == 2 && !isString(1)))
                throw malformed();
            pattern.properties.append({stringAt(args[0]), argCount == 2 ? stringAt(args[1]) : QString()});
        } else if (name == u"offset!") {
            if (argCount != 5 || !isCapture(0))
                throw malformed();
            Offset offset;
            offset.capture = args[0].value_id;
            int *fields[] = {&offset.startRow, &offset.startColumn, &offset.endRow, &offset.endColumn};
            // ok stays false for an argument that is not a string, so captures and non-numbers
            // both end as malformed. With the arguments 0 1 0 -1 the start column becomes 1 and
            // the end column -1, which trims one unit at each end.
            for (uint32_t k = 0; k < 4; ++k) {
                bool ok = false;
                *fields[k] = isString(k + 1) ? stringAt(args[k + 1]).toInt(&ok) : 0;
                if (!ok)
                    throw malformed();
            }
            pattern.offsets.push_back(offset);
        }
        i = end + 1;
    }
}

bool Query::satisfies(const TSQueryMatch &match, QStringView text) const
{
    for (const Predicate &predicate : m_patterns[match.pattern_index].predicates) {
        if (!holds(predicate, match, text))
            return false;
    }
    return true;
}

// With the value "a" and a capture on nodes "a" and "b", "eq?" fails at "b" and "any-eq?" passes
// at "a". Negation applies to each node's result, so "not-eq?" fails at "a" and "any-not-eq?"
// passes at "b". When the loop runs out, the plain forms hold and an "any-" form fails if it saw a
// node.
bool Query::holds(const Predicate &predicate, const TSQueryMatch &match, QStringView text) const
{
    auto firstNode = [&](uint32_t capture) -> std::optional<TSNode> {
        for (uint16_t i = 0; i < match.capture_count; ++i) {
            if (match.captures[i].index == capture)
                return match.captures[i].node;
        }
        return std::nullopt;
    };

    // Each node of the capture is tested; all must pass, or one with "any-".
    bool sawNode = false;
    for (uint16_t i = 0; i < match.capture_count; ++i) {
        if (match.captures[i].index != predicate.capture)
            continue;
        sawNode = true;
        // A node outside the text fails the predicate at once, before negation could turn that
        // into a pass.
        const std::optional<QStringView> found = nodeText(match.captures[i].node, text);
        if (!found)
            return false;
        const QStringView subject = *found;
        bool result = false;
        switch (predicate.kind) {
        case Predicate::Kind::equal:
            if (predicate.otherCapture) {
                // Only the first node of the other capture is compared. If it has none, the texts
                // count as unequal, which lets "not-eq?" pass.
                const std::optional<TSNode> other = firstNode(*predicate.otherCapture);
                const std::optional<QStringView> otherText = other ? nodeText(*other, text) : std::nullopt;
                result = otherText && *otherText == subject;
            } else {
                result = subject == predicate.value;
            }
            break;
        case Predicate::Kind::match:
            // The expression may match anywhere in the node's text; a query that means the whole
            // text has to anchor it.
            result = predicate.regex.match(subject).hasMatch();
            break;
        case Predicate::Kind::anyOf:
            result = false;
            for (const QString &value : predicate.values) {
                if (subject == value) {
                    result = true;
                    break;
                }
            }
            break;
        }
        if (predicate.negated)
            result = !result;
        if (predicate.any && result)
            return true;
        if (!predicate.any && !result)
            return false;
    }
    // No node: a quantified capture that matched nothing holds.
    return !sawNode || !predicate.any;
}

// When a pattern sets the same key twice, the first value wins. The pattern index is not checked
// against the number of patterns.
std::optional<QString> Query::property(uint32_t pattern, const QString &key) const
{
    for (const auto &[name, value] : m_patterns[pattern].properties) {
        if (name == key)
            return value;
    }
    return std::nullopt;
}

} // namespace Ravelsund

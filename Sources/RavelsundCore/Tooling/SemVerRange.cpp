#include "Tooling/SemVerRange.h"

#include "Foundation/TextBlanks.h"

#include <QRegularExpression>
#include <QStringList>
#include <functional>
#include <limits>
#include <vector>

namespace Ravelsund::SemVerRange {

namespace {

using Test = std::function<bool(const SemVer &)>;

bool isOperatorCharacter(QChar c)
{
    return c == u'<' || c == u'>' || c == u'=' || c == u'^' || c == u'~';
}

// A decimal integer with an optional leading sign, nothing else.
struct Number
{
    bool present = false;
    qint64 value = 0;
};

Number integer(QStringView piece)
{
    static const QRegularExpression shape(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    if (!shape.match(piece).hasMatch())
        return {};
    bool ok = false;
    const qint64 value = piece.toLongLong(&ok);
    return ok ? Number{true, value} : Number{};
}

// One more than value, or nothing at the top of the range.
std::optional<qint64> successor(qint64 value)
{
    if (value == std::numeric_limits<qint64>::max())
        return std::nullopt;
    return value + 1;
}

std::optional<std::vector<Test>> comparator(QStringView text)
{
    qsizetype split = 0;
    while (split < text.size() && (isOperatorCharacter(text[split]) || text[split] == u'v'))
        ++split;
    QString op = text.left(split).toString();
    op.remove(u'v');
    QStringList pieces = text.mid(split).toString().split(u'.', Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return std::nullopt;
    const Number majorRead = integer(pieces.at(0));
    if (!majorRead.present)
        return std::nullopt;
    const qint64 *const major = &majorRead.value;
    const Number minorRead = pieces.size() > 1 ? integer(pieces.at(1)) : Number{};
    const Number patchRead = pieces.size() > 2 ? integer(pieces.at(2)) : Number{};
    const qint64 *const minor = minorRead.present ? &minorRead.value : nullptr;
    const qint64 *const patch = patchRead.present ? &patchRead.value : nullptr;
    const SemVer low(*major, minorRead.value, patchRead.value);

    const auto between = [](SemVer from, SemVer below) -> std::vector<Test> {
        return {[from](const SemVer &v) { return v >= from; }, [below](const SemVer &v) { return v < below; }};
    };
    if (op == u">=")
        return std::vector<Test>{[low](const SemVer &v) { return v >= low; }};
    if (op == u">")
        return std::vector<Test>{[low](const SemVer &v) { return v > low; }};
    if (op == u"<=")
        return std::vector<Test>{[low](const SemVer &v) { return v <= low; }};
    if (op == u"<")
        return std::vector<Test>{[low](const SemVer &v) { return v < low; }};
    if (op == u"^") {
        if (*major >= 1) {
            const auto next = successor(*major);
            if (!next)
                return std::nullopt;
            return between(low, SemVer(*next, 0, 0));
        }
        if (minor && *minor >= 1) {
            const auto next = successor(*minor);
            if (!next)
                return std::nullopt;
            return between(low, SemVer(0, *next, 0));
        }
        const auto next = successor(patchRead.value);
        if (!next)
            return std::nullopt;
        return between(low, SemVer(0, 0, *next));
    }
    if (op == u"~") {
        const auto next = successor(minor ? *minor : *major);
        if (!next)
            return std::nullopt;
        return between(low, minor ? SemVer(*major, *next, 0) : SemVer(*next, 0, 0));
    }
    if (op.isEmpty() || op == u"=") {
        const qint64 wantedMajor = *major;
        if (!minor)
            return std::vector<Test>{[wantedMajor](const SemVer &v) { return v.major == wantedMajor; }};
        const qint64 wantedMinor = *minor;
        if (!patch)
            return std::vector<Test>{
                [wantedMajor, wantedMinor](const SemVer &v) { return v.major == wantedMajor && v.minor == wantedMinor; }};
        return std::vector<Test>{[low](const SemVer &v) { return v == low; }};
    }
    return std::nullopt;
}

std::optional<std::vector<Test>> parse(const QString &alternative)
{
    if (alternative == u"*" || alternative == u"x")
        return std::vector<Test>{[](const SemVer &) { return true; }};

    const QStringList ends = alternative.split(QStringLiteral(" - "));
    if (ends.size() == 2) {
        const std::optional<SemVer> from = SemVer::fromText(ends.at(0));
        const std::optional<SemVer> to = SemVer::fromText(ends.at(1));
        if (from && to)
            return std::vector<Test>{[from = *from](const SemVer &v) { return v >= from; },
                                     [to = *to](const SemVer &v) { return v <= to; }};
    }

    static const QRegularExpression operatorThenBlank(QStringLiteral("([<>=^~]+)\\s+"));
    QString joined = alternative;
    joined.replace(operatorThenBlank, QStringLiteral("\\1"));
    const QStringList comparators = joined.split(u' ', Qt::SkipEmptyParts);
    std::vector<Test> tests;
    for (const QString &text : comparators) {
        const auto more = comparator(text);
        if (!more)
            return std::nullopt;
        tests.insert(tests.end(), more->begin(), more->end());
    }
    if (tests.empty())
        return std::nullopt;
    return tests;
}

} // namespace

std::optional<bool> satisfies(const SemVer &version, QStringView range)
{
    bool anyRead = false;
    for (const QStringView piece : range.split(QStringLiteral("||"))) {
        const QString alternative = TextBlanks::trimSpaceSeparatorsAndTabs(piece.toString());
        if (alternative.isEmpty())
            continue;
        const auto tests = parse(alternative);
        if (!tests)
            continue;
        anyRead = true;
        bool holds = true;
        for (const Test &test : *tests) {
            if (!test(version)) {
                holds = false;
                break;
            }
        }
        if (holds)
            return true;
    }
    if (anyRead)
        return false;
    return std::nullopt;
}

} // namespace Ravelsund::SemVerRange

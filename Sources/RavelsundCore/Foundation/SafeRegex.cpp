#include "Foundation/SafeRegex.h"

#include <QHash>

namespace Ravelsund::SafeRegex {

namespace {

// PCRE2 counts backtracking steps; a few million take well under a second and
// are far more than any expression over a site's configuration needs.
const QString limitPrefix = QStringLiteral("(*LIMIT_MATCH=3000000)");

struct Cache
{
    QHash<QString, QRegularExpression> search;
    QHash<QString, QRegularExpression> whole;
};

} // namespace

QRegularExpression compile(const QString &pattern, bool wholeMatch)
{
    thread_local Cache cache;
    QHash<QString, QRegularExpression> &table = wholeMatch ? cache.whole : cache.search;
    if (const auto it = table.constFind(pattern); it != table.constEnd())
        return *it;
    if (table.size() > 1024)
        table.clear();
    const QString text = limitPrefix + (wholeMatch ? QRegularExpression::anchoredPattern(pattern) : pattern);
    QRegularExpression expression(text, QRegularExpression::UseUnicodePropertiesOption);
    expression.optimize();
    table.insert(pattern, expression);
    return expression;
}

bool compiles(const QString &pattern)
{
    return compile(pattern).isValid();
}

bool matchesWhole(const QString &pattern, QStringView subject)
{
    const QRegularExpression expression = compile(pattern, true);
    if (!expression.isValid())
        return false;
    return expression.match(subject).hasMatch();
}

QRegularExpressionMatch firstMatch(const QRegularExpression &expression, QStringView subject, qsizetype offset)
{
    if (!expression.isValid())
        return {};
    return expression.match(subject, offset);
}

QRegularExpressionMatch matchAt(const QRegularExpression &expression, QStringView subject, qsizetype offset)
{
    if (!expression.isValid())
        return {};
    return expression.match(subject, offset, QRegularExpression::NormalMatch,
                            QRegularExpression::AnchorAtOffsetMatchOption);
}

} // namespace Ravelsund::SafeRegex

#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringView>

namespace Ravelsund::SafeRegex {

// Expressions compiled from text at run time: Unicode classes (\w, \s, \d, \b
// with their Unicode meanings) and a bound on backtracking, so a hostile
// pattern ends as "no match" instead of running for minutes. An expression
// that does not compile matches nothing. Compiled expressions are cached per
// thread.
//
// wholeMatch: the expression must cover the entire subject.
QRegularExpression compile(const QString &pattern, bool wholeMatch = false);

// Whether the text compiles as an expression (with the same options).
bool compiles(const QString &pattern);

// Whole match of the subject. False when the expression does not compile or
// the match gives up at the backtracking bound.
bool matchesWhole(const QString &pattern, QStringView subject);

// First match at or after offset; hasMatch() is false for no match, an
// expression that does not compile, or a match that gave up.
QRegularExpressionMatch firstMatch(const QRegularExpression &expression, QStringView subject, qsizetype offset = 0);

// A match that must begin exactly at offset.
QRegularExpressionMatch matchAt(const QRegularExpression &expression, QStringView subject, qsizetype offset = 0);

} // namespace Ravelsund::SafeRegex

#pragma once

#include <QString>
#include <QStringView>
#include <vector>

namespace Ravelsund {

// Texts as user-perceived characters (extended grapheme clusters): a CR LF
// pair, a letter with its combining marks or an emoji sequence is one
// character. Link checks count and compare in these units.
namespace Characters {

// The characters of a text, each as the slice of the text it covers.
std::vector<QStringView> split(QStringView text);
qsizetype count(QStringView text);
// Whether every code unit is one character (ASCII without a carriage
// return), so code units can be compared directly.
bool isSimple(QStringView text);

// The kinds of characters a text holds, folded into 64 bits. Every kind one
// text has and the other lacks costs at least one edit, so
// signatureDistance() is a lower bound of editDistance().
quint64 signature(QStringView text);
int signatureDistance(quint64 a, quint64 b);

} // namespace Characters

// Levenshtein distance over characters (see above): insertion, deletion and
// substitution cost 1 each; one row of counters, time proportional to the
// product of the lengths.
int editDistance(QStringView a, QStringView b);
// The same, exact as long as it is at most bound; beyond the bound the
// answer is only some number above it. Cheaper for searches with a limit.
int editDistance(QStringView a, QStringView b, int bound);
// The bounded distance over code units, for texts that are both simple (see
// Characters::isSimple) and so need no character split.
int simpleEditDistance(QStringView a, QStringView b, int bound);

} // namespace Ravelsund

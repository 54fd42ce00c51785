#pragma once

#include <QChar>
#include <QString>

namespace Ravelsund::TextBlanks {

// Whether the code unit breaks a line: LF, VT, FF, CR, NEL, LS or PS. CR LF
// is two such units; callers that count it as one break say so.
bool isLineBreak(QChar c);

// Removes spaces (U+0020) and tabs from both ends, nothing else: the blanks
// that line-based files such as .gitignore ignore.
QString trimBlanksAndTabs(const QString &text);

// Removes tabs and every space separator (U+0020, U+00A0, U+3000, …) from
// both ends; line breaks stay.
QString trimSpaceSeparatorsAndTabs(const QString &text);

} // namespace Ravelsund::TextBlanks

#pragma once

#include <QChar>
#include <QString>

namespace Ravelsund::TextBlanks {

// Removes spaces (U+0020) and tabs from both ends, nothing else: the blanks
// that line-based files such as .gitignore ignore.
QString trimBlanksAndTabs(const QString &text);

// Removes tabs and every space separator (U+0020, U+00A0, U+3000, …) from
// both ends; line breaks stay.
QString trimSpaceSeparatorsAndTabs(const QString &text);

} // namespace Ravelsund::TextBlanks

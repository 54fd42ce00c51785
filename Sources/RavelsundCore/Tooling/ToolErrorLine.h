#pragma once

#include <QString>
#include <QStringList>

namespace Ravelsund::ToolErrorLine {

// The line of a command's output that says what went wrong, for a person
// who reads one line: the first line that names an error and says more than
// a code or where the full log is, else the first line naming an error at
// all, else the last line with text. Trimmed and at most `limit`
// characters; empty when the output has no text.
QString pick(const QStringList &output, qsizetype limit = 240);

} // namespace Ravelsund::ToolErrorLine

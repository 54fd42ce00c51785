#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace Ravelsund::ToolErrorLine {

// The line of a command's output that says what went wrong, for a person
// who reads one line: the first line that names an error and says more than
// a code, a stack frame or where the full log is, else the first line naming
// an error at all, else the last line that says anything. Runs of spaces as
// one, at most `limit` characters; empty when the output has no text.
QString pick(const QStringList &output, qsizetype limit = 240);

// Among the lines that qualify: the first error report that says more than
// noise, else the first that is no noise, else the first. Trimmed, without
// terminal colours; empty when no line qualifies.
QString best(const QStringList &output, const std::function<bool(const QString &)> &qualifies);

// A line in the form of an error report (npm, pnpm, yarn, Node, Astro, git),
// never a warning.
bool namesError(const QString &line);
// A line that never says what failed: a stack frame, braces, the source line
// a trace quotes and its marker, Node's version footer, a bare error code,
// pointers to a log or to advice.
bool isNoise(const QString &line);

// The line trimmed, a data dump after its message (corepack's key lists)
// left out, and cut to `limit` characters.
QString shortened(const QString &line, qsizetype limit);

} // namespace Ravelsund::ToolErrorLine

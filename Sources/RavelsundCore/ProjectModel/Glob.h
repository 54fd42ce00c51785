#pragma once

#include <QString>
#include <QStringView>

namespace Ravelsund::Glob {

// The regular expression for a glob pattern, meant for a whole match (so it
// carries no anchors): "*" and "?" stay inside one path segment, "**" as a
// whole segment spans segments, "{a,b}" are alternatives, "[…]" a class ("!"
// negates it). A wildcard at the start of a segment never matches a name
// that begins with ".". "**/*.md" gives "(?:(?!\.)[^/]+/)*(?!\.)[^/]*\.md".
QString regexSource(QStringView pattern);

// Whether the pattern can be evaluated the way Astro evaluates it: no
// backslash, no "..", no extended glob such as "!(…)", no nested braces or
// classes, and an expression that compiles.
bool isSupported(QStringView pattern);

// Whether the pattern matches the whole path, character by character (a
// letter with its combining marks is one character). The pattern is taken as
// given, not normalised. False when the expression does not compile.
bool matches(QStringView pattern, QStringView path);

// The pattern without leading "./" (removed again and again).
QString normalized(QStringView pattern);

} // namespace Ravelsund::Glob

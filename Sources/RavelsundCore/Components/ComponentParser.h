#pragma once

#include "Components/ComponentInfo.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace Ravelsund::ComponentParser {

// Reads an Astro component's text with a few regular expressions and small
// scanners, never a TypeScript parser. Never fails: what does not fit is left
// out.
ComponentInfo parse(const QString &text, const QString &path);

// The lines between the two "---" fences (blank lines before the first one
// allowed); empty without both fences.
QString frontmatter(const QString &text);
// The cleaned text of the doc comment that opens the frontmatter.
std::optional<QString> summary(const QString &frontmatter);
// The members of the Props interface or type, with their doc comments and
// the defaults given where Astro.props is destructured.
std::vector<ComponentInfo::Prop> props(const QString &frontmatter);
// The names an import clause asks for in braces (before any "as").
QStringList namedImports(const QString &clause);
// The text from position up to the "}" that closes a "{" just before it.
std::optional<QString> balanced(const QString &text, qsizetype from);
// Members of a declaration body (or pieces of a destructuring) cut at
// top-level ";", "," and line feeds; doc comments stay with what follows.
QStringList splitTopLevel(const QString &text);

} // namespace Ravelsund::ComponentParser

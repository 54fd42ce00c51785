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
// The reading of a component's Props declaration: the members found, and
// the parts of the declared type that cannot be read here (a named type in
// `type Props = Base & { … }`, a union, an interface that extends another),
// as written on one line.
struct PropsReading
{
    std::vector<ComponentInfo::Prop> props;
    QStringList unread;
};
// The members of the Props interface or type (the type literals of an
// intersection too), with their doc comments and the defaults given where
// Astro.props is destructured; and what it cannot read.
PropsReading readProps(const QString &frontmatter);
// The members alone.
std::vector<ComponentInfo::Prop> props(const QString &frontmatter);
// The names an import clause asks for in braces (before any "as").
QStringList namedImports(const QString &clause);
// The text from position up to the "}" that closes a "{" just before it.
std::optional<QString> balanced(const QString &text, qsizetype from);
// Members of a declaration body (or pieces of a destructuring) cut at
// top-level ";", "," and line feeds; doc comments stay with what follows.
QStringList splitTopLevel(const QString &text);

} // namespace Ravelsund::ComponentParser

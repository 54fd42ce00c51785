#pragma once

#include "ProjectModel/CollectionSource.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace Ravelsund::ContentConfig {

// Reads a site's content configuration as text (it is never executed) with a
// small lexical reader of regular expressions and bracket counting. Nothing
// here reports an error: what cannot be read is left out.
//
// Texts are walked by user-perceived characters; positions and returned
// slices are UTF-16 offsets into / views of the text passed in, so the caller
// keeps that text alive while it uses them.

// The configuration files tried, relative to the site folder, in order.
const QStringList &candidates();

// The first candidate that exists in the site folder.
std::optional<QString> file(const QString &siteRoot);

// Every given collection name mapped to its source: the parsed one, or the
// assumed glob source "src/content/<name>" when the configuration has none.
std::map<QString, CollectionSource> load(const QString &siteRoot, const QStringList &collections);
// The same, with the configuration read through `read` (site path to text,
// none when there is no such file), as from a commit.
std::map<QString, CollectionSource> loadFrom(const std::function<std::optional<QString>(const QString &)> &read,
                                             const QStringList &collections);

// Collection name to source for every collection of the `collections` export.
std::map<QString, CollectionSource> parse(QStringView text);

// The text without // and /* */ comments (strings are kept whole).
QString stripComments(QStringView text);

// The slices between top-level commas (strings and brackets skipped); always
// one piece more than there were splitting commas.
QList<QStringView> splitTopLevel(QStringView text);

struct TopLevelEntry
{
    QString key;
    QStringView value; // trimmed
};

// Key and value of each property of an object literal's inside, in text
// order; shorthand properties give the name as key and value; spread entries,
// computed keys and methods give nothing.
std::vector<TopLevelEntry> topLevelEntries(QStringView text);

// Loader, base and patterns from the argument text of a defineCollection call.
std::optional<CollectionSource> loaderSource(QStringView definition);
// The glob loader's source from the same text.
std::optional<CollectionSource> globSource(QStringView definition);
// A glob source from a call of a site's own function that wraps a collection
// definition and passes a plain base string.
std::optional<CollectionSource> helperSource(QStringView value);
// Field name to referenced collection (reference(...) and z.array(reference(...))).
std::map<QString, QString> references(QStringView definition);
// Fields whose value calls Astro's image function (under its local name).
std::set<QString> imageFields(QStringView definition);

// The text between the first and the last character after trimming, when
// these are open and close.
std::optional<QStringView> literalBody(QStringView text, QChar open, QChar close);

// The content of a quoted string literal without substitutions.
std::optional<QString> stringLiteral(QStringView text);

// From position from (after an opening "(", or at or before an opening "{"),
// the slice up to the closing character that brings the depth back to 0,
// skipping quoted strings; nothing when the text ends first.
std::optional<QStringView> balanced(QStringView text, qsizetype from, QChar open, QChar close);

// Base-folder normalisation: leading "./" and trailing "/" removed; nothing
// when the result is empty, absolute or climbs out with "..".
std::optional<QString> normalizedBase(QStringView base);

} // namespace Ravelsund::ContentConfig

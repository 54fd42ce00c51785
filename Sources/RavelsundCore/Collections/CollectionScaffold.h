#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <set>

namespace Ravelsund::CollectionScaffold {

// The text of a new Astro content collection: the entry for
// `export const collections = { … }`, inserted into an existing content
// configuration (with its imports, in the file's own quotes and indentation),
// a whole new configuration, or a snippet to paste by hand with the reason
// why the file was left alone. Pure: reads and writes no files.

// How the entries are stored.
enum class Kind { Markdown, Json, Yaml };
QString toString(Kind kind);
std::optional<Kind> kindFromString(const QString &text);
const QList<Kind> &allKinds();

// The starting field set.
enum class Template { Pages, Posts, List };
QString toString(Template value);
std::optional<Template> templateFromString(const QString &text);
const QList<Template> &allTemplates();

struct Plan
{
    QString name;
    Kind kind = Kind::Markdown;
    Template templ = Template::Pages;
    // Markdown only: also ".mdx" files.
    bool mdx = false;

    // "src/content/<name>"
    QString base() const;
    // The glob loader's pattern.
    QString pattern() const;

    friend bool operator==(const Plan &, const Plan &) = default;
};

struct Outcome
{
    enum class Kind { Updated, Snippet };
    Kind kind = Kind::Updated;
    // Updated: the whole new text of the configuration.
    QString text;
    // Snippet: the code to paste by hand and the German reason.
    QString code;
    QString reason;

    static Outcome updated(QString text) { return {Kind::Updated, std::move(text), {}, {}}; }
    static Outcome snippet(QString code, QString reason) { return {Kind::Snippet, {}, std::move(code), std::move(reason)}; }

    friend bool operator==(const Outcome &, const Outcome &) = default;
};

// The quote around string literals and one level of indentation.
struct Style
{
    QString quote = QStringLiteral("\"");
    QString indent = QStringLiteral("  ");

    friend bool operator==(const Style &, const Style &) = default;
};

// Words a collection name must not be.
const std::set<QString> &reserved();

// A German problem with a proposed name, or nothing when it is acceptable.
std::optional<QString> problem(const QString &name, const std::set<QString> &existing);

// A new content configuration holding only the new collection.
QString newFile(const Plan &plan);
// The entry at level 0 with double quotes and two spaces, for showing.
QString duvadid(const Plan &plan);
// The imports and the entry to paste by hand.
QString snippet(const Plan &plan);
// The configuration with the collection inserted, or a snippet with the
// reason when the text cannot be changed safely.
Outcome insert(const Plan &plan, const QString &text);

// ---- helpers ----

QString entry(const Plan &plan, const Style &style, int level);
QString importLine(const QString &module, const QStringList &names, const Style &style);
// The text with // and /* */ comments turned into blanks (line feeds kept),
// of exactly the same length.
QString masked(QStringView text);
// Whether the text (outside comments) imports name in braces.
bool imports(const QString &name, QStringView text);

} // namespace Ravelsund::CollectionScaffold

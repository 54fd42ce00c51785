#include "Collections/CollectionScaffold.h"

#include "ProjectModel/ContentConfig.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace Ravelsund::CollectionScaffold {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("CollectionScaffold", text);
}

bool isWhite(QChar c)
{
    return c.isSpace();
}

const QList<std::pair<QString, QString>> &neededImports()
{
    static const QList<std::pair<QString, QString>> list{
        {QStringLiteral("astro:content"), QStringLiteral("defineCollection")},
        {QStringLiteral("astro/loaders"), QStringLiteral("glob")},
        {QStringLiteral("astro/zod"), QStringLiteral("z")},
    };
    return list;
}

QList<std::pair<QString, QString>> schemaRows(const Plan &plan)
{
    switch (plan.templ) {
    case Template::Pages:
        return {{"title", "z.string()"}, {"description", "z.string().optional()"}};
    case Template::Posts: {
        QList<std::pair<QString, QString>> rows{{"title", "z.string()"},
                                                {"description", "z.string().optional()"},
                                                {"date", "z.coerce.date()"},
                                                {"draft", "z.boolean().default(false)"}};
        if (plan.kind == Kind::Markdown)
            rows.append(std::pair<QString, QString>("cover", "image().optional()"));
        return rows;
    }
    case Template::List:
        return {{"name", "z.string()"}, {"description", "z.string().optional()"}};
    }
    return {};
}

QString threeImports(const Style &style)
{
    QStringList lines;
    for (const auto &[module, name] : neededImports())
        lines << importLine(module, {name}, style);
    return lines.join(u'\n');
}

// The end (after its line feed) of the line that holds the end of the last
// complete import statement of the text, found outside comments. Statements
// that span several lines count as a whole, so nothing is ever inserted
// inside one.
std::optional<qsizetype> afterLastImport(const QString &text)
{
    const QString plain = masked(text);
    static const QRegularExpression start(QStringLiteral("(?m)^import\\b"));
    static const QRegularExpression statement(
        QStringLiteral("\\Gimport\\s*(?:[^;'\"`()]*?\\bfrom\\s*)?(['\"])[^'\"\\n]*\\1"));
    std::optional<qsizetype> end;
    for (auto it = start.globalMatch(plain); it.hasNext();) {
        const QRegularExpressionMatch found = it.next();
        const QRegularExpressionMatch whole = statement.match(plain, found.capturedStart());
        if (whole.hasMatch())
            end = whole.capturedEnd();
    }
    if (!end)
        return std::nullopt;
    const qsizetype lineFeed = plain.indexOf(u'\n', *end);
    return lineFeed < 0 ? plain.size() : lineFeed + 1;
}

QString addImport(const QString &text, const QString &module, const QString &name, const Style &style)
{
    if (imports(name, text))
        return text;
    const QString plain = masked(text);
    const QRegularExpression fromModule(QStringLiteral("import\\s*\\{([^}]*)\\}\\s*from\\s*['\"]")
                                        + QRegularExpression::escape(module) + QStringLiteral("['\"]"));
    if (const QRegularExpressionMatch match = fromModule.match(plain); match.hasMatch()) {
        QStringList items;
        for (const QString &item : text.mid(match.capturedStart(1), match.capturedLength(1)).split(u','))
            if (const QString trimmed = item.trimmed(); !trimmed.isEmpty())
                items << trimmed;
        items << name;
        QString result = text;
        result.replace(match.capturedStart(1), match.capturedLength(1), u' ' + items.join(QStringLiteral(", ")) + u' ');
        return result;
    }
    const QString line = importLine(module, {name}, style);
    if (const std::optional<qsizetype> at = afterLastImport(text)) {
        QString result = text;
        if (*at == result.size() && !result.endsWith(u'\n')) {
            result += u'\n' + line + u'\n';
            return result;
        }
        result.insert(*at, line + u'\n');
        return result;
    }
    return line + QStringLiteral("\n\n") + text;
}

QString indentOf(QStringView body, QStringView whole)
{
    const auto leading = [](QStringView line) {
        qsizetype n = 0;
        while (n < line.size() && (line[n] == u' ' || line[n] == u'\t'))
            ++n;
        return n;
    };
    if (body.contains(u'\n')) {
        for (const QStringView line : body.split(u'\n', Qt::SkipEmptyParts)) {
            const qsizetype n = leading(line);
            if (n > 0 && n < line.size())
                return line.left(n).toString();
        }
    }
    for (const QStringView line : whole.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype n = leading(line);
        if (n > 0 && n < line.size())
            return line[0] == u'\t' ? QStringLiteral("\t") : line.left(n).toString();
    }
    return QStringLiteral("  ");
}

} // namespace

QString toString(Kind kind)
{
    switch (kind) {
    case Kind::Markdown:
        return QStringLiteral("markdown");
    case Kind::Json:
        return QStringLiteral("json");
    case Kind::Yaml:
        return QStringLiteral("yaml");
    }
    return {};
}

std::optional<Kind> kindFromString(const QString &text)
{
    for (const Kind kind : allKinds())
        if (toString(kind) == text)
            return kind;
    return std::nullopt;
}

const QList<Kind> &allKinds()
{
    static const QList<Kind> kinds{Kind::Markdown, Kind::Json, Kind::Yaml};
    return kinds;
}

QString toString(Template value)
{
    switch (value) {
    case Template::Pages:
        return QStringLiteral("pages");
    case Template::Posts:
        return QStringLiteral("posts");
    case Template::List:
        return QStringLiteral("list");
    }
    return {};
}

std::optional<Template> templateFromString(const QString &text)
{
    for (const Template value : allTemplates())
        if (toString(value) == text)
            return value;
    return std::nullopt;
}

const QList<Template> &allTemplates()
{
    static const QList<Template> values{Template::Pages, Template::Posts, Template::List};
    return values;
}

QString Plan::base() const
{
    return QStringLiteral("src/content/") + name;
}

QString Plan::pattern() const
{
    switch (kind) {
    case Kind::Markdown:
        return mdx ? QStringLiteral("**/*.{md,mdx}") : QStringLiteral("**/*.md");
    case Kind::Json:
        return QStringLiteral("**/*.json");
    case Kind::Yaml:
        return QStringLiteral("**/*.{yaml,yml}");
    }
    return {};
}

const std::set<QString> &reserved()
{
    static const std::set<QString> words{
        "break",  "case",   "catch",   "class",    "const",      "continue", "debugger",  "default",
        "delete", "do",     "else",    "export",   "extends",    "false",    "finally",   "for",
        "function", "if",   "import",  "in",       "instanceof", "new",      "null",      "return",
        "super",  "switch", "this",    "throw",    "true",       "try",      "typeof",    "var",
        "void",   "while",  "with",    "yield",    "let",        "static",   "enum",      "await",
        "implements", "package", "protected", "interface", "private", "public"};
    return words;
}

std::optional<QString> problem(const QString &name, const std::set<QString> &existing)
{
    static const QRegularExpression shape(QStringLiteral("\\A[a-z][a-z0-9_-]*\\z"));
    if (name.isEmpty())
        return tr("Bitte einen Namen eingeben.");
    if (!shape.match(name).hasMatch())
        return tr("Nur Kleinbuchstaben a–z, Ziffern, - und _, am Anfang ein Buchstabe.");
    if (existing.contains(name))
        return tr("Eine Collection „") + name + tr("“ gibt es schon.");
    if (reserved().contains(name))
        return tr("„") + name + tr("“ ist ein reserviertes Wort in JavaScript.");
    return std::nullopt;
}

QString entry(const Plan &plan, const Style &style, int level)
{
    const QString p0 = style.indent.repeated(level);
    const QString p1 = p0 + style.indent;
    const QString p2 = p1 + style.indent;
    const QString &q = style.quote;
    const QString key = plan.name.contains(u'-') ? q + plan.name + q : plan.name;
    QStringList lines;
    lines << p0 + key + QStringLiteral(": defineCollection({");
    lines << p1 + QStringLiteral("loader: glob({ pattern: ") + q + plan.pattern() + q + QStringLiteral(", base: ") + q
                 + QStringLiteral("./src/content/") + plan.name + q + QStringLiteral(" }),");
    lines << p1 + QStringLiteral("schema: ")
                 + (plan.kind == Kind::Markdown && plan.templ == Template::Posts
                        ? QStringLiteral("({ image }) => z.object({")
                        : QStringLiteral("z.object({"));
    for (const auto &[field, zod] : schemaRows(plan))
        lines << p2 + field + QStringLiteral(": ") + zod + u',';
    lines << p1 + QStringLiteral("}),");
    lines << p0 + QStringLiteral("}),");
    return lines.join(u'\n');
}

QString importLine(const QString &module, const QStringList &names, const Style &style)
{
    return QStringLiteral("import { ") + names.join(QStringLiteral(", ")) + QStringLiteral(" } from ") + style.quote
         + module + style.quote + u';';
}

QString newFile(const Plan &plan)
{
    const Style style;
    return threeImports(style) + QStringLiteral("\n\nexport const collections = {\n") + entry(plan, style, 1)
         + QStringLiteral("\n};\n");
}

QString duvadid(const Plan &plan)
{
    return entry(plan, Style(), 0);
}

QString snippet(const Plan &plan)
{
    const Style style;
    return threeImports(style) + QStringLiteral("\n\n// in export const collections = { … }:\n") + entry(plan, style, 0);
}

QString masked(QStringView text)
{
    QString out = text.toString();
    const qsizetype n = text.size();
    char16_t quote = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (quote != 0) {
            if (c == u'\\') {
                ++i; // the escaped character is copied as it is
                continue;
            }
            if (c == quote)
                quote = 0;
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'`') {
            quote = c.unicode();
            continue;
        }
        if (c == u'/' && i + 1 < n && text[i + 1] == u'/') {
            while (i < n && text[i] != u'\n')
                out[i++] = u' ';
            --i;
            continue;
        }
        if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
            out[i] = u' ';
            out[i + 1] = u' ';
            i += 2;
            while (i < n && !(text[i] == u'*' && i + 1 < n && text[i + 1] == u'/')) {
                if (text[i] != u'\n')
                    out[i] = u' ';
                ++i;
            }
            if (i < n) {
                out[i] = u' ';
                out[i + 1] = u' ';
                ++i;
            }
            continue;
        }
    }
    return out;
}

bool imports(const QString &name, QStringView text)
{
    static const QRegularExpression list(QStringLiteral("import\\s*\\{([^}]*)\\}\\s*from"));
    // A commented-out import imports nothing.
    const QString plain = masked(text);
    for (auto it = list.globalMatch(plain); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        for (const QString &item : match.captured(1).split(u',')) {
            const QStringList words = item.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            if (!words.isEmpty() && words.last() == name)
                return true;
        }
    }
    return false;
}

Outcome insert(const Plan &plan, const QString &text)
{
    const QString code = snippet(plan);
    const QString noObject = tr("In der Konfiguration steht kein „export const collections = { … }“, das die App "
                                "sicher ergänzen kann.");
    const QString plain = masked(text);

    static const QRegularExpression collectionsObject(
        QStringLiteral("export\\s+const\\s+collections\\s*(?::[^=]+)?=\\s*\\{"));
    const QRegularExpressionMatch found = collectionsObject.match(plain);
    if (!found.hasMatch())
        return Outcome::snippet(code, noObject);
    const qsizetype brace = found.capturedEnd() - 1;
    const std::optional<QStringView> maskedBody = ContentConfig::balanced(plain, brace, u'{', u'}');
    if (!maskedBody)
        return Outcome::snippet(code, noObject);
    const qsizetype bodyStart = maskedBody->data() - plain.constData();
    const qsizetype bodyEnd = bodyStart + maskedBody->size(); // the closing brace

    for (const ContentConfig::TopLevelEntry &existing : ContentConfig::topLevelEntries(*maskedBody))
        if (existing.key == plan.name)
            return Outcome::snippet(
                code, tr("„") + plan.name + tr("“ steht schon in der Konfiguration (vielleicht fehlt nur astro sync)."));

    static const QRegularExpression fromQuote(QStringLiteral("\\bfrom\\s+(['\"])"));
    int single = 0;
    int dbl = 0;
    for (auto it = fromQuote.globalMatch(text); it.hasNext();)
        (it.next().captured(1) == u"'" ? single : dbl) += 1;
    Style style;
    style.quote = single > dbl ? QStringLiteral("'") : QStringLiteral("\"");
    style.indent = indentOf(*maskedBody, plain);
    const QString newEntry = entry(plan, style, 1);

    QString result;
    if (maskedBody->contains(u'\n')) {
        // The last character of code before the closing brace, comments
        // skipped: a comma goes right after it, never into a comment.
        qsizetype last = bodyEnd;
        while (last > bodyStart && isWhite(plain[last - 1]))
            --last;
        const QChar lastCode = last > bodyStart ? plain[last - 1] : plain[brace];
        QString head = text.left(last);
        if (lastCode != u'{' && lastCode != u',')
            head += u',';
        QString between = text.mid(last, bodyEnd - last);
        while (!between.isEmpty() && isWhite(between.back()))
            between.chop(1);
        result = head + between + u'\n' + newEntry + u'\n' + text.mid(bodyEnd);
    } else {
        // Parts are cut on the masked body and taken from the text by
        // position; a part that is only a comment keeps its place without a
        // comma (a comma there would stand before any entry).
        const auto trimBlanks = [](QStringView view) {
            while (!view.isEmpty() && (view.front() == u' ' || view.front() == u'\t'))
                view = view.mid(1);
            while (!view.isEmpty() && (view.back() == u' ' || view.back() == u'\t'))
                view.chop(1);
            return view;
        };
        QStringList lines;
        for (const QStringView part : ContentConfig::splitTopLevel(*maskedBody)) {
            const qsizetype from = part.data() - plain.constData();
            const QStringView original = trimBlanks(QStringView(text).mid(from, part.size()));
            if (original.isEmpty())
                continue;
            const bool isCode = !trimBlanks(part).isEmpty();
            lines << style.indent + original.toString() + (isCode ? QStringLiteral(",") : QString());
        }
        lines << newEntry;
        result = text.left(bodyStart) + u'\n' + lines.join(u'\n') + u'\n' + text.mid(bodyEnd);
    }

    for (const auto &[module, name] : neededImports())
        result = addImport(result, module, name, style);

    const std::map<QString, CollectionSource> parsed = ContentConfig::parse(result);
    const auto it = parsed.find(plan.name);
    if (it == parsed.end() || it->second.loader.kind != CollectionSource::Loader::Kind::Glob
        || it->second.base != plan.base() || it->second.patterns != QStringList{plan.pattern()})
        return Outcome::snippet(code, tr("Die ergänzte Datei ließ sich nicht wieder einlesen; lieber von Hand eintragen."));
    return Outcome::updated(result);
}

} // namespace Ravelsund::CollectionScaffold

#include "Components/ComponentParser.h"

#include "Foundation/TextBlanks.h"
#include "Foundation/TextOrder.h"
#include "ProjectModel/PathText.h"

#include <QRegularExpression>
#include <algorithm>

namespace Ravelsund::ComponentParser {

namespace {

const QRegularExpression &importLine()
{
    // The clause between "import" and "from" holds names, braces, commas and
    // "as", never a quote or a semicolon: so it cannot run on over a
    // side-effect import into the next statement.
    static const QRegularExpression expression(QStringLiteral(
        "(?m)(?:^|[;>])\\s*import\\s+(type\\s+)?(?:([^'\";]*?)\\s+from\\s+)?['\"]([^'\"\\n]+)['\"]"));
    return expression;
}

const QRegularExpression &collectionUse()
{
    static const QRegularExpression expression(
        QStringLiteral("(?:getCollection|getEntry|CollectionEntry)\\s*[(<]\\s*['\"]([A-Za-z0-9_-]+)['\"]"));
    return expression;
}

QString trimBlanks(const QString &text)
{
    return TextBlanks::trimSpaceSeparatorsAndTabs(text);
}

QStringList uniqueSorted(QStringList list)
{
    std::sort(list.begin(), list.end(), TextOrder::codePointLess);
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

} // namespace

QString frontmatter(const QString &text)
{
    const QStringList lines = text.split(u'\n');
    qsizetype first = 0;
    while (first < lines.size() && trimBlanks(lines[first]).isEmpty())
        ++first;
    if (first == lines.size() || trimBlanks(lines[first]) != u"---")
        return {};
    for (qsizetype i = first + 1; i < lines.size(); ++i)
        if (trimBlanks(lines[i]) == u"---")
            return lines.mid(first + 1, i - first - 1).join(u'\n');
    return {};
}

std::optional<QString> summary(const QString &frontmatter)
{
    const QString text = frontmatter.trimmed();
    if (!text.startsWith(QLatin1String("/**")))
        return std::nullopt;
    const qsizetype end = text.indexOf(QLatin1String("*/"));
    if (end < 3)
        return std::nullopt; // none, or the "*/" of an empty "/**/"
    QStringList kept;
    for (const QString &line : text.mid(3, end - 3).split(u'\n', Qt::SkipEmptyParts)) {
        QString clean = trimBlanks(line);
        if (clean.startsWith(u'*'))
            clean.remove(0, 1);
        clean = trimBlanks(clean);
        if (!clean.isEmpty())
            kept << clean;
    }
    if (kept.isEmpty())
        return std::nullopt;
    return kept.join(u' ');
}

QStringList namedImports(const QString &clause)
{
    const qsizetype open = clause.indexOf(u'{');
    const qsizetype close = clause.lastIndexOf(u'}');
    if (open < 0 || close < 0 || close < open)
        return {};
    QStringList names;
    for (const QString &piece : clause.mid(open + 1, close - open - 1).split(u',', Qt::SkipEmptyParts)) {
        const QString trimmed = piece.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("type ")))
            continue;
        names << trimmed.split(u' ', Qt::SkipEmptyParts).first();
    }
    return names;
}

std::optional<QString> balanced(const QString &text, qsizetype from)
{
    int depth = 1;
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text[i] == u'{') {
            ++depth;
        } else if (text[i] == u'}') {
            if (depth == 1)
                return text.mid(from, i - from);
            --depth;
        }
    }
    return std::nullopt;
}

QStringList splitTopLevel(const QString &text)
{
    QStringList pieces;
    QString current;
    int depth = 0;
    bool inComment = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inComment) {
            current += c;
            if (c == u'*' && i + 1 < text.size() && text[i + 1] == u'/') {
                current += u'/';
                ++i;
                inComment = false;
            }
            continue;
        }
        if (c == u'/' && i + 1 < text.size() && text[i + 1] == u'*') {
            current += c;
            inComment = true;
            current += u'*';
            ++i;
            continue;
        }
        if (c == u'{' || c == u'(' || c == u'[' || c == u'<')
            ++depth;
        else if (c == u'}' || c == u')' || c == u']' || c == u'>')
            --depth;
        if (depth == 0 && (c == u';' || c == u',' || c == u'\n')) {
            const QString trimmed = current.trimmed();
            if (trimmed.isEmpty())
                continue;
            if (trimmed.endsWith(QLatin1String("*/"))) {
                current += u'\n';
                continue;
            }
            pieces << current;
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.trimmed().isEmpty())
        pieces << current;
    return pieces;
}

std::vector<ComponentInfo::Prop> props(const QString &frontmatter)
{
    static const QRegularExpression declaration(QStringLiteral("(?:interface\\s+Props|type\\s+Props\\s*=)\\s*\\{"));
    static const QRegularExpression doc(QStringLiteral("^\\/\\*\\*([\\s\\S]*?)\\*\\/"));
    static const QRegularExpression stars(QStringLiteral("\\s*\\*\\s*"));
    static const QRegularExpression member(QStringLiteral("\\A([A-Za-z_$][\\w$]*)(\\?)?\\s*:\\s*([\\s\\S]+)\\z"));
    static const QRegularExpression destructuring(QStringLiteral("const\\s*\\{([\\s\\S]*?)\\}\\s*=\\s*Astro\\.props"));

    const QRegularExpressionMatch found = declaration.match(frontmatter);
    if (!found.hasMatch())
        return {};
    const std::optional<QString> body = balanced(frontmatter, found.capturedEnd());
    if (!body)
        return {};

    std::vector<ComponentInfo::Prop> result;
    std::optional<QString> pending;
    for (const QString &piece : splitTopLevel(*body)) {
        QString text = piece.trimmed();
        if (const QRegularExpressionMatch comment = doc.match(text); comment.hasMatch()) {
            QString cleaned = comment.captured(1);
            cleaned.replace(stars, QStringLiteral(" "));
            pending = trimBlanks(cleaned);
            text = text.mid(comment.capturedEnd()).trimmed();
        }
        const QRegularExpressionMatch m = member.match(text);
        if (!m.hasMatch())
            continue;
        result.push_back({m.captured(1), trimBlanks(m.captured(3)), m.hasCaptured(2), std::nullopt, pending});
        pending.reset();
    }

    if (const QRegularExpressionMatch defaults = destructuring.match(frontmatter); defaults.hasMatch()) {
        for (const QString &piece : splitTopLevel(defaults.captured(1))) {
            const qsizetype equals = piece.indexOf(u'=');
            QStringList parts;
            if (equals < 0)
                parts << piece;
            else
                parts << piece.left(equals) << piece.mid(equals + 1);
            parts.removeAll(QString());
            if (parts.size() != 2)
                continue;
            const QString name = parts[0].trimmed();
            const auto prop = std::find_if(result.begin(), result.end(),
                                           [&](const ComponentInfo::Prop &p) { return p.name == name; });
            if (prop != result.end())
                prop->defaultValue = parts[1].trimmed();
        }
    }
    return result;
}

ComponentInfo parse(const QString &text, const QString &path)
{
    ComponentInfo info;
    info.path = path;
    info.name = PathText::deletingPathExtension(PathText::lastComponent(path));
    const QString front = frontmatter(text);

    for (auto it = importLine().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString specifier = match.captured(3);
        const QStringList names = match.hasCaptured(1) ? QStringList() : namedImports(match.captured(2));
        const auto existing = std::find_if(info.imports.begin(), info.imports.end(),
                                           [&](const ComponentInfo::Import &i) { return i.specifier == specifier; });
        if (existing != info.imports.end())
            existing->names = uniqueSorted(existing->names + names);
        else
            info.imports.push_back({specifier, names});
    }

    QStringList collections;
    for (auto it = collectionUse().globalMatch(text); it.hasNext();)
        collections << it.next().captured(1);
    info.collections = uniqueSorted(collections);
    info.summary = summary(front);
    info.props = props(front);
    return info;
}

} // namespace Ravelsund::ComponentParser

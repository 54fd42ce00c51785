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

namespace {

// The members of a type body, with the doc comments written before them.
void appendMembers(std::vector<ComponentInfo::Prop> &result, const QString &body)
{
    static const QRegularExpression doc(QStringLiteral("^\\/\\*\\*([\\s\\S]*?)\\*\\/"));
    static const QRegularExpression stars(QStringLiteral("\\s*\\*\\s*"));
    static const QRegularExpression member(QStringLiteral("\\A([A-Za-z_$][\\w$]*)(\\?)?\\s*:\\s*([\\s\\S]+)\\z"));
    std::optional<QString> pending;
    for (const QString &piece : splitTopLevel(body)) {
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
}

// A type text on one line, its runs of blanks and line breaks made one blank.
QString oneLine(const QString &text)
{
    return text.simplified();
}

// The text of a type alias from its "=" on: up to a ";" or a line break
// outside brackets, where no "&" or "|" carries the type on to the next line.
QString aliasedType(const QString &text, qsizetype from)
{
    int depth = 0;
    qsizetype i = from;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'{' || c == u'(' || c == u'[' || c == u'<') {
            ++depth;
        } else if (c == u'}' || c == u')' || c == u']' || (c == u'>' && !(i > 0 && text[i - 1] == u'='))) {
            --depth;
        } else if (depth <= 0 && c == u';') {
            break;
        } else if (depth <= 0 && c == u'\n') {
            const QString before = text.mid(from, i - from).trimmed();
            qsizetype next = i + 1;
            while (next < text.size() && text[next].isSpace())
                ++next;
            const bool carriedOn = before.isEmpty() || before.endsWith(u'&') || before.endsWith(u'|') ||
                                   (next < text.size() && (text[next] == u'&' || text[next] == u'|'));
            if (!carriedOn)
                break;
        }
    }
    return text.mid(from, i - from);
}

// The parts of a type joined at the top level by the given operator.
QStringList topLevelParts(const QString &type, QChar separator)
{
    QStringList parts;
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < type.size(); ++i) {
        const QChar c = type[i];
        if (c == u'{' || c == u'(' || c == u'[' || c == u'<')
            ++depth;
        else if (c == u'}' || c == u')' || c == u']' || (c == u'>' && !(i > 0 && type[i - 1] == u'=')))
            --depth;
        else if (depth == 0 && c == separator) {
            parts << type.mid(start, i - start);
            start = i + 1;
        }
    }
    parts << type.mid(start);
    QStringList trimmed;
    for (const QString &part : parts) {
        if (!part.trimmed().isEmpty())
            trimmed << part.trimmed();
    }
    return trimmed;
}

} // namespace

PropsReading readProps(const QString &frontmatter)
{
    static const QRegularExpression interface(QStringLiteral("interface\\s+Props\\b(\\s+extends\\s+[^{]+)?\\s*\\{"));
    static const QRegularExpression alias(QStringLiteral("type\\s+Props\\s*(?:<[^=]*>\\s*)?="));
    static const QRegularExpression destructuring(QStringLiteral("const\\s*\\{([\\s\\S]*?)\\}\\s*=\\s*Astro\\.props"));

    // The first declaration of either kind counts.
    const QRegularExpressionMatch byInterface = interface.match(frontmatter);
    const QRegularExpressionMatch byAlias = alias.match(frontmatter);
    const bool useInterface =
        byInterface.hasMatch() && (!byAlias.hasMatch() || byInterface.capturedStart() < byAlias.capturedStart());
    PropsReading reading;
    if (useInterface) {
        if (byInterface.hasCaptured(1)) {
            // An interface that extends another is not read: its members
            // would be only part of the props.
            reading.unread << oneLine(QStringLiteral("Props") + byInterface.captured(1));
            return reading;
        }
        const std::optional<QString> body = balanced(frontmatter, byInterface.capturedEnd());
        if (!body)
            return reading;
        appendMembers(reading.props, *body);
    } else if (byAlias.hasMatch()) {
        const QString type = aliasedType(frontmatter, byAlias.capturedEnd()).trimmed();
        if (type.isEmpty())
            return reading;
        // A union has no one set of members.
        if (topLevelParts(type, u'|').size() > 1) {
            reading.unread << oneLine(type);
            return reading;
        }
        // An intersection: the members of each type literal; every other
        // part (a named type, a generic, an indexed type) is named.
        bool closed = false;
        for (const QString &part : topLevelParts(type, u'&')) {
            const std::optional<QString> body = part.startsWith(u'{') ? balanced(part, 1) : std::optional<QString>();
            if (body && body->size() + 2 == part.size()) {
                appendMembers(reading.props, *body);
                closed = true;
            } else if (part.startsWith(u'{')) {
                // A literal whose braces do not close: nothing is read.
                return PropsReading{};
            } else {
                reading.unread << oneLine(part);
            }
        }
        if (!closed && reading.unread.isEmpty())
            return reading;
    } else {
        return reading;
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
            const auto prop = std::find_if(reading.props.begin(), reading.props.end(),
                                           [&](const ComponentInfo::Prop &p) { return p.name == name; });
            if (prop != reading.props.end())
                prop->defaultValue = parts[1].trimmed();
        }
    }
    return reading;
}

std::vector<ComponentInfo::Prop> props(const QString &frontmatter)
{
    return readProps(frontmatter).props;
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
    PropsReading reading = readProps(front);
    info.props = std::move(reading.props);
    info.unreadProps = std::move(reading.unread);
    return info;
}

} // namespace Ravelsund::ComponentParser

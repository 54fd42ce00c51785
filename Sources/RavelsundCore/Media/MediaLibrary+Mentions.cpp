/*
 * Finds the pictures a page refers to, together with their alternative text, in Markdown or MDX
 * bodies and in structured data. A body first loses its code, then is searched for imports,
 * Markdown images and image tags in that order; the imports must come first because tags can name
 * a picture through them. Results therefore list Markdown images before tags, not in the order of
 * the text. Structured data is walked recursively, pairing strings with the alt keys beside them.
 */
#include "SiteStructure/MarkdownLinks.h"
#include "Media/MediaLibrary.h"
#include "ProjectModel/JSONStrings.h"

#include <QHash>
#include <QRegularExpression>

namespace Ravelsund::MediaLibrary {

namespace {

// The capture groups are used by number in mentions(), so a changed group needs a change there
// too. In markdownImage, 1 is the alternative text, 2 a target in angle brackets (which may hold
// spaces) and 3 a bare target. In attribute, 1 is the name, 2 to 5 are the quoted forms, with or
// without braces, and 6 is an identifier in braces.
struct Expressions
{
    QRegularExpression markdownImage{QStringLiteral("!\\[((?:[^\\]\\\\]|\\\\.)*)\\]\\(\\s*(?:<([^>\\n]*)>|([^\\s)]+))")};
    QRegularExpression imageTag{QStringLiteral("<(?:img|Image|Picture)\\b([^>]*)>")};
    QRegularExpression attribute{QStringLiteral(
        "\\b(src|alt)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|\\{\\s*(?:\"([^\"]*)\"|'([^']*)'|([A-Za-z_$][\\w$]*))\\s*\\})")};
    QRegularExpression importLine{QStringLiteral("import\\s+([A-Za-z_$][\\w$]*)\\s+from\\s+[\"']([^\"']+)[\"']")};
};

const Expressions &expressions()
{
    static const Expressions x;
    return x;
}

std::optional<QString> nonEmpty(QString text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// Strings count only as members of an object with an alt key beside them; a bare string in an
// array yields nothing. {"photo": "a.jpg", "photoAlt": "Sea"} gives a.jpg with "Sea". The other
// strings beside a filled "alt" are paired with it too, whatever they hold, so a mention from data
// need not be a picture.
void collect(const JSONValue &value, std::vector<Mention> &out)
{
    if (const JSONValue::Array *array = value.arrayValue()) {
        for (const JSONValue &element : *array)
            collect(element, out);
        return;
    }
    const JSONValue::Object *object = value.objectValue();
    if (!object)
        return;
    for (const auto &[key, member] : *object) {
        const std::optional<QString> text = member.stringValue();
        if (!text) {
            collect(member, out);
            continue;
        }
        // Such a key holds the description itself and must not be taken for a picture.
        if (key == u"alt" || key.endsWith(QLatin1String("Alt")) || key.endsWith(QLatin1String("_alt")))
            continue;
        for (const QString &altKey : {QStringLiteral("alt"), key + QStringLiteral("Alt"), key + QStringLiteral("_alt")}) {
            const auto found = object->find(altKey);
            if (found == object->end())
                continue;
            if (const std::optional<QString> alt = found->second.stringValue(); alt && !alt->isEmpty())
                out.push_back({*text, *alt});
            // The first alt key present decides, even when its value is empty or no string; the
            // later spellings are then not tried.
            break;
        }
    }
}

} // namespace

// Lines of fenced code are emptied but kept, so the number of lines stays the same. A fence that
// is not closed blanks the rest of the text.
QString withoutCode(const QString &text)
{
    QStringList lines = text.split(u'\n');
    QString fence;
    for (QString &line : lines) {
        qsizetype blanks = 0;
        while (blanks < line.size() && line[blanks] == u' ')
            ++blanks;
        const QStringView trimmed = QStringView(line).mid(blanks);
        if (!fence.isEmpty()) {
            if (trimmed.startsWith(fence))
                fence.clear();
            line.clear();
        } else if (trimmed.startsWith(u"```") || trimmed.startsWith(u"~~~")) {
            // Three characters are remembered, so a block opened with ``` is not closed by ~~~,
            // while a longer run of the same character does close it.
            fence = trimmed.left(3).toString();
            line.clear();
        } else if (line.contains(u'`')) {
            line = MarkdownLinks::withoutInlineCode(line);
        }
    }
    return lines.join(u'\n');
}

std::vector<Mention> mentions(const QString &body)
{
    // Most bodies show no picture: neither an image nor a tag, so nothing
    // needs the copy without code. (Taking code out never joins a "!" and
    // a "[", nor makes a "<".)
    if (!body.contains(QLatin1String("![")) && !body.contains(u'<'))
        return {};
    const Expressions &x = expressions();
    const QString text = withoutCode(body);
    std::vector<Mention> result;

    QHash<QString, QString> imported;
    if (text.contains(QLatin1String("import")))
        for (auto it = x.importLine.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            // A name imported twice keeps the later path.
            imported.insert(match.captured(1), match.captured(2));
        }

    if (text.contains(QLatin1String("![")))
        for (auto it = x.markdownImage.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            QString target = match.hasCaptured(2) ? match.captured(2) : match.captured(3);
            if (!match.hasCaptured(2) && !match.hasCaptured(3))
                continue;
            QString alt = match.captured(1);
            // Of the escapes the expression accepts in the alternative text, the one for a closing
            // bracket is undone here.
            alt.replace(QLatin1String("\\]"), QLatin1String("]"));
            result.push_back({target, nonEmpty(alt)});
        }

    if (text.contains(u'<'))
        for (auto it = x.imageTag.globalMatch(text); it.hasNext();) {
            const QString attributes = it.next().captured(1);
            std::optional<QString> source;
            std::optional<QString> alt;
            for (auto a = x.attribute.globalMatch(attributes); a.hasNext();) {
                const QRegularExpressionMatch match = a.next();
                std::optional<QString> quoted;
                // At most one of these groups takes part in a match. An empty quoted value counts
                // as captured, which tells alt="" apart from alt={name} at this point.
                for (int group = 2; group <= 5; ++group)
                    if (match.hasCaptured(group)) {
                        quoted = match.captured(group);
                        break;
                    }
                if (match.captured(1) == u"alt") {
                    alt = quoted;
                } else if (quoted) {
                    source = quoted;
                } else {
                    // An identifier stands for the path it was imported from: after import hero
                    // from "./hero.jpg", src={hero} gives "./hero.jpg". An unknown name leaves no
                    // source, and the tag is then not reported.
                    const auto module = imported.constFind(match.captured(6));
                    source = module == imported.constEnd() ? std::nullopt : std::optional<QString>(*module);
                }
            }
            // An empty alternative text is reported as absent, as for Markdown images, so callers
            // have one case to test.
            if (source)
                result.push_back({*source, alt && !alt->isEmpty() ? alt : std::nullopt});
        }
    return result;
}

std::vector<Mention> mentions(const JSONValue &data)
{
    std::vector<Mention> result;
    collect(data, result);
    return result;
}

QStringList strings(const JSONValue &value)
{
    QStringList result;
    JSONStrings::append(value, result);
    return result;
}

} // namespace Ravelsund::MediaLibrary

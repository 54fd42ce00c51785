#include "SiteStructure/MarkdownLinks.h"

#include "SiteStructure/EditDistance.h"

#include <QRegularExpression>
#include <optional>

namespace Ravelsund {

namespace {

struct Patterns
{
    QRegularExpression inlineLink;
    QRegularExpression definition;
    QRegularExpression autolink;
    QRegularExpression html;
};

// Compiled once per thread: QRegularExpression is safe to match from several
// threads, but every match copies the expression, and threads sharing one
// copy wait on its reference count when many entries are read side by side.
const Patterns &patterns()
{
    thread_local const Patterns own = [] {
        const auto options = QRegularExpression::UseUnicodePropertiesOption;
        Patterns p{
            QRegularExpression(QStringLiteral(R"re(!?\[(?:[^\]\\]|\\.)*\]\(\s*(?:<([^>\n]*)>|([^\s)]+)))re"), options),
            QRegularExpression(QStringLiteral(R"re(^ {0,3}\[[^\]]+\]:\s*(?:<([^>\n]*)>|(\S+)))re"), options),
            QRegularExpression(QStringLiteral(R"re(<((?:https?:\/\/)[^>\s]+)>)re"), options),
            QRegularExpression(QStringLiteral(R"re((?i)\b(?:href|src)\s*=\s*(?:\{\s*)?(?:"([^"]+)"|'([^']+)'))re"),
                               options),
        };
        for (const auto *re : {&p.inlineLink, &p.definition, &p.autolink, &p.html})
            re->optimize();
        return p;
    }();
    return own;
}

// The captured target: group 1 when it took part, else group 2.
QString captured(const QRegularExpressionMatch &match)
{
    if (match.capturedStart(1) >= 0)
        return match.captured(1);
    return match.captured(2);
}

void appendAll(const QRegularExpression &re, const QString &line, int number, std::vector<MarkdownLink> &out)
{
    auto it = re.globalMatch(line);
    while (it.hasNext()) {
        const QString target = captured(it.next());
        if (!target.isEmpty())
            out.push_back({target, number});
    }
}

bool startsWithFence(QStringView trimmed)
{
    return trimmed.startsWith(QLatin1String("```")) || trimmed.startsWith(QLatin1String("~~~"));
}

} // namespace

QString MarkdownLinks::withoutInlineCode(const QString &text)
{
    if (!text.contains(u'`'))
        return text;
    const std::vector<QStringView> chars = Characters::split(text);
    const auto isTick = [&](size_t i) { return chars[i].size() == 1 && chars[i].front() == u'`'; };
    const auto runEnd = [&](size_t i) {
        while (i < chars.size() && isTick(i))
            ++i;
        return i;
    };

    std::vector<bool> blank(chars.size(), false);
    size_t pos = 0;
    while (pos < chars.size()) {
        if (!isTick(pos)) {
            ++pos;
            continue;
        }
        const size_t openEnd = runEnd(pos);
        if (openEnd >= chars.size())
            break;
        const size_t length = openEnd - pos;
        size_t search = openEnd;
        std::optional<size_t> closeEnd;
        while (search < chars.size()) {
            if (!isTick(search)) {
                ++search;
                continue;
            }
            const size_t end = runEnd(search);
            if (end - search == length) {
                closeEnd = end;
                break;
            }
            search = end;
        }
        if (!closeEnd) {
            pos = openEnd;
            continue;
        }
        for (size_t i = pos; i < *closeEnd; ++i)
            blank[i] = true;
        pos = *closeEnd;
    }

    QString result;
    result.reserve(text.size());
    for (size_t i = 0; i < chars.size(); ++i) {
        if (blank[i])
            result += u' ';
        else
            result += chars[i];
    }
    return result;
}

std::vector<MarkdownLink> MarkdownLinks::extract(const QString &text)
{
    std::vector<MarkdownLink> links;
    const Patterns &p = patterns();
    QString fence;
    int number = 0;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        ++number;
        const QStringView line = QStringView(text).mid(start, end - start);
        start = end + 1;

        qsizetype indent = 0;
        while (indent < line.size() && line[indent] == u' ')
            ++indent;
        const QStringView trimmed = line.mid(indent);
        if (!fence.isEmpty()) {
            if (trimmed.startsWith(fence))
                fence.clear();
            continue;
        }
        if (startsWithFence(trimmed)) {
            fence = trimmed.left(3).toString();
            continue;
        }
        if (!line.contains(u'[') && !line.contains(u'<') && !line.contains(u'='))
            continue; // none of the patterns can match

        // Each pattern only where its fixed characters stand.
        const QString cleaned = withoutInlineCode(line.toString());
        if (cleaned.contains(QLatin1String("](")))
            appendAll(p.inlineLink, cleaned, number, links);
        if (cleaned.contains(QLatin1String("]:"))) {
            const auto definition = p.definition.match(cleaned);
            if (definition.hasMatch()) {
                const QString target = captured(definition);
                if (!target.isEmpty())
                    links.push_back({target, number});
            }
        }
        if (cleaned.contains(u'<'))
            appendAll(p.autolink, cleaned, number, links);
        if (cleaned.contains(u'='))
            appendAll(p.html, cleaned, number, links);
    }
    return links;
}

} // namespace Ravelsund

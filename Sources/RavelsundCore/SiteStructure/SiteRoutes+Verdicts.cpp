// Judging links against the route map: internal paths, verdicts with
// suggestions, findings in entry data and bodies, and the keys an entry
// links to.
#include "SiteStructure/SiteRoutes.h"

#include "SiteStructure/MarkdownLinks.h"
#include "Foundation/TextOrder.h"
#include "ProjectModel/Glob.h"
#include "SiteStructure/EditDistance.h"
#include "SiteStructure/PercentDecoding.h"

#include <QUrl>
#include <algorithm>

namespace Ravelsund {

namespace {

// The last non-empty "/"-separated piece of a data path; empty when none.
QStringView lastPiece(QStringView path)
{
    while (path.endsWith(u'/'))
        path.chop(1);
    return path.mid(path.lastIndexOf(u'/') + 1);
}

std::vector<const JSONValue::Object::value_type *> membersInCodePointOrder(const JSONValue::Object &object)
{
    std::vector<const JSONValue::Object::value_type *> members;
    members.reserve(object.size());
    for (const auto &member : object)
        members.push_back(&member);
    std::stable_sort(members.begin(), members.end(),
                     [](auto *a, auto *b) { return TextOrder::codePointLess(a->first, b->first); });
    return members;
}

std::optional<LinkFinding::Kind> findingKind(const SiteRoutes::Verdict &verdict)
{
    switch (verdict.kind) {
    case SiteRoutes::Verdict::Kind::Missing:
        return LinkFinding::Missing{verdict.suggestion};
    case SiteRoutes::Verdict::Kind::TrailingSlash:
        return LinkFinding::TrailingSlash{verdict.expected};
    case SiteRoutes::Verdict::Kind::Draft:
        return LinkFinding::Draft{};
    case SiteRoutes::Verdict::Kind::Ok:
        break;
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> SiteRoutes::internalPath(const QString &link) const
{
    QString path;
    if (link.startsWith(u'/') && !link.startsWith(QLatin1String("//"))) {
        path = link;
    } else {
        if (!m_settings.site || m_settings.site->host().isEmpty())
            return std::nullopt;
        const qsizetype colon = link.indexOf(u':');
        if (colon < 0)
            return std::nullopt;
        const QStringView scheme = QStringView(link).left(colon);
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            return std::nullopt;
        const QUrl url(link);
        if (!url.isValid() || url.host().toLower() != m_settings.site->host().toLower())
            return std::nullopt;
        // The path as written: from the first "/" after the authority. A
        // query or fragment right after the host leaves the path "/".
        const qsizetype authority = colon + 1;
        if (!QStringView(link).mid(authority).startsWith(QLatin1String("//")))
            return std::nullopt;
        qsizetype end = authority + 2;
        while (end < link.size() && link[end] != u'/' && link[end] != u'?' && link[end] != u'#')
            ++end;
        path = end < link.size() && link[end] == u'/' ? link.mid(end) : QStringLiteral("/");
    }

    const auto cut = std::find_if(path.cbegin(), path.cend(), [](QChar c) { return c == u'?' || c == u'#'; });
    path.truncate(cut - path.cbegin());
    if (auto decoded = removingPercentEncoding(path))
        path = std::move(*decoded);

    const QString &base = m_settings.base;
    if (!base.isEmpty() && (path == base || path.startsWith(base + u'/')))
        path.remove(0, base.size());
    if (path.isEmpty())
        path = QStringLiteral("/");
    return path;
}

SiteRoutes::Verdict SiteRoutes::verdict(const QString &internalPath) const
{
    const QString k = key(internalPath);
    const bool slash = internalPath.size() >= 2 && internalPath.endsWith(u'/');

    const auto target = m_targets.constFind(k);
    if (target != m_targets.constEnd()) {
        if (target->kind == Target::Kind::File)
            return slash ? Verdict::trailingSlash(k) : Verdict::ok();
        if (target->kind == Target::Kind::Entry && target->draft)
            return Verdict::draft();
        if (k == QLatin1String("/"))
            return Verdict::ok();
        using Policy = AstroSettings::TrailingSlash;
        if (m_settings.trailingSlash == Policy::Always && !slash)
            return Verdict::trailingSlash(k + u'/');
        if (m_settings.trailingSlash == Policy::Never && slash)
            return Verdict::trailingSlash(k);
        return Verdict::ok();
    }

    const QString keySlash = k + u'/';
    for (const QString &pattern : m_extraPatterns) {
        if (Glob::matches(pattern, internalPath) || Glob::matches(pattern, k) || Glob::matches(pattern, keySlash))
            return Verdict::ok();
    }
    return Verdict::missing(suggestion(k));
}

std::optional<QString> SiteRoutes::suggestion(const QString &key) const
{
    const qsizetype length = Characters::count(key);
    const bool simple = Characters::isSimple(key);
    const quint64 signature = Characters::signature(key);
    const int limit = length < 12 ? 2 : int(length / 6);
    int best = limit + 1;
    const QString *nearest = nullptr;
    bool tie = false;
    // Only the nearest candidates matter: once one is found, the bound for
    // the others shrinks to its distance (a tie must still be seen). The
    // length difference and the character kinds are lower bounds of the
    // distance and pass over most candidates without computing it.
    for (const auto &[candidate, candidateLength, candidateSimple, candidateSignature] : m_keyLengths) {
        const int bound = std::min(best, limit);
        if (qAbs(candidateLength - length) > bound)
            continue;
        if (Characters::signatureDistance(candidateSignature, signature) > bound)
            continue;
        const int d =
            simple && candidateSimple ? simpleEditDistance(candidate, key, bound) : editDistance(candidate, key, bound);
        if (d < best) {
            best = d;
            nearest = &candidate;
            tie = false;
        } else if (d == best && nearest) {
            tie = true;
        }
    }
    if (!nearest || tie)
        return std::nullopt;
    return written(*nearest);
}

int SiteRoutes::distance(const QString &a, const QString &b)
{
    return editDistance(a, b);
}

void SiteRoutes::collectFindings(const JSONValue &value, const QString &path, std::vector<LinkFinding> &out) const
{
    if (const auto text = value.stringValue()) {
        const auto internal = internalPath(*text);
        if (!internal)
            return;
        if (auto kind = findingKind(verdict(*internal)))
            out.push_back({path, *text, std::move(*kind), std::nullopt});
        return;
    }
    if (const auto *object = value.objectValue()) {
        for (const auto *member : membersInCodePointOrder(*object))
            collectFindings(member->second, path + u'/' + member->first, out);
        return;
    }
    const auto *array = value.arrayValue();
    if (!array)
        return;

    QHash<QString, int> seen; // duplicate key -> index of the first element
    for (size_t i = 0; i < array->size(); ++i) {
        const JSONValue &element = (*array)[i];
        const QString elementPath = path + u'/' + QString::number(i);
        collectFindings(element, elementPath, out);

        std::vector<std::pair<QString, QString>> candidates; // path, text
        if (const auto text = element.stringValue()) {
            candidates.emplace_back(elementPath, *text);
        } else if (const auto *object = element.objectValue()) {
            for (const auto *member : membersInCodePointOrder(*object)) {
                if (const auto text = member->second.stringValue())
                    candidates.emplace_back(elementPath + u'/' + member->first, *text);
            }
        }
        for (const auto &[candidatePath, text] : candidates) {
            const auto internal = internalPath(text);
            if (!internal)
                continue;
            const QString duplicateKey = lastPiece(candidatePath).toString() + u' ' + key(*internal);
            const auto first = seen.constFind(duplicateKey);
            if (first != seen.constEnd())
                out.push_back({candidatePath, text, LinkFinding::Duplicate{*first}, std::nullopt});
            else
                seen.insert(duplicateKey, int(i));
        }
    }
}

std::vector<LinkFinding> SiteRoutes::findings(const JSONValue &value, const QString &path) const
{
    std::vector<LinkFinding> out;
    collectFindings(value, path, out);
    return out;
}

std::vector<LinkFinding> SiteRoutes::findingsInMarkdown(const QString &body) const
{
    std::vector<LinkFinding> out;
    for (const MarkdownLink &link : MarkdownLinks::extract(body)) {
        const auto internal = internalPath(link.target);
        if (!internal)
            continue;
        if (auto kind = findingKind(verdict(*internal)))
            out.push_back({QString(), link.target, std::move(*kind), link.line});
    }
    return out;
}

void SiteRoutes::collectKeys(const JSONValue &value, QSet<QString> &out) const
{
    if (const auto text = value.stringValue()) {
        if (const auto internal = internalPath(*text))
            out.insert(key(*internal));
    } else if (const auto *object = value.objectValue()) {
        for (const auto &member : *object)
            collectKeys(member.second, out);
    } else if (const auto *array = value.arrayValue()) {
        for (const JSONValue &element : *array)
            collectKeys(element, out);
    }
}

QSet<QString> SiteRoutes::linkedKeys(const JSONValue::Object &data, const QStringList &bodyLinks) const
{
    QSet<QString> keys;
    for (const auto &member : data)
        collectKeys(member.second, keys);
    for (const QString &target : bodyLinks) {
        if (const auto internal = internalPath(target))
            keys.insert(key(*internal));
    }
    return keys;
}

QSet<QString> SiteRoutes::linkedKeys(const JSONValue &data, const QString &body) const
{
    QSet<QString> keys;
    collectKeys(data, keys);
    for (const MarkdownLink &link : MarkdownLinks::extract(body)) {
        if (const auto internal = internalPath(link.target))
            keys.insert(key(*internal));
    }
    return keys;
}

} // namespace Ravelsund

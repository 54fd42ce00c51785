#include "EntryDocuments/RelativeFiles.h"

#include "SiteStructure/MarkdownLinks.h"
#include "Foundation/TextOrder.h"
#include "ProjectModel/PathText.h"
#include "SiteStructure/EditDistance.h"
#include "SiteStructure/PercentDecoding.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>

namespace Ravelsund {

namespace {

bool startsWithScheme(const QString &link)
{
    static const QRegularExpression scheme(QStringLiteral("^[a-zA-Z][a-zA-Z0-9+.-]*:"));
    return scheme.match(link).hasMatch();
}

bool isFileExtension(QStringView extension)
{
    if (extension.isEmpty() || extension.size() > 5)
        return false;
    for (QChar c : extension) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')))
            return false;
    }
    return true;
}

QString outsideSite()
{
    return QCoreApplication::translate("RelativeFiles", "außerhalb der Site");
}

std::optional<QString> suggestion(const QString &relative, const QString &resolved,
                                  const RelativeFiles::Siblings &siblings)
{
    const qsizetype slash = resolved.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : resolved.left(slash);
    const QString name = resolved.mid(slash + 1);
    const QStringList names = siblings(folder);

    std::optional<QString> chosen;
    const QString lowerName = name.toLower();
    for (const QString &sibling : names) {
        if (sibling.toLower() == lowerName) {
            chosen = sibling;
            break;
        }
    }
    const qsizetype nameLength = Characters::count(name);
    if (!chosen) {
        const int limit = nameLength <= 11 ? 2 : int(nameLength / 6);
        int candidates = 0;
        for (const QString &sibling : names) {
            if (qAbs(Characters::count(sibling) - nameLength) > limit)
                continue; // cannot be within the limit
            if (editDistance(sibling, name, limit) <= limit) {
                ++candidates;
                chosen = sibling;
            }
        }
        if (candidates != 1)
            return std::nullopt;
    }

    // Keep the folder part as written; a trailing "/" after the file name
    // (which the resolved path no longer has) goes with the name.
    QString stem = relative;
    while (stem.endsWith(u'/'))
        stem.chop(1);
    std::vector<QStringView> chars = Characters::split(stem);
    const qsizetype keep = qMax<qsizetype>(0, qsizetype(chars.size()) - nameLength);
    QString result;
    for (qsizetype i = 0; i < keep; ++i)
        result += chars[size_t(i)];
    return result + *chosen;
}

void check(const QString &link, const QString &pointer, std::optional<int> line, const QString &entryPath,
           const RelativeFiles::Exists &exists, const RelativeFiles::Siblings &siblings, std::vector<LinkFinding> &out)
{
    const auto relative = RelativeFiles::relativePath(link);
    if (!relative)
        return;
    const auto resolved = RelativeFiles::resolve(*relative, entryPath);
    if (!resolved) {
        out.push_back({pointer, link, LinkFinding::MissingFile{outsideSite(), std::nullopt}, line});
        return;
    }
    if (exists(*resolved))
        return;
    out.push_back(
        {pointer, link, LinkFinding::MissingFile{*resolved, suggestion(*relative, *resolved, siblings)}, line});
}

void walk(const JSONValue &value, const QString &pointer, const QString &entryPath, const RelativeFiles::Exists &exists,
          const RelativeFiles::Siblings &siblings, std::vector<LinkFinding> &out)
{
    if (const auto *object = value.objectValue()) {
        // std::map orders keys by UTF-16 units; the walk goes by code points.
        std::vector<const std::pair<const QString, JSONValue> *> members;
        for (const auto &member : *object)
            members.push_back(&member);
        std::stable_sort(members.begin(), members.end(),
                         [](auto *a, auto *b) { return TextOrder::codePointLess(a->first, b->first); });
        for (const auto *member : members)
            walk(member->second, pointer + u'/' + member->first, entryPath, exists, siblings, out);
    } else if (const auto *array = value.arrayValue()) {
        for (size_t i = 0; i < array->size(); ++i)
            walk((*array)[i], pointer + u'/' + QString::number(i), entryPath, exists, siblings, out);
    } else if (const auto text = value.stringValue()) {
        if (text->startsWith(QLatin1String("./")) || text->startsWith(QLatin1String("../")))
            check(*text, pointer, std::nullopt, entryPath, exists, siblings, out);
    }
}

} // namespace

std::optional<QString> RelativeFiles::relativePath(const QString &link)
{
    if (link.startsWith(u'/') || link.startsWith(u'#'))
        return std::nullopt;
    if (startsWithScheme(link))
        return std::nullopt;
    QString path = link;
    const auto cut = std::find_if(path.cbegin(), path.cend(), [](QChar c) { return c == u'?' || c == u'#'; });
    path.truncate(cut - path.cbegin());
    if (auto decoded = removingPercentEncoding(path))
        path = *decoded;
    if (path.isEmpty() || path.contains(u'\n'))
        return std::nullopt;
    if (!isFileExtension(PathText::pathExtension(path)))
        return std::nullopt;
    return path;
}

std::optional<QString> RelativeFiles::resolve(const QString &path, const QString &fromPath)
{
    QStringList folder = fromPath.split(u'/', Qt::SkipEmptyParts);
    if (folder.size() > 1)
        folder.removeLast();
    else
        folder.clear();
    for (const QString &component : path.split(u'/', Qt::SkipEmptyParts)) {
        if (component == QLatin1String("."))
            continue;
        if (component == QLatin1String("..")) {
            if (folder.isEmpty())
                return std::nullopt;
            folder.removeLast();
            continue;
        }
        folder.append(component);
    }
    return folder.join(u'/');
}

std::vector<LinkFinding> RelativeFiles::findings(const JSONValue &data, const QString &body, const QString &entryPath,
                                                 const Exists &exists, const Siblings &siblings)
{
    std::vector<LinkFinding> out;
    walk(data, QString(), entryPath, exists, siblings, out);
    for (const MarkdownLink &link : MarkdownLinks::extract(body))
        check(link.target, QString(), link.line, entryPath, exists, siblings, out);
    return out;
}

} // namespace Ravelsund

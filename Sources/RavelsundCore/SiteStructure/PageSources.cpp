#include "SiteStructure/PageSources.h"

#include "Foundation/CharacterClusters.h"
#include "Foundation/SiteFiles.h"
#include "Foundation/TextOrder.h"
#include "ProjectModel/JSONValue.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace Ravelsund::PageSources {

namespace {

bool isWordStart(const QString &text, qsizetype at)
{
    const QChar c = text.at(at);
    if (c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
        return QChar::isLetterOrNumber(QChar::surrogateToUcs4(c, text.at(at + 1)));
    return c.isLetterOrNumber();
}

void collectJSONStrings(const JSONValue &value, QStringList &out)
{
    if (auto text = value.stringValue()) {
        out << plain(*text);
    } else if (const auto *array = value.arrayValue()) {
        for (const JSONValue &element : *array)
            collectJSONStrings(element, out);
    } else if (const auto *object = value.objectValue()) {
        for (const auto &member : *object)
            collectJSONStrings(member.second, out);
    }
}

QStringList yamlSegments(const QString &text)
{
    QStringList out;
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        qsizetype start = 0;
        while (start < line.size() && (line.at(start) == QLatin1Char(' ') || line.at(start) == QLatin1Char('-')))
            ++start;
        QString rest = line.mid(start);
        const qsizetype colon = rest.indexOf(QLatin1Char(':'));
        if (colon >= 0)
            rest = rest.mid(colon + 1);
        out << plain(rest);
    }
    return out;
}

} // namespace

const QSet<QString> &extensions()
{
    static const QSet<QString> set{"html", "htm", "astro", "md", "mdx", "markdown", "json", "yaml", "yml", "txt"};
    return set;
}

QString plain(const QString &input)
{
    static const QRegularExpression scripts(QStringLiteral("(?s)<(script|style)[^>]*>.*?<\\/\\1>"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression comments(QStringLiteral("(?s)<!--.*?-->"),
                                             QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]+>"), QRegularExpression::UseUnicodePropertiesOption);
    QString text = input;
    text.replace(scripts, QStringLiteral(" "));
    text.replace(comments, QStringLiteral(" "));
    text.replace(tags, QStringLiteral(" "));
    text.replace(QLatin1String("&nbsp;"), QLatin1String(" "));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&#39;"), QLatin1String("'"));
    text.replace(QLatin1String("&shy;"), QString());
    text.replace(QLatin1String("&ndash;"), QString(QChar(0x2013)));
    text.replace(QLatin1String("&mdash;"), QString(QChar(0x2014)));
    return text;
}

QStringList words(const QString &text)
{
    // A character is a user-perceived character: a letter with its combining
    // marks is one letter, a mark after a blank belongs to the blank.
    QStringList out;
    CharacterClusters characters(text);
    qsizetype wordStart = -1;
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype end = characters.next(at);
        if (isWordStart(text, at)) {
            if (wordStart < 0)
                wordStart = at;
        } else if (wordStart >= 0) {
            out << text.mid(wordStart, at - wordStart);
            wordStart = -1;
        }
        at = end;
    }
    if (wordStart >= 0)
        out << text.mid(wordStart);
    return out;
}

Shingles shingles(const QStringList &segments)
{
    Shingles out;
    for (const QString &segment : segments) {
        const QStringList list = words(segment.toLower());
        const qsizetype n = list.size();
        if (n < shortestSegment)
            continue;
        if (n <= shingleLength) {
            out.insert(list.join(QLatin1Char(' ')));
            continue;
        }
        for (qsizetype i = 0; i + shingleLength <= n; ++i) {
            QString shingle = list.at(i);
            for (qsizetype k = 1; k < shingleLength; ++k)
                shingle += QLatin1Char(' ') + list.at(i + k);
            out.insert(shingle);
        }
    }
    return out;
}

QStringList segments(const QString &text, const QString &ext)
{
    if (ext == QLatin1String("json")) {
        const auto value = JSONValue::tryParse(text.toUtf8());
        if (!value || !(value->isArray() || value->isObject()))
            return {};
        QStringList out;
        collectJSONStrings(*value, out);
        return out;
    }
    if (ext == QLatin1String("yaml") || ext == QLatin1String("yml"))
        return yamlSegments(text);
    if (ext == QLatin1String("md") || ext == QLatin1String("mdx") || ext == QLatin1String("markdown")) {
        QStringList out;
        QString body = text;
        if (text.startsWith(QLatin1String("---"))) {
            const qsizetype end = text.indexOf(QLatin1String("\n---"), 3);
            if (end >= 0) {
                out = yamlSegments(text.mid(3, end - 3));
                body = text.mid(end + 4);
            }
        }
        static const QRegularExpression linkTarget(QStringLiteral("\\]\\([^)]*\\)"),
                                                   QRegularExpression::UseUnicodePropertiesOption);
        body.replace(linkTarget, QStringLiteral("]"));
        out << plain(body);
        return out;
    }
    return {plain(text)};
}

std::map<QString, Shingles> candidateShingles(const QString &siteRoot, const QStringList &folders)
{
    std::map<QString, Shingles> out;
    const QString root = QFileInfo(siteRoot).canonicalFilePath();
    if (root.isEmpty())
        return out;
    QStringList distinct;
    for (const QString &folder : folders)
        if (!distinct.contains(folder))
            distinct << folder;

    for (const QString &folder : distinct) {
        // A folder named by the site must not lead out of it, also not
        // through a link.
        const QString start = QFileInfo(QDir(root).filePath(folder)).canonicalFilePath();
        if (start.isEmpty() || !SiteFiles::isInside(root, start))
            continue;
        QDirIterator it(start, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            if (info.isSymLink() || !info.isFile())
                continue;
            if (info.size() > largestFile)
                continue;
            const QString ext = info.suffix().toLower();
            if (!extensions().contains(ext))
                continue;
            const QString relative = QDir::cleanPath(info.absoluteFilePath()).mid(root.size() + 1);
            if (relative.split(QLatin1Char('/')).contains(QLatin1String("node_modules")))
                continue;
            if (out.count(relative))
                continue;
            const auto text = SiteFiles::readUtf8(info.absoluteFilePath());
            if (!text)
                continue;
            Shingles set = shingles(segments(*text, ext));
            if (set.size() < fewestShingles)
                continue;
            out.emplace(relative, std::move(set));
        }
    }
    return out;
}

std::map<QString, QString> match(const std::map<QString, QString> &pages, const QString &siteRoot,
                                 const QStringList &folders)
{
    const auto candidates = candidateShingles(siteRoot, folders);

    // Which candidates hold a shingle: each page then meets only the
    // candidates it shares shingles with.
    std::vector<const QString *> paths;
    std::vector<qsizetype> sizes;
    QHash<QString, std::vector<int>> holders;
    for (const auto &[path, set] : candidates) {
        const int index = int(paths.size());
        paths.push_back(&path);
        sizes.push_back(set.size());
        for (const QString &shingle : set)
            holders[shingle].push_back(index);
    }

    struct Hit
    {
        QString path;
        qsizetype common;
    };
    std::map<QString, std::vector<Hit>> hits;
    std::map<QString, qsizetype> coveredPages;

    std::vector<qsizetype> common(paths.size(), 0);
    std::vector<int> touched;
    for (const auto &[url, text] : pages) {
        const Shingles page = shingles({text});
        for (const QString &shingle : page) {
            const auto found = holders.constFind(shingle);
            if (found == holders.cend())
                continue;
            for (int index : *found)
                if (common[index]++ == 0)
                    touched.push_back(index);
        }
        std::sort(touched.begin(), touched.end());
        for (int index : touched) {
            // common / size >= 0.8, without rounding
            if (common[index] * 5 >= sizes[index] * 4) {
                hits[url].push_back({*paths[index], common[index]});
                ++coveredPages[*paths[index]];
            }
            common[index] = 0;
        }
        touched.clear();
    }

    const qsizetype pageCount = qsizetype(pages.size());
    QSet<QString> shared;
    for (const auto &[path, covered] : coveredPages)
        if (covered >= 5 && covered * 10 >= pageCount * 3)
            shared.insert(path);

    std::map<QString, QString> out;
    for (auto &[url, list] : hits) {
        std::erase_if(list, [&](const Hit &hit) { return shared.contains(hit.path); });
        if (list.empty())
            continue;
        std::sort(list.begin(), list.end(), [](const Hit &a, const Hit &b) {
            if (a.common != b.common)
                return a.common > b.common;
            return TextOrder::codePointLess(a.path, b.path);
        });
        if (list.size() >= 2 && list[0].common == list[1].common)
            continue;
        out.emplace(url, list[0].path);
    }
    return out;
}

} // namespace Ravelsund::PageSources

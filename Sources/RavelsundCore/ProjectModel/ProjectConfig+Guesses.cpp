// URL patterns guessed from a site's route pages, and the route files that
// read each collection.
#include "Foundation/CharacterClusters.h"
#include "Foundation/SiteFiles.h"
#include "Foundation/TextOrder.h"
#include "ProjectModel/EntryFiles.h"
#include "ProjectModel/ProjectConfig.h"

#include <QDir>
#include <algorithm>

namespace Ravelsund {

namespace {

QString pagesFolder(const QString &siteRoot)
{
    return QDir(siteRoot).filePath(QStringLiteral("src/pages"));
}

// Whether the text fetches the collection by its name in one of the quotes.
bool fetches(QStringView text, const QString &name, QStringView quotes)
{
    for (const QChar quote : quotes) {
        const QString quotedName = quote + name + quote;
        if (text.contains(QStringLiteral("getCollection(") + quotedName) ||
            text.contains(QStringLiteral("getEntry(") + quotedName))
            return true;
    }
    return false;
}

bool isLineFeed(QStringView c)
{
    return c.size() == 1 && c[0] == u'\n';
}

} // namespace

std::map<QString, QString> ProjectConfig::guessedURLs(const QString &siteRoot, const QStringList &collections)
{
    std::map<QString, QString> result;
    SiteFiles::walkFiles(siteRoot, pagesFolder(siteRoot), [&](const QString &relative, const QString &absolute) {
        if (EntryFiles::extension(relative) != u"astro")
            return;
        QStringList segments = relative.split(u'/', Qt::SkipEmptyParts);
        if (segments.isEmpty())
            return;
        const QString last = segments.takeLast();
        if (!last.startsWith(u'[') || !last.endsWith(u"].astro"))
            return;
        for (const QString &folder : segments) {
            if (folder.contains(u'['))
                return; // a parameter folder
        }
        const std::optional<QString> text = SiteFiles::readUtf8(absolute);
        if (!text)
            return;
        const std::optional<QString> body = staticPathsBody(*text);
        const QStringView searched = body ? QStringView(*body) : QStringView(*text);
        const QString placeholder = text->contains(u".data.slug") ? QStringLiteral("{slug}") : QStringLiteral("{id}");
        const QString folders = segments.isEmpty() ? QString() : segments.join(u'/') + u'/';
        const QString pattern = u'/' + folders + placeholder + u'/';
        for (const QString &name : collections) {
            if (result.count(name))
                continue; // the first route file met keeps it
            if (fetches(searched, name, u"'\""))
                result.emplace(name, pattern);
        }
    });
    return result;
}

std::optional<QString> ProjectConfig::staticPathsBody(QStringView text)
{
    const qsizetype start = text.indexOf(u"getStaticPaths");
    if (start < 0)
        return std::nullopt;
    const QStringView walk = text.mid(start);
    CharacterClusters clusters(walk);
    int depth = 0;
    bool closedGroup = false;

    auto continuesExpression = [&](qsizetype from) {
        // At most 24 characters after the line feed; leading blanks, tabs and
        // line feeds skipped.
        QString window;
        qsizetype position = from;
        for (int count = 0; count < 24 && position < walk.size(); ++count) {
            const qsizetype end = clusters.next(position);
            window += walk.mid(position, end - position);
            position = end;
        }
        qsizetype skip = 0;
        while (skip < window.size() && (window[skip] == u' ' || window[skip] == u'\t' || window[skip] == u'\n'))
            ++skip;
        const QStringView rest = QStringView(window).mid(skip);
        for (const char16_t *lead : {u".", u"?", u":", u"{", u"=>", u"satisfies", u"as "}) {
            if (rest.startsWith(QStringView(lead)))
                return true;
        }
        return false;
    };

    for (qsizetype i = 0; i < walk.size();) {
        const qsizetype end = clusters.next(i);
        const QStringView c = walk.mid(i, end - i);
        const QChar single = c.size() == 1 ? c[0] : QChar();
        if (single == u'(' || single == u'{' || single == u'[') {
            ++depth;
        } else if (single == u')' || single == u'}' || single == u']') {
            const int before = depth--;
            if (before == 1) {
                if (single == u'}')
                    return walk.first(end).toString();
                closedGroup = true;
            }
        } else if (depth == 0 && closedGroup) {
            if (single == u';')
                return walk.first(i).toString();
            if (isLineFeed(c) && !continuesExpression(end))
                return walk.first(i).toString();
        }
        i = end;
    }
    return walk.toString();
}

ProjectConfig ProjectConfig::guessed(const QString &siteRoot, const QStringList &collections)
{
    ProjectConfig config;
    const std::map<QString, QString> urls = guessedURLs(siteRoot, collections);
    for (const auto &[name, url] : urls)
        config.collections.insert_or_assign(name, Collection{url, std::nullopt});

    const QStringList names =
        QDir(pagesFolder(siteRoot)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    bool catchAll = false;
    bool index = false;
    for (const QString &name : names) {
        if (name.startsWith(u"[...") && name.endsWith(u"].astro"))
            catchAll = true;
        const qsizetype dot = name.lastIndexOf(u'.');
        if ((dot > 0 ? name.left(dot) : name) == u"index")
            index = true;
    }
    const bool rootPattern =
        std::any_of(urls.begin(), urls.end(), [](const auto &entry) { return entry.second.startsWith(u"/{"); });
    if (!index && catchAll && rootPattern)
        config.extraUrls << QStringLiteral("/");
    return config;
}

ProjectConfig::Effective ProjectConfig::effective(const ProjectConfig &file, const QString &siteRoot,
                                                  const QStringList &collections)
{
    const ProjectConfig guess = guessed(siteRoot, collections);
    Effective result{file, {}, {}};
    for (const auto &[name, guessedCollection] : guess.collections) {
        const auto configured = file.collections.find(name);
        if (configured != file.collections.end() && configured->second.url)
            continue;
        const std::optional<bool> flag =
            configured != file.collections.end() ? configured->second.i18n : std::optional<bool>();
        result.config.collections.insert_or_assign(name, Collection{guessedCollection.url, flag});
        result.guessed.insert(name);
    }
    for (const QString &address : guess.extraUrls) {
        if (!result.config.extraUrls.contains(address))
            result.config.extraUrls << address;
    }
    for (const QString &name : collections) {
        const auto it = result.config.collections.find(name);
        if ((it == result.config.collections.end() || !it->second.url) && !result.withoutURL.contains(name))
            result.withoutURL << name;
    }
    std::sort(result.withoutURL.begin(), result.withoutURL.end(), TextOrder::codePointLess);
    return result;
}

std::map<QString, QStringList> ProjectConfig::routeFiles(const QString &siteRoot, const QStringList &collections)
{
    static const QStringList extensions{QStringLiteral("astro"), QStringLiteral("ts"),  QStringLiteral("js"),
                                        QStringLiteral("mjs"),   QStringLiteral("mts"), QStringLiteral("md"),
                                        QStringLiteral("mdx")};
    std::map<QString, QStringList> result;
    SiteFiles::walkFiles(siteRoot, pagesFolder(siteRoot), [&](const QString &relative, const QString &absolute) {
        if (!extensions.contains(EntryFiles::extension(relative)))
            return;
        const std::optional<QString> text = SiteFiles::readUtf8(absolute);
        if (!text)
            return;
        const QString path = QStringLiteral("src/pages/") + relative;
        for (const QString &name : collections) {
            if (!fetches(*text, name, u"'\"`"))
                continue;
            QStringList &files = result[name];
            if (!files.contains(path))
                files << path;
        }
    });
    for (auto &[name, files] : result)
        std::sort(files.begin(), files.end(), TextOrder::codePointLess);
    return result;
}

} // namespace Ravelsund

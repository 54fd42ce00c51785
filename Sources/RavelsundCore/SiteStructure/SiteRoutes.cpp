#include "SiteStructure/SiteRoutes.h"

#include "Foundation/SiteFiles.h"
#include "Foundation/TextOrder.h"
#include "ProjectModel/PathText.h"
#include "SiteStructure/EditDistance.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace Ravelsund {

namespace {

QString entryReference(const QString &collection, const QString &id)
{
    return collection + u'/' + id;
}

// Whether the page's source calls getEntry with the collection and the
// identifier as literal arguments (any of the three quote characters).
bool pageReads(const QString &text, const QString &collection, const QString &id)
{
    const QString quote = QStringLiteral("['\"`]");
    const QRegularExpression re(QStringLiteral("getEntry\\(\\s*") + quote + QRegularExpression::escape(collection) +
                                    quote + QStringLiteral("\\s*,\\s*") + quote + QRegularExpression::escape(id) +
                                    quote,
                                QRegularExpression::UseUnicodePropertiesOption);
    return re.match(text).hasMatch();
}

// The text of a data field as a placeholder value: texts as they are, whole
// numbers without a fraction, other numbers in their shortest form.
std::optional<QString> placeholderText(const JSONValue &value)
{
    if (const auto text = value.stringValue())
        return *text;
    if (const auto number = value.numberValue()) {
        const double x = *number;
        if (std::trunc(x) == x && std::abs(x) < 9.2e18)
            return QString::number(qint64(x));
        return QString::fromLatin1(jsonNumber(x));
    }
    return std::nullopt;
}

// A placeholder's name and modifier: split at the first "|" between
// non-empty pieces, empty pieces dropped ({|last} is the name "last",
// {a|b|c} the name "a" with the modifier "b|c").
std::pair<QString, QString> splitPlaceholder(QStringView inner)
{
    while (inner.startsWith(u'|'))
        inner = inner.mid(1);
    const qsizetype bar = inner.indexOf(u'|');
    if (bar < 0)
        return {inner.toString(), QString()};
    return {inner.left(bar).toString(), inner.mid(bar + 1).toString()};
}

QString lastSegment(const QString &value)
{
    const QStringList pieces = value.split(u'/', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? value : pieces.last();
}

} // namespace

QString SiteRoutes::key(const QString &url)
{
    qsizetype end = url.size();
    while (end > 0 && url[end - 1] == u'/')
        --end;
    if (end == 0)
        return QStringLiteral("/");
    return url.left(end);
}

QStringList SiteRoutes::files(const QString &folder, const QString &siteRoot)
{
    // The folder has to lie inside the site also when a link leads it
    // elsewhere; links inside it are not followed.
    const QString canonicalRoot = QFileInfo(siteRoot).canonicalFilePath();
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    if (!SiteFiles::isInside(canonicalRoot, canonicalFolder))
        return {};
    if (!QFileInfo(folder).isDir())
        return {};

    const QString prefix = QDir::cleanPath(QDir(folder).absolutePath()) + u'/';
    QStringList result;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (!info.isFile() || info.isSymLink())
            continue;
        if (info.fileName() == QLatin1String(".DS_Store"))
            continue;
        const QString absolute = QDir::cleanPath(info.absoluteFilePath());
        if (!absolute.startsWith(prefix))
            continue;
        result.append(absolute.mid(prefix.size()));
    }
    std::sort(result.begin(), result.end(), TextOrder::codePointLess);
    return result;
}

void SiteRoutes::scanPages(const QString &siteRoot)
{
    static const QSet<QString> pageExtensions{"astro", "md", "mdx", "html", "markdown"};
    static const QSet<QString> endpointExtensions{"js", "ts", "mjs", "mts"};

    for (const QString &relative : files(siteRoot + QStringLiteral("/src/pages"), siteRoot)) {
        QStringList segments = relative.split(u'/', Qt::SkipEmptyParts);
        if (segments.isEmpty() ||
            std::any_of(segments.begin(), segments.end(), [](const QString &piece) { return piece.startsWith(u'_'); }))
            continue;
        const QString extension = PathText::pathExtension(segments.last()).toLower();
        const bool isPage = pageExtensions.contains(extension);
        if (!isPage && !endpointExtensions.contains(extension))
            continue;
        QString name = segments.takeLast();
        name.chop(extension.size() + 1);
        if (!(isPage && name == QLatin1String("index")))
            segments.append(name);
        const QString route = u'/' + segments.join(u'/');
        const QString pageFile = QStringLiteral("src/pages/") + relative;

        if (route.contains(u'[')) {
            m_dynamicRoutes.append(route);
            if (isPage)
                m_dynamicPageFiles.insert(route, pageFile);
            continue;
        }
        const QString k = key(route);
        m_targets.insert(k, isPage ? Target::page() : Target::file());
        if (isPage)
            m_pageFiles.insert(k, pageFile);
    }
}

void SiteRoutes::scanPublic(const QString &siteRoot)
{
    for (const QString &relative : files(siteRoot + QStringLiteral("/public"), siteRoot)) {
        m_targets.insert(key(u'/' + relative), Target::file());
        if (relative == QLatin1String("index.html") || relative.endsWith(QLatin1String("/index.html")))
            m_targets.insert(key(u'/' + relative.chopped(10)), Target::page());
    }
}

const SiteI18n *SiteRoutes::languagesFor(const ProjectConfig::Collection &collection) const
{
    if (collection.i18n.has_value() && !*collection.i18n)
        return nullptr;
    return m_i18n ? &*m_i18n : nullptr;
}

std::optional<QString> SiteRoutes::expand(const QString &pattern, const Entry &entry, const SiteI18n *languages) const
{
    QString result;
    qsizetype pos = 0;
    while (pos < pattern.size()) {
        const qsizetype open = pattern.indexOf(u'{', pos);
        if (open < 0) {
            result += QStringView(pattern).mid(pos);
            break;
        }
        const qsizetype close = pattern.indexOf(u'}', open + 1);
        if (close < 0) {
            result += QStringView(pattern).mid(pos);
            break;
        }
        result += QStringView(pattern).mid(pos, open - pos);

        const auto [placeholder, modifier] = splitPlaceholder(QStringView(pattern).mid(open + 1, close - open - 1));
        QString value;
        if (placeholder == QLatin1String("id")) {
            value = entry.id;
        } else {
            const auto field = entry.data.find(placeholder);
            if (field == entry.data.end())
                return std::nullopt;
            const auto text = placeholderText(field->second);
            if (!text)
                return std::nullopt;
            value = *text;
        }
        if (value.isEmpty())
            return std::nullopt;

        if (modifier == QLatin1String("last")) {
            value = lastSegment(value);
        } else if (modifier == QLatin1String("nolocale")) {
            if (languages)
                value = languages->strippingLocale(value);
        } else if (!modifier.isEmpty()) {
            return std::nullopt;
        }
        result += value;
        pos = close + 1;
    }

    if (languages) {
        const QString language = languages->language(entry.id, entry.data, QStringLiteral("lang"));
        if (language != languages->defaultLocale || languages->prefixDefaultLocale)
            result = u'/' + language + result;
    }
    return result;
}

SiteRoutes::SiteRoutes(const QString &siteRoot, const ProjectConfig &config, const std::vector<Entry> &entries,
                       std::optional<AstroSettings> settings, const QSet<QString> &customIDs)
    : m_settings(settings ? std::move(*settings) : AstroSettings::load(siteRoot))
{
    static const QRegularExpression placeholderPattern(QStringLiteral("\\{[^}]*\\}"));

    m_extraPatterns = config.extraUrls;
    QStringList custom(customIDs.begin(), customIDs.end());
    std::sort(custom.begin(), custom.end(), TextOrder::codePointLess);
    for (const QString &name : custom) {
        const auto it = config.collections.find(name);
        if (it == config.collections.end() || !it->second.url || !it->second.url->contains(QLatin1String("{id")))
            continue;
        QString pattern = *it->second.url;
        pattern.replace(placeholderPattern, QStringLiteral("**"));
        m_extraPatterns.append(pattern);
    }

    m_i18n = config.i18n ? config.i18n : m_settings.i18n;
    m_patterns = config.collections;

    scanPages(siteRoot);
    scanPublic(siteRoot);

    QHash<QString, std::optional<QString>> pageTexts; // page files read so far
    for (const Entry &entry : entries) {
        const auto it = m_patterns.find(entry.collection);
        if (it == m_patterns.end() || !it->second.url)
            continue;
        const QString &pattern = *it->second.url;
        if (customIDs.contains(entry.collection) && pattern.contains(QLatin1String("{id")))
            continue;
        const QString reference = entryReference(entry.collection, entry.id);
        const auto url = expand(pattern, entry, languagesFor(it->second));
        if (!url) {
            m_unresolved.append(reference);
            continue;
        }
        const QString k = key(*url);
        m_entryKeys.insert(reference, k);

        const auto target = m_targets.constFind(k);
        if (target == m_targets.constEnd()) {
            const auto draft = entry.data.find(QStringLiteral("draft"));
            const bool isDraft = draft != entry.data.end() && draft->second.isBool() && draft->second.toBool();
            m_targets.insert(k, Target::entry(entry.collection, entry.id, isDraft));
            continue;
        }
        if (target->kind != Target::Kind::Page)
            continue;
        const auto page = m_pageFiles.constFind(k);
        if (page == m_pageFiles.constEnd())
            continue;
        auto text = pageTexts.constFind(*page);
        if (text == pageTexts.constEnd())
            text = pageTexts.insert(*page, SiteFiles::readUtf8(siteRoot + u'/' + *page));
        if (!*text || !pageReads(**text, entry.collection, entry.id))
            m_shadowedEntries.insert(reference, *page);
    }

    m_keyLengths.reserve(m_targets.size());
    for (auto it = m_targets.constBegin(); it != m_targets.constEnd(); ++it)
        m_keyLengths.push_back(
            {it.key(), Characters::count(it.key()), Characters::isSimple(it.key()), Characters::signature(it.key())});
}

QString SiteRoutes::written(const QString &key) const
{
    const auto target = m_targets.constFind(key);
    if (target != m_targets.constEnd() && target->kind == Target::Kind::File)
        return key;
    if (key == QLatin1String("/") || m_settings.trailingSlash == AstroSettings::TrailingSlash::Never)
        return key;
    return key + u'/';
}

std::optional<QString> SiteRoutes::urlOfEntry(const QString &collection, const QString &id) const
{
    const auto it = m_entryKeys.constFind(entryReference(collection, id));
    if (it == m_entryKeys.constEnd())
        return std::nullopt;
    return written(*it);
}

std::optional<QString> SiteRoutes::url(const Entry &entry) const
{
    const auto it = m_patterns.find(entry.collection);
    if (it == m_patterns.end() || !it->second.url)
        return std::nullopt;
    const auto url = expand(*it->second.url, entry, languagesFor(it->second));
    if (!url)
        return std::nullopt;
    const QString k = key(*url);
    if (k == QLatin1String("/") || m_settings.trailingSlash == AstroSettings::TrailingSlash::Never)
        return k;
    return k + u'/';
}

JSONValue::Object SiteRoutes::placing(const QString &collection, const JSONValue::Object &data) const
{
    const auto it = m_patterns.find(collection);
    return placingUnder(it == m_patterns.end() ? std::nullopt : it->second.url, data);
}

JSONValue::Object SiteRoutes::placingUnder(const std::optional<QString> &pattern, const JSONValue::Object &data)
{
    JSONValue::Object kept;
    const auto keep = [&](const QString &name) {
        if (const auto member = data.find(name); member != data.end())
            kept.insert(*member);
    };
    keep(QStringLiteral("draft"));
    keep(QStringLiteral("lang"));
    if (!pattern)
        return kept;
    for (qsizetype open = pattern->indexOf(u'{'); open >= 0; open = pattern->indexOf(u'{', open + 1)) {
        const qsizetype close = pattern->indexOf(u'}', open + 1);
        if (close < 0)
            break;
        keep(splitPlaceholder(QStringView(*pattern).mid(open + 1, close - open - 1)).first);
    }
    return kept;
}

std::optional<QString> SiteRoutes::pageFile(const QString &url) const
{
    const auto it = m_pageFiles.constFind(key(url));
    if (it == m_pageFiles.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace Ravelsund

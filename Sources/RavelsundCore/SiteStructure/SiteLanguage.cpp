#include "SiteStructure/SiteLanguage.h"

#include "Foundation/SiteFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace Ravelsund::SiteLanguage {

namespace {

// A folder with more files than this is not read to its end: the
// language is in the first layouts, and a large site must open fast.
constexpr int maxFilesRead = 300;
constexpr qsizetype maxFileSize = 256 * 1024;

const QString tagPattern = QStringLiteral("[A-Za-z]{2,3}(?:[-_][A-Za-z0-9]{1,8})*");

// The end of a quoted text or of a braced expression that starts at from,
// or -1.
qsizetype closing(QStringView text, qsizetype from)
{
    const QChar open = text.at(from);
    if (open == u'"' || open == u'\'') {
        const qsizetype end = text.indexOf(open, from + 1);
        return end;
    }
    int depth = 0;
    QChar quote;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == u'\\')
                ++i;
            else if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'' || c == u'`')
            quote = c;
        else if (c == u'{')
            ++depth;
        else if (c == u'}' && --depth == 0)
            return i;
    }
    return -1;
}

// The attributes of the first <html> element: the text up to its ">", braces
// and quotes skipped over.
std::optional<QStringView> htmlAttributes(QStringView text)
{
    static const QRegularExpression start(QStringLiteral("<html(?=[\\s>/])"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = start.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const qsizetype from = match.capturedEnd();
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'>')
            return text.mid(from, i - from);
        if (c == u'"' || c == u'\'' || c == u'{') {
            const qsizetype end = closing(text, i);
            if (end < 0)
                return std::nullopt;
            i = end;
        }
    }
    return std::nullopt;
}

std::optional<QString> normalized(QStringView tag)
{
    const QString trimmed = tag.trimmed().toString();
    if (!isTag(trimmed))
        return std::nullopt;
    return trimmed;
}

// The text of a site file, when it is small enough to be a layout or a
// configuration module.
std::optional<QString> readSmall(const QString &siteRoot, const QString &relative)
{
    const std::optional<QString> absolute = SiteFiles::resolveInside(siteRoot, relative);
    if (!absolute)
        return std::nullopt;
    QFileInfo info(*absolute);
    if (!info.isFile() || info.size() > maxFileSize)
        return std::nullopt;
    return SiteFiles::readUtf8(*absolute);
}

} // namespace

bool isTag(QStringView text)
{
    static const QRegularExpression whole(QRegularExpression::anchoredPattern(tagPattern));
    return whole.match(text).hasMatch();
}

std::optional<HtmlLang> htmlLang(QStringView text)
{
    const std::optional<QStringView> attributes = htmlAttributes(text);
    if (!attributes)
        return std::nullopt;
    static const QRegularExpression lang(QStringLiteral("(?:^|\\s)lang\\s*=\\s*(?=[\"'{])"));
    const QRegularExpressionMatch match = lang.match(*attributes);
    if (!match.hasMatch())
        return std::nullopt;
    const qsizetype from = match.capturedEnd();
    const qsizetype end = closing(*attributes, from);
    if (end < 0)
        return std::nullopt;
    const QStringView value = attributes->mid(from + 1, end - from - 1);
    HtmlLang result;
    if (attributes->at(from) != u'{') {
        result.tag = normalized(value);
        return result;
    }
    // An expression: the first quoted tag in it, else the name it reads.
    static const QRegularExpression quoted(QStringLiteral("([\"'`])(") + tagPattern + QStringLiteral(")\\1"));
    if (const QRegularExpressionMatch q = quoted.match(value); q.hasMatch())
        result.tag = q.captured(2);
    static const QRegularExpression name(QStringLiteral("([A-Za-z_$][\\w$]*)\\s*(?:\\?\\?|\\|\\||$)"));
    if (const QRegularExpressionMatch n = name.match(value.trimmed()); n.hasMatch())
        result.name = n.captured(1);
    return result;
}

std::optional<QString> assigned(QStringView text, const QStringList &names)
{
    for (const QString &key : names) {
        const QRegularExpression assignment(QStringLiteral("(?:^|[^\\w$.])[\"']?") + QRegularExpression::escape(key) +
                                            QStringLiteral("[\"']?\\s*[:=]\\s*([\"'`])(") + tagPattern +
                                            QStringLiteral(")\\1"));
        if (const QRegularExpressionMatch match = assignment.match(text); match.hasMatch())
            return match.captured(2);
    }
    return std::nullopt;
}

const QStringList &configurationFiles()
{
    static const QStringList files = [] {
        QStringList result;
        for (const char *stem : {"src/config", "src/consts", "src/constants", "src/site.config", "src/site",
                                 "src/config/site", "src/config/index", "src/data/site", "site.config"}) {
            for (const char *extension : {".ts", ".mts", ".js", ".mjs", ".json"})
                result << QString::fromLatin1(stem) + QString::fromLatin1(extension);
        }
        return result;
    }();
    return files;
}

std::optional<QString> find(const QString &siteRoot)
{
    const auto configured = [&](const QStringList &names) -> std::optional<QString> {
        for (const QString &file : configurationFiles()) {
            if (const std::optional<QString> text = readSmall(siteRoot, file)) {
                if (std::optional<QString> tag = assigned(*text, names))
                    return tag;
            }
        }
        return std::nullopt;
    };

    // The first <html lang> of the layouts, then of the components and pages.
    int read = 0;
    std::optional<QString> found;
    QString readsName;
    for (const char *folder : {"src/layouts", "src/components", "src/pages"}) {
        SiteFiles::walkFiles(siteRoot, QDir(siteRoot).filePath(QString::fromLatin1(folder)), [&](const QString &, const QString &absolute) {
            if (found || !readsName.isEmpty() || read >= maxFilesRead)
                return;
            if (!absolute.endsWith(QLatin1String(".astro")) && !absolute.endsWith(QLatin1String(".html")))
                return;
            ++read;
            if (QFileInfo(absolute).size() > maxFileSize)
                return;
            const std::optional<QString> text = SiteFiles::readUtf8(absolute);
            if (!text)
                return;
            const std::optional<HtmlLang> lang = htmlLang(*text);
            if (!lang)
                return;
            if (lang->tag) {
                found = lang->tag;
                return;
            }
            if (lang->name.isEmpty())
                return;
            // {lang} with a default in the same file ("const { lang = 'en' }").
            if ((found = assigned(*text, {lang->name})))
                return;
            readsName = lang->name;
        });
        if (found || !readsName.isEmpty())
            break;
    }
    if (found)
        return normalized(*found);
    if (!readsName.isEmpty()) {
        if (std::optional<QString> tag = configured({readsName}))
            return normalized(*tag);
    }
    if (std::optional<QString> tag = configured({QStringLiteral("lang"), QStringLiteral("language"),
                                                 QStringLiteral("locale"), QStringLiteral("defaultLocale")}))
        return normalized(*tag);
    return std::nullopt;
}

} // namespace Ravelsund::SiteLanguage

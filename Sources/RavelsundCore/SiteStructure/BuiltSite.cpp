/*
 * Lists the HTML pages of a build output folder and extracts their titles and texts. pages() walks
 * the folder, turns each file path into a URL key, reads the start of the file to detect redirects
 * and find the title, and keeps one page per key. texts() goes the other way: it derives file
 * names from those keys and reads the files in full.
 */
#include "SiteStructure/BuiltSite.h"

#include "Foundation/SiteFiles.h"
#include "Foundation/TextOrder.h"
#include "SiteStructure/PageSources.h"
#include "SiteStructure/SiteRoutes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace Ravelsund::BuiltSite {

namespace {

// Limits what pages() reads of a file. A title that closes beyond this point is not found, and the
// page is listed without one.
constexpr qint64 sniffBytes = 8192;

// Decodes the five entities a title may carry in a single left-to-right
// pass, so "&amp;lt;" stays the visible text "&lt;".
QString decodeEntities(const QString &text)
{
    static const std::pair<QLatin1String, QChar> entities[] = {
        {QLatin1String("&amp;"), QLatin1Char('&')},  {QLatin1String("&lt;"), QLatin1Char('<')},
        {QLatin1String("&gt;"), QLatin1Char('>')},   {QLatin1String("&quot;"), QLatin1Char('"')},
        {QLatin1String("&#39;"), QLatin1Char('\'')},
    };
    QString out;
    out.reserve(text.size());
    // For "&amp;lt;" the first five characters yield "&" and i moves to 5, so "lt;" is copied as
    // it stands. An "&" that starts none of the five entities is copied too, which keeps the loop
    // moving.
    for (qsizetype i = 0; i < text.size();) {
        bool replaced = false;
        if (text.at(i) == QLatin1Char('&')) {
            for (const auto &[entity, character] : entities) {
                if (QStringView(text).mid(i).startsWith(entity)) {
                    out += character;
                    i += entity.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += text.at(i++);
    }
    return out;
}

} // namespace

size_t qHash(const Page &page, size_t seed)
{
    // The has_value() flags tell a missing text from an empty one, which value_or() alone would
    // hash alike although the pages compare as unequal.
    return qHashMulti(seed, page.url, page.title.value_or(QString()), page.title.has_value(), page.flat,
                      page.source.value_or(QString()), page.source.has_value());
}

std::optional<QString> title(const QString &html)
{
    // The content may span lines but not contain a "<", so a title with markup inside does not
    // match.
    static const QRegularExpression pattern(QStringLiteral("<title[^>]*>([^<]*)<\\/title>"),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::UseUnicodePropertiesOption);
    const auto match = pattern.match(html);
    if (!match.hasMatch())
        return std::nullopt;
    const QString text = decodeEntities(match.captured(1)).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::vector<Page> pages(const QString &folder)
{
    static const QRegularExpression refresh(QStringLiteral("http-equiv\\s*=\\s*[\"']refresh[\"']"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    const QString base = QDir::cleanPath(QDir(folder).absolutePath());

    // The walk is sorted so that of two files for one URL the same one wins
    // on every file system.
    QStringList relatives;
    QDirIterator it(base, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = QDir::cleanPath(it.next());
        if (!path.startsWith(base + QLatin1Char('/')))
            continue;
        if (it.fileInfo().suffix().toLower() != QLatin1String("html"))
            continue;
        // Paths are stored relative to base, without a leading slash.
        relatives << path.mid(base.size() + 1);
    }
    std::sort(relatives.begin(), relatives.end(), TextOrder::codePointLess);

    std::map<QString, Page> byKey;
    for (const QString &relative : relatives) {
        const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (parts.isEmpty())
            continue;
        // The last part is the file name and is left out of the test: "_parts/a.html" is skipped,
        // "_a.html" is not. The check for empty parts above keeps cend() - 1 valid.
        const bool underscoreFolder = std::any_of(
            parts.cbegin(), parts.cend() - 1, [](const QString &part) { return part.startsWith(QLatin1Char('_')); });
        if (underscoreFolder)
            continue;

        QString url;
        bool flat = false;
        // "index.html" gives "/", "blog/index.html" gives "/blog", and "about.html" gives "/about"
        // with flat set, after its five-character ending is cut.
        if (parts.last() == QLatin1String("index.html")) {
            url = QLatin1Char('/') + parts.mid(0, parts.size() - 1).join(QLatin1Char('/'));
        } else {
            url = QLatin1Char('/') + relative.chopped(5);
            flat = true;
        }
        url = SiteRoutes::key(url);
        // Tested on the key, so "404.html" and "404/index.html" are both caught.
        if (url == QLatin1String("/404"))
            continue;

        QFile file(base + QLatin1Char('/') + relative);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray head = file.read(sniffBytes);
        if (file.error() != QFileDevice::NoError)
            continue;
        // The cut may split a multi-byte character, which then decodes to a replacement character
        // at the very end.
        const QString text = QString::fromUtf8(head);
        if (refresh.match(text).hasMatch())
            continue;
        // A later file replaces an earlier one with the same key. "." sorts before "/", so of
        // "about.html" and "about/index.html" the second one wins.
        byKey[url] = Page{url, title(text), flat, std::nullopt};
    }

    std::vector<Page> out;
    out.reserve(byKey.size());
    for (auto &entry : byKey)
        out.push_back(std::move(entry.second));
    // The map is ordered by plain string comparison, so the pages are sorted again for display
    // order.
    std::sort(out.begin(), out.end(),
              [](const Page &a, const Page &b) { return TextOrder::localizedStandardLess(a.url, b.url); });
    return out;
}

std::map<QString, QString> texts(const QString &folder)
{
    const QDir dir(folder);
    std::map<QString, QString> out;
    for (const Page &page : pages(folder)) {
        // The leading slash has to go, because QDir::filePath() returns an absolute path unchanged
        // instead of placing it under the folder.
        const QString name = page.url.mid(1);
        const QString first =
            page.url == QLatin1String("/") ? QStringLiteral("index.html") : name + QLatin1String("/index.html");
        const QString second = name + QLatin1String(".html");
        // The index file is tried first, matching the one that wins in pages() when both exist. A
        // page for which neither can be read is left out of the result.
        std::optional<QString> text = SiteFiles::readUtf8(dir.filePath(first));
        if (!text)
            text = SiteFiles::readUtf8(dir.filePath(second));
        if (text)
            out.emplace(page.url, PageSources::plain(*text));
    }
    return out;
}

} // namespace Ravelsund::BuiltSite

/*
 * Computes an entry's identifier from its data or its path. glob() first looks for a usable "slug"
 * value and otherwise cuts the extension, passes each path segment through slugify() and joins the
 * results again. slugify() walks the lower-cased text by code point and asks isKept() about
 * characters outside ASCII.
 */
#include "SiteStructure/AstroID.h"

#include "ProjectModel/PathText.h"

#include <QStringList>

namespace Ravelsund {

namespace {

// Alphabetic in Unicode's sense: letters, letter numbers and the symbols that
// carry Other_Alphabetic (the circled and squared Latin letters). The marks
// among Other_Alphabetic are kept by the mark rule anyway.
bool isAlphabetic(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_Letter:
        return true;
    default:
        break;
    }
    return (c >= 0x24B6 && c <= 0x24E9) || (c >= 0x1F130 && c <= 0x1F149) || (c >= 0x1F150 && c <= 0x1F169) ||
           (c >= 0x1F170 && c <= 0x1F189);
}

bool isKept(char32_t c)
{
    // Other numbers are not in the list: a superscript two is dropped, while a Roman numeral
    // character passes as a letter number.
    if (c == U'-' || c == U'_')
        return true;
    if (isAlphabetic(c))
        return true;
    switch (QChar::category(c)) {
    case QChar::Number_DecimalDigit:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

} // namespace

QString AstroID::slugify(const QString &segment)
{
    // "Hello, World 1.0" gives "hello-world-10": the comma and the dot vanish, and each space
    // becomes one "-". So "a - b" gives "a---b".
    const QString lower = segment.toLower();
    QString slug;
    slug.reserve(lower.size());
    const char16_t *units = reinterpret_cast<const char16_t *>(lower.utf16());
    const qsizetype size = lower.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        // Most names are plain ASCII: letters, digits, "-" and "_" stay.
        if (unit < 0x80) {
            if (unit == u' ')
                slug += u'-';
            else if (unit == u'-' || unit == u'_' || (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') ||
                     (unit >= u'0' && unit <= u'9'))
                slug += QChar(unit);
            continue;
        }
        char32_t c = unit;
        qsizetype length = 1;
        // A surrogate pair is judged as one code point and copied as two units. A lone surrogate
        // falls in none of the kept categories and is dropped.
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
            c = QChar::surrogateToUcs4(unit, units[i + 1]);
            length = 2;
        }
        if (isKept(c))
            slug.append(reinterpret_cast<const QChar *>(units + i), length);
        i += length - 1;
    }
    return slug;
}

QString AstroID::glob(const QString &path, const std::map<QString, JSONValue> &data)
{
    // A "slug" that is empty or not a text is ignored, and the path decides.
    if (const auto it = data.find(QStringLiteral("slug")); it != data.end()) {
        if (const auto slug = it->second.stringValue(); slug && !slug->isEmpty())
            return *slug;
    }
    QString stem = path;
    const QString extension = PathText::pathExtension(path);
    // The extension goes before slugifying, which drops dots: "post.md" would otherwise end up as
    // "postmd". The extra 1 is the dot.
    if (!extension.isEmpty() && !path.endsWith(u'/'))
        stem.chop(extension.size() + 1);
    // Segments are slugified one by one because slugify() would drop the "/" as well.
    QStringList pieces = stem.split(u'/');
    for (QString &piece : pieces)
        piece = slugify(piece);
    QString id = pieces.join(u'/');
    // "Guides/Index.md" is "guides/index" by now and becomes "guides". A top-level "index.md" has
    // no slash before it and stays "index".
    if (id.endsWith(QLatin1String("/index")))
        id.chop(6);
    return id;
}

} // namespace Ravelsund

/*
 * Learns a naming scheme from the paths of existing entries and applies it to new ones. detect()
 * counts folders, date prefixes and extensions and keeps what prevails; path() then builds a name
 * from a slug and a date. slug() and initialValues() turn a title into the file name part and the
 * first field values. isSafePath() is separate from path() and has to be called by whoever takes a
 * typed path.
 */
#include "ProjectModel/EntryTemplate.h"

#include "Foundation/TextFolding.h"
#include "Foundation/TextOrder.h"
#include "ProjectModel/CollectionSchema.h"
#include "ProjectModel/PathText.h"

#include <algorithm>
#include <map>

namespace Ravelsund {

namespace {

// A day written as yyyy-mm-dd, a "-" and at least one more byte.
bool hasDatePrefix(const QString &name)
{
    const QByteArray bytes = name.toUtf8();
    // Ten bytes of date, the "-" and one more: "2024-05-01-" has 11 bytes and fails,
    // "2024-05-01-a" passes. The check also keeps the indexing below in range.
    if (bytes.size() < 12)
        return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (bytes[i] < '0' || bytes[i] > '9')
            return false;
    }
    return bytes[4] == '-' && bytes[7] == '-' && bytes[10] == '-';
}

// An ISO 8601 date with a time of day ("2024-05-01T09:30:00Z").
bool hasTimeOfDay(const QString &date)
{
    // The length is tested first because at(10) needs an eleventh character. A plain "2024-05-01"
    // therefore stops here without being parsed.
    return date.size() > 10 && date.at(10) == u'T' && QDateTime::fromString(date, Qt::ISODateWithMs).isValid();
}

} // namespace

EntryTemplate EntryTemplate::detect(const QStringList &existing)
{
    if (existing.isEmpty())
        return EntryTemplate(Layout::File, false, QStringLiteral("md"));

    qsizetype folders = 0, dated = 0;
    std::map<QString, qsizetype> extensionCounts;
    for (const QString &path : existing) {
        const QStringList pieces = PathText::pieces(path);
        const QString last = pieces.isEmpty() ? QString() : pieces.last();
        QString name = PathText::deletingPathExtension(last);
        if (name == QLatin1String("index")) {
            ++folders;
            // With an index file the folder carries the entry's name: "2024-05-01-reise/index.md"
            // is tested as "2024-05-01-reise". An index file at the top level has no such folder
            // and counts as undated.
            name = pieces.size() >= 2 ? pieces[pieces.size() - 2] : QString();
        }
        if (hasDatePrefix(name))
            ++dated;
        // Lower case makes "MD" and "md" one extension.
        ++extensionCounts[PathText::pathExtension(path).toLower()];
    }

    const qsizetype n = existing.size();
    EntryTemplate result;
    // A strict majority is needed: 2 folders among 4 entries keep Layout::File, 3 give
    // Layout::Folder. The date prefix follows the same rule.
    result.layout = 2 * folders > n ? Layout::Folder : Layout::File;
    result.datePrefix = 2 * dated > n;

    const QString md = QStringLiteral("md");
    QString winner;
    qsizetype best = -1;
    for (const auto &[extension, count] : extensionCounts) {
        // On equal counts "md" wins, then the extension that is lower by code point; 2 "mdx" and 2
        // "md" give "md". The explicit comparison matters because the map orders its keys by
        // UTF-16 unit, which can differ from code point order.
        const bool better = count > best || (count == best && winner != md &&
                                             (extension == md || TextOrder::codePointLess(extension, winner)));
        if (better) {
            winner = extension;
            best = count;
        }
    }
    result.fileExtension = winner.isEmpty() ? md : winner;
    return result;
}

QString EntryTemplate::path(const QString &slug, const QDateTime &date) const
{
    QString result = datePrefix ? day(date) + QLatin1Char('-') + slug : slug;
    result += layout == Layout::Folder ? QStringLiteral("/index.") : QStringLiteral(".");
    return result + fileExtension;
}

QString EntryTemplate::day(const QDateTime &date)
{
    // The conversion can change the day: 00:30 on 1 May at UTC+2 becomes "2024-04-30".
    return date.toUTC().date().toString(Qt::ISODate);
}

QString EntryTemplate::slug(const QString &title)
{
    // Composed first, so that decomposed umlauts are replaced as well.
    QString text = title.toLower().normalized(QString::NormalizationForm_C);
    // These replacements must precede the folding, which would drop the dots and leave "a" for
    // "ä". Lower-casing has already covered the capitals, so "Über Größe!" becomes "ueber
    // groesse!" here and "ueber-groesse" at the end.
    text.replace(QChar(0x00E4), QLatin1String("ae"))
        .replace(QChar(0x00F6), QLatin1String("oe"))
        .replace(QChar(0x00FC), QLatin1String("ue"))
        .replace(QChar(0x00DF), QLatin1String("ss"));
    text = TextFolding::foldDiacriticsAndWidth(text);

    QString slug;
    slug.reserve(text.size());
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        // A run of other characters gives a single "-". A run at the very start still adds one, as
        // does a run at the end, so both ends are trimmed afterwards.
        if ((unit >= u'a' && unit <= u'z') || (unit >= u'0' && unit <= u'9'))
            slug += c;
        else if (!slug.endsWith(QLatin1Char('-')))
            slug += QLatin1Char('-');
    }
    qsizetype start = 0, end = slug.size();
    while (start < end && slug[start] == QLatin1Char('-'))
        ++start;
    while (end > start && slug[end - 1] == QLatin1Char('-'))
        --end;
    return slug.mid(start, end - start);
}

std::vector<std::pair<QString, JSONValue>> EntryTemplate::initialValues(const CollectionSchema &schema,
                                                                        const QString &title, const QString &slug,
                                                                        const QDateTime &date,
                                                                        const std::optional<QString> &dateSample)
{
    QString titleField;
    // The order of the candidates decides, not that of the schema: with both "name" and "title"
    // present, "title" receives the title and "name" is treated like an ordinary field.
    for (const char *candidate : {"title", "titel", "name"}) {
        const QString name = QString::fromLatin1(candidate);
        const bool present = std::any_of(schema.fields.begin(), schema.fields.end(),
                                         [&](const Field &field) { return field.name == name; });
        if (present) {
            titleField = name;
            break;
        }
    }

    std::vector<std::pair<QString, JSONValue>> values;
    for (const Field &field : schema.fields) {
        const FieldKind::Tag tag = field.kind.tag();
        // The first fitting branch wins, so a field gets at most one value. A field that fits none
        // is left out of the result, not given an empty value.
        if (!titleField.isEmpty() && field.name == titleField) {
            values.emplace_back(field.name, JSONValue(title));
        } else if (field.name == QLatin1String("slug") && tag == FieldKind::Tag::Text) {
            values.emplace_back(field.name, JSONValue(slug));
        } else if (tag == FieldKind::Tag::Date && field.required) {
            // The calendar day, which the form shows in its date picker. A
            // time of day in UTC only where the collection's dates carry one
            // in that form, or where the field's pattern demands it: a date
            // written otherwise ("Jul 08 2022") is no reason for raw time.
            const bool withTime = field.pattern || (dateSample && hasTimeOfDay(*dateSample));
            const QString text = withTime ? date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'")) : day(date);
            values.emplace_back(field.name, JSONValue(text));
        } else if (field.name == QLatin1String("draft") && tag == FieldKind::Tag::Boolean) {
            values.emplace_back(field.name, JSONValue(true));
        }
    }
    return values;
}

bool EntryTemplate::isSafePath(const QString &path)
{
    if (path.isEmpty() || path.startsWith(u'/') || path.contains(QChar(0)) || path.contains(u'#'))
        return false;
    // split() keeps empty parts, so "a//b" and a trailing "/" as in "a/" are refused as well.
    for (const QStringView part : QStringView(path).split(u'/')) {
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
    }
    return true;
}

} // namespace Ravelsund

/*
 * Builds the language list of a site from JavaScript source text or from JSON, and answers which
 * language a path, identifier or field value belongs to. Both readers end in the same constructor,
 * which turns the default into a locale's path. The lookups share one case-insensitive search over
 * paths and codes and hand back the locale's own path, so later comparisons can be exact. The
 * source reader gives up with nothing on a shape it cannot read, while the JSON reader throws with
 * the place of the error.
 */
#include "ProjectModel/SiteI18n.h"

#include "Foundation/SafeRegex.h"
#include "ProjectModel/ContentConfig.h"
#include "ProjectModel/JSONDecodingError.h"

namespace Ravelsund {

namespace {

// The first segment of a text and what follows its slash (absent when empty).
struct Segments
{
    QString first;
    std::optional<QString> rest;
    // Stays false for a text that is empty or made of slashes alone; first and rest mean nothing
    // then.
    bool valid = false;
};

// Leading slashes are skipped and the text is cut at the next one: "/en/blog/a" gives "en" and
// "blog/a". Both "en" and "en/" give "en" without a rest, which lets callers tell a bare name from
// a path below it.
Segments splitFirstSegment(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && text[start] == u'/')
        ++start;
    if (start == text.size())
        return {};
    const qsizetype slash = text.indexOf(u'/', start);
    if (slash < 0)
        return {text.mid(start), std::nullopt, true};
    QString rest = text.mid(slash + 1);
    return {text.mid(start, slash - start), rest.isEmpty() ? std::nullopt : std::optional<QString>(rest), true};
}

// The first match in list order wins, so a code of an earlier locale beats an equal path of a
// later one. The answer points into the given vector and is valid only while that vector is
// unchanged.
const SiteI18n::Locale *findLocale(const std::vector<SiteI18n::Locale> &locales, QStringView text)
{
    const QString lowered = text.toString().toLower();
    for (const SiteI18n::Locale &candidate : locales) {
        if (candidate.path.toLower() == lowered)
            return &candidate;
        for (const QString &code : candidate.codes) {
            if (code.toLower() == lowered)
                return &candidate;
        }
    }
    return nullptr;
}

} // namespace

// The path member is copied before the parameter is moved into the fallback list. This relies on
// path being declared ahead of codes, since members are initialised in declaration order.
SiteI18n::Locale::Locale(QString path, std::optional<QStringList> codes)
    : path(path), codes(codes ? std::move(*codes) : QStringList{std::move(path)})
{}

SiteI18n::SiteI18n(std::vector<Locale> locales, QString defaultLocale, bool prefixDefaultLocale)
    : locales(std::move(locales)), prefixDefaultLocale(prefixDefaultLocale)
{
    // The parameter named locales has already been moved from and hides the member, hence this->.
    // With a locale "en" that has the code "en-US", a default of "EN-us" is stored as "en"; a
    // default that names no locale is kept as given.
    const Locale *named = defaultLocale.isEmpty() ? nullptr : findLocale(this->locales, defaultLocale);
    this->defaultLocale = named ? named->path : defaultLocale;
}

const SiteI18n::Locale *SiteI18n::locale(QStringView text) const
{
    return findLocale(locales, text);
}

std::optional<QString> SiteI18n::key(const std::optional<QString> &text) const
{
    if (!text || text->isEmpty())
        return std::nullopt;
    if (const Locale *found = locale(*text))
        return found->path;
    // An unknown language is passed on with its spelling unchanged, so two spellings of it remain
    // different keys.
    return *text;
}

QString SiteI18n::language(const QString &id, const JSONValue::Object &data, const QString &field) const
{
    const Segments segments = splitFirstSegment(id);
    // The segment counts as a language only when something follows it: "en/about" is in "en", but
    // an entry whose whole identifier is "en" is decided by its field or the default.
    if (segments.valid && segments.rest) {
        if (const Locale *found = locale(segments.first))
            return found->path;
    }
    // A field that is no string, or an empty one, falls through to the default locale. A name
    // outside the list is returned as it stands.
    if (const auto it = data.find(field); it != data.end()) {
        if (const std::optional<QString> value = it->second.stringValue(); value && !value->isEmpty()) {
            if (const Locale *found = locale(*value))
                return found->path;
            return *value;
        }
    }
    return defaultLocale;
}

QString SiteI18n::strippingLocale(const QString &text) const
{
    const Segments segments = splitFirstSegment(text);
    // With "de" as a locale, "/de/blog/a" becomes "blog/a", while "/x/a" keeps even its leading
    // slash and a bare "de" is not emptied.
    if (segments.valid && segments.rest && isLocale(segments.first))
        return *segments.rest;
    return text;
}

QString SiteI18n::prefix(const QString &path) const
{
    // The comparison is exact, so the argument must be a locale's path as stored. A code or
    // another letter case of the default language would get a prefix here.
    if (path == defaultLocale && !prefixDefaultLocale)
        return {};
    return u'/' + path;
}

std::optional<SiteI18n> SiteI18n::parse(QStringView text)
{
    const std::optional<QStringView> body = ContentConfig::literalBody(text, u'{', u'}');
    if (!body)
        return std::nullopt;
    const std::vector<ContentConfig::TopLevelEntry> entries = ContentConfig::topLevelEntries(*body);
    if (entries.empty())
        return std::nullopt;

    // The back reference demands the same quote mark at both ends, and the text in between, group
    // 2, may hold none of the three marks.
    static const QString quotedPattern = QStringLiteral(R"((['"`])([^'"`]*)\1)");
    // Both stay empty until their key is read successfully, which lets the final test tell a
    // missing key from a found value.
    std::optional<std::vector<Locale>> locales;
    std::optional<QString> defaultLocale;
    bool prefixDefault = false;

    // The keys may come in any order, and keys other than these three are passed over. When a key
    // is repeated, the later one decides.
    for (const ContentConfig::TopLevelEntry &entry : entries) {
        if (entry.key == u"locales") {
            const std::optional<QStringView> list = ContentConfig::literalBody(entry.value, u'[', u']');
            if (!list)
                return std::nullopt;
            std::vector<Locale> parsed;
            for (const QStringView item : ContentConfig::splitTopLevel(*list)) {
                // A blank piece, as a trailing comma can leave, is not a locale.
                if (item.trimmed().isEmpty())
                    continue;
                if (const std::optional<QString> literal = ContentConfig::stringLiteral(item)) {
                    parsed.emplace_back(*literal);
                    continue;
                }
                // An item that is neither a string literal nor an object, such as a variable, ends
                // the whole reading; skipping it would give a list that silently lacks a language.
                const std::optional<QStringView> object = ContentConfig::literalBody(item, u'{', u'}');
                if (!object)
                    return std::nullopt;
                const auto fields = ContentConfig::topLevelEntries(*object);
                if (fields.empty())
                    return std::nullopt;
                std::optional<QString> path;
                QStringList codes;
                for (const ContentConfig::TopLevelEntry &field : fields) {
                    if (field.key == u"path") {
                        const QRegularExpression quoted = SafeRegex::compile(quotedPattern, true);
                        const QRegularExpressionMatch match = SafeRegex::firstMatch(quoted, field.value.trimmed());
                        // A template text with "${" gets its value only when the configuration
                        // runs. The path is cleared, and unless a later path field sets it again
                        // the whole block is refused below.
                        if (match.hasMatch() && !match.capturedView(2).contains(u"${"))
                            path = match.captured(2);
                        else
                            path.reset();
                    } else if (field.key == u"codes") {
                        // Codes are read leniently, unlike the path: a value that is no list is
                        // ignored, and pieces that are no string literals are left out.
                        if (const auto inside = ContentConfig::literalBody(field.value, u'[', u']')) {
                            codes.clear();
                            for (const QStringView piece : ContentConfig::splitTopLevel(*inside)) {
                                if (const std::optional<QString> code = ContentConfig::stringLiteral(piece))
                                    codes << *code;
                            }
                        }
                    }
                }
                if (!path)
                    return std::nullopt;
                // An empty list is passed as absent so that the locale still gets its path as its
                // code.
                parsed.emplace_back(*path, codes.isEmpty() ? std::nullopt : std::optional<QStringList>(codes));
            }
            locales = std::move(parsed);
        } else if (entry.key == u"defaultLocale") {
            defaultLocale = ContentConfig::stringLiteral(entry.value);
        } else if (entry.key == u"routing") {
            // A routing value that is not an object leaves the default language without a prefix.
            if (const auto routing = ContentConfig::literalBody(entry.value, u'{', u'}')) {
                for (const ContentConfig::TopLevelEntry &option : ContentConfig::topLevelEntries(*routing)) {
                    // Only the plain word true switches the prefix on; an expression counts as
                    // false.
                    if (option.key == u"prefixDefaultLocale")
                        prefixDefault = option.value.trimmed() == u"true";
                }
            }
        }
    }

    if (!locales || locales->empty() || !defaultLocale)
        return std::nullopt;
    return SiteI18n(std::move(*locales), *defaultLocale, prefixDefault);
}

// Stricter than parse about types, since a wrong one throws instead of being skipped, but an empty
// locales list is accepted.
SiteI18n SiteI18n::fromJson(const JSONValue &value, const QString &path)
{
    using Kind = JSONDecodingError::Kind;
    const JSONValue::Object *object = value.objectValue();
    if (!object)
        throw JSONDecodingError(Kind::TypeMismatch, path);

    // Answers a reference into the given object, so nothing is copied. An explicit null counts as
    // missing, and the error names the place of the key, not that of the object around it.
    auto required = [&](const JSONValue::Object &in, const QString &key, const QString &at) -> const JSONValue & {
        const auto it = in.find(key);
        if (it == in.end() || it->second.isNull())
            throw JSONDecodingError(Kind::Missing, JSONDecodingError::join(at, key));
        return it->second;
    };
    auto stringOf = [&](const JSONValue &v, const QString &at) {
        const std::optional<QString> text = v.stringValue();
        if (!text)
            throw JSONDecodingError(v.isNull() ? Kind::Missing : Kind::TypeMismatch, at);
        return *text;
    };

    const QString localesPath = JSONDecodingError::join(path, QStringLiteral("locales"));
    const JSONValue &localesValue = required(*object, QStringLiteral("locales"), path);
    const JSONValue::Array *array = localesValue.arrayValue();
    if (!array)
        throw JSONDecodingError(Kind::TypeMismatch, localesPath);
    std::vector<Locale> locales;
    for (size_t index = 0; index < array->size(); ++index) {
        const JSONValue &element = (*array)[index];
        // The index becomes part of the error path, so a message points at the one faulty element.
        const QString at = JSONDecodingError::join(localesPath, QString::number(index));
        if (const std::optional<QString> text = element.stringValue()) {
            locales.emplace_back(*text);
            continue;
        }
        const JSONValue::Object *locale = element.objectValue();
        if (!locale)
            throw JSONDecodingError(element.isNull() ? Kind::Missing : Kind::TypeMismatch, at);
        const QString localePath = stringOf(required(*locale, QStringLiteral("path"), at),
                                            JSONDecodingError::join(at, QStringLiteral("path")));
        std::optional<QStringList> codes;
        // A null here means the same as no codes at all, and the locale falls back to its path.
        if (const JSONValue *codesValue = element.find(QStringLiteral("codes")); codesValue && !codesValue->isNull()) {
            const QString codesPath = JSONDecodingError::join(at, QStringLiteral("codes"));
            const JSONValue::Array *codeArray = codesValue->arrayValue();
            if (!codeArray)
                throw JSONDecodingError(Kind::TypeMismatch, codesPath);
            // From here on the codes count as given: an empty JSON list stays empty, and the
            // locale is then found by its path alone.
            codes = QStringList();
            for (size_t k = 0; k < codeArray->size(); ++k)
                *codes << stringOf((*codeArray)[k], JSONDecodingError::join(codesPath, QString::number(k)));
        }
        locales.emplace_back(localePath, codes);
    }

    const QString defaultPath = JSONDecodingError::join(path, QStringLiteral("defaultLocale"));
    const QString defaultLocale = stringOf(required(*object, QStringLiteral("defaultLocale"), path), defaultPath);

    bool prefixDefault = false;
    // The flag sits directly in this object, not under routing as in the Astro configuration.
    // Absent or null means false.
    if (const JSONValue *flag = value.find(QStringLiteral("prefixDefaultLocale")); flag && !flag->isNull()) {
        if (!flag->isBool())
            throw JSONDecodingError(Kind::TypeMismatch,
                                    JSONDecodingError::join(path, QStringLiteral("prefixDefaultLocale")));
        prefixDefault = flag->toBool();
    }
    return SiteI18n(std::move(locales), defaultLocale, prefixDefault);
}

} // namespace Ravelsund

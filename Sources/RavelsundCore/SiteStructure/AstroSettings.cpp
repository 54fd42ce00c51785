/*
 * Extracts address settings from the configuration's source text. load() hands the first readable
 * candidate to parse(), which strips comments, narrows the text to the object passed to
 * defineConfig and walks its top-level entries. Values that are not quoted texts are skipped,
 * except i18n, which has a parser of its own.
 */
#include "SiteStructure/AstroSettings.h"

#include "Foundation/SafeRegex.h"
#include "Foundation/SiteFiles.h"
#include "ProjectModel/ContentConfig.h"

namespace Ravelsund {

QString toString(AstroSettings::TrailingSlash value)
{
    switch (value) {
    case AstroSettings::TrailingSlash::Always:
        return QStringLiteral("always");
    case AstroSettings::TrailingSlash::Never:
        return QStringLiteral("never");
    case AstroSettings::TrailingSlash::Ignore:
        break;
    }
    return QStringLiteral("ignore");
}

std::optional<AstroSettings::TrailingSlash> trailingSlashFromString(QStringView text)
{
    if (text == u"always")
        return AstroSettings::TrailingSlash::Always;
    if (text == u"never")
        return AstroSettings::TrailingSlash::Never;
    if (text == u"ignore")
        return AstroSettings::TrailingSlash::Ignore;
    return std::nullopt;
}

const QStringList &AstroSettings::candidates()
{
    static const QStringList list{QStringLiteral("astro.config.mjs"), QStringLiteral("astro.config.ts"),
                                  QStringLiteral("astro.config.mts"), QStringLiteral("astro.config.js"),
                                  QStringLiteral("astro.config.cjs")};
    return list;
}

AstroSettings AstroSettings::load(const QString &siteRoot)
{
    // The first readable file decides alone: later candidates are not consulted, even if parsing
    // it yields nothing but defaults.
    for (const QString &candidate : candidates()) {
        if (const std::optional<QString> text = SiteFiles::readInside(siteRoot, candidate))
            return parse(*text);
    }
    return {};
}

AstroSettings AstroSettings::parse(QStringView input)
{
    // The views below point into this string, so it has to live until the end of the function.
    const QString text = ContentConfig::stripComments(input);
    const QStringView view(text);

    static const QString configCall = QStringLiteral(R"(defineConfig\s*\(\s*\{)");
    // The closing quote must equal the opening one, and the content, group 2, may hold none of the
    // three quote characters.
    static const QString quotedString = QStringLiteral(R"((['"`])([^'"`]*)\1)");

    QStringView body = view;
    const QRegularExpressionMatch call = SafeRegex::firstMatch(SafeRegex::compile(configCall), view);
    if (call.hasMatch()) {
        // The match ends with the opening brace, so the end minus 1 is its index: 13 for
        // "defineConfig({" at the start of the text. Without a balanced object the whole text
        // stays in use.
        if (const auto object = ContentConfig::balanced(view, call.capturedEnd(0) - 1, u'{', u'}'))
            body = *object;
    }

    AstroSettings settings;
    const QRegularExpression literal = SafeRegex::compile(quotedString, true);
    for (const ContentConfig::TopLevelEntry &entry : ContentConfig::topLevelEntries(body)) {
        // This comes before the literal test, which an object value is not meant to pass.
        if (entry.key == u"i18n") {
            settings.i18n = SiteI18n::parse(entry.value);
            continue;
        }
        const QRegularExpressionMatch match = SafeRegex::firstMatch(literal, entry.value);
        if (!match.hasMatch())
            continue;
        const QString content = match.captured(2);
        if (entry.key == u"site") {
            const QUrl url(content, QUrl::StrictMode);
            // A text without a scheme counts as relative and leaves site empty.
            settings.site = url.isValid() && !url.isRelative() ? std::optional<QUrl>(url) : std::nullopt;
        } else if (entry.key == u"base") {
            QString base = content;
            // "docs/" becomes "/docs". A lone "/" loses its slash and stays empty, since the
            // prefix is added only to a non-empty base.
            while (base.endsWith(u'/'))
                base.chop(1);
            if (!base.isEmpty() && !base.startsWith(u'/'))
                base.prepend(u'/');
            settings.base = base;
        } else if (entry.key == u"trailingSlash") {
            // An unknown word gives Ignore, the same as a missing entry.
            settings.trailingSlash = trailingSlashFromString(content).value_or(TrailingSlash::Ignore);
        }
    }
    return settings;
}

} // namespace Ravelsund

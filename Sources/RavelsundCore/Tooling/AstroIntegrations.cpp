#include "Tooling/AstroIntegrations.h"

#include "Tooling/ComponentLibrary.h"
#include "Foundation/CharacterClusters.h"
#include "Foundation/ShellQuote.h"
#include "Foundation/SiteFiles.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

namespace Ravelsund::AstroIntegrations {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("AstroIntegrations", text);
}

bool isSeparator(QStringView character)
{
    const char16_t first = character.isEmpty() ? 0 : character.front().unicode();
    return first == u' ' || first == u',' || (first >= 0x0A && first <= 0x0D) || first == 0x85 || first == 0x2028
        || first == 0x2029;
}

} // namespace

const std::vector<Suggestion> &suggestions()
{
    static const std::vector<Suggestion> list{
        {QStringLiteral("mdx"), tr("MDX: Komponenten in Markdown")},
        {QStringLiteral("sitemap"), tr("sitemap.xml erzeugen")},
        {QStringLiteral("markdoc"), tr("Markdoc-Inhalte")},
        {QStringLiteral("partytown"), tr("Skripte von Drittanbietern im Hintergrund")},
        {QStringLiteral("react"), tr("React-Komponenten")},
        {QStringLiteral("svelte"), tr("Svelte-Komponenten")},
        {QStringLiteral("vue"), tr("Vue-Komponenten")},
        {QStringLiteral("tailwind"), tr("Tailwind CSS")},
        {QStringLiteral("node"), tr("Server-Adapter für Node")},
        {QStringLiteral("netlify"), tr("Adapter für Netlify")},
        {QStringLiteral("vercel"), tr("Adapter für Vercel")},
        {QStringLiteral("cloudflare"), tr("Adapter für Cloudflare")},
    };
    return list;
}

bool isPackageName(const QString &name)
{
    static const QRegularExpression rule(QStringLiteral(
        "\\A(@[a-z0-9][a-z0-9._~-]*/)?[a-z0-9][a-z0-9._~-]*(@[A-Za-z0-9.^~<>=*+-]+)?\\z"));
    // Every string the rule admits is ASCII, so code units are characters.
    return name.size() <= 214 && rule.match(name).hasMatch();
}

std::optional<QStringList> names(const QString &text)
{
    QStringList pieces;
    QString piece;
    for (const QStringView character : splitCharacters(text)) {
        if (isSeparator(character)) {
            if (!piece.isEmpty())
                pieces << piece;
            piece.clear();
        } else {
            piece += character;
        }
    }
    if (!piece.isEmpty())
        pieces << piece;
    if (pieces.isEmpty())
        return std::nullopt;
    QStringList result;
    for (const QString &name : std::as_const(pieces)) {
        if (!isPackageName(name))
            return std::nullopt;
        if (!result.contains(name))
            result << name;
    }
    return result;
}

std::optional<QString> command(const QStringList &names)
{
    if (names.isEmpty())
        return std::nullopt;
    for (const QString &name : names)
        if (!isPackageName(name))
            return std::nullopt;
    // Astro from the site's own node_modules, never a download; the names
    // cannot begin with "-", so none of them reads as an option.
    return QStringLiteral("npx --no-install astro add ") + shellQuoted(names) + QStringLiteral(" --yes");
}

QStringList touchedFiles(const QString &siteRoot)
{
    QStringList result;
    for (const char *extension : {"mjs", "js", "ts", "mts", "cjs", "cts"}) {
        const QString path = QStringLiteral("astro.config.") + QLatin1String(extension);
        if (QFileInfo::exists(siteRoot + u'/' + path))
            result << path;
    }
    for (const char *name : {"package.json", "package-lock.json", "tsconfig.json"})
        if (QFileInfo::exists(siteRoot + u'/' + QLatin1String(name)))
            result << QLatin1String(name);
    return result;
}

QStringList candidates(const QString &name)
{
    QString base = name;
    const qsizetype at = name.indexOf(u'@', 1);
    if (at > 0)
        base = name.left(at);
    if (base.startsWith(u'@'))
        return {base};
    if (base == u"tailwind" || base == u"tailwindcss")
        return {QStringLiteral("@tailwindcss/vite"), QStringLiteral("@astrojs/tailwind")};
    if (base == u"solid")
        return {QStringLiteral("@astrojs/solid-js")};
    return {QStringLiteral("@astrojs/") + base, QStringLiteral("astro-") + base, base};
}

Presence presence(const QString &name, const std::set<QString> &packages, const QString &configText)
{
    for (const QString &candidate : candidates(name)) {
        if (!packages.contains(candidate))
            continue;
        for (const QChar quote : {u'\'', u'"', u'`'})
            if (configText.contains(quote + candidate + quote))
                return Presence::configured(candidate);
        return Presence::installedOnly(candidate);
    }
    return Presence::missing();
}

std::map<QString, Presence> presence(const QStringList &names, const QString &siteRoot)
{
    std::set<QString> packages;
    for (const auto &[package, version] : ComponentLibrary::packageVersions(siteRoot))
        packages.insert(package);
    QStringList texts;
    for (const QString &path : touchedFiles(siteRoot)) {
        if (!path.startsWith(QLatin1String("astro.config.")))
            continue;
        if (const std::optional<QString> text = SiteFiles::readInside(siteRoot, path))
            texts << *text;
    }
    const QString configText = texts.join(u'\n');
    std::map<QString, Presence> result;
    for (const QString &name : names)
        result[name] = presence(name, packages, configText);
    return result;
}

} // namespace Ravelsund::AstroIntegrations

#include "SyntaxLanguage.h"

namespace Ravelsund {

QString toString(SyntaxLanguage language)
{
    switch (language) {
    case SyntaxLanguage::astro:
        return QStringLiteral("astro");
    case SyntaxLanguage::typescript:
        return QStringLiteral("typescript");
    case SyntaxLanguage::javascript:
        return QStringLiteral("javascript");
    case SyntaxLanguage::css:
        return QStringLiteral("css");
    case SyntaxLanguage::json:
        return QStringLiteral("json");
    case SyntaxLanguage::html:
        return QStringLiteral("html");
    case SyntaxLanguage::yaml:
        return QStringLiteral("yaml");
    case SyntaxLanguage::xml:
        return QStringLiteral("xml");
    case SyntaxLanguage::scss:
        return QStringLiteral("scss");
    case SyntaxLanguage::bash:
        return QStringLiteral("bash");
    case SyntaxLanguage::toml:
        return QStringLiteral("toml");
    }
    return {};
}

std::optional<SyntaxLanguage> syntaxLanguageFromString(const QString &rawValue)
{
    for (SyntaxLanguage language : allSyntaxLanguages) {
        if (toString(language) == rawValue)
            return language;
    }
    return std::nullopt;
}

namespace {

struct NameEntry
{
    const char *name;
    SyntaxLanguage language;
};

std::optional<SyntaxLanguage> lookUp(const QString &name, std::initializer_list<NameEntry> table)
{
    const QString lowered = name.toLower();
    for (const NameEntry &entry : table) {
        if (lowered == QLatin1String(entry.name))
            return entry.language;
    }
    return std::nullopt;
}

} // namespace

std::optional<SyntaxLanguage> syntaxLanguageForFileExtension(const QString &extension)
{
    using L = SyntaxLanguage;
    return lookUp(extension,
                  {{"astro", L::astro},   {"ts", L::typescript},  {"mts", L::typescript},   {"cts", L::typescript},
                   {"js", L::javascript}, {"mjs", L::javascript}, {"cjs", L::javascript},   {"css", L::css},
                   {"json", L::json},     {"jsonc", L::json},     {"webmanifest", L::json}, {"html", L::html},
                   {"htm", L::html},      {"yml", L::yaml},       {"yaml", L::yaml},        {"svg", L::xml},
                   {"xml", L::xml},       {"rss", L::xml},        {"atom", L::xml},         {"plist", L::xml},
                   {"scss", L::scss},     {"sh", L::bash},        {"bash", L::bash},        {"zsh", L::bash},
                   {"command", L::bash},  {"toml", L::toml}});
}

std::optional<SyntaxLanguage> syntaxLanguageForInjectionName(const QString &name)
{
    using L = SyntaxLanguage;
    return lookUp(name, {{"typescript", L::typescript},
                         {"ts", L::typescript},
                         {"tsx", L::typescript},
                         {"javascript", L::javascript},
                         {"js", L::javascript},
                         {"jsx", L::javascript},
                         {"css", L::css},
                         {"scss", L::scss},
                         {"sass", L::scss},
                         {"json", L::json},
                         {"astro", L::astro},
                         {"html", L::html},
                         {"yaml", L::yaml},
                         {"yml", L::yaml},
                         {"xml", L::xml},
                         {"svg", L::xml},
                         {"bash", L::bash},
                         {"sh", L::bash},
                         {"shell", L::bash},
                         {"zsh", L::bash},
                         {"toml", L::toml}});
}

} // namespace Ravelsund

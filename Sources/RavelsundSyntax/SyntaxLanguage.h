#pragma once

#include <QHashFunctions>
#include <QString>
#include <array>
#include <optional>

namespace Ravelsund {

// The languages the syntax library colours. The raw values name the folders
// of the highlight queries.
enum class SyntaxLanguage { astro, typescript, javascript, css, json, html, yaml, xml, scss, bash, toml };

// Every language, in declaration order.
inline constexpr std::array<SyntaxLanguage, 11> allSyntaxLanguages = {
    SyntaxLanguage::astro, SyntaxLanguage::typescript, SyntaxLanguage::javascript, SyntaxLanguage::css,
    SyntaxLanguage::json,  SyntaxLanguage::html,       SyntaxLanguage::yaml,       SyntaxLanguage::xml,
    SyntaxLanguage::scss,  SyntaxLanguage::bash,       SyntaxLanguage::toml};

// The raw value ("typescript", …).
QString toString(SyntaxLanguage language);

// The language whose raw value equals the text exactly.
std::optional<SyntaxLanguage> syntaxLanguageFromString(const QString &rawValue);

// The language of a file by its extension (without the dot, any letter case);
// none for Markdown and everything else the library does not colour.
std::optional<SyntaxLanguage> syntaxLanguageForFileExtension(const QString &extension);

// The language an injection query names ("ts", "shell", …, any letter case).
std::optional<SyntaxLanguage> syntaxLanguageForInjectionName(const QString &name);

inline size_t qHash(SyntaxLanguage language, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(language), seed);
}

} // namespace Ravelsund

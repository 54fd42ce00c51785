#pragma once

#include "ProjectModel/JSONValue.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

namespace Ravelsund {

// The languages of a site: from the i18n block of the Astro configuration or
// from the "i18n" object of ".ravelsund.json".
struct SiteI18n
{
    struct Locale
    {
        QString path;      // the language's URL segment, e.g. "en"
        QStringList codes; // codes that also name it, e.g. "en-US"

        // Without codes the locale is named by its path alone: codes = [path].
        explicit Locale(QString path, std::optional<QStringList> codes = std::nullopt);

        friend bool operator==(const Locale &, const Locale &) = default;
    };

    std::vector<Locale> locales;
    QString defaultLocale;
    bool prefixDefaultLocale = false;

    // No languages.
    SiteI18n() = default;
    // A default that names a locale (by path or code, any case) is stored as
    // that locale's path.
    SiteI18n(std::vector<Locale> locales, QString defaultLocale, bool prefixDefaultLocale);

    // Reads the value of the i18n key of an Astro configuration (comments
    // already removed): an object literal with string or object locales, a
    // string default and routing.prefixDefaultLocale. Nothing when the block
    // has another shape.
    static std::optional<SiteI18n> parse(QStringView text);

    // Reads the "i18n" object of ".ravelsund.json". Throws JSONDecodingError
    // (path starts with the given path) for a wrong type or a missing key.
    static SiteI18n fromJson(const JSONValue &value, const QString &path = QStringLiteral("i18n"));

    // The first locale the text names (its path or one of its codes, compared
    // after full lower-casing), or nullptr.
    const Locale *locale(QStringView text) const;
    bool isLocale(QStringView text) const { return locale(text) != nullptr; }

    // The canonical path for a language name: nothing for an absent or empty
    // text, the locale's path when it names one, otherwise the text itself.
    std::optional<QString> key(const std::optional<QString> &text) const;

    // The language of an entry: a leading language segment of its identifier,
    // else the non-empty string in data[field] (as a locale path when it names
    // one), else the default locale.
    QString language(const QString &id, const JSONValue::Object &data, const QString &field) const;

    // The identifier without a leading language segment (and without the
    // slashes before it); unchanged when it has none.
    QString strippingLocale(const QString &text) const;

    // "" for the default locale unless it is prefixed, else "/" + path.
    QString prefix(const QString &path) const;

    friend bool operator==(const SiteI18n &, const SiteI18n &) = default;
};

} // namespace Ravelsund

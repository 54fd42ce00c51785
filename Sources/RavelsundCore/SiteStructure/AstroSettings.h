#pragma once

#include "ProjectModel/SiteI18n.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>
#include <optional>

namespace Ravelsund {

// The values of a site's Astro configuration that decide how its addresses
// look. The configuration is read as text, never executed; what cannot be
// read keeps its default.
struct AstroSettings
{
    enum class TrailingSlash { Always, Never, Ignore };

    // The site's public address (absolute).
    std::optional<QUrl> site;
    // Base path: empty, or beginning with "/" and without a trailing "/".
    QString base;
    TrailingSlash trailingSlash = TrailingSlash::Ignore;
    std::optional<SiteI18n> i18n;

    // The configuration file names, in the order they are tried.
    static const QStringList &candidates();

    // The settings of the first candidate that reads as UTF-8; the defaults
    // when there is none.
    static AstroSettings load(const QString &siteRoot);

    // Reads the top-level entries of the defineConfig({ … }) object (or of the
    // whole text when there is none): plain string values of site, base and
    // trailingSlash, and the i18n object.
    static AstroSettings parse(QStringView text);

    friend bool operator==(const AstroSettings &, const AstroSettings &) = default;
};

// "always", "never", "ignore".
QString toString(AstroSettings::TrailingSlash value);
// Exactly one of the three texts (case-sensitive), else nothing.
std::optional<AstroSettings::TrailingSlash> trailingSlashFromString(QStringView text);

} // namespace Ravelsund

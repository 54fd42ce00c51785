#pragma once

#include "Foundation/Error.h"
#include "ProjectModel/SiteI18n.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <map>
#include <optional>
#include <set>

namespace Ravelsund {

class JSONValue;

// The site's own settings file ".ravelsund.json": URL patterns and language
// flags per collection, extra addresses, languages, media settings.
struct ProjectConfig
{
    struct Collection
    {
        // URL pattern of the collection's entries, e.g. "/blog/{id}/".
        std::optional<QString> url;
        // false: entry addresses get no language treatment.
        std::optional<bool> i18n;

        friend bool operator==(const Collection &, const Collection &) = default;
    };

    struct Media
    {
        // Glob patterns of site-relative files the media library leaves out.
        QStringList exclude;
        // Folder for imported media; "entry" means next to the entry.
        std::optional<QString> importTo;

        // The import folder as a site-relative path: slashes trimmed at both
        // ends; nothing for "entry", an empty text, or a value with a ".."
        // component.
        std::optional<QString> importFolder() const;

        friend bool operator==(const Media &, const Media &) = default;
    };

    // The only error load() raises; message() is the complete German text.
    class LoadError : public Error
    {
    public:
        using Error::Error;
    };

    // The configuration in force: the file's settings completed with guesses.
    struct Effective;

    std::map<QString, Collection> collections;
    QStringList extraUrls;
    std::optional<SiteI18n> i18n;
    Media media;

    static QString fileName() { return QStringLiteral(".ravelsund.json"); }

    // Reads the site's file. A missing file (or a folder of its name) is the
    // empty configuration; a file that cannot be read (with the system's
    // reason), a link that leads out of the site, invalid JSON or a value of
    // the wrong shape raises LoadError.
    static ProjectConfig load(const QString &siteRoot);

    // Decodes the file's bytes. Throws LoadError.
    static ProjectConfig fromJsonBytes(const QByteArray &bytes);
    // Decodes a JSON value. Throws JSONDecodingError.
    static ProjectConfig fromJson(const JSONValue &value);

    // The text of a new file holding the given URL patterns.
    static QString json(const std::map<QString, QString> &urls);

    // Collections with a URL and extra addresses in a fixed layout; always
    // valid JSON.
    QString jsonText() const;

    // "blog → /blog/{id}/, docs → /docs/{id}/ · /extra"
    QString summary() const;

    // ---- URL patterns guessed from the route pages under "src/pages" ----

    // The file's configuration completed with guessed patterns and extra
    // addresses.
    static Effective effective(const ProjectConfig &file, const QString &siteRoot, const QStringList &collections);
    // Only guessed patterns and guessed extra addresses.
    static ProjectConfig guessed(const QString &siteRoot, const QStringList &collections);
    // Collection name to guessed URL pattern, for names with a guess.
    static std::map<QString, QString> guessedURLs(const QString &siteRoot, const QStringList &collections);
    // The text of a route file's getStaticPaths definition, cut out by bracket
    // counting alone.
    static std::optional<QString> staticPathsBody(QStringView text);
    // Collection name to the sorted route files ("src/pages/…") that read it.
    static std::map<QString, QStringList> routeFiles(const QString &siteRoot, const QStringList &collections);

    friend bool operator==(const ProjectConfig &, const ProjectConfig &) = default;
};

struct ProjectConfig::Effective
{
    ProjectConfig config;
    // Collections whose url in config was guessed, not configured.
    std::set<QString> guessed;
    // The given collections without a url in config, ascending.
    QStringList withoutURL;

    friend bool operator==(const Effective &, const Effective &) = default;
};

} // namespace Ravelsund

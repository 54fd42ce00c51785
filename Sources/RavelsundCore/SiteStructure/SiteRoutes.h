#pragma once

#include "ProjectModel/JSONValue.h"
#include "ProjectModel/ProjectConfig.h"
#include "SiteStructure/AstroSettings.h"
#include "SiteStructure/LinkFinding.h"
#include "ProjectModel/SiteI18n.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

namespace Ravelsund {

// The route map of a site: every address the built site will have and what it
// leads to, read from "src/pages", "public" and the collection entries with
// their URL patterns, without running Astro. Addresses are stored under their
// key (see key()). Building reads files; the value is immutable afterwards
// and every query is pure.
class SiteRoutes
{
public:
    struct Target
    {
        enum class Kind { Entry, Page, File };
        Kind kind = Kind::Page;
        // Set for entries only.
        QString collection;
        QString id;
        bool draft = false;

        static Target entry(QString collection, QString id, bool draft)
        {
            return {Kind::Entry, std::move(collection), std::move(id), draft};
        }
        static Target page() { return {Kind::Page, {}, {}, false}; }
        static Target file() { return {Kind::File, {}, {}, false}; }

        friend bool operator==(const Target &, const Target &) = default;
    };

    // One collection entry as handed to the map.
    struct Entry
    {
        QString collection;
        QString id;
        JSONValue::Object data;

        friend bool operator==(const Entry &, const Entry &) = default;
    };

    // How a link inside the site fares against the map.
    struct Verdict
    {
        enum class Kind { Missing, TrailingSlash, Ok, Draft };
        Kind kind = Kind::Ok;
        std::optional<QString> suggestion; // Missing: the written form of the one nearest address
        QString expected;                  // TrailingSlash: the form the site writes

        static Verdict missing(std::optional<QString> suggestion) { return {Kind::Missing, std::move(suggestion), {}}; }
        static Verdict trailingSlash(QString expected) { return {Kind::TrailingSlash, {}, std::move(expected)}; }
        static Verdict ok() { return {}; }
        static Verdict draft() { return {Kind::Draft, {}, {}}; }

        friend bool operator==(const Verdict &, const Verdict &) = default;
    };

    // An empty map with default settings.
    SiteRoutes() = default;
    // settings: when absent they are read from the site's Astro configuration.
    // customIDs: collections whose loader computes its own entry identifiers;
    // their addresses are accepted by pattern instead of one by one.
    SiteRoutes(const QString &siteRoot, const ProjectConfig &config, const std::vector<Entry> &entries,
               std::optional<AstroSettings> settings = std::nullopt, const QSet<QString> &customIDs = {});

    // The one normal form of site addresses: trailing "/" removed, "/" for the
    // home page and the empty text; nothing else changed.
    static QString key(const QString &url);

    // The written form of an address (the form the site's links use).
    QString written(const QString &key) const;
    // The address of an entry given at construction, or nothing.
    std::optional<QString> urlOfEntry(const QString &collection, const QString &id) const;
    // The address an entry would have (also one not given at construction).
    std::optional<QString> url(const Entry &entry) const;
    // The page file serving an address ("src/pages/…"), or nothing.
    std::optional<QString> pageFile(const QString &url) const;
    // The members of an entry's data the map reads (its draft state, its
    // language and the fields its collection's address pattern names): the
    // entry with only these placed by the map (or url()) lands where it
    // lands with all of its data. What is kept of every entry to build the
    // map again needs no more.
    JSONValue::Object placing(const QString &collection, const JSONValue::Object &data) const;
    // The same for a collection with the given address pattern.
    static JSONValue::Object placingUnder(const std::optional<QString> &pattern, const JSONValue::Object &data);

    const AstroSettings &settings() const { return m_settings; }
    const QStringList &extraPatterns() const { return m_extraPatterns; }
    const QHash<QString, Target> &targets() const { return m_targets; }
    const QStringList &dynamicRoutes() const { return m_dynamicRoutes; }
    const QHash<QString, QString> &dynamicPageFiles() const { return m_dynamicPageFiles; }
    const QStringList &unresolved() const { return m_unresolved; }
    const QHash<QString, QString> &pageFiles() const { return m_pageFiles; }
    const QHash<QString, QString> &shadowedEntries() const { return m_shadowedEntries; }

    // Link verdicts.

    // The path inside the site a link leads to (base path removed, query and
    // fragment dropped, percent-decoded), or nothing for links elsewhere.
    std::optional<QString> internalPath(const QString &link) const;
    Verdict verdict(const QString &internalPath) const;
    // Levenshtein distance over user-perceived characters.
    static int distance(const QString &a, const QString &b);

    // Problems with the links among the texts of value, which stands at path
    // in the entry data ("" for the whole data); also targets repeated
    // within one list.
    std::vector<LinkFinding> findings(const JSONValue &value, const QString &path) const;
    // Problems with the links of a Markdown body, with their lines.
    std::vector<LinkFinding> findingsInMarkdown(const QString &body) const;
    // The keys of every address an entry links to, existing or not.
    QSet<QString> linkedKeys(const JSONValue &data, const QString &body) const;
    // The same for data that is an object, with the targets of the body's
    // links already taken out (MarkdownLinks::extract).
    QSet<QString> linkedKeys(const JSONValue::Object &data, const QStringList &bodyLinks) const;

private:
    static QStringList files(const QString &folder, const QString &siteRoot);
    void scanPages(const QString &siteRoot);
    void scanPublic(const QString &siteRoot);
    std::optional<QString> expand(const QString &pattern, const Entry &entry, const SiteI18n *languages) const;
    const SiteI18n *languagesFor(const ProjectConfig::Collection &collection) const;
    std::optional<QString> suggestion(const QString &key) const;
    void collectFindings(const JSONValue &value, const QString &path, std::vector<LinkFinding> &out) const;
    void collectKeys(const JSONValue &value, QSet<QString> &out) const;

    AstroSettings m_settings;
    QStringList m_extraPatterns;
    QHash<QString, Target> m_targets;
    QStringList m_dynamicRoutes;
    QHash<QString, QString> m_dynamicPageFiles;
    QStringList m_unresolved;
    QHash<QString, QString> m_pageFiles;
    QHash<QString, QString> m_shadowedEntries;
    std::map<QString, ProjectConfig::Collection> m_patterns;
    std::optional<SiteI18n> m_i18n;
    QHash<QString, QString> m_entryKeys;

    // Every key with its length in characters, for the suggestion search.
    struct KeyLength
    {
        QString key;
        qsizetype length = 0;
        bool simple = false; // one code unit per character
        quint64 signature = 0;
    };
    std::vector<KeyLength> m_keyLengths;
};

} // namespace Ravelsund

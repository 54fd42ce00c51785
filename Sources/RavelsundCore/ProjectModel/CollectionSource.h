#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <set>

namespace Ravelsund {

// Where the entries of one content collection live, and what the content
// configuration says about its fields.
struct CollectionSource
{
    // The collection's loader: Astro's glob loader, its file loader with the
    // data file's path (as written, without leading "./"), or any other loader
    // by its name ("file" when a file loader's argument cannot be read,
    // "eigener Loader" for a loader written in place).
    struct Loader
    {
        enum class Kind { Glob, File, Other };
        Kind kind = Kind::Glob;
        QString text;

        static Loader glob() { return {Kind::Glob, {}}; }
        static Loader file(QString path) { return {Kind::File, std::move(path)}; }
        static Loader other(QString name) { return {Kind::Other, std::move(name)}; }

        friend bool operator==(const Loader &, const Loader &) = default;
    };

    Loader loader;
    // For a glob loader the folder of the entries relative to the site folder,
    // without leading "./" or trailing "/"; empty for other loaders.
    QString base;
    // The glob loader's patterns relative to base, in configuration order;
    // absent when none can be read, and for assumed sources.
    std::optional<QStringList> patterns;
    // The configuration does not describe the collection; "src/content/<name>"
    // is assumed.
    bool isAssumed = false;
    // Field name to the name of the collection it references.
    std::map<QString, QString> references;
    // Fields that hold images; absent when no collection definition was read.
    std::optional<std::set<QString>> imageFields;
    // Entry identifiers come from the site's own generateId and cannot be
    // derived from file paths.
    bool customIDs = false;

    // A glob source.
    CollectionSource(QString base, std::optional<QStringList> patterns, bool isAssumed);
    explicit CollectionSource(Loader loader);

    bool isMarkdown() const { return loader.kind == Loader::Kind::Glob; }

    // Whether the file at path (relative to base, "/" between components) is
    // an entry of the collection. Without patterns only "md", "mdx" and "mdoc"
    // files directly in the base folder belong to it. A negative pattern ("!…")
    // excludes a file when it matches the file or one of its folders.
    bool matches(const QString &path) const;

    // The patterns, as written, that cannot be evaluated the way Astro does.
    QStringList unsupportedPatterns() const;

    friend bool operator==(const CollectionSource &, const CollectionSource &) = default;
};

} // namespace Ravelsund

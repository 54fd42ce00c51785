#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace Ravelsund {

class SiteWalk;

// What installing, the site's scripts and its tools read apart from content:
// every file of the site outside node_modules and .git, whatever its name
// (package files, lockfiles, the settings of npm and Yarn, the Astro,
// TypeScript, PostCSS and build configurations, code and anything they may
// name), except content data (Markdown entries, JSON, YAML and TOML data in
// src/content and src/data), media files and what Astro writes anew before
// it reads it (.astro, dist). Each file is kept with its identity, size,
// modification and change time and a hash of its bytes, so that a later
// comparison reads only the files whose identity or times changed.
class SiteFingerprint
{
public:
    static SiteFingerprint take(const QString &root);
    static SiteFingerprint take(const SiteWalk &walk);

    // Whether a file counts, by its path relative to the site.
    static bool counts(const QString &relativePath);

    // Whether the files that count are no longer those of this fingerprint:
    // one appeared, went, or holds other bytes (or leads elsewhere).
    bool changedIn(const QString &root) const;
    bool changedIn(const SiteWalk &walk) const;

    // A hash of the names and bytes, the same for the same files whatever
    // their times.
    QByteArray digest() const;

    friend bool operator==(const SiteFingerprint &a, const SiteFingerprint &b) { return a.digest() == b.digest(); }

private:
    struct Entry
    {
        QString path;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1; // -1: no file behind the name (a dangling link)
        qint64 modified = 0;
        qint64 changed = 0;
        QByteArray link; // where a link leads, as written
        QByteArray hash;
    };

    // The entry of a file as it is now; `known` (when it is the same file
    // with the same times) lends its hash, so that the file is not read.
    static Entry entry(const QString &root, const QString &path, bool link, const Entry *known);

    std::vector<Entry> m_entries; // by path
};

} // namespace Ravelsund

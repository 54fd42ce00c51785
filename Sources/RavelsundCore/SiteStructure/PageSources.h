#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <map>

namespace Ravelsund::PageSources {

// Finds, for the pages of a trial build, the site file whose text a page
// shows, by comparing word shingles (runs of six consecutive words).

// Extensions (small letters) a source file may have.
const QSet<QString> &extensions();

inline constexpr qint64 largestFile = 1'000'000;
inline constexpr int shingleLength = 6;
inline constexpr int shortestSegment = 4;
inline constexpr int fewestShingles = 3;

using Shingles = QSet<QString>;

// Page URL to source path, for the pages where exactly one source was found.
std::map<QString, QString> match(const std::map<QString, QString> &pages, const QString &siteRoot,
                                 const QStringList &folders);

// Site-relative path to shingle set for every usable file below the folders
// (site-relative). Folders that leave the site contribute nothing.
std::map<QString, Shingles> candidateShingles(const QString &siteRoot, const QStringList &folders);

// The plain-text segments of a file's text, by its extension (small letters).
QStringList segments(const QString &text, const QString &ext);

// HTML or mixed text with scripts, styles, comments and tags replaced by
// blanks and the common entities decoded.
QString plain(const QString &text);

// The maximal runs of letters and numbers of a text, in order.
QStringList words(const QString &text);

// The shingles of all segments (each lowered first).
Shingles shingles(const QStringList &segments);

} // namespace Ravelsund::PageSources

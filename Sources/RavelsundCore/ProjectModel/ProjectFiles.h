#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

namespace Ravelsund {

class GitIgnore;

// The site folder as a tree of files for the project-file browser.
namespace ProjectFiles {

struct Folder
{
    QString name;
    QString path; // site-relative; empty for the top folder
    std::vector<Folder> folders;
    QStringList files; // names, not paths
    bool isIgnored = false;

    qsizetype totalFiles() const;

    friend bool operator==(const Folder &, const Folder &) = default;
};

// Names the scan never lists and new files may not use.
const QSet<QString> &hiddenNames();
// Extensions (small letters) of files that are text without looking inside.
const QSet<QString> &textExtensions();
// Extensions of files that are never text.
const QSet<QString> &binaryExtensions();

// The merged tree of the given folders. Links to folders are followed only
// when they lead to a folder inside one of the roots that is not already
// being walked (a cycle of links ends there); links to files are listed only
// when they lead into one of the roots.
Folder scan(const QStringList &roots, const GitIgnore &ignore);

// Site-relative paths of all files: a folder's own files, then its sub-folders'.
QStringList allFiles(const Folder &folder);

// Whether the file at a location is text: known extensions decide, else the
// first 8192 bytes must hold no zero byte and be UTF-8 (a character cut off
// by that limit still counts). Only regular files are opened.
bool isText(const QString &location);

// Extension of a file name in small letters: what follows its last ".",
// unless that dot is the name's first character.
QString extension(const QString &name);

// Where a path goes when the item at `from` moves to `to`: the path itself
// or anything below it moves along, everything else stays.
QString movedPath(const QString &path, const QString &from, const QString &to);

// The same path apart from letter case (a rename that only changes case).
bool differsOnlyInCase(const QString &a, const QString &b);

} // namespace ProjectFiles
} // namespace Ravelsund

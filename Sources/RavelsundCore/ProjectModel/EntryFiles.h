#pragma once

#include <QSet>
#include <QString>
#include <QStringView>

namespace Ravelsund::EntryFiles {

// Lower-case extensions, without the dot, of documents with front matter.
const QSet<QString> &frontmatter();
// Lower-case extensions of data files.
const QSet<QString> &data();
// Both of the above.
const QSet<QString> &all();

// What follows the last "." of the path's last component, as written; empty
// when the name has no dot or its only dot is its first character.
QString extension(QStringView path);

bool hasFrontmatter(QStringView path);
bool isEntry(QStringView path);

} // namespace Ravelsund::EntryFiles

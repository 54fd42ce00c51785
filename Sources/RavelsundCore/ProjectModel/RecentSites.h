#pragma once

#include <QString>
#include <QStringList>

class QSettings;

namespace Ravelsund::RecentSites {

// The recently opened site folders, stored in the settings under `key` as
// one text: paths newest first, one per line, at most `limit`.
inline constexpr const char *key = "recentSites";
inline constexpr int limit = 10;

QStringList paths(const QString &stored);
QString adding(const QString &path, const QString &stored, int limit);
QString removing(const QString &path, const QString &stored);
bool isSame(const QString &a, const QString &b);
// Menu titles: the folder's name, and " – " with its parent's name when
// another folder of the list has the same name.
QStringList titles(const QStringList &paths);
// "." and ".." resolved, no trailing "/" (except for the root).
QString normalized(const QString &path);

// The stored paths under `key` (absent counts as empty).
QStringList load(const QSettings &settings);
// Puts a folder first in the stored list, keeping at most `limit` folders.
void remember(const QString &path, QSettings &settings);
// Takes a folder out of the stored list.
void forget(const QString &path, QSettings &settings);

} // namespace Ravelsund::RecentSites

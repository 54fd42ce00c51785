/*
 * Turns one settings value into a newest-first list of folder paths and back. The text functions
 * take the stored string and return a new one without touching the settings; remember and forget
 * read the value, pass it through them and write the result back. Folders are compared in
 * normalized form, so two spellings of one path count as the same folder.
 */
#include "ProjectModel/RecentSites.h"

#include "ProjectModel/PathText.h"

#include <QDir>
#include <QSettings>

#include <algorithm>

namespace Ravelsund::RecentSites {

namespace {

// The root folder's own name is "/", also as the parent of a folder
// directly below it.
QString name(const QString &path)
{
    const QStringList parts = PathText::pieces(path);
    if (parts.isEmpty())
        return path.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
    return parts.last();
}

QString parentName(const QString &path)
{
    const QStringList parts = PathText::pieces(path);
    if (parts.size() < 2)
        return path.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
    return parts.at(parts.size() - 2);
}

} // namespace

QString normalized(const QString &path)
{
    QString out = QDir::cleanPath(path);
    // The length test keeps the root "/" from being cut to an empty text.
    if (out.size() >= 2 && out.endsWith(QLatin1Char('/')))
        out.chop(1);
    return out;
}

QStringList paths(const QString &stored)
{
    return stored.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool isSame(const QString &a, const QString &b)
{
    return normalized(a) == normalized(b);
}

QString adding(const QString &path, const QString &stored, int limit)
{
    const QString added = normalized(path);
    QStringList list{added};
    // Dropping the old entry while the new one leads the list moves a known folder to the front:
    // adding "/a/" to "/b", "/a" gives "/a", "/b". Other entries keep their stored spelling.
    for (const QString &existing : paths(stored))
        if (normalized(existing) != added)
            list << existing;
    // The cut comes last, so the oldest entries fall off. A negative limit is raised to 0, because
    // mid() would take it as "everything".
    return list.mid(0, std::max(0, limit)).join(QLatin1Char('\n'));
}

QString removing(const QString &path, const QString &stored)
{
    const QString removed = normalized(path);
    QStringList list;
    for (const QString &existing : paths(stored))
        if (normalized(existing) != removed)
            list << existing;
    return list.join(QLatin1Char('\n'));
}

QStringList titles(const QStringList &paths)
{
    QStringList names;
    for (const QString &path : paths)
        names << name(path);
    QStringList out;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (names.count(names.at(i)) <= 1)
            out << names.at(i);
        else
            out << names.at(i) + QStringLiteral(" – ") + parentName(paths.at(i));
    }
    return out;
}

QStringList load(const QSettings &settings)
{
    return paths(settings.value(QLatin1String(key)).toString());
}

void remember(const QString &path, QSettings &settings)
{
    settings.setValue(QLatin1String(key), adding(path, settings.value(QLatin1String(key)).toString(), limit));
}

void forget(const QString &path, QSettings &settings)
{
    settings.setValue(QLatin1String(key), removing(path, settings.value(QLatin1String(key)).toString()));
}

} // namespace Ravelsund::RecentSites

#pragma once

#include "Foundation/Error.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace Ravelsund::Trash {

// The project trash: deleted entries move to ".ravelsund/papierkorb/" under
// the path they had in the site, and can be restored or purged from there.
// An entry named "index.<ext>" stands for its whole folder (a page bundle).

class TrashError : public Error
{
public:
    enum class Kind { notInTrash, occupied, invalidPath };

    TrashError(Kind kind, QString path);
    Kind kind() const { return m_kind; }
    const QString &path() const { return m_path; }

private:
    Kind m_kind;
    QString m_path;
};

// ".ravelsund/papierkorb"
QString root();
// The trash path of a site path.
QString path(const QString &sitePath);
// The former site path of a trash path; nothing for any other path.
std::optional<QString> originalPath(const QString &path);
// What moves or goes together with a path: the folder of an "index" entry,
// else the path itself. An "index" entry directly in the site folder or in
// the trash folder is a unit of its own.
QString unit(const QString &path);

// Moves an entry (its unit) into the trash; answers the entry's trash path.
// Throws TrashError (occupied, invalidPath) or FileError.
QString moveToTrash(const QString &sitePath, const QString &siteRoot);
// Moves a trash entry (its unit) back; answers the former site path.
// Throws TrashError (notInTrash, occupied, invalidPath) or FileError.
QString restore(const QString &trashPath, const QString &siteRoot);
// Removes a trash entry (its unit) for good; the trash folder stays.
// Throws TrashError (notInTrash, invalidPath) or FileError.
void purge(const QString &trashPath, const QString &siteRoot);
// The trash paths of all entry files in the trash, in code-point order.
QStringList entries(const QString &siteRoot);

} // namespace Ravelsund::Trash

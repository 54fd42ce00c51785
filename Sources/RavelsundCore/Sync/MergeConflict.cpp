#include "Sync/MergeConflict.h"

#include <QCoreApplication>

namespace Ravelsund {

MergeConflict::Kind MergeConflict::kind() const
{
    if (field)
        return Kind{Kind::Case::field, *field};
    if (!server)
        return Kind{Kind::Case::deletedOnServer, {}};
    if (!local)
        return Kind{Kind::Case::deletedLocally, {}};
    return Kind{Kind::Case::body, {}};
}

QString MergeConflict::description() const
{
    if (field)
        return path + QStringLiteral(": ") + *field;
    if (!server)
        return QCoreApplication::translate("MergeConflict", "%1: auf dem Server gelöscht").arg(path);
    if (!local)
        return QCoreApplication::translate("MergeConflict", "%1: lokal gelöscht").arg(path);
    return QCoreApplication::translate("MergeConflict", "%1: Text").arg(path);
}

} // namespace Ravelsund

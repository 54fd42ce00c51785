#include "Sync/UnresolvedConflicts.h"

#include <QCoreApplication>

namespace Ravelsund {

UnresolvedConflicts::UnresolvedConflicts(std::vector<MergeConflict> fields, QStringList files)
    : Error(describe(fields, files)), m_fields(std::move(fields)), m_files(std::move(files))
{}

QString UnresolvedConflicts::describe(const std::vector<MergeConflict> &fields, const QStringList &files)
{
    QStringList parts;
    for (const MergeConflict &conflict : fields)
        parts << conflict.description();
    parts << files;
    return QCoreApplication::translate("UnresolvedConflicts", "Konflikte: ") + parts.join(QStringLiteral(", "));
}

} // namespace Ravelsund

#pragma once

#include "Foundation/Error.h"
#include "Sync/MergeConflict.h"

#include <QStringList>
#include <vector>

namespace Ravelsund {

// The error that ends a synchronisation or publication while places or files
// are still in conflict. `files` lists the files left in conflict that no
// conflict in `fields` names.
class UnresolvedConflicts : public Error
{
public:
    UnresolvedConflicts(std::vector<MergeConflict> fields, QStringList files);

    const std::vector<MergeConflict> &fields() const { return m_fields; }
    const QStringList &files() const { return m_files; }

    // "Konflikte: " and the descriptions of `fields`, then `files`, joined by ", ".
    static QString describe(const std::vector<MergeConflict> &fields, const QStringList &files);

    friend bool operator==(const UnresolvedConflicts &a, const UnresolvedConflicts &b)
    {
        return a.m_fields == b.m_fields && a.m_files == b.m_files;
    }

private:
    std::vector<MergeConflict> m_fields;
    QStringList m_files;
};

} // namespace Ravelsund

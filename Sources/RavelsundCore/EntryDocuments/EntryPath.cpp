#include "EntryDocuments/EntryPath.h"

#include "EntryDocuments/DataFile.h"

namespace Ravelsund {

EntryPath EntryPath::split(const QString &path)
{
    for (qsizetype at = path.indexOf(u'#'); at >= 0; at = path.indexOf(u'#', at + 1)) {
        const QString file = path.left(at);
        if (DataFile::formatOfPath(file))
            return {file, path.mid(at + 1)};
    }
    return {path, std::nullopt};
}

} // namespace Ravelsund

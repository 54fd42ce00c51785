#include "Foundation/DesktopTrash.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace Ravelsund::DesktopTrash {

bool moveToTrash(QFile &file)
{
    // The home trash is "Trash" in the generic data folder; Qt makes that one
    // folder only, never its parents.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty())
        QDir().mkpath(data);
    return file.moveToTrash();
}

} // namespace Ravelsund::DesktopTrash

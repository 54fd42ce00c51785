#include "Foundation/ResourceBundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace Ravelsund::ResourceBundle {

QString locate(const QString &bundleName)
{
    QStringList candidates;
    if (QCoreApplication::instance())
        candidates << QCoreApplication::applicationDirPath() + u'/' + bundleName;
#ifdef RAVELSUND_BUILD_BUNDLE_DIR
    candidates << QStringLiteral(RAVELSUND_BUILD_BUNDLE_DIR) + u'/' + bundleName;
#endif
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate).isDir())
            return QDir::cleanPath(candidate);
    }
    return {};
}

} // namespace Ravelsund::ResourceBundle

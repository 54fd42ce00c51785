#include "Foundation/WriteLeftovers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace Ravelsund::WriteLeftovers {

namespace {

// The length of the temporary's suffix: a dot and six letters.
constexpr qsizetype suffixLength = 7;

bool hasLeftoverName(const QString &name)
{
    if (name.size() <= suffixLength || name.at(name.size() - suffixLength) != u'.')
        return false;
    for (qsizetype at = name.size() - suffixLength + 1; at < name.size(); ++at) {
        const QChar c = name.at(at);
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    }
    return true;
}

} // namespace

bool isLeftover(const QString &path)
{
    const QFileInfo leftover(path);
    if (!hasLeftoverName(leftover.fileName()) || leftover.isSymLink() || !leftover.isFile())
        return false;
    const QFileInfo file(path.chopped(suffixLength));
    return file.isFile() && !file.isSymLink();
}

QStringList removeIn(const QString &folder, const std::function<bool(const QString &relative)> &kept)
{
    QStringList removed;
    const QDir root(folder);
    QStringList folders{folder};
    while (!folders.isEmpty()) {
        const QString current = folders.takeLast();
        QDirIterator it(current, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            if (info.isDir()) {
                if (!info.isSymLink() && info.fileName() != QLatin1String("node_modules")
                    && info.fileName() != QLatin1String(".git"))
                    folders << info.filePath();
                continue;
            }
            if (!hasLeftoverName(info.fileName()) || !isLeftover(info.filePath()))
                continue;
            const QString relative = root.relativeFilePath(info.filePath());
            if (kept && kept(relative))
                continue;
            if (QFile::remove(info.filePath()))
                removed << relative;
        }
    }
    return removed;
}

} // namespace Ravelsund::WriteLeftovers

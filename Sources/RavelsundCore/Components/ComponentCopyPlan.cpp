#include "Components/ComponentCopyPlan.h"

#include "Foundation/FileError.h"
#include "Foundation/SiteFiles.h"
#include "ProjectModel/PathText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace Ravelsund {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ComponentCopyPlan", text);
}

// The bytes of the file at the tree path, read only inside the tree.
std::optional<QByteArray> readBytes(const QString &root, const QString &path)
{
    const std::optional<QString> absolute = SiteFiles::resolveInside(root, path);
    if (!absolute)
        return std::nullopt;
    QFile file(*absolute);
    if (!QFileInfo(*absolute).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

bool existsAt(const QString &root, const QString &path)
{
    const QFileInfo info(QDir(root).filePath(path));
    return info.exists() || info.isSymLink();
}

// Whether something other than a folder sits in the target where one of the
// path's folders would go.
bool fileInTheWay(const QString &root, const QString &path)
{
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    QString prefix = root;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        prefix += u'/' + parts[i];
        const QFileInfo info(prefix);
        if (!info.exists() && !info.isSymLink())
            return false;
        if (!info.isDir())
            return true;
    }
    return false;
}

} // namespace

bool ComponentCopyPlan::exports(const QString &text, const QString &name)
{
    const QString escaped = QRegularExpression::escape(name);
    const QRegularExpression declaration(
        QStringLiteral("export\\s+(?:async\\s+)?(?:const|let|var|function\\*?|class|type|interface|enum)\\s+") + escaped
        + QStringLiteral("\\b"));
    const QRegularExpression list(QStringLiteral("export\\s*\\{[^}]*\\b") + escaped + QStringLiteral("\\b[^}]*\\}"));
    return declaration.match(text).hasMatch() || list.match(text).hasMatch();
}

ComponentCopyPlan ComponentCopyPlan::make(const ComponentDependencies &dependencies, const QString &sourceRoot,
                                          const QString &targetRoot,
                                          const std::optional<QSet<QString>> &targetPackages,
                                          const std::optional<QSet<QString>> &targetCollections)
{
    ComponentCopyPlan plan;
    for (const QString &path : dependencies.files) {
        if (fileInTheWay(targetRoot, path)) {
            plan.items.push_back({path, Status::BlockedByFile});
            continue;
        }
        if (QFileInfo(QDir(targetRoot).filePath(path)).isDir()) {
            plan.items.push_back({path, Status::BlockedByFolder});
            continue;
        }
        if (!existsAt(targetRoot, path)) {
            plan.items.push_back({path, Status::New});
            continue;
        }
        const std::optional<QByteArray> source = readBytes(sourceRoot, path);
        const std::optional<QByteArray> target = readBytes(targetRoot, path);
        plan.items.push_back({path, source == target ? Status::Identical : Status::Different});
    }

    if (targetPackages) {
        QStringList lacking;
        for (const QString &package : dependencies.packages)
            if (!targetPackages->contains(package))
                lacking << package;
        if (const std::optional<QString> command = ComponentDependencies::installCommand(lacking))
            plan.warnings << tr("npm-Pakete fehlen in der Website: ") + lacking.join(QStringLiteral(", "))
                                 + tr(" – installieren mit ") + u'`' + *command + u'`' + u'.';
        // Imports that look like packages but name none are never installed.
        if (!dependencies.notPackages.isEmpty())
            plan.warnings << tr("Kein npm-Paket (wird nicht installiert): ")
                                 + dependencies.notPackages.join(QStringLiteral(", ")) + u'.';
    }
    if (targetCollections) {
        QStringList lacking;
        for (const QString &collection : dependencies.collections)
            if (!targetCollections->contains(collection))
                lacking << collection;
        if (!lacking.isEmpty())
            plan.warnings << tr("Setzt Collections voraus, die es hier nicht gibt: ") + lacking.join(QStringLiteral(", "))
                                 + u'.';
    }
    for (const Item &item : plan.items) {
        if (item.status != Status::Different)
            continue;
        const auto used = dependencies.usedNames.find(item.path);
        if (used == dependencies.usedNames.end() || used->second.isEmpty())
            continue;
        const std::optional<QByteArray> bytes = readBytes(targetRoot, item.path);
        const std::optional<QString> text = bytes ? SiteFiles::decodeUtf8(*bytes) : std::nullopt;
        if (!text)
            continue;
        QStringList absent;
        for (const QString &name : used->second)
            if (!exports(*text, name))
                absent << name;
        if (!absent.isEmpty())
            plan.warnings << item.path + tr(" gibt es im Ziel schon, ohne ") + absent.join(QStringLiteral(", "))
                                 + tr(". Überschreiben oder die Namen dort ergänzen.");
    }
    if (!dependencies.missing.isEmpty())
        plan.warnings << tr("Nicht gefunden (wird nicht mitkopiert): ") + dependencies.missing.join(QStringLiteral(", "))
                             + u'.';
    if (!dependencies.aliases.isEmpty())
        plan.warnings << tr("Importe über Pfad-Aliase werden nicht verfolgt: ")
                             + dependencies.aliases.join(QStringLiteral(", ")) + u'.';
    return plan;
}

QStringList ComponentCopyPlan::apply(const QString &sourceRoot, const QString &targetRoot,
                                     const QSet<QString> &overwrite,
                                     const std::function<void(const QString &)> &beforeOverwrite) const
{
    QStringList copied;
    for (const Item &item : items) {
        if (item.status == Status::Identical || item.isBlocked())
            continue;
        if (item.status == Status::Different && !overwrite.contains(item.path))
            continue;
        // Confinement first: nothing is created, backed up or written where
        // a link in the target would lead out of it.
        SiteFiles::writeTarget(targetRoot, item.path);
        const std::optional<QByteArray> bytes = readBytes(sourceRoot, item.path);
        if (!bytes)
            throw FileError(tr("„%1“ ließ sich nicht lesen.").arg(item.path));
        if (item.status == Status::Different && beforeOverwrite)
            beforeOverwrite(item.path);
        SiteFiles::writeInside(targetRoot, item.path, *bytes);
        copied << item.path;
    }
    return copied;
}

} // namespace Ravelsund

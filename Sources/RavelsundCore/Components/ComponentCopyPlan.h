#pragma once

#include "Components/ComponentDependencies.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace Ravelsund {

// What copying components from one component tree into another would do,
// decided before anything is written: each needed file is new, identical or
// different in the target, and the target's problems are listed as German
// warnings.
struct ComponentCopyPlan
{
    // A blocked item is never written: the target holds a folder where the
    // file would go (BlockedByFolder), or a file where one of its folders
    // would go (BlockedByFile).
    enum class Status { New, Identical, Different, BlockedByFolder, BlockedByFile };

    struct Item
    {
        QString path;
        Status status = Status::New;

        bool isBlocked() const { return status == Status::BlockedByFolder || status == Status::BlockedByFile; }

        friend bool operator==(const Item &, const Item &) = default;
    };

    std::vector<Item> items;
    QStringList warnings;

    // Absent sets skip their checks.
    static ComponentCopyPlan make(const ComponentDependencies &dependencies, const QString &sourceRoot,
                                  const QString &targetRoot, const std::optional<QSet<QString>> &targetPackages,
                                  const std::optional<QSet<QString>> &targetCollections);

    // Whether the text exports the name (a declaration or an export list;
    // a default export does not count).
    static bool exports(const QString &text, const QString &name);

    // Copies the new items and the different ones chosen for overwriting
    // (calling beforeOverwrite with the path first), never a blocked one;
    // returns the paths
    // copied. Files are written only inside the target tree and read only
    // inside the source tree. Throws FileError at the first failure; what
    // was copied stays.
    QStringList apply(const QString &sourceRoot, const QString &targetRoot, const QSet<QString> &overwrite,
                      const std::function<void(const QString &)> &beforeOverwrite = {}) const;

    friend bool operator==(const ComponentCopyPlan &, const ComponentCopyPlan &) = default;
};

} // namespace Ravelsund

#pragma once

#include "Components/ComponentDependencies.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace Ravelsund::ComponentGraph {

// Follows the imports of the component at path (relative to the tree at
// root) through the tree's files. Files are read only where they resolve
// inside the tree, so a link never leads the walk outside it.
ComponentDependencies dependencies(const QString &path, const QString &root);

// The framework integration a file needs by its ending and imports.
std::optional<QString> integration(const QString &filePath, const QStringList &specifiers);

// The npm packages adding the integration brings with it.
QSet<QString> packagesInstalled(const QString &integration);

} // namespace Ravelsund::ComponentGraph

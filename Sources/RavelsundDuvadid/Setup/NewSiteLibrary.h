#pragma once

#include "Components/ComponentInfo.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace Ravelsund::NewSiteLibrary {

// What a new site takes from the component library: the components offered,
// the packages a site already lists and the install arguments for missing
// packages. The new-site sheet and the site creator call these by default.

// Every ".astro" file below the library's folder "components" (hidden items
// skipped), as ComponentInfo with its path relative to the library, in the
// order file browsers use. Empty when the folder cannot be walked.
std::vector<ComponentInfo> components(const QString &library);

// The package names the site's package.json lists.
QSet<QString> packages(const QString &siteRoot);

// One npm install argument per package name, in order: the bare names.
QStringList installSpecs(const QStringList &packages, const QString &library);

} // namespace Ravelsund::NewSiteLibrary

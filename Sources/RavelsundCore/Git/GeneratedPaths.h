#pragma once

#include <QString>

namespace Ravelsund::GeneratedPaths {

// Whether a site path lies in what tools make and a site never keeps in
// Git: "node_modules/", "dist/" and ".astro/" (its collection schemas in
// ".astro/collections/" excepted), also where no .gitignore says so.
bool isGenerated(const QString &path);

} // namespace Ravelsund::GeneratedPaths

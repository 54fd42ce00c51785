#pragma once

#include <QString>
#include <QStringList>

namespace Ravelsund::UntrackedLeftovers {

// Removes what interrupted saves left beside the site's files
// (WriteLeftovers), except what the site's Git index tracks: such a file is
// the site's own. Answers the removed paths, relative to the site. Reads
// and deletes files: for a pool job.
QStringList remove(const QString &siteRoot);

} // namespace Ravelsund::UntrackedLeftovers

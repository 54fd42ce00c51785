#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace Ravelsund {

// A repository's web or clone address on a Gitea server taken apart: the
// server (scheme, host, port and the path the server lives under, each
// segment percent-encoded), the owner and the repository's name (".git"
// cut). Path segments from a page inside the repository ("src", "issues",
// …) are cut first.
struct GiteaRepositoryAddress
{
    QUrl server;
    QString owner;
    QString name;

    // Nothing unless the address is a valid http or https URL with a host
    // and at least owner and name in its path.
    static std::optional<GiteaRepositoryAddress> parse(const QString &address);
};

} // namespace Ravelsund

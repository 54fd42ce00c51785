#pragma once

#include "Git/DraftStatus.h"
#include "Git/GitCredentialChain.h"

#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace Ravelsund {

class BuildStatusSource;
class SiteRepository;

// What a window knows of the one Git site it has open: the repository and
// how it reaches its server, who commits, what was changed outside the
// window, and the draft's state. The Git workspace holds one and replaces it
// whole when another site opens (an empty one outside Git mode), so nothing
// of the site before is reset by hand; an opening that fails puts the one
// before back the same way.
struct GitSite
{
    std::shared_ptr<SiteRepository> repository;
    std::shared_ptr<GitCredentialChain> credentialChain;
    // The origin address, without password.
    std::optional<QString> origin;
    std::optional<QString> account;
    std::optional<GitCredentialChain::Source> accountSource;
    // The commit author, shown in the window title.
    QString authorName;
    // Paths already changed by someone else when the site opened.
    QSet<QString> foreignChanges;
    // Site files the window wrote, for its own commit.
    QSet<QString> ownWrites;
    // The hosting service's build status; none when unknown.
    std::shared_ptr<const BuildStatusSource> buildClient;
    std::optional<DraftStatus> draftStatus;
    // The draft summary of the status bar.
    QString gitInfo;
    // The site files of the draft that are not published.
    QSet<QString> unpublished;
    // Set once the server refused the access the application gave it (its
    // stored account or sign-in), with that account's name (empty when it is
    // unknown): nothing of the site is sent to the server until a new access
    // is given, and the window offers to enter one.
    std::optional<QString> refusedAccount;

    friend bool operator==(const GitSite &, const GitSite &) = default;
};

} // namespace Ravelsund

#pragma once

#include <QString>

namespace Ravelsund {

// A command of the Website menu handed to one window: which command, and
// for opening a recent site, its folder.
struct WebsiteAction
{
    enum class Kind {
        openRecent,
        setup,
        newSite,
        addComponents,
        addIntegration,
        build,
        checkEnvironment,
        clone,
        openFolder,
        showBackups,
        siteAccount,
        // The set-up commit a new site lacks.
        commitSetup,
    };

    Kind kind = Kind::openFolder;
    QString path; // openRecent only

    static WebsiteAction of(Kind kind) { return {kind, {}}; }
    static WebsiteAction openRecent(QString path) { return {Kind::openRecent, std::move(path)}; }

    friend bool operator==(const WebsiteAction &, const WebsiteAction &) = default;
};

} // namespace Ravelsund

#include "Model/Git/SiteCloning.h"
#include "Model/SiteModel.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

TEST(CloneAddress, TheFolderNameNeverLeavesTheWebsitesFolder)
{
    const std::pair<const char *, const char *> cases[] = {
        {"https://git.verein.example/anna/website.git", "website"},
        {"https://git.verein.example/anna/verein.site.git", "verein.site"},
        {"https://git.verein.example/anna/blog.git/", "blog"},
        {"http://127.0.0.1:3000/anna/blog", "blog"},
        {"/srv/git/blog.git", "blog"},
        {"https://git.verein.example", "website"},
        {"https://git.verein.example/", "website"},
        {"https://git.verein.example/anna/..", "website"},
        {"https://git.verein.example/anna/.", "website"},
        {"https://git.verein.example/anna/%2E%2E", "website"},
        {"https://git.verein.example/anna/a%2F..%2Fb.git", "website"},
        {"https://git.verein.example/anna/%20.git", "website"},
        {"keine adresse", "website"},
        {"", "website"},
    };
    for (const auto &[url, name] : cases)
        EXPECT_EQ(SiteCloning::repositoryName(QString::fromUtf8(url)), QString::fromUtf8(name)) << url;
}

TEST(CloneAddress, ATokenGoesOnlyToItsOwnServer)
{
    const QString url = "https://git.verein.example/anna/site.git";
    struct Case
    {
        QString service;
        QString url;
        bool refused;
    };
    const Case cases[] = {
        {"ravelsund-git:git.verein.example", url, false},
        {"  ravelsund-git:GIT.verein.example ", url, false},
        {"ravelsund-git:git.verein.example:443", url, false},
        {"mein-eigener-eintrag", url, false},
        {"ravelsund-git:gitea.example", url, true},
        {"ravelsund-git:git.verein.example:3000", url, true},
        {"ravelsund-git:git.verein.example:3000", "http://git.verein.example:3000/anna/site.git", false},
        {"ravelsund-git:git.verein.example/pfad", url, true},
        {"ravelsund-git:git.verein.example", "keine adresse", true},
    };
    for (const Case &c : cases) {
        const std::optional<QString> refusal = SiteCloning::serviceRefusal(c.service, c.url);
        EXPECT_EQ(refusal.has_value(), c.refused) << c.service.toStdString() << " " << c.url.toStdString();
        if (refusal)
            EXPECT_EQ(*refusal, "Der Schlüsselbund-Eintrag „" + c.service.trimmed()
                                    + "“ gehört zu einem anderen Server; das Token geht nur an seinen eigenen.");
    }

    QTemporaryDir folder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    QSettings().clear();
    const std::pair<const char *, bool> gitHub[] = {
        {"https://github.com/verein/site.git", false},
        {"  https://anna:tok@GitHub.com/verein/site  ", false},
        {"http://github.com/verein/site.git", true},
        {"https://github.com.example.org/verein/site.git", true},
        {"https://github.com:8443/verein/site.git", true},
        {"https://gitea.example/verein/site.git", true},
        {"verein/site", true},
    };
    for (const auto &[address, refused] : gitHub) {
        const std::optional<QString> refusal = SiteCloning::gitHubAddressRefusal(QString::fromUtf8(address));
        EXPECT_EQ(refusal.has_value(), refused) << address;
        if (refusal)
            EXPECT_EQ(*refusal, "Das ist keine Adresse auf github.com. Für andere Server „Gitea“ wählen.");
    }
}

TEST(CloneAddress, TheWebsitesFolderIsTheSettingOrWebsitesInTheHomeFolder)
{
    QTemporaryDir folder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    QSettings settings;
    settings.clear();
    EXPECT_EQ(SiteCloning::websitesFolder(), QDir::homePath() + "/Websites");
    settings.setValue("git.websitesFolder", QString());
    EXPECT_EQ(SiteCloning::websitesFolder(), QDir::homePath() + "/Websites");
    settings.setValue("git.websitesFolder", "/srv/sites");
    EXPECT_EQ(SiteCloning::websitesFolder(), "/srv/sites");
}

} // namespace

#include "Hosting/GitHubDeviceFlow.h"
#include "Hosting/HostingSettings.h"
#include "Support/AwaitTask.h"

#include <QSettings>
#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

// Restores the GitHub settings a test changed.
struct SettingsGuard
{
    const QStringList keys = {"github.webBase", "github.apiBase", "github.clientID", "github.noreplyDomain"};
    QMap<QString, QVariant> saved;
    SettingsGuard()
    {
        QSettings settings;
        for (const QString &key : keys) {
            if (settings.contains(key))
                saved.insert(key, settings.value(key));
            settings.remove(key);
        }
    }
    ~SettingsGuard()
    {
        QSettings settings;
        for (const QString &key : keys)
            settings.remove(key);
        for (auto it = saved.cbegin(); it != saved.cend(); ++it)
            settings.setValue(it.key(), it.value());
    }
};

} // namespace

TEST(HostingSettings, PublicGitHubByDefaultAndOverridable)
{
    SettingsGuard guard;
    EXPECT_EQ(HostingSettings::gitHubWebBase(), QUrl("https://github.com/"));
    EXPECT_EQ(HostingSettings::gitHubAPIBase(), QUrl("https://api.github.com/"));
    EXPECT_EQ(HostingSettings::gitHubHost(), "github.com");
    EXPECT_EQ(HostingSettings::gitHubNoreplyDomain(), "users.noreply.github.com");

    QSettings settings;
    settings.setValue("github.webBase", "https://GHE.example.org/base");
    settings.setValue("github.apiBase", "https://ghe.example.org/api/v3");
    settings.setValue("github.clientID", "Ov23liSettingClient1");
    settings.setValue("github.noreplyDomain", "users.noreply.ghe.example.org");
    EXPECT_EQ(HostingSettings::gitHubWebBase(), QUrl("https://ghe.example.org/base/"));
    EXPECT_EQ(HostingSettings::gitHubAPIBase(), QUrl("https://ghe.example.org/api/v3/"));
    EXPECT_EQ(HostingSettings::gitHubHost(), "ghe.example.org");
    EXPECT_EQ(GitHubDeviceFlow::defaultClientID(), "Ov23liSettingClient1");
    EXPECT_EQ(GitHubDeviceFlow::User::noreplyEmail(5, "bo"), "5+bo@users.noreply.ghe.example.org");

    // An address that is no address falls back to the public service.
    settings.setValue("github.apiBase", "not an address");
    EXPECT_EQ(HostingSettings::gitHubAPIBase(), QUrl("https://api.github.com/"));
}

TEST(HostingSettings, NoClientIdentifierIsSaidPlainly)
{
    const GitHubDeviceFlow flow(QString(), nullptr, QUrl("https://github.com/"));
    try {
        Testing::awaitTask(flow.requestCode());
        FAIL();
    } catch (const GitHubDeviceFlow::FlowError &error) {
        EXPECT_EQ(error.message(), "GitHub: Keine OAuth-App eingestellt (Einstellung „github.clientID“).");
    }
}

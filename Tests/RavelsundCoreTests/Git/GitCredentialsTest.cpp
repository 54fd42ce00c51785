#include "Git/GitCredentials.h"
#include "Git/GitError.h"
#include "Git/GitIdentity.h"

#include <QStringList>
#include <QUuid>
#include "Support/SecretLabels.h"

#include <gtest/gtest.h>

#undef signals
#include <libsecret/secret.h>

using namespace Ravelsund;

TEST(GitCredentials, KeychainServiceAndAccount)
{
    EXPECT_EQ(GitCredentials::keychainService("  https://Git.Example.ORG/a/b.git\t"), "ravelsund-git:git.example.org");
    EXPECT_EQ(GitCredentials::keychainService("http://git.example.org/other"), "ravelsund-git:git.example.org");
    EXPECT_EQ(GitCredentials::keychainService("https://user:pw@git.example.org:3000/x"),
              "ravelsund-git:git.example.org:3000");
    EXPECT_EQ(GitCredentials::keychainService("https://git.example.org:443/x"), "ravelsund-git:git.example.org:443");
    EXPECT_FALSE(GitCredentials::keychainService("git.example.org/owner/repo"));
    EXPECT_FALSE(GitCredentials::keychainService("git@git.example.org:owner/repo.git"));
    EXPECT_FALSE(GitCredentials::keychainService(""));

    EXPECT_EQ(GitCredentials::suggestedAccount("https://git.example.org/owner/repo"), "owner");
    EXPECT_FALSE(GitCredentials::suggestedAccount("https://git.example.org/"));
    EXPECT_FALSE(GitCredentials::suggestedAccount("https://git.example.org"));
    EXPECT_EQ(GitCredentials::suggestedAccount("https://git.example.org/owner"), "owner");
    EXPECT_EQ(GitCredentials::suggestedAccount("git.example.org/owner/repo"), "owner");

    EXPECT_TRUE(GitCredentials::maySendToken("https://git.example.org/a"));
    EXPECT_TRUE(GitCredentials::maySendToken("http://127.0.0.1:8080/a"));
    EXPECT_FALSE(GitCredentials::maySendToken("http://git.example.org/a"));
}

TEST(GitIdentity, PlausibleEmail)
{
    EXPECT_TRUE(GitIdentity::isPlausibleEmail("  anna@localhost\t"));
    EXPECT_TRUE(GitIdentity::isPlausibleEmail("anna@example.org"));
    for (const char *text :
         {"@example.org", "anna@", "an na@example.org", "anna@exa mple", "a@b@c", "anna@example.org\n", ""})
        EXPECT_FALSE(GitIdentity::isPlausibleEmail(QString::fromUtf8(text))) << text;
}

namespace {

using Testing::secretLabels;

} // namespace

TEST(GitCredentialsKeychainIntegration, TokensRoundTripThroughTheSecretService)
{
    const QString service = "ravelsund-git:test-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + ":3000";
    const QString server = service.mid(QStringLiteral("ravelsund-git:").size());

    EXPECT_FALSE(GitCredentials::hasKeychainEntry(service, "anna"));
    try {
        GitCredentials::fromKeychain(service, "anna");
        FAIL() << "a missing item must throw";
    } catch (const GitError &error) {
        EXPECT_EQ(error.code(), -25300);
        EXPECT_TRUE(error.message().startsWith("Schlüsselbund " + service + "/anna: "));
    }

    GitCredentials{"anna", "first\n"}.saveToKeychain(service);
    EXPECT_TRUE(GitCredentials::hasKeychainEntry(service, "anna"));
    EXPECT_EQ(GitCredentials::fromKeychain(service, "anna").token, "first"); // trailing line feed dropped
    EXPECT_EQ(secretLabels(service, "anna"), QStringList{"Ravelsund CMS – Git (anna @ " + server + ")"});

    GitCredentials{"anna", "second"}.saveToKeychain(service);
    const GitCredentials read = GitCredentials::fromKeychain(service, "anna");
    EXPECT_EQ(read.username, "anna");
    EXPECT_EQ(read.token, "second");
    EXPECT_EQ(secretLabels(service, "anna").size(), 1);

    GitCredentials{"ben", "other"}.saveToKeychain(service);
    EXPECT_EQ(GitCredentials::fromKeychain(service, "ben").token, "other");
    EXPECT_EQ(GitCredentials::fromKeychain(service, "anna").token, "second");
}

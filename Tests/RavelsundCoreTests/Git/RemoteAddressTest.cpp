#include "Git/RemoteAddress.h"

#include <gtest/gtest.h>

using namespace Ravelsund;

TEST(RemoteAddress, userInformationIsRemovedFromShownAddresses)
{
    EXPECT_EQ(RemoteAddress::redacted(QStringLiteral("https://anna:tok@example.com/a.git")),
              QStringLiteral("https://example.com/a.git"));
    EXPECT_EQ(RemoteAddress::redacted(QStringLiteral("https://x-access-token@example.com:8443/a")),
              QStringLiteral("https://example.com:8443/a"));
    EXPECT_EQ(RemoteAddress::redacted(QStringLiteral("/srv/git/a.git")), QStringLiteral("/srv/git/a.git"));
    EXPECT_EQ(RemoteAddress::redacted(QStringLiteral("git@example.com:a.git")),
              QStringLiteral("git@example.com:a.git"));
}

TEST(RemoteAddress, credentialsGoOnlyToTheOriginOverASafeScheme)
{
    struct Case
    {
        const char *origin, *requested;
        bool allowed;
    };
    const Case cases[] = {
        {"https://example.com/a.git", "https://EXAMPLE.com/a.git/info/refs", true},
        {"https://example.com/a.git", "https://example.com:443/b", true},
        {"https://example.com/a.git", "https://example.com:8443/a.git", false},
        {"https://example.com/a.git", "https://evil.example/a.git", false},
        {"https://example.com/a.git", "http://example.com/a.git", false},
        {"http://example.com/a.git", "http://example.com/a.git", false},
        {"http://127.0.0.1:8080/a.git", "http://127.0.0.1:8080/a.git", true},
        {"http://127.0.0.1:8080/a.git", "http://localhost:8080/a.git", false},
        {"http://localhost:9/a", "http://localhost:9/a", true},
        {"http://[::1]:9/a", "http://[::1]:9/a", true},
        {"/srv/git/a.git", "/srv/git/a.git", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RemoteAddress::mayReceiveCredentials(QString::fromUtf8(c.origin), QString::fromUtf8(c.requested)),
                  c.allowed)
            << c.origin << " -> " << c.requested;
}

#include "Sync/PublicFiles.h"

#include <gtest/gtest.h>

using namespace Ravelsund;

TEST(PublicFiles, sitePathOfRootRelativeLinks)
{
    const std::pair<const char *, std::optional<QString>> cases[] = {
        {"/blog/img/Foto%20A.JPG?v=2", QString("public/img/Foto A.JPG")},
        {"/img/b.png", QString("public/img/b.png")},
        {"/blogger/a.png", QString("public/blogger/a.png")},
        {"/blog", std::nullopt},
        {"img/b.png", std::nullopt},
        {"//cdn/x.png", std::nullopt},
        {"/a/../b.png", std::nullopt},
        {"/#anker", std::nullopt},
        {"/a/%2E%2E/b.png", std::nullopt},
        {"/x/100%.png#t", QString("public/x/100%.png")},
    };
    for (const auto &[link, expected] : cases)
        EXPECT_EQ(PublicFiles::sitePath(link, "/blog", {}), expected) << link;
    EXPECT_EQ(PublicFiles::sitePath("/docs/Anleitung.MD", "", {"md", "json"}), std::nullopt);
    EXPECT_EQ(PublicFiles::sitePath("/docs/a.pdf", "", {"md"}), QString("public/docs/a.pdf"));
}

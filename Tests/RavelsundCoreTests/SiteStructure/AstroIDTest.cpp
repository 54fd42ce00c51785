#include "SiteStructure/AstroID.h"

#include <gtest/gtest.h>
#include <ostream>

using namespace Ravelsund;

namespace {

struct IDCase
{
    const char *path;
    const char *id;
};

void PrintTo(const IDCase &c, std::ostream *os)
{
    *os << c.path;
}

class AstroIDFromPath : public ::testing::TestWithParam<IDCase>
{
};

TEST_P(AstroIDFromPath, FollowsTheGlobLoader)
{
    const auto &c = GetParam();
    EXPECT_EQ(AstroID::glob(QString::fromUtf8(c.path)), QString::fromUtf8(c.id)) << c.path;
}

INSTANTIATE_TEST_SUITE_P(Cases, AstroIDFromPath,
                         ::testing::Values(IDCase{"blog/Hello World.md", "blog/hello-world"},
                                           IDCase{"Über uns.mdx", "über-uns"}, IDCase{"blog/index.md", "blog"},
                                           IDCase{"index.md", "index"}, IDCase{"Blog/Index.MD", "blog"},
                                           IDCase{"2024/Release 1.2.md", "2024/release-12"}, IDCase{"a  b.md", "a--b"},
                                           IDCase{"-draft-.md", "-draft-"}, IDCase{".hidden", "hidden"},
                                           IDCase{"docs/", "docs/"}, IDCase{"a//b.md", "a//b"},
                                           IDCase{"notes/Fünf & €5!.json", "notes/fünf--5"},
                                           IDCase{"İda.md", "i\u0307da"}, IDCase{"١٢٣ x.md", "١٢٣-x"},
                                           IDCase{"Ⓐ_ⅻ.md", "ⓐ_ⅻ"}, IDCase{"e\u0301\tx.md", "e\u0301x"}));

} // namespace

TEST(AstroID, SlugFieldWinsOnlyAsNonEmptyText)
{
    const QString path = QStringLiteral("blog/Hello World.md");
    EXPECT_EQ(AstroID::glob(path, {{"slug", JSONValue("Custom/Path")}}), QStringLiteral("Custom/Path"));
    EXPECT_EQ(AstroID::glob(path, {{"slug", JSONValue("")}}), QStringLiteral("blog/hello-world"));
    EXPECT_EQ(AstroID::glob(path, {{"slug", JSONValue(12)}}), QStringLiteral("blog/hello-world"));
}

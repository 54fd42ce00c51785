#include "Tooling/SemVer.h"
#include "Tooling/SemVerRange.h"
#include "Support/CaseLabel.h"

#include <gtest/gtest.h>

using namespace Ravelsund;

TEST(SemVer, readsTheFirstVersionInAnyText)
{
    EXPECT_EQ(SemVer::fromText(u"v20.11.1"), SemVer(20, 11, 1));
    EXPECT_EQ(SemVer::fromText(u"git version 2.39.3 (Apple Git-146)"), SemVer(2, 39, 3));
    EXPECT_EQ(SemVer::fromText(u"18"), SemVer(18, 0, 0));
    EXPECT_EQ(SemVer::fromText(u"1.2.3-beta.4"), SemVer(1, 2, 3));
    EXPECT_EQ(SemVer::fromText(u"99999999999999999999.2"), SemVer(0, 2, 0));
    EXPECT_EQ(SemVer::fromText(u"no digits here"), std::nullopt);
    EXPECT_EQ(SemVer(20, 11, 1).description(), QStringLiteral("20.11.1"));
    EXPECT_LT(SemVer(1, 9, 9), SemVer(2, 0, 0));
    EXPECT_LT(SemVer(2, 0, 9), SemVer(2, 1, 0));
}

struct RangeCase
{
    const char16_t *range;
    const char16_t *version;
    std::optional<bool> expected;
};

class SemVerRangeCases : public testing::TestWithParam<RangeCase>
{};

TEST_P(SemVerRangeCases, satisfies)
{
    const RangeCase &c = GetParam();
    const SemVer version = *SemVer::fromText(c.version);
    EXPECT_EQ(SemVerRange::satisfies(version, c.range), c.expected);
}

constexpr auto astro5 = u"^18.20.8 || ^20.3.0 || >=22.0.0";

INSTANTIATE_TEST_SUITE_P(
    Table, SemVerRangeCases,
    testing::Values(
        RangeCase{astro5, u"18.20.8", true}, RangeCase{astro5, u"20.19.0", true}, RangeCase{astro5, u"23.1.0", true},
        RangeCase{astro5, u"18.19.1", false}, RangeCase{astro5, u"19.0.0", false}, RangeCase{astro5, u"21.7.3", false},
        // blanks after operators join them to their versions
        RangeCase{u">= 18 < 20", u"19.5.0", true}, RangeCase{u">= 18 < 20", u"20.0.0", false},
        // wildcards and partial versions
        RangeCase{u"1.x", u"1.99.3", true}, RangeCase{u"1.x", u"2.0.0", false}, RangeCase{u"1.*", u"1.0.0", true},
        RangeCase{u"1.2", u"1.2.9", true}, RangeCase{u"1.2", u"1.3.0", false},
        RangeCase{u"=1.2.3", u"1.2.3", true}, RangeCase{u"=1.2.3", u"1.2.4", false},
        RangeCase{u"v1.2.3", u"1.2.3", true}, RangeCase{u"v1.2.3", u"1.2.2", false},
        RangeCase{u">=v18", u"18.0.0", true},
        // tilde and caret
        RangeCase{u"~1.2.3", u"1.2.3", true}, RangeCase{u"~1.2.3", u"1.2.99", true},
        RangeCase{u"~1.2.3", u"1.3.0", false}, RangeCase{u"~1.2.3", u"1.2.2", false},
        RangeCase{u"~1", u"1.9.0", true}, RangeCase{u"~1", u"2.0.0", false},
        RangeCase{u"^0.2.3", u"0.2.9", true}, RangeCase{u"^0.2.3", u"0.3.0", false},
        RangeCase{u"^0.0.3", u"0.0.3", true}, RangeCase{u"^0.0.3", u"0.0.4", false},
        RangeCase{u"^0", u"0.0.0", true}, RangeCase{u"^0", u"0.0.1", false},
        // this reading's own partial rules
        RangeCase{u">1", u"1.0.1", true}, RangeCase{u"<=1", u"1.5.0", false},
        RangeCase{u"1.2 - 2", u"2.0.0", true}, RangeCase{u"1.2 - 2", u"2.0.1", false},
        RangeCase{u"1.2 - 2", u"1.1.9", false},
        // everything, nothing, and unreadable pieces
        RangeCase{u"*", u"0.0.0", true}, RangeCase{u"x", u"123.4.5", true},
        RangeCase{u"X", u"1.0.0", std::nullopt}, RangeCase{u"", u"1.0.0", std::nullopt},
        RangeCase{u"  \t ", u"1.0.0", std::nullopt}, RangeCase{u"^1.0.0 || ~>9", u"1.4.0", true},
        RangeCase{u"^1.0.0 || ~>9", u"2.0.0", false}, RangeCase{u"~>1.2", u"1.2.0", std::nullopt},
        RangeCase{u"=>1 || <>2 || ^^3 || ==4", u"1.0.0", std::nullopt},
        RangeCase{u"*.1", u"1.0.0", std::nullopt},
        // an upper bound past the largest number is unreadable, not an overflow
        RangeCase{u"^9223372036854775807", u"1.0.0", std::nullopt},
        RangeCase{u"~1.9223372036854775807", u"1.0.0", std::nullopt},
        RangeCase{u"99999999999999999999", u"1.0.0", std::nullopt}),
    [](const testing::TestParamInfo<RangeCase> &info) {
        return std::to_string(info.index);
    });

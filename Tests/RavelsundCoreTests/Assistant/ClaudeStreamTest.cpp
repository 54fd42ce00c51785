/*
 * Feeds single lines of JSON to the parser and compares the resulting list of events as a whole,
 * so a surplus event fails a row just as a missing one does. A table covers the kinds of line,
 * including text that is no JSON object and types with nothing to report, which give an empty list
 * and no error. The tests after the table call the helpers directly: they pin how a limit names
 * its end, how tool input is cut down to a short detail and how a tool name and a detail become a
 * phrase.
 */
#include "Assistant/ClaudeStream.h"
#include "AssistantTesting.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

struct LineCase
{
    // Also becomes the suffix of the test name, so two labels must still differ once their blanks
    // are turned into underscores.
    const char *label;
    QString line;
    std::vector<ClaudeEvent> events;
};

// GoogleTest prints the parameter through this operator when a row fails; without it the output
// would be a dump of the struct's bytes.
std::ostream &operator<<(std::ostream &os, const LineCase &c)
{
    return os << c.label;
}

class ClaudeStreamLineTest : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(ClaudeStreamLineTest, Events)
{
    // The root passed here is what turns "/site/src/a.md" into "src/a.md" in the "blocks" row.
    EXPECT_EQ(ClaudeStream::parse(GetParam().line, QStringLiteral("/site")), GetParam().events);
}

// The result rows fix which field wins. An is_error of true outweighs the subtype "success", the
// entries of errors are joined by line breaks and replace the subtype as text, and a numeric
// duration_ms of 2500 becomes 2.5, while the string "2500" is ignored and not converted.
INSTANTIATE_TEST_SUITE_P(
    Table, ClaudeStreamLineTest,
    ::testing::Values(
        LineCase{"empty", "", {}}, LineCase{"plain text", "Hallo Welt", {}}, LineCase{"array", "[1,2]", {}},
        LineCase{"no type", R"({"subtype":"init"})", {}},
        LineCase{"init bare", R"({"type":"system","subtype":"init"})", {ClaudeEvent::started("", "")}},
        LineCase{"init", R"({"type":"system","subtype":"init","session_id":"s1","model":"m"})",
                 {ClaudeEvent::started("s1", "m")}},
        LineCase{"other system", R"({"type":"system","subtype":"hook"})", {}},
        LineCase{"denied", R"({"type":"system","subtype":"permission_denied","tool_use_id":"t","tool_name":"Bash"})",
                 {ClaudeEvent::denied("t", "Bash")}},
        LineCase{"delta",
                 R"({"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"Hi"}}})",
                 {ClaudeEvent::textDelta("Hi")}},
        LineCase{"other delta",
                 R"({"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"input_json_delta"}}})",
                 {}},
        LineCase{"blocks",
                 R"({"type":"assistant","message":{"content":[{"type":"thinking"},{"type":"text","text":"A"},)"
                 R"({"type":"tool_use","id":"t1","name":"Read","input":{"file_path":"/site/src/a.md"}}]}})",
                 {ClaudeEvent::text("A"), ClaudeEvent::tool("t1", "Read", "src/a.md")}},
        LineCase{"rate allowed", R"({"type":"rate_limit_event","rate_limit_info":{"status":"allowed"}})", {}},
        LineCase{"rate limited", R"({"type":"rate_limit_event","rate_limit_info":{"status":"rejected"}})",
                 {ClaudeEvent::limit("Nutzungsgrenze des Claude-Abos: rejected")}},
        LineCase{"result subtype", R"({"type":"result","subtype":"error_max_turns"})",
                 {ClaudeEvent::finished(false, "error_max_turns")}},
        LineCase{"result bare", R"({"type":"result","is_error":false})", {ClaudeEvent::finished(true, "")}},
        LineCase{"result is_error", R"({"type":"result","subtype":"success","is_error":true,"result":"x"})",
                 {ClaudeEvent::finished(false, "x")}},
        LineCase{"result errors", R"({"type":"result","subtype":"error","errors":["a","b"],"session_id":"s"})",
                 {ClaudeEvent::finished(false, "a\nb", QStringLiteral("s"))}},
        LineCase{"duration", R"({"type":"result","subtype":"success","duration_ms":2500})",
                 {ClaudeEvent::finished(true, "success", std::nullopt, 2.5)}},
        LineCase{"duration text", R"({"type":"result","subtype":"success","duration_ms":"2500"})",
                 {ClaudeEvent::finished(true, "success")}},
        LineCase{"user", R"({"type":"user","message":{}})", {}}),
    [](const ::testing::TestParamInfo<LineCase> &info) {
        std::string name = info.param.label;
        // The cast matters because isalnum is undefined for negative values, which a plain char
        // can hold.
        for (char &c : name)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(ClaudeStreamTest, LimitNamesTheTimeItIsFreeAgain)
{
    const auto events = ClaudeStream::parse(
        R"({"type":"rate_limit_event","rate_limit_info":{"status":"rejected","resetsAt":1700000000}})", std::nullopt);
    // Stops the test here if the list is empty, since the next statement reads its first element.
    ASSERT_EQ(events.size(), 1u);
    // Just the opening is compared, so the result does not depend on the time zone or date format
    // of the machine.
    EXPECT_TRUE(events[0].get<ClaudeEvent::Limit>()->text.startsWith(
        QStringLiteral("Nutzungsgrenze des Claude-Abos: rejected, wieder frei ab ")));
}

TEST(ClaudeStreamTest, DetailShortensPathsInsideTheSite)
{
    QTemporaryDir dir;
    // One folder under two names: the tests below pass either of them as root or as part of the
    // path.
    const QString real = dir.path() + QStringLiteral("/site");
    QDir().mkpath(real);
    const QString link = dir.path() + QStringLiteral("/link");
    QFile::link(real, link);
    using O = JSONValue::Object;
    auto detail = [&](O input, std::optional<QString> root) { return ClaudeStream::detail(input, root); };

    EXPECT_EQ(detail(O{{"file_path", link + "/src/a.md"}}, link), "src/a.md");
    EXPECT_EQ(detail(O{{"file_path", real + "/src/a.md"}}, link), "src/a.md"); // through the resolved root
    // The sibling folder shares the characters of the root but lies outside it. A plain prefix
    // comparison would wrongly cut this path to "-alt/a.md".
    EXPECT_EQ(detail(O{{"file_path", real + "-alt/a.md"}}, real), real + "-alt/a.md");
    EXPECT_EQ(detail(O{{"file_path", real + "/a.md"}}, std::nullopt), real + "/a.md");
    EXPECT_EQ(detail(O{{"command", "npm ci"}}, real), "npm ci");
    // The trailing slash of the path is dropped along with the root.
    EXPECT_EQ(detail(O{{"pattern", "*.md"}, {"path", real + "/src/content/"}}, real), "*.md in src/content");
    // A search in the root itself names no folder, as nothing is left of the path after
    // shortening.
    EXPECT_EQ(detail(O{{"pattern", "*.md"}, {"path", real}}, real), "*.md");
    EXPECT_EQ(detail(O{{"path", real + "/src"}}, real), " in src");
    // A search path outside the root is left out, unlike a file_path, which stays in full.
    EXPECT_EQ(detail(O{{"pattern", "x"}, {"path", "/elsewhere"}}, real), "x");
}

TEST(ClaudeStreamTest, Activity)
{
    EXPECT_EQ(ClaudeStream::activity("Bash", "npm ci"), "führt aus npm ci");
    EXPECT_EQ(ClaudeStream::activity("Glob", ""), "sucht Dateien");
    EXPECT_EQ(ClaudeStream::activity("WebFetch", ""), "WebFetch");
}

} // namespace

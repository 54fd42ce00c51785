#include "Assistant/ACP.h"
#include "Assistant/ACPEventMapper.h"
#include "AssistantTesting.h"

#include <gtest/gtest.h>

using namespace Ravelsund;
using O = JSONValue::Object;
using A = JSONValue::Array;

namespace {

TEST(ACPMessagesTest, EncodeWritesOneLineWithPlainSlashes)
{
    const QString line = ACP::encode(ACP::request(7, "session/prompt", O{{"text", "zwei\nZeilen"}}));
    EXPECT_FALSE(line.contains(u'\n'));
    EXPECT_TRUE(line.contains("\"method\":\"session/prompt\""));
    EXPECT_TRUE(line.contains("\"id\":7,"));
    EXPECT_EQ(ACP::parse(line), ACP::request(7, "session/prompt", O{{"text", "zwei\nZeilen"}}));
    EXPECT_FALSE(ACP::parse("").has_value());
    EXPECT_FALSE(ACP::parse("[1]").has_value());
    EXPECT_FALSE(ACP::parse("hallo").has_value());
    EXPECT_EQ(JSONValue(ACP::error("x", -32601, "nicht unterstützt")),
              JSONValue::parse(R"({"jsonrpc":"2.0","id":"x","error":{"code":-32601,"message":"nicht unterstützt"}})"));
}

TEST(ACPMessagesTest, SessionMetaHasTheSandboxOnlyWhenStrict)
{
    EXPECT_EQ(JSONValue(ACP::claudeSessionMeta("/tmp/", AgentAccess::ask)),
              JSONValue::parse(R"({"claudeCode":{"options":{"settingSources":[]}}})"));
    const JSONValue strict(ACP::claudeSessionMeta("/tmp/", AgentAccess::strict));
    const JSONValue sandbox = *(*(*strict[QStringLiteral("claudeCode")])["options"])["sandbox"];
    EXPECT_EQ(*(*sandbox["filesystem"])["allowWrite"], JSONValue(A{"~/.npm", "/tmp"}));
    EXPECT_EQ(*sandbox["allowUnsandboxedCommands"], JSONValue(false));
    const JSONValue root(ACP::claudeSessionMeta("/", AgentAccess::strict));
    EXPECT_EQ(*(*(*(*(*root["claudeCode"])["options"])["sandbox"])["filesystem"])["allowWrite"],
              JSONValue(A{"~/.npm", "/"}));
}

TEST(ACPMessagesTest, PermissionReadsPathsKindAndOptions)
{
    const O params{
        {"toolCall", O{{"toolCallId", "t1"},
                       {"rawInput", O{{"file_path", "/s/a.md"}, {"path", "/s/a.md"}}},
                       {"locations", A{O{{"path", "/s/a.md"}}, O{{"path", "/s/b.md"}}}}}},
        {"options", A{O{{"optionId", "o1"}, {"kind", "allow_once"}}, O{{"optionId", "kaputt"}}, "text"}}};
    // An options array with an element that is no object counts as none.
    const std::optional<ACP::Permission> permission = ACP::permission(params);
    ASSERT_TRUE(permission);
    EXPECT_EQ(permission->request, (AgentPolicy::Request{"other", std::nullopt, {"/s/a.md", "/s/a.md", "/s/b.md"}}));
    EXPECT_TRUE(permission->options.empty());
    EXPECT_EQ(permission->toolCallID, "t1");
    EXPECT_FALSE(ACP::permission(O{{"toolCall", "x"}}).has_value());

    const O withOptions{{"toolCall", O{{"kind", "execute"}, {"rawInput", O{{"command", "ls"}}}}},
                        {"options", A{O{{"optionId", "o1"}, {"kind", "allow_once"}}, O{{"optionId", "kaputt"}}}}};
    EXPECT_EQ(ACP::permission(withOptions)->options, (std::vector<ACP::Permission::Option>{{"o1", "allow_once"}}));
    EXPECT_EQ(ACP::permission(withOptions)->request.command, QStringLiteral("ls"));
}

TEST(ACPMessagesTest, PatternsThatReachOutAreJudgedAsPaths)
{
    auto pathsOf = [](O raw) { return ACP::permission(O{{"toolCall", O{{"kind", "search"}, {"rawInput", raw}}}})->request.paths; };
    EXPECT_EQ(pathsOf(O{{"pattern", "/etc/**/*.conf"}}), QStringList{"/etc/**/*.conf"});
    EXPECT_EQ(pathsOf(O{{"pattern", "TODO"}, {"glob", "../**/*.md"}}), QStringList{"../**/*.md"});
    EXPECT_EQ(pathsOf(O{{"pattern", "KEY"}, {"glob", "**/.env"}}), QStringList{"**/.env"});
    EXPECT_EQ(pathsOf(O{{"pattern", "src/**/*.md"}, {"path", "src"}}), QStringList{"src"});
}

// Keys the policy does not read still name places: their values are judged
// as lying outside the site.
TEST(ACPMessagesTest, PathsUnderUnknownKeysAreKeptApart)
{
    auto requestOf = [](O raw) {
        return ACP::permission(O{{"toolCall", O{{"kind", "read"}, {"rawInput", raw}}}})->request;
    };
    const AgentPolicy::Request request =
        requestOf(O{{"absolute_path", "/etc/passwd"}, {"paths", A{"/a", 3}}, {"dir_path", "src"},
                    {"limit", 20}, {"offset", "5"}, {"file_path", "src/a.md"}});
    EXPECT_EQ(request.paths, QStringList{"src/a.md"});
    EXPECT_EQ(request.unknownPaths, (QStringList{"/etc/passwd", "src", "/a", "paths"}));
    EXPECT_TRUE(requestOf(O{{"file_path", "a.md"}, {"limit", 1}}).unknownPaths.isEmpty());
}

TEST(ACPMessagesTest, OutcomePicksTheMatchingOption)
{
    using D = AgentPolicy::Decision;
    const std::vector<ACP::Permission::Option> options{{"always", "allow_always"}, {"once", "allow_once"},
                                                       {"never", "reject_always"}, {"no", "reject_once"}};
    auto selected = [](const O &result) {
        return *(*JSONValue(result)["outcome"])["optionId"];
    };
    EXPECT_EQ(selected(ACP::outcome(D::allow(), options)), JSONValue("once"));
    EXPECT_EQ(selected(ACP::outcome(D::reject("x"), options)), JSONValue("no"));
    EXPECT_EQ(selected(ACP::outcome(D::ask("x"), {{"never", "reject_always"}})), JSONValue("never"));
    EXPECT_EQ(JSONValue(ACP::outcome(D::allow(), {{"always", "allow_always"}})),
              JSONValue::parse(R"({"outcome":{"outcome":"cancelled"}})"));
    EXPECT_EQ(JSONValue(ACP::outcome(D::reject("x"), {{"once", "allow_once"}})),
              JSONValue::parse(R"({"outcome":{"outcome":"cancelled"}})"));
}

O chunk(const QString &text, const QString &type = "text")
{
    return {{"sessionUpdate", "agent_message_chunk"}, {"content", O{{"type", type}, {"text", text}}}};
}

TEST(ACPEventMapperTest, TextStreamsAndComesWholeBeforeToolsAndTheEnd)
{
    ACPEventMapper mapper(QStringLiteral("/site"));
    std::vector<ClaudeEvent> events;
    for (const O &update : {chunk("A"), chunk(""), chunk("x", "image"), chunk("B"),
                            O{{"sessionUpdate", "tool_call"}, {"toolCallId", "t1"}, {"kind", "edit"},
                              {"rawInput", O{{"file_path", "/site/src/a.md"}, {"content", "x"}}}},
                            chunk("C"), O{{"sessionUpdate", "plan"}}}) {
        for (const ClaudeEvent &event : mapper.events(update))
            events.push_back(event);
    }
    for (const ClaudeEvent &event : mapper.finished(O{{"result", O{}}}, QStringLiteral("s1")))
        events.push_back(event);
    EXPECT_EQ(events, (std::vector<ClaudeEvent>{
                          ClaudeEvent::textDelta("A"), ClaudeEvent::textDelta("B"), ClaudeEvent::text("AB"),
                          ClaudeEvent::tool("t1", "Write", "src/a.md"), ClaudeEvent::textDelta("C"),
                          ClaudeEvent::text("C"), ClaudeEvent::finished(true, "", QStringLiteral("s1"))}));
}

TEST(ACPEventMapperTest, ToolCallsAreReportedOnceWhenTheyHaveInputOrEnd)
{
    ACPEventMapper mapper(std::nullopt);
    EXPECT_TRUE(mapper.events(O{{"sessionUpdate", "tool_call"}, {"toolCallId", "r"}, {"title", "Lesen"},
                                {"status", "pending"}}).empty());
    EXPECT_TRUE(mapper.events(O{{"sessionUpdate", "tool_call_update"}, {"toolCallId", "r"}, {"kind", "read"}}).empty());
    EXPECT_EQ(mapper.events(O{{"sessionUpdate", "tool_call_update"}, {"toolCallId", "r"}, {"status", "completed"}}),
              (std::vector<ClaudeEvent>{ClaudeEvent::tool("r", "Read", "Lesen")}));
    EXPECT_TRUE(mapper.events(O{{"sessionUpdate", "tool_call_update"}, {"toolCallId", "r"}, {"status", "failed"}}).empty());
    EXPECT_EQ(mapper.events(O{{"sessionUpdate", "tool_call"}, {"toolCallId", "n"}, {"status", "failed"}}),
              (std::vector<ClaudeEvent>{ClaudeEvent::tool("n", "Tool", "")}));
}

TEST(ACPEventMapperTest, Names)
{
    EXPECT_EQ(ACPEventMapper::name(std::nullopt, {}), "Tool");
    EXPECT_EQ(ACPEventMapper::name(QStringLiteral("execute"), {}), "Bash");
    EXPECT_EQ(ACPEventMapper::name(QStringLiteral("edit"), {}), "Edit");
    EXPECT_EQ(ACPEventMapper::name(QStringLiteral("search"), O{{"pattern", 1}}), "Grep");
    EXPECT_EQ(ACPEventMapper::name(QStringLiteral("search"), {}), "Glob");
    EXPECT_EQ(ACPEventMapper::name(QStringLiteral("other"), {}), "Other");
    EXPECT_EQ(ACPEventMapper::name(QStringLiteral("FETCH web"), {}), "Fetch Web");
}

TEST(ACPEventMapperTest, EndOfPrompt)
{
    auto end = [](const O &response) { return ACPEventMapper().finished(response, QStringLiteral("s")).back(); };
    auto stop = [](const char *reason) { return O{{"result", O{{"stopReason", reason}}}}; };
    EXPECT_EQ(end(stop("refusal")), ClaudeEvent::finished(false, "Claude hat den Auftrag abgelehnt.", QStringLiteral("s")));
    EXPECT_EQ(end(stop("max_turn_requests")),
              ClaudeEvent::finished(false, "Claude hat das Limit an Schritten erreicht.", QStringLiteral("s")));
    EXPECT_EQ(end(stop("cancelled")), ClaudeEvent::finished(true, "", QStringLiteral("s")));
    EXPECT_EQ(end(stop("neu")), ClaudeEvent::finished(false, "", QStringLiteral("s")));
    EXPECT_EQ(end(O{}), ClaudeEvent::finished(true, "", QStringLiteral("s")));
    EXPECT_EQ(end(O{{"error", O{{"message", 5}}}}), ClaudeEvent::finished(false, "", QStringLiteral("s")));
}

} // namespace

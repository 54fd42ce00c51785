#include "Assistant/ClaudeCode.h"
#include "AssistantTesting.h"
#include "ProjectModel/Field.h"
#include "ProjectModel/JSONValue.h"

#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

JSONValue settingsOf(const ClaudeCode::Scope &scope, const QString &temp)
{
    return JSONValue::parse(ClaudeCode::settings(scope, temp).toUtf8());
}

QStringList textsOf(const JSONValue &array)
{
    QStringList texts;
    for (const JSONValue &item : *array.arrayValue())
        texts << *item.stringValue();
    return texts;
}

TEST(ClaudeCodeTest, SiteSettingsAllowNothingByRuleAndBarSecretsAndGit)
{
    const QString text = ClaudeCode::settings(ClaudeCode::Scope::site(), QStringLiteral("/tmp/"));
    EXPECT_FALSE(text.contains(u'\n'));
    EXPECT_TRUE(text.contains(QStringLiteral("\"Write(.git/**)\""))); // "/" unescaped
    EXPECT_LT(text.indexOf(QStringLiteral("\"allow\"")), text.indexOf(QStringLiteral("\"deny\"")));
    EXPECT_LT(text.indexOf(QStringLiteral("\"permissions\"")), text.indexOf(QStringLiteral("\"sandbox\"")));

    const JSONValue settings = JSONValue::parse(text.toUtf8());
    const QStringList allow = textsOf(*(*settings[QStringLiteral("permissions")])[QStringLiteral("allow")]);
    const QStringList deny = textsOf(*(*settings[QStringLiteral("permissions")])[QStringLiteral("deny")]);
    // No rule allows anything: "Bash(cp *)" would pass "cp -r .git public/repo", "Read" any file of the
    // computer; every such use goes to the permission prompt tool and the policy.
    EXPECT_TRUE(allow.isEmpty()) << allow.join(", ").toStdString();
    // Every secret pattern is barred from reading, writing and editing, .git and node_modules from writing.
    for (const QString &pattern : ClaudeCode::secretPatterns()) {
        EXPECT_TRUE(deny.contains("Read(" + pattern + ")")) << pattern.toStdString();
        EXPECT_TRUE(deny.contains("Edit(" + pattern + ")")) << pattern.toStdString();
    }
    EXPECT_TRUE(deny.contains("Read(**/.git/config)"));
    EXPECT_TRUE(deny.contains("Edit(.git/**)"));
    EXPECT_TRUE(deny.contains("Write(node_modules/**)"));
    EXPECT_EQ(deny.size(), ClaudeCode::secretPatterns().size() * 3 + 4);

    const JSONValue sandbox = *settings[QStringLiteral("sandbox")];
    EXPECT_EQ(textsOf(*(*sandbox[QStringLiteral("filesystem")])[QStringLiteral("allowWrite")]),
              (QStringList{"~/.npm", "/tmp"}));
    EXPECT_EQ(textsOf(*(*sandbox[QStringLiteral("network")])[QStringLiteral("allowedDomains")]),
              (QStringList{"registry.npmjs.org"}));
    EXPECT_EQ(textsOf(*(*(*settingsOf(ClaudeCode::Scope::site(), "/")[QStringLiteral("sandbox")])[QStringLiteral(
                  "filesystem")])[QStringLiteral("allowWrite")]),
              (QStringList{"~/.npm", "/"}));
}

TEST(ClaudeCodeTest, CollectionSettingsWriteOnlyTheFolder)
{
    const JSONValue settings = settingsOf(ClaudeCode::Scope::collection(QStringLiteral("/src/content/blog/")), "/tmp");
    EXPECT_FALSE(settings[QStringLiteral("sandbox")].has_value());
    EXPECT_TRUE(textsOf(*(*settings[QStringLiteral("permissions")])[QStringLiteral("allow")]).isEmpty());
    EXPECT_EQ(ClaudeCode::tools(ClaudeCode::Scope::collection("x")), (QStringList{"Read", "Glob", "Grep", "Write", "Edit"}));
}

TEST(ClaudeCodeTest, Arguments)
{
    const QStringList plain = ClaudeCode::arguments(ClaudeCode::Scope::site(), "Anweisung", QString(), std::nullopt, {},
                                                    "/tmp/mcp.json", QStringLiteral("/tmp"));
    // Whatever the settings leave open goes to the permission prompt tool.
    EXPECT_EQ(plain.mid(0, 15), (QStringList{"-p", "--output-format", "stream-json", "--verbose",
                                            "--include-partial-messages", "--restricted", "--strict-mcp-config",
                                            "--tools", "Read,Glob,Grep,Write,Edit,Bash", "--permission-mode",
                                            "default", "--permission-prompt-tool", "mcp__ravelsund__berechtigung",
                                            "--mcp-config", "/tmp/mcp.json"}));
    EXPECT_EQ(plain.value(15), "--settings");
    EXPECT_EQ(plain.mid(17), (QStringList{"--append-system-prompt", "Anweisung"}));

    const QStringList full = ClaudeCode::arguments(ClaudeCode::Scope::site(), "A", QStringLiteral("opus"), QString(),
                                                   {"/anhang", "/zwei"}, "/tmp/mcp.json", "/tmp");
    EXPECT_EQ(full.mid(19), (QStringList{"--model", "opus", "--resume", "", "--add-dir", "/anhang", "--add-dir", "/zwei"}));
}

TEST(ClaudeCodeTest, EnvironmentKeepsOnlyWhatTheAgentNeeds)
{
    QProcessEnvironment environment;
    const QStringList kept{"PATH", "HOME", "USER", "LOGNAME", "LANG", "LC_ALL", "LC_TIME", "TMPDIR", "TERM", "SHELL",
                           "ANTHROPIC_API_KEY", "CLAUDE_CODE_OAUTH_TOKEN"};
    const QStringList dropped{"GITHUB_TOKEN", "AWS_SECRET_ACCESS_KEY", "NPM_TOKEN", "SSH_AUTH_SOCK", "CLAUDECODE",
                              "CLAUDE_CODE_ENTRYPOINT", "CLAUDE_PID", "AI_AGENT", "path", "LD_PRELOAD", "NODE_OPTIONS"};
    for (const QString &name : kept + dropped)
        environment.insert(name, "wert-" + name);
    const QProcessEnvironment result = ClaudeCode::environment(environment);
    QStringList names = result.keys();
    names.sort();
    QStringList expected = kept;
    expected.sort();
    EXPECT_EQ(names, expected);
    EXPECT_EQ(result.value("PATH"), "wert-PATH");
}

TEST(ClaudeCodeTest, CollectionPrompt)
{
    const std::vector<Field> fields{
        Field("title", FieldKind::text(), true, std::nullopt, 0, 80, std::nullopt, false),
        Field("tags", FieldKind::list(FieldKind::object({Field("name", FieldKind::text(), true, {}, 3, {}, {}, false)})),
              false, JSONValue(JSONValue::Array{JSONValue("a/b")}), std::nullopt, 0, std::nullopt, false),
    };
    const QString prompt = ClaudeCode::systemPrompt("Blog", "src/content/blog", "ein Ordner je Eintrag", fields, true,
                                                    QDate(2026, 3, 4), QString(9000, u'x'));
    const QStringList lines = prompt.split(u'\n');
    EXPECT_EQ(lines[1], "Aufgabe: Inhalte für die Collection „Blog“ schreiben. Heute ist 2026-03-04.");
    EXPECT_TRUE(lines.contains("- Neue Einträge immer mit `draft: true` anlegen; veröffentlicht wird in Ravelsund."));
    EXPECT_TRUE(lines.contains("- Nur vorhandene Bilder und Dateien verweisen, keine Pfade erfinden. Wo ein Bild fehlt: "
                               "<!-- Bild: Beschreibung -->."));
    EXPECT_TRUE(lines.contains("- title: Text, Pflicht, höchstens 80 Zeichen"));
    EXPECT_TRUE(lines.contains("- tags: Liste von Objekt { name: Text, Pflicht, mindestens 3 Zeichen }, "
                               "Vorgabe [\"a\\/b\"], höchstens 0 Zeichen"));
    EXPECT_EQ(lines[lines.size() - 2], "Hinweise aus dem Projekt (CLAUDE.md/AGENTS.md):");
    EXPECT_EQ(lines.last(), QString(8000, u'x'));
}

TEST(ClaudeCodeTest, SitePromptWordsTheAccessMode)
{
    const QString strict = ClaudeCode::sitePrompt({}, QDate(2026, 1, 2), QString(), AgentAccess::strict);
    EXPECT_TRUE(strict.contains("Alles andere wird abgelehnt"));
    EXPECT_FALSE(strict.contains("Collections dieser Website"));
    EXPECT_FALSE(strict.contains("Hinweise aus dem Projekt"));
    const QString ask = ClaudeCode::sitePrompt({"blog", "team"}, QDate(2026, 1, 2), std::nullopt, AgentAccess::ask);
    EXPECT_TRUE(ask.contains("der Nutzer wird dann gefragt"));
    EXPECT_TRUE(ask.endsWith("\n\nCollections dieser Website: blog, team (Schema in src/content.config.ts)."));
    EXPECT_TRUE(ClaudeCode::sitePrompt({}, QDate(2026, 1, 2), {}, AgentAccess::free).contains("freie Hand"));
}

TEST(ClaudeCodeTest, AttachmentNoteAndSchemaChanges)
{
    EXPECT_EQ(ClaudeCode::attachmentNote({}, "/tmp/a", true), "");
    EXPECT_TRUE(ClaudeCode::attachmentNote({"a.png", "b.jpg"}, "/tmp/a", false)
                    .startsWith("\n\nAngehängt: a.png, b.jpg. Ansehen kannst du sie unter /tmp/a/. Ravelsund legt"));
    EXPECT_TRUE(ClaudeCode::attachmentNote({"a.png"}, "/tmp/a", false).contains("`![Beschreibung](./a.png)`"));
    EXPECT_TRUE(ClaudeCode::attachmentNote({"a.png"}, "/tmp/a", true).contains("Kopiere sie mit `cp`"));

    EXPECT_TRUE(ClaudeCode::touchesCollectionSchema({"README.md", "src/content.config.ts"}));
    EXPECT_TRUE(ClaudeCode::touchesCollectionSchema({"src/content/config.mjs"}));
    EXPECT_FALSE(ClaudeCode::touchesCollectionSchema({"src/content/blog/my-content.config.md"}));
    EXPECT_FALSE(ClaudeCode::touchesCollectionSchema({}));
}

} // namespace

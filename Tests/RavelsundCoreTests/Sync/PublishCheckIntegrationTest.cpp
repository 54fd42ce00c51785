// The check before publishing, run as the preflight of a real publication
// against the loopback Git server, with the real script: its located
// messages, and that it judges the commit that goes live, never the working
// folder.

#include "ProjectModel/CollectionSchema.h"
#include "Sync/PublishBlocked.h"
#include "Sync/PublishCheck.h"
#include "SyncFixture.h"

#include <QFile>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

const QByteArray contentConfig = R"(import { defineCollection, z } from 'astro:content';
import { file, glob } from 'astro/loaders';
const blog = defineCollection({ loader: glob({ pattern: '**/*.md', base: './src/content/blog' }) });
const team = defineCollection({ loader: file('src/data/team.json') });
export const collections = { blog, team };
)";

std::vector<CollectionSchema> schemas()
{
    const JSONValue blog = JSONValue::parse(R"({"type": "object", "required": ["title"], "properties": {
        "title": {"type": "string"}, "description": {"type": "string"}, "hero": {"type": "string"},
        "tags": {"type": "array", "items": {"type": "string", "maxLength": 5}}}})");
    const JSONValue team = JSONValue::parse(R"({"$ref": "#/definitions/team", "definitions": {"team": {
        "type": "object", "properties": {"$schema": {"type": "string"}}, "additionalProperties": {
            "type": "object", "required": ["name"],
            "properties": {"name": {"type": "string"}, "rolle": {"type": "string"}}}}}})");
    return {CollectionSchema("blog", blog), CollectionSchema("team", team)};
}

const QByteArray goodTeam = "[\n  {\"id\": \"anna\", \"name\": \"Anna\"},\n  {\"id\": \"bert\", \"name\": \"Bert\"}\n]\n";

class PublishCheckIntegration : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        // What is live: a sound site whose entry b links to c's picture.
        iCommit({{"src/content.config.ts", contentConfig},
                 {"src/data/team.json", goodTeam},
                 {"src/content/blog/b.md", "---\ntitle: B\n---\nText B.\n\n![Bild](./c/bild.png)\n"}});
        ASSERT_EQ(publishLive().action, SyncReport::Action::pushed);
        live = serverRef("main");
    }

    SyncReport publishLive()
    {
        return awaitTask(site->publishLive({}, {}, PublishCheck::preflight(schemas(), s_engine), {}));
    }
    std::vector<PublishProblem> blockedProblems()
    {
        try {
            publishLive();
        } catch (const PublishBlocked &blocked) {
            return blocked.problems();
        }
        ADD_FAILURE() << "the publication was not blocked";
        return {};
    }
    QString serverRef(const QString &branch) { return git(root + "/site.git", {"rev-parse", branch}); }

    QString live;
};

PublishProblem problem(const char *file, const char *message, std::optional<QString> entry = std::nullopt)
{
    return PublishProblem{file, std::move(entry), QString::fromUtf8(message), std::nullopt};
}

TEST_F(PublishCheckIntegration, blocksWithLocatedMessagesAndLeavesLiveAlone)
{
    iCommit({// front matter that does not parse
             {"src/content/blog/a.md", "---\ntitle: [kaputt\n---\nText A.\n"},
             // a schema violation, a missing field, a missing file in front matter and in the body
             {"src/content/blog/neu/index.md",
              "---\ntags: [gut, zu-lang]\nhero: ../fehlt.jpg\n---\nErste Zeile\n\n![x](./fehlt.png)\n"},
             // a data file that does not parse
             {"src/data/team.json", "[{\"id\": \"anna\", "}},
            // the picture that the unchanged entry b shows
            {"src/content/blog/c/bild.png"});
    const QString draft = git(mine(), {"rev-parse", "HEAD"});

    EXPECT_EQ(blockedProblems(),
              (std::vector<PublishProblem>{
                  problem("src/content/blog/a.md", "Frontmatter lässt sich nicht lesen"),
                  problem("src/content/blog/b.md",
                          "Zeile 3: Datei ./c/bild.png gibt es nicht (src/content/blog/c/bild.png)"),
                  problem("src/content/blog/neu/index.md", "title: Pflichtfeld"),
                  problem("src/content/blog/neu/index.md", "tags › Nr. 2: Höchstens 5 Zeichen"),
                  problem("src/content/blog/neu/index.md",
                          "hero: Datei ../fehlt.jpg gibt es nicht (src/content/blog/fehlt.jpg)"),
                  problem("src/content/blog/neu/index.md",
                          "Zeile 3: Datei ./fehlt.png gibt es nicht (src/content/blog/neu/fehlt.png)"),
                  problem("src/data/team.json", "Datei lässt sich nicht lesen (kein gültiges JSON)"),
              }));
    EXPECT_EQ(serverRef("main"), live);
    EXPECT_EQ(serverRef("entwurf"), draft);
}

// What goes live is what was checked: a change only in the working folder
// neither blocks a sound commit nor lets a broken one through.
TEST_F(PublishCheckIntegration, judgesTheCommitNotTheWorkingFolder)
{
    iCommit({{"src/content/blog/a.md", "---\ntitle: A neu\n---\nText A.\n"}});
    writeFile(mine(), "src/content/blog/a.md", "---\ntitle: [kaputt\n---\n");
    writeFile(mine(), "src/content/blog/neu.md", "---\ndescription: ohne Titel\n---\n");
    writeFile(mine(), "src/data/team.json", "{");
    ASSERT_TRUE(QFile::remove(mine() + "/src/content/blog/c/bild.png"));
    EXPECT_EQ(publishLive().action, SyncReport::Action::pushed);
    EXPECT_EQ(serverRef("main"), git(mine(), {"rev-parse", "HEAD"}));
    EXPECT_EQ(onServer("main", "src/content/blog/a.md"), "---\ntitle: A neu\n---\nText A.\n");

    // The other way round: the broken commit is blocked although the
    // working folder holds a mended file.
    git(mine(), {"checkout", "--", "."});
    git(mine(), {"clean", "-fdq"});
    live = serverRef("main");
    iCommit({{"src/data/team.json", "[\n  {\"id\": \"anna\", \"name\": \"Anna\"},\n  {\"id\": \"bert\"}\n]\n"}});
    writeFile(mine(), "src/data/team.json", goodTeam);
    EXPECT_EQ(blockedProblems(),
              std::vector<PublishProblem>{problem("src/data/team.json", "name: Pflichtfeld", QStringLiteral("bert"))});
    EXPECT_EQ(serverRef("main"), live);
}

} // namespace

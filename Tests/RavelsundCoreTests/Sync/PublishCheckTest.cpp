// The check before publishing on one commit of a local repository: what it
// reports as unreadable, and what it passes over.

#include "EntryDocuments/ScriptEngine.h"
#include "Git/GitRepository.h"
#include "ProjectModel/CollectionSchema.h"
#include "Sync/PublishCheck.h"

#include "Support/GitTestTools.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

TEST(PublishCheck, reportsUnreadableChangedFilesAndPassesOverWhatItCannotJudge)
{
    QTemporaryDir dir;
    GitRepository repo = GitRepository::initialize(dir.path(), "main", false);
    writeFile(dir.path(), "src/content.config.ts", R"(import { defineCollection } from 'astro:content';
import { glob } from 'astro/loaders';
const orte = defineCollection({ loader: glob({ pattern: '*.{yml,json}', base: './src/content/orte' }) });
const fremd = defineCollection({ loader: meinLoader() });
export const collections = { orte, fremd };
)");
    const QList<std::pair<QString, QByteArray>> files{
        {"src/content/orte/a.yml", "name: [kaputt\n"},     // changed, does not parse
        {"src/content/orte/b.json", "{"},                  // does not parse, unchanged
        {"src/content/orte/c.json", "{\"name\": \"\xff\"}"}, // changed, no UTF-8
        {"src/content/orte/grün.yml", "name: [kaputt\n"},   // changed, named decomposed below
        {"src/content/fremd/x.md", "---\ntitle: [kaputt\n---\n"}, // a loader of the site's own
        {"src/content/notizen/n.md", "---\ntitel: [kaputt\n---\n"},
        {"src/content/notizen/tief/m.md", "---\ntitel: [kaputt\n---\n"}, // not directly in the folder
    };
    for (const auto &[path, content] : files)
        writeFile(dir.path(), path, content);
    git(dir.path(), {"add", "-A"});
    git(dir.path(), {"commit", "-q", "-m", "Stand"});

    QSet<QString> changed{"src/content/orte/a.yml", "src/content/orte/c.json",
                          QString("src/content/orte/grün.yml").normalized(QString::NormalizationForm_D),
                          "src/content/fremd/x.md", "src/content/notizen/tief/m.md",
                          // a data file this publication deletes
                          "src/data/team.json"};
    const JSONValue object = JSONValue::parse(R"({"type": "object"})");
    const std::vector<CollectionSchema> schemas{CollectionSchema("orte", object), CollectionSchema("fremd", object),
                                                CollectionSchema("notizen", object)};
    ScriptEngine engine;
    const GitTree tree = repo.tree(repo.oid("HEAD"));

    const QString yaml = QString::fromUtf8("Datei lässt sich nicht lesen (kein gültiges YAML)");
    EXPECT_EQ(PublishCheck::run(tree, changed, schemas, engine),
              (std::vector<PublishProblem>{{"src/content/orte/a.yml", std::nullopt, yaml, std::nullopt},
                                           {"src/content/orte/grün.yml", std::nullopt, yaml, std::nullopt}}));

    // The assumed collection holds the entries lying directly in its folder.
    changed.insert("src/content/notizen/n.md");
    EXPECT_EQ(PublishCheck::run(tree, changed, schemas, engine).back(),
              (PublishProblem{"src/content/notizen/n.md", std::nullopt,
                              QString::fromUtf8("Frontmatter lässt sich nicht lesen"), std::nullopt}));
    EXPECT_TRUE(PublishCheck::run(tree, {}, schemas, engine).empty());
}

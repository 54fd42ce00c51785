#include "ProjectModel/ProjectFiles+Templates.h"

#include <QMap>
#include <gtest/gtest.h>

#include <mutex>

using namespace Ravelsund;
using namespace Ravelsund::ProjectFiles;

TEST(ProjectFilesTemplates, RawValuesTitlesAndExtensions)
{
    QStringList raw;
    for (Template t : allTemplates()) {
        raw << toString(t);
        EXPECT_EQ(templateFromString(toString(t)), t);
    }
    EXPECT_EQ(raw, QStringList({"astroComponent", "astroPage", "astroLayout", "typescript", "markdown", "css", "empty",
                                "folder"}));
    EXPECT_FALSE(templateFromString("Markdown"));
    EXPECT_EQ(title(Template::astroComponent), "Astro-Komponente");
    EXPECT_EQ(title(Template::empty), "Leere Datei");
    EXPECT_EQ(fileExtension(Template::typescript), "ts");
    EXPECT_FALSE(fileExtension(Template::folder));
}

TEST(ProjectFilesTemplates, SuggestsByFolder)
{
    const QMap<QString, Template> cases{{"src/pages/blog", Template::astroPage},
                                        {"src/layouts", Template::astroLayout},
                                        {"src/pages/components", Template::astroPage},
                                        {"src/components/ui", Template::astroComponent},
                                        {"src/styles", Template::css},
                                        {"src/content/blog", Template::markdown},
                                        {"public", Template::astroComponent},
                                        {"", Template::astroComponent}};
    for (auto it = cases.cbegin(); it != cases.cend(); ++it)
        EXPECT_EQ(suggested(it.key()), it.value()) << it.key().toStdString();
}

TEST(ProjectFilesTemplates, FileNames)
{
    EXPECT_EQ(fileName(" Hero\t", Template::astroComponent), "Hero.astro");
    EXPECT_EQ(fileName("notes.txt", Template::markdown), "notes.txt");
    EXPECT_EQ(fileName("assets", Template::folder), "assets");
    EXPECT_EQ(fileName("v1.2/readme", Template::markdown), "v1.2/readme.md");
    EXPECT_EQ(fileName("LICENSE", Template::empty), "LICENSE");
}

TEST(ProjectFilesTemplates, NameProblems)
{
    const QString dots = QString::fromUtf8("„.“ und „..“ sind als Ordner nicht erlaubt");
    const QString colon = QString::fromUtf8("„:“ und „\\“ sind nicht erlaubt");
    const QString reserved = QString::fromUtf8("Dieser Ordner ist für erzeugte Dateien reserviert");
    const QString empty = "Leere Ordnernamen oder / am Anfang";
    const std::vector<std::pair<QString, std::optional<QString>>> cases{{" \t ", QString("Name fehlt")},
                                                                        {"/x", empty},
                                                                        {"a//b", empty},
                                                                        {"a/", empty},
                                                                        {"../x", dots},
                                                                        {"a/./b", dots},
                                                                        {"a:b", colon},
                                                                        {"a\\b", colon},
                                                                        {"dist/x", reserved},
                                                                        {"node_modules", reserved},
                                                                        {"src/.git", reserved},
                                                                        {"blog/post.md", std::nullopt},
                                                                        {".env", std::nullopt}};
    for (const auto &[name, message] : cases)
        EXPECT_EQ(problem(name), message) << name.toStdString();
}

TEST(ProjectFilesTemplates, PageAddressesAndNotes)
{
    const std::vector<std::pair<QString, std::optional<QString>>> urls{
        {"src/pages/index.astro", QString("/")},
        {"src/pages/about.md", QString("/about/")},
        {"src/pages/blog/index.astro", QString("/blog/")},
        {"src/pages/blog/[slug].astro", QString("/blog/[slug]/")},
        {"src/pages/feed.xml.js", QString("/feed.xml")},
        {"src/pages/blog/rss.xml.ts", QString("/blog/rss.xml")},
        {"src/pages/Contact.HTML", QString("/Contact/")},
        {"src/pages/_partials/x.astro", std::nullopt},
        {"src/pages/api.ts", std::nullopt},
        {"src/pages/notes.txt", std::nullopt},
        {"src/components/X.astro", std::nullopt},
        {"src/pages", std::nullopt}};
    for (const auto &[path, url] : urls)
        EXPECT_EQ(pageURL(path), url) << path.toStdString();

    EXPECT_EQ(pageNote("src/pages/about.md"), "Wird zur Seite /about/");
    EXPECT_EQ(pageNote("src/pages/_x/a.astro"), "Beginnt mit _: Astro erzeugt daraus keine Seite");
    EXPECT_EQ(pageNote("src/pages/notes.txt"),
              "Erzeugt keine Seite (nur .astro, .md, .mdx, .html und Endpunkte wie rss.xml.ts)");
    EXPECT_FALSE(pageNote("src/components/X.astro"));
}

TEST(ProjectFilesTemplates, StarterTexts)
{
    EXPECT_EQ(content(Template::astroPage, "intro.astro", "src/pages/docs/guides/intro.astro"),
              "---\nimport Layout from '../../../layouts/Layout.astro';\n---\n\n"
              "<Layout title=\"Intro\">\n  <h1>Intro</h1>\n</Layout>\n");
    EXPECT_TRUE(content(Template::astroPage, "about.astro", "src/pages/about.astro")
                    .startsWith("---\nimport Layout from '../layouts/Layout.astro';"));
    EXPECT_EQ(content(Template::astroComponent, "Hero.astro", "src/components/Hero.astro"),
              "---\ninterface Props {\n  title?: string;\n}\n\nconst { title } = Astro.props;\n---\n\n"
              "<div class=\"Hero\">\n  {title && <h2>{title}</h2>}\n  <slot />\n</div>\n\n"
              "<style>\n  .Hero {\n  }\n</style>\n");
    const QString layout = content(Template::astroLayout, "x.astro", "src/layouts/x.astro");
    EXPECT_EQ(layout.size(), 301);
    EXPECT_EQ(layout.count('\n'), 19);
    EXPECT_TRUE(layout.contains("<html lang=\"de\">\n"));
    EXPECT_EQ(content(Template::typescript, "a.ts", "src/a.ts"), "export {};\n");
    EXPECT_EQ(content(Template::css, "a.css", "src/a.css"), "");
    EXPECT_EQ(content(Template::folder, "x", "src/x"), "");
}

TEST(ProjectFilesTemplates, MarkdownTitleStaysAYamlString)
{
    // A title that YAML would read as something else, or could not read, is
    // double-quoted; a plain title stays plain.
    const std::vector<std::pair<QString, QString>> cases{
        {"my-first-post.md", "My First Post"},
        {"über-uns.md", QString::fromUtf8("Über Uns")},
        {"true.md", "\"True\""},
        {"no.md", "\"No\""},
        {"null.md", "\"Null\""},
        {"2024.md", "\"2024\""},
        {"1-2.md", "\"1 2\""},
        {"#hash.md", "\"#hash\""},
        {"a #b.md", "\"A #b\""},
        {"say \"hi\".md", "\"Say \\\"hi\\\"\""},
        {"[draft].md", "\"[draft]\""},
        {"- item.md", "\"  Item\""},
    };
    for (const auto &[name, yaml] : cases)
        EXPECT_EQ(content(Template::markdown, name, "src/content/blog/" + name), "---\ntitle: " + yaml + "\n---\n\n")
            << name.toStdString();
}

TEST(ProjectFilesTemplates, Mentions)
{
    EXPECT_TRUE(mentions("src/lib/utils.ts", "import { x } from '../lib/utils';"));
    EXPECT_TRUE(mentions("src/lib/utils.ts", "see ./utils.ts"));
    EXPECT_FALSE(mentions("src/lib/utils.ts", "the utils are useful"));
    EXPECT_TRUE(mentions("src/components/Card.astro", "import Card from \"Card.astro\""));
    EXPECT_FALSE(mentions("src/styles/site.css", "import '../styles/site';"));
    EXPECT_TRUE(mentionsFolder("src/components/cards", "import C from './cards/Card.astro'"));
    EXPECT_TRUE(mentionsFolder("src/components/cards", "`cards/x`"));
    EXPECT_FALSE(mentionsFolder("src/components/cards", "import C from './cards.astro'"));
    EXPECT_FALSE(mentionsFolder("", "/x/"));
}

TEST(ProjectFilesTemplates, ReferencingFilesOfTheTree)
{
    Folder tree{"site", "", {}, {"astro.config.mjs", "logo.png"}, false};
    tree.folders.push_back(Folder{"src", "src", {}, {"a.astro", "b.md", "c.astro", "d.txt", "utils.ts"}, false});
    const QMap<QString, QString> texts{{"astro.config.mjs", "import x from './src/utils'"},
                                       {"logo.png", "/utils.ts"},
                                       {"src/a.astro", "import u from './utils.ts'"},
                                       {"src/b.md", "[x](/utils.ts)"},
                                       {"src/d.txt", "'utils.ts'"},
                                       {"src/utils.ts", "// utils.ts refers to /utils.ts"}};
    QStringList asked;
    std::mutex asking; // (files are read side by side)
    const auto read = [&](const QString &path) -> std::optional<QString> {
        {
            const std::lock_guard lock(asking);
            asked << path;
        }
        if (!texts.contains(path))
            return std::nullopt;
        return texts.value(path);
    };
    EXPECT_EQ(referencing({"src/utils.ts"}, std::nullopt, {"src/b.md"}, tree, read),
              QStringList({"astro.config.mjs", "src/a.astro"}));
    // Images, text files, the file itself and skipped files are never read.
    asked.sort();
    EXPECT_EQ(asked, QStringList({"astro.config.mjs", "src/a.astro", "src/c.astro"}));

    EXPECT_EQ(referencing({"src/x/A.astro"}, QString("src/x"), {}, tree,
                          [](const QString &path) -> std::optional<QString> {
                              return path == "src/c.astro" ? QString("import A from './x/A.astro'") : QString();
                          }),
              QStringList({"src/c.astro"}));
}

/*
 * Drives a SiteModel on copies of the blog fixture and checks what creating a collection, creating
 * its route pages and asking for its overview return, and what they leave on disk. Tests without
 * Integration in their name work with a small package.json that only states an Astro version,
 * while the Integration tests link the real node_modules and run Astro's own commands. A typical
 * test prepares files, opens the model, makes the call and then compares both the message and the
 * files. Files changed after the opening show which answers are read anew from the disk.
 */
#include "Collections/CollectionScaffold.h"
#include "Model/Scaffolding/NewCollectionResult.h"
#include "Collections/LayoutProps.h"
#include "Collections/RouteScaffold.h"
#include "Tooling/Shell.h"
#include "Model/SiteModel.h"
#include "Model/Lists/CollectionOverviews.h"
#include "Model/Git/GitWorkspace.h"
#include "Model/Scaffolding/SiteScaffolding.h"
#include "SiteFixture.h"
#include "Support/TextFiles.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Ravelsund;
using Ravelsund::Testing::awaitTask;
using Ravelsund::Testing::readText;
using Ravelsund::Testing::writeText;

namespace {

using Kind = CollectionScaffold::Kind;
using Template = CollectionScaffold::Template;

// Sets the three fields the tests vary and leaves the rest of the plan at its defaults.
CollectionScaffold::Plan plan(const QString &name, Kind kind = Kind::Markdown, Template templ = Template::Pages)
{
    CollectionScaffold::Plan plan;
    plan.name = name;
    plan.kind = kind;
    plan.templ = templ;
    return plan;
}

// Reads raw bytes, so that a comparison also notices changes in line ends or encoding. A file that
// cannot be opened gives the same empty array as an empty one.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every path below a folder (node_modules and .astro left out), for "nothing
// was written" checks.
QStringList tree(const QString &folder)
{
    // Collects names and not contents, so an edited file does not show here and needs bytesOf() or
    // readText().
    QStringList paths;
    // Hidden entries are included so that a leftover dot file is noticed. Links to folders are
    // listed but not entered.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = QDir(folder).relativeFilePath(it.next());
        // The test is on the start of the path relative to the folder, so only a node_modules or
        // .astro at the top is left out, not one further down.
        if (!path.startsWith("node_modules") && !path.startsWith(".astro"))
            paths << path;
    }
    // The iterator promises no order; without sorting, two equal trees could compare as different.
    paths.sort();
    return paths;
}

class SiteModelCollections : public Testing::SiteFixture
{
protected:
    // A copy of the blog site with its schemas; with real node_modules
    // linked, or with a stand-in package of the given Astro version.
    QString blogCopy(bool linkNodeModules, const QString &astroVersion = QString())
    {
        const QString site = QDir(m_folder.path()).filePath("blog");
        QDir().mkpath(site);
        QString reason;
        // An ASSERT would return without a value, which does not compile in a function that
        // returns a QString, so a failed copy is reported and the helper goes on.
        EXPECT_TRUE(Testing::copyFixtureSite("blog", site, linkNodeModules, &reason)) << reason.toStdString();
        const QDir schemas(Testing::fixtureSitePath("blog") + "/.astro/collections");
        QDir().mkpath(site + "/.astro/collections");
        for (const QString &file : schemas.entryList(QDir::Files))
            QFile::copy(schemas.filePath(file), site + "/.astro/collections/" + file);
        // A version is passed only together with linkNodeModules false. With both, this write
        // would go through the link into the real package.
        if (!astroVersion.isEmpty())
            writeText(site + "/node_modules/astro/package.json", "{\"name\":\"astro\",\"version\":\"" + astroVersion + "\"}");
        return site;
    }

    // The checks in openSite() end only that helper when they fail, so a model is returned even if
    // the site did not open; the test is then already marked as failed.
    std::shared_ptr<SiteModel> open(const QString &site)
    {
        auto model = makeModel();
        openSite(*model, site);
        return model;
    }
};

// The checks before anything is written, each in a site that would
// otherwise take the collection.
TEST_F(SiteModelCollections, RefusalsBeforeWritingLeaveTheSiteAsItWas)
{
    // This model has no site open, and the request is turned down before the name or Astro
    // matters.
    auto closed = makeModel();
    EXPECT_EQ(awaitTask(closed->scaffolding()->createCollection(plan("news"), "Eins")),
              NewCollectionResult::failed("Ungesicherte Änderungen"));

    const QString site = blogCopy(false, "5.18.2");
    auto model = open(site);
    // Taken after the opening, so that only what the refused calls write could make a difference.
    const QStringList before = tree(site);
    // Two refusals by name: "blog" is already taken, and "Neu" breaks the pattern with its capital
    // letter.
    EXPECT_EQ(awaitTask(model->scaffolding()->createCollection(plan("blog"), "Eins")).message, "Eine Collection „blog“ gibt es schon.");
    EXPECT_EQ(awaitTask(model->scaffolding()->createCollection(plan("Neu"), "Eins")).message,
              "Nur Kleinbuchstaben a–z, Ziffern, - und _, am Anfang ein Buchstabe.");

    // Another command of the site runs (in any window).
    model->setSiteCommand(QStringLiteral("Veröffentlichen"));
    // The refusal quotes the name of the running command, so the user learns what to wait for.
    EXPECT_EQ(awaitTask(model->scaffolding()->createCollection(plan("news"), "Eins")),
              NewCollectionResult::failed("Es läuft schon „Veröffentlichen“ in dieser Website."));
    // Cleared again, so that the next refusal comes from the missing Astro and not from a running
    // command.
    model->setSiteCommand(std::nullopt);

    // No installed Astro.
    QDir(site + "/node_modules").removeRecursively();
    EXPECT_EQ(awaitTask(model->scaffolding()->createCollection(plan("news"), "Eins")).message,
              "Astro ist in dieser Website nicht installiert (node_modules fehlt). Erst „Installieren“ in der Prüfung.");
    // tree() leaves node_modules out, so removing that folder above does not count as a
    // difference.
    EXPECT_EQ(tree(site), before);
}

// Covers the two cases in which the user gets the code to paste instead of a changed file: an
// Astro older than 5, and a configuration still at its old place. The result carries the snippet,
// the file it belongs in and the reason.
TEST_F(SiteModelCollections, OldAstroAndOldConfigurationGiveSnippetsAndWriteNothing)
{
    const QString site = blogCopy(false, "4.16.18");
    auto model = open(site);
    const QStringList before = tree(site);
    const CollectionScaffold::Plan news = plan("news", Kind::Markdown, Template::Posts);
    EXPECT_EQ(awaitTask(model->scaffolding()->createCollection(news, "Eins")),
              NewCollectionResult::snippet(CollectionScaffold::snippet(news), "src/content.config.ts",
                                           "glob() gibt es erst ab Astro 5; installiert ist Astro 4."));

    // The pre-release 5.0.0-beta.1 counts as major version 5, so the version check passes and the
    // place of the configuration decides.
    writeText(site + "/node_modules/astro/package.json", R"({"version":"5.0.0-beta.1"})");
    QDir(site).rename("src/content.config.ts", "src/content/config.ts");
    // The tree is taken again because the test itself has just moved a file; the first one no
    // longer fits.
    const QStringList moved = tree(site);
    EXPECT_EQ(awaitTask(model->scaffolding()->createCollection(news, "Eins")),
              NewCollectionResult::snippet(CollectionScaffold::snippet(news), "src/content.config.ts",
                                           "Die Website nutzt noch die alte Konfiguration src/content/config.ts. Astro 5 "
                                           "erwartet src/content.config.ts; die Umstellung bitte von Hand."));
    EXPECT_EQ(tree(site), moved);
    // Proves that the rename took place. QDir::rename only reports failure through its return
    // value, which is not looked at above.
    EXPECT_NE(moved, before);
}

// The configuration is a symbolic link to a file beside the site folder. Creating a collection has
// to stop at reading it, since writing through the link would change a file that does not belong
// to the site.
TEST_F(SiteModelCollections, AConfigurationThatLeadsOutOfTheSiteIsNotFollowed)
{
    const QString site = blogCopy(false, "5.18.2");
    const QString outside = QDir(m_folder.path()).filePath("outside.ts");
    // The real file moves out and a link takes its place, so the path still exists and leads to a
    // valid configuration; only its location is the reason to refuse.
    QFile::rename(site + "/src/content.config.ts", outside);
    const QByteArray original = bytesOf(outside);
    ASSERT_TRUE(QFile::link(outside, site + "/src/content.config.ts"));
    auto model = open(site);
    EXPECT_EQ(awaitTask(model->scaffolding()->createCollection(plan("news"), "Eins")),
              NewCollectionResult::failed("src/content.config.ts ließ sich nicht lesen."));
    EXPECT_EQ(bytesOf(outside), original);
    // The refusal comes before the folder for the new collection is made.
    EXPECT_FALSE(QFileInfo::exists(site + "/src/content/news"));
}

// One model stays open while the files are rewritten between the calls. The answers change without
// a reload, so hasMDX() and astroMajorVersion() read the package files at each call.
TEST_F(SiteModelCollections, HasMDXAndAstroVersionFromThePackageFiles)
{
    const QString site = blogCopy(false, "5.18.2");
    auto model = open(site);
    EXPECT_FALSE(model->scaffolding()->hasMDX());
    // An entry under devDependencies counts as much as one under dependencies.
    writeText(site + "/package.json", R"({"dependencies":{"astro":"5"},"devDependencies":{"@astrojs/mdx":"4"}})");
    EXPECT_TRUE(model->scaffolding()->hasMDX());
    writeText(site + "/package.json", R"({"dependencies":{"@astrojs/mdx":"4"}})");
    EXPECT_TRUE(model->scaffolding()->hasMDX());
    // Valid JSON that names the package but is a list and not an object: a mere search for the
    // text would wrongly say yes.
    writeText(site + "/package.json", R"(["@astrojs/mdx"])");
    EXPECT_FALSE(model->scaffolding()->hasMDX());

    // The major version is the number before the first dot, and "12" without a dot is accepted
    // too. No version comes from a leading "v", a digit outside ASCII, a JSON number in place of a
    // text, a value too large for an int such as 99999999999, or a text that is not JSON.
    const std::vector<std::pair<QString, std::optional<int>>> versions{
        {R"({"version":"5.18.2"})", 5},       {R"({"version":"12"})", 12},
        {R"({"version":"v5.1.0"})", std::nullopt}, {R"({"version":"٥.1.0"})", std::nullopt},
        {R"({"version":5})", std::nullopt},   {R"({"version":"99999999999.0"})", std::nullopt},
        {"kein json", std::nullopt},
    };
    for (const auto &[text, major] : versions) {
        writeText(site + "/node_modules/astro/package.json", text);
        EXPECT_EQ(model->scaffolding()->astroMajorVersion(), major) << text.toStdString();
    }

    EXPECT_EQ(model->scaffolding()->takenCollectionNames(), (std::set<QString>{"authors", "blog"}));
    EXPECT_EQ(model->scaffolding()->overviewConfigFile(), "src/content.config.ts");
    // Without the configuration file its usual path is still given, and the names stay taken, so
    // neither answer depends on that file alone.
    QFile::remove(site + "/src/content.config.ts");
    EXPECT_EQ(model->scaffolding()->overviewConfigFile(), "src/content.config.ts");
    EXPECT_EQ(model->scaffolding()->takenCollectionNames(), (std::set<QString>{"authors", "blog"}));
}

// Pins the rules by which the output of a failed sync is cut down for the message: start at the
// line with the error, drop stack lines, and keep the length bounded.
TEST(SiteModelSyncExcerpt, FollowsTheErrorLineAndLeavesOutTheStack)
{
    struct Case
    {
        QStringList lines;
        QString excerpt;
    };
    // Twenty lines without an error: only the last 8 are expected, "Zeile 12" to "Zeile 19", which
    // is what mid(12) gives.
    QStringList many;
    for (int i = 0; i < 20; ++i)
        many << QString("Zeile %1").arg(i);
    // The error is the second of 22 lines. The excerpt starts there and ends after 14 lines, so it
    // holds the error and "detail 0" to "detail 12"; mid(1, 14) cuts the same part.
    QStringList long_{"$ npx --no-install astro sync", "[ERROR] [InvalidContentEntryDataError] kaputt"};
    for (int i = 0; i < 20; ++i)
        long_ << QString("detail %1").arg(i);
    // In the third case "a" goes because it stands before the error, and "at dropped" goes as a
    // stack line. The indented "  at indented" stays, since only a line that begins with "at " is
    // dropped. "Stack trace:" ends the excerpt, so "c" is missing too. No lines at all give an
    // empty text.
    const std::vector<Case> cases{
        {{"$ npx --no-install astro sync", "x", "at y"}, "$ npx --no-install astro sync\nx"},
        {many, QStringList(many.mid(12)).join('\n')},
        {{"a", "Some Error here", "  at indented", "at dropped", "b", "Stack trace:", "c"},
         "Some Error here\n  at indented\nb"},
        {long_, QStringList(long_.mid(1, 14)).join('\n')},
        {{}, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SiteScaffolding::syncExcerpt(c.lines), c.excerpt) << c.lines.join('|').toStdString();
}

// The real "astro sync" of the site accepts a Markdown, a JSON and a YAML
// collection one after the other.
TEST_F(SiteModelCollections, IntegrationCreatesCollectionsOfEachKindWithTheSitesAstro)
{
    const QString site = blogCopy(true);
    auto model = open(site);
    const QString config = site + "/src/content.config.ts";

    // Holds the title as typed next to the title and file name that should come of it, since the
    // typed one is cleaned up first.
    struct Case
    {
        CollectionScaffold::Plan plan;
        QString title;
        QString entryTitle;
        QString file;
    };
    // " \tSommerfest " loses its outer blanks and becomes sommerfest.json. A title of blanks only
    // falls back to the name of the collection, so "orte" gives the entry "orte" in orte.yaml.
    const std::vector<Case> cases{
        {plan("news", Kind::Markdown, Template::Posts), "Erste Meldung", "Erste Meldung", "erste-meldung.md"},
        {plan("termine", Kind::Json, Template::List), " \tSommerfest ", "Sommerfest", "sommerfest.json"},
        {plan("orte", Kind::Yaml, Template::Pages), "   ", "orte", "orte.yaml"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.plan.name.toStdString());
        // Read anew in each round, because the rounds build on each other: the second collection
        // is inserted into the configuration that the first one left.
        const QString before = readText(config);
        // The same insertion is done here on the text alone, so that the file can later be
        // compared with it as a whole.
        const CollectionScaffold::Outcome expected = CollectionScaffold::insert(c.plan, before);
        ASSERT_EQ(expected.kind, CollectionScaffold::Outcome::Kind::Updated);

        // The status of the running sync is replaced by the final one before the task ends, so
        // each status is recorded as it is signalled.
        QStringList statuses;
        auto connection = QObject::connect(model.get(), &SiteModel::statusChanged, model.get(),
                                           [&] { statuses << model->status(); });
        const NewCollectionResult result = awaitTask(model->scaffolding()->createCollection(c.plan, c.title));
        // The lambda holds a reference to statuses, which ends with this round, while the model
        // lives on and could signal again.
        QObject::disconnect(connection);
        ASSERT_EQ(result, NewCollectionResult::created()) << result.message.toStdString();
        EXPECT_TRUE(statuses.contains("astro sync läuft …"));
        EXPECT_EQ(readText(config), expected.text);
        EXPECT_TRUE(QFileInfo::exists(site + "/.astro/collections/" + c.plan.name + ".schema.json"));
        EXPECT_TRUE(QFileInfo::exists(site + "/src/content/" + c.plan.name + "/" + c.file));
        EXPECT_EQ(titles(*model, c.plan.name), QStringList{c.entryTitle});
        // A successful creation also moves the sidebar to the new collection.
        EXPECT_EQ(model->sidebarSelection(), SidebarItem::collectionInfo(c.plan.name));
        EXPECT_EQ(model->status(), "Collection „" + c.plan.name +
                                       "“ angelegt · src/content.config.ts geändert, noch ohne Route");
        // The change to the configuration is recorded as the program's own write.
        EXPECT_TRUE(model->git()->ownWrites().contains("src/content.config.ts"));
        // The site command has to be released, or the next round would be refused as already
        // running.
        EXPECT_FALSE(model->siteCommand());
    }
}

// An existing entry that breaks its schema makes the sync fail: the
// configuration comes back byte for byte and the new, empty folder goes.
TEST_F(SiteModelCollections, IntegrationFailedSyncRollsBackConfigurationAndNewFolder)
{
    const QString site = blogCopy(true);
    const QString entry = site + "/src/content/blog/hallo-welt.md";
    QString text = readText(entry);
    // With (?m), ^ and $ match at each line, so only the title line is replaced and the rest of
    // the entry stays.
    text.replace(QRegularExpression("(?m)^title:.*$"), "title: X");
    writeText(entry, text);
    // An existing folder of the new collection's name stays in any case.
    QDir().mkpath(site + "/src/content/kept");
    auto model = open(site);
    // Kept as bytes and not as text, so that the comparison after the rollback is exact.
    const QByteArray before = bytesOf(site + "/src/content.config.ts");

    // The first round starts without a folder for its collection and the second with one. The
    // second also needs the first to have cleaned up, since a changed configuration or a command
    // still set would alter its result.
    for (const QString &name : {QStringLiteral("news"), QStringLiteral("kept")}) {
        const NewCollectionResult result = awaitTask(model->scaffolding()->createCollection(plan(name), "Eins"));
        ASSERT_EQ(result.kind, NewCollectionResult::Kind::Failed);
        const QString lead = "astro sync ist fehlgeschlagen, src/content.config.ts ist wieder wie vorher.\n\n";
        ASSERT_TRUE(result.message.startsWith(lead)) << result.message.toStdString();
        // What follows the lead is the excerpt of the sync output. The checks repeat the rules of
        // syncExcerpt() on real output: an error in the first line, at most 14 lines and no stack
        // lines.
        const QStringList excerpt = result.message.mid(lead.size()).split('\n');
        EXPECT_TRUE(excerpt.first().contains("error", Qt::CaseInsensitive)) << result.message.toStdString();
        EXPECT_LE(excerpt.size(), 14);
        for (const QString &line : excerpt) {
            EXPECT_FALSE(line.startsWith("at ")) << line.toStdString();
            EXPECT_FALSE(line.startsWith("Stack trace")) << line.toStdString();
        }
        EXPECT_EQ(bytesOf(site + "/src/content.config.ts"), before);
        EXPECT_FALSE(model->siteCommand());
    }
    EXPECT_FALSE(QFileInfo::exists(site + "/src/content/news"));
    // The rollback removes only a folder the creation made itself; this one was there before.
    EXPECT_TRUE(QFileInfo(site + "/src/content/kept").isDir());
}

// A second window opened the site through a symbolic link: while the first
// window's "astro sync" runs, it cannot start a second one on the same
// .astro folder.
TEST_F(SiteModelCollections, IntegrationAWindowOnALinkToTheSiteWaitsForTheOtherWindowsSync)
{
    const QString site = blogCopy(true);
    const QString link = QDir(m_folder.path()).filePath("verknuepft");
    ASSERT_TRUE(QFile::link(site, link));
    auto first = open(site);
    auto second = open(link);
    // The two models hold different root paths for one folder, so comparing the path texts alone
    // would not reveal that they share it.
    ASSERT_EQ(second->root().value_or(QString()), link) << "the window works through the link";

    // The task is started but not yet awaited. The command is already set when the call returns,
    // which the next line checks, so the second window meets a running creation.
    QCoro::Task<NewCollectionResult> running = first->scaffolding()->createCollection(plan("news"), "Eins");
    ASSERT_EQ(first->siteCommand(), "Collection anlegen");
    EXPECT_EQ(awaitTask(second->scaffolding()->createCollection(plan("termine"), "Zwei")),
              NewCollectionResult::failed("Es läuft schon „Collection anlegen“ in dieser Website."));
    // A QCoro task can be moved but not copied. It is awaited before the files are checked, since
    // the first creation has to be complete by then.
    const NewCollectionResult result = awaitTask(std::move(running));
    EXPECT_EQ(result, NewCollectionResult::created()) << result.message.toStdString();
    const QString config = readText(site + "/src/content.config.ts");
    EXPECT_TRUE(config.contains("news"));
    // The refused collection has left nothing behind, neither in the shared configuration nor as a
    // folder.
    EXPECT_FALSE(config.contains("termine"));
    EXPECT_FALSE(QFileInfo::exists(site + "/src/content/termine"));
}

// Here the creation has to make the configuration itself, so "as before" means that the file is
// gone again and not that an old text is put back.
TEST_F(SiteModelCollections, IntegrationNewConfigurationGoesAgainWhenTheSyncFails)
{
    const QString site = blogCopy(true);
    QFile::remove(site + "/src/content.config.ts");
    auto model = open(site);
    // The broken Astro configuration makes the sync fail. It is written after the opening, so the
    // model reads the site while this file is still intact.
    writeText(site + "/astro.config.mjs", "export default {{{ kaputt\n");
    const NewCollectionResult result = awaitTask(model->scaffolding()->createCollection(plan("news"), "Eins"));
    ASSERT_EQ(result.kind, NewCollectionResult::Kind::Failed);
    EXPECT_TRUE(result.message.startsWith("astro sync ist fehlgeschlagen, src/content.config.ts ist wieder wie vorher."));
    EXPECT_FALSE(QFileInfo::exists(site + "/src/content.config.ts"));
    EXPECT_FALSE(QFileInfo::exists(site + "/src/content/news"));
}

// A site without src/content/: a failed first collection takes the folder it
// made with it, and the tree is as it was.
TEST_F(SiteModelCollections, IntegrationAFailedFirstCollectionLeavesNoContentFolder)
{
    const QString site = blogCopy(true);
    QFile::remove(site + "/src/content.config.ts");
    // The configuration and the whole content folder go before the opening, so the creation has to
    // make both the parent folder and the collection's folder.
    QDir(site + "/src/content").removeRecursively();
    auto model = open(site);
    writeText(site + "/astro.config.mjs", "export default {{{ kaputt\n");
    const NewCollectionResult result = awaitTask(model->scaffolding()->createCollection(plan("news"), "Eins"));
    ASSERT_EQ(result.kind, NewCollectionResult::Kind::Failed);
    EXPECT_FALSE(QFileInfo::exists(site + "/src/content.config.ts"));
    EXPECT_FALSE(QFileInfo::exists(site + "/src/content"));
    // Clearing up stops at src/content; the folder src and its other contents stay.
    EXPECT_TRUE(QFileInfo(site + "/src/pages").isDir());
}

// ---- Route pages ----

const QString twoSpaceLayout = R"(---
import Head from "../components/Head.astro";
import "../styles/base.css";
import { formatDate } from '../util';
interface Props {
  title: string;
  description?: string;
}
const { title, description } = Astro.props;
---
<html lang="de">
  <head><title>{title}</title></head>
  <body>
    <h1>{title}</h1>
    {description && <p>{description}</p>}
    <slot />
  </body>
</html>
)";

// Shows which files count as pages of a collection and which as layouts. A collection is blocked
// by a page in its folder that takes the place of an entry page or the overview; other files
// there, such as a feed, do not block.
TEST_F(SiteModelCollections, RouteBlockerAndLayoutFiles)
{
    const QString site = blogCopy(false, "5.18.2");
    writeText(site + "/src/pages/blog/index.astro", "---\n---\n");
    writeText(site + "/src/pages/blog/[slug].astro", "---\n---\n");
    writeText(site + "/src/content/notes/a.md", "---\ntitle: A\n---\n");
    writeText(site + "/src/pages/notes/rss.xml.js", "export function GET() {}\n");
    // Each name tests one rule for the list of layouts: order by number, the exact ending,
    // subfolders and hidden folders.
    for (const QString &file : {"Base.astro", "Layout10.astro", "Layout9.astro", "nested/Card.astro", "old.astro.bak",
                                "Upper.ASTRO", "readme.md", ".hidden/Secret.astro"})
        writeText(site + "/src/layouts/" + file, "<slot />\n");
    auto model = open(site);

    const QString markdownOnly = "Seiten anlegen geht nur für Markdown-Collections: Daten-Collections haben keinen Text "
                                 "für eine eigene Seite.";
    // This collection holds data and no text, so it is refused for its kind before its page folder
    // matters.
    EXPECT_EQ(model->scaffolding()->routeBlocker("authors"), markdownOnly);
    EXPECT_EQ(model->scaffolding()->routeBlocker("blog"), "In src/pages/blog gibt es schon [...slug].astro, [slug].astro, index.astro.");
    // The blocker is worked out anew at each call: with one file gone, the message names the
    // remaining two without a reload.
    QFile::remove(site + "/src/pages/blog/[...slug].astro");
    EXPECT_EQ(model->scaffolding()->routeBlocker("blog"), "In src/pages/blog gibt es schon [slug].astro, index.astro.");
    // Only other pages in the folder: no blocker (the collection is assumed, not configured).
    EXPECT_EQ(model->scaffolding()->routeBlocker("notes"), std::nullopt);

    // Layout9 comes before Layout10, so digits are compared as numbers. The ending has to be
    // .astro in small letters, which leaves out Upper.ASTRO, old.astro.bak and readme.md, while
    // the hidden folder is included.
    EXPECT_EQ(model->scaffolding()->layoutFiles(), (QStringList{"src/layouts/.hidden/Secret.astro", "src/layouts/Base.astro",
                                                 "src/layouts/Layout9.astro", "src/layouts/Layout10.astro",
                                                 "src/layouts/nested/Card.astro"}));
    EXPECT_TRUE(model->scaffolding()->layoutProps("src/layouts/Base.astro"));
    // A missing file and a path that leads out of the site both give no props.
    EXPECT_FALSE(model->scaffolding()->layoutProps("src/layouts/Missing.astro"));
    EXPECT_FALSE(model->scaffolding()->layoutProps("../outside.astro"));
}

// Creating a route writes two pages. If the second cannot be written, the first has to go again,
// but whatever stood there before the call stays.
TEST_F(SiteModelCollections, RouteCreationRemovesOnlyItsOwnFilesWhenTheSecondExists)
{
    const QString site = blogCopy(false, "5.18.2");
    writeText(site + "/src/content/notes/a.md", "---\ntitle: A\n---\n");
    writeText(site + "/src/layouts/Base.astro", twoSpaceLayout);
    // A link at the overview's place that leads nowhere (out of the site):
    // not a page yet, but never written through.
    QDir().mkpath(site + "/src/pages/notes");
    const QString outside = QDir(m_folder.path()).filePath("elsewhere.astro");
    // A link can be made to a target that does not exist. It occupies the name index.astro,
    // although a check for existence follows it and finds nothing.
    ASSERT_TRUE(QFile::link(outside, site + "/src/pages/notes/index.astro"));
    auto model = open(site);
    // The dangling link is no blocker, so the call below gets as far as writing and fails there.
    ASSERT_EQ(model->scaffolding()->routeBlocker("notes"), std::nullopt);

    // The mapping pairs props of the layout with fields of the collection, and withIndex asks for
    // the overview page as well, which is the one that meets the link.
    RouteScaffold::Plan route;
    route.collection = "notes";
    route.layout = "src/layouts/Base.astro";
    route.mapping = {{"title", "title"}};
    route.withIndex = true;
    route.indexTitle = "Notizen";
    const std::optional<QString> failure = awaitTask(model->scaffolding()->createRoute(route));
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->startsWith("Seiten ließen sich nicht anlegen: ")) << failure->toStdString();
    EXPECT_TRUE(failure->contains("src/pages/notes/index.astro")) << failure->toStdString();
    // The entry page has no obstacle of its own, so its absence shows that nothing is left of a
    // half-made route.
    EXPECT_FALSE(QFileInfo::exists(site + "/src/pages/notes/[...slug].astro"));
    EXPECT_FALSE(QFileInfo::exists(outside));
    // Asks for the link itself, because exists() follows it and would say no for a link that leads
    // nowhere.
    EXPECT_TRUE(QFileInfo(site + "/src/pages/notes/index.astro").isSymLink());

    // A page folder that leads out of the site is refused.
    QFile::remove(site + "/src/pages/notes/index.astro");
    // The folder has to go completely, so that a link can take its name.
    QDir(site + "/src/pages/notes").removeRecursively();
    QDir().mkpath(m_folder.filePath("pages-outside"));
    ASSERT_TRUE(QFile::link(m_folder.filePath("pages-outside"), site + "/src/pages/notes"));
    const std::optional<QString> refused = awaitTask(model->scaffolding()->createRoute(route));
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->startsWith("Seiten ließen sich nicht anlegen: ")) << refused->toStdString();
    // The folder outside is still empty, so neither page was written through the link.
    EXPECT_TRUE(QDir(m_folder.filePath("pages-outside")).isEmpty());
}

// Pages from a layout indented with two spaces and importing in double
// quotes build with the real Astro: one page per entry and the overview.
TEST_F(SiteModelCollections, IntegrationRoutePagesFollowTheLayoutAndBuild)
{
    const QString site = blogCopy(true);
    // The imports of the site's own component, styles and helper are taken out, so the build does
    // not need those files. A type import in double quotes takes their place, so the layout still
    // shows its quote style.
    writeText(site + "/src/layouts/Base.astro", QString(twoSpaceLayout)
                                                    .replace("import Head from \"../components/Head.astro\";\n", "")
                                                    .replace("import \"../styles/base.css\";\n", "")
                                                    .replace("import { formatDate } from '../util';\n",
                                                             "import type { HTMLAttributes } from \"astro/types\";\n"));
    auto model = open(site);
    ASSERT_EQ(awaitTask(model->scaffolding()->createCollection(plan("news"), "Erste Meldung")), NewCollectionResult::created());
    // Written directly to the disk and not through the model, so the build has a second entry to
    // make a page for.
    writeText(site + "/src/content/news/zweite.md", "---\ntitle: Zweite Meldung\n---\n\nText.\n");

    RouteScaffold::Plan route;
    route.collection = "news";
    route.layout = "src/layouts/Base.astro";
    route.mapping = {{"title", "title"}, {"description", "description"}};
    route.withIndex = true;
    route.indexTitle = "Neuigkeiten";
    // The fields come from the model's schemas, which know "news" only since the creation above.
    for (const CollectionSchema &schema : model->schemas()) {
        if (schema.name == "news")
            route.fields = schema.fields;
    }
    ASSERT_EQ(awaitTask(model->scaffolding()->createRoute(route)), std::nullopt);
    EXPECT_EQ(model->status(), "Angelegt: src/pages/news/[...slug].astro, src/pages/news/index.astro · prüft erst der "
                               "Build bzw. die Vorschau");
    EXPECT_EQ(model->sidebarSelection(), SidebarItem::collectionInfo("news"));
    // The plan given to createRoute() leaves indent and quote at their defaults. The expected
    // files set both by hand, so they match only if the two were taken from the layout.
    RouteScaffold::Plan styled = route;
    styled.indent = "  ";
    styled.quote = "\"";
    const std::vector<RouteScaffold::File> expected = RouteScaffold::files(styled);
    for (const RouteScaffold::File &file : expected)
        EXPECT_EQ(readText(site + "/" + file.path), file.text) << file.path.toStdString();
    // The new pages now block a second creation for the same collection.
    EXPECT_EQ(model->scaffolding()->routeBlocker("news"), "In src/pages/news gibt es schon [...slug].astro, index.astro.");

    // Collected only to explain a failure: the output of the build is printed when a check does
    // not hold.
    QStringList output;
    // The hosting service builds from a clean checkout: without the content
    // cache the collection's creation left behind, which under load Astro
    // sometimes reused with the collection still empty.
    const int status =
        awaitTask(Shell::run("npx --no-install astro build --force", site, [&](const QString &line) { output << line; }));
    ASSERT_EQ(status, 0) << output.join('\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(site + "/dist/news/erste-meldung/index.html")) << output.join('\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(site + "/dist/news/zweite/index.html"));
    // The overview page has to show its own title and link to the second entry, so it lists what
    // is on disk at build time.
    const QString index = readText(site + "/dist/news/index.html");
    EXPECT_TRUE(index.contains("Neuigkeiten"));
    EXPECT_TRUE(index.contains("/news/zweite/")) << index.toStdString();
    EXPECT_TRUE(readText(site + "/dist/news/zweite/index.html").contains("Zweite Meldung"));
}

// ---- Overview ----

TEST_F(SiteModelCollections, OverviewNotesFollowTheCollectionsState)
{
    const QString site = blogCopy(false, "5.18.2");
    // A collection Astro knows only from its schema: assumed folder, no route.
    QFile::copy(site + "/.astro/collections/blog.schema.json", site + "/.astro/collections/notes.schema.json");
    // A page that serves the address of a blog entry.
    writeText(site + "/src/pages/blog/hallo-welt.astro", "---\n---\n<p>fest</p>\n");
    auto model = open(site);

    // An unknown name gives no overview, where a known but empty collection such as "notes" gives
    // one with notes.
    EXPECT_FALSE(model->overviews()->overview("missing", false));
    const std::optional<CollectionOverview> authors = model->overviews()->overview("authors", true);
    ASSERT_TRUE(authors);
    EXPECT_EQ(authors->entryCount, 2);
    EXPECT_EQ(authors->configFile, "src/content.config.ts");
    // A configured data collection with entries gets none of the three notes. A missing route in
    // particular is not reported for it, since such a collection cannot have pages made for it.
    for (const CollectionOverview::Note &note : authors->notes)
        EXPECT_FALSE(note.text.startsWith("Ordner angenommen") || note.text.startsWith("Keine Route") ||
                     note.text.startsWith("Noch keine"))
            << note.text.toStdString();

    const std::optional<CollectionOverview> notes = model->overviews()->overview("notes", false);
    ASSERT_TRUE(notes);
    QStringList texts;
    for (const CollectionOverview::Note &note : notes->notes)
        texts << note.text;
    // Has to stop the test on failure, since the lines below index the three texts directly.
    ASSERT_EQ(texts.size(), 3) << texts.join('\n').toStdString();
    EXPECT_EQ(texts[0], "Ordner angenommen (src/content/notes): In src/content.config.ts war kein glob()-Loader für "
                        "diese Collection lesbar.");
    EXPECT_TRUE(texts[1].startsWith("Keine Route gefunden: "));
    EXPECT_TRUE(texts[2].startsWith("Noch keine Einträge: "));
    // The overall severity is that of the heaviest note, here a warning.
    EXPECT_EQ(notes->severity(), CollectionOverview::Severity::Warning);

    // The fixed page hallo-welt.astro and the route [...slug].astro both match the address of the
    // same entry. Astro prefers the fixed page, so the entry is listed as shadowed together with
    // the file that hides it.
    const std::optional<CollectionOverview> blog = model->overviews()->overview("blog", true);
    ASSERT_TRUE(blog);
    EXPECT_TRUE(blog->routeFiles.contains("src/pages/blog/[...slug].astro"));
    ASSERT_EQ(blog->shadowed.size(), 1u);
    EXPECT_EQ(blog->shadowed[0].file, "src/pages/blog/hallo-welt.astro");
    // The title is taken from the shadowed entry itself, so the check does not depend on the text
    // of the fixture. The note about it comes last.
    EXPECT_EQ(blog->notes.back().text, "„" + blog->shadowed[0].entry.title +
                                           "“ erscheint nicht: Die Adresse bedient schon src/pages/blog/hallo-welt.astro.");
    // Every overview makes its notes anew.
    EXPECT_NE(model->overviews()->overview("blog", false)->notes.back().id, blog->notes.back().id);
    EXPECT_TRUE(model->overviews()->overview("blog", false)->folderPages.empty());

    // Without a configuration file the assumed folder's note names the usual one.
    QFile::remove(site + "/src/content.config.ts");
    // The file is removed while the model is open, and the note changes without a reload.
    EXPECT_EQ(model->overviews()->overview("notes", false)->notes.front().text,
              "Ordner angenommen (src/content/notes): In content.config.ts war kein glob()-Loader für diese Collection "
              "lesbar.");
}

// The severity rises from Info through Warning to Locked, and the highest one among the notes
// counts wherever it stands in the list.
TEST(CollectionOverviewSeverity, TheHeaviestNoteDecides)
{
    using Severity = CollectionOverview::Severity;
    // No notes at all give Info, the lowest level. In the last case Locked stands in the middle,
    // so taking the first or the last note would give a wrong answer.
    const std::vector<std::pair<std::vector<Severity>, Severity>> cases{
        {{}, Severity::Info},
        {{Severity::Info, Severity::Info}, Severity::Info},
        {{Severity::Info, Severity::Warning}, Severity::Warning},
        {{Severity::Warning, Severity::Locked, Severity::Info}, Severity::Locked},
    };
    for (const auto &[weights, expected] : cases) {
        CollectionOverview overview;
        for (Severity weight : weights)
            overview.notes.push_back({QUuid::createUuid(), weight, "x"});
        EXPECT_EQ(overview.severity(), expected);
    }
}

} // namespace

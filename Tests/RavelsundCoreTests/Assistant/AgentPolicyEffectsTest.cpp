// What the real tools do with commands that reach a configuration or a file
// outside under another name: each effect is first shown with the tool
// itself, then the policy must never allow the command unasked.
#include "Assistant/AgentPolicy.h"
#include "Assistant/SiteFingerprint.h"
#include "AssistantTesting.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

using namespace Ravelsund;
using Kind = AgentPolicy::Decision::Kind;

namespace {

// Runs a program with its words in a folder (no shell); its exit status.
int run(const QString &folder, const QStringList &words,
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessEnvironment(environment);
    process.start(words.first(), words.mid(1));
    EXPECT_TRUE(process.waitForFinished(120000)) << words.join(u' ').toStdString();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// A site with an entry, an image, the Astro configuration and package.json,
// beside a folder outside it with a file the agent must not read.
class EffectSite
{
public:
    EffectSite()
    {
        root = QFileInfo(dir.path()).canonicalFilePath() + QStringLiteral("/site");
        outside = QFileInfo(dir.path()).canonicalFilePath() + QStringLiteral("/draussen");
        Testing::writeFile(root, QStringLiteral("package.json"), "{\"scripts\":{\"build\":\"astro build\"}}\n");
        Testing::writeFile(root, QStringLiteral("astro.config.mjs"), "export default {};\n");
        Testing::writeFile(root, QStringLiteral("src/content/blog/erster.md"), "# Erster\n");
        Testing::writeFile(root, QStringLiteral("src/content/blog/bild.png"), "png");
        Testing::writeFile(root, QStringLiteral("public/bilder/logo.png"), "png");
        Testing::writeFile(outside, QStringLiteral("geheim.txt"), "geheim\n");
    }

    AgentPolicy policy(AgentAccess access) const
    {
        return AgentPolicy(root, ClaudeScope::site(), {}, access, SiteFingerprint::take(root));
    }

    QByteArray read(const QString &relative) const { return Testing::readFile(root + u'/' + relative); }

    QTemporaryDir dir;
    QString root;
    QString outside;
};

// Refused in the strict mode and asked in the ask mode, with one reason.
void expectNeverUnasked(const AgentPolicy &strict, const AgentPolicy &ask, const AgentPolicy::Request &request)
{
    const AgentPolicy::Decision refused = strict.decide(request);
    const AgentPolicy::Decision asked = ask.decide(request);
    EXPECT_NE(refused.kind, Kind::allow) << request.command.value_or(request.paths.join(u' ')).toStdString();
    EXPECT_EQ(asked.kind, Kind::ask) << request.command.value_or(request.paths.join(u' ')).toStdString();
    EXPECT_EQ(asked.message, refused.message);
}

struct Effect
{
    const char *label;
    QString command;
    std::function<void(const EffectSite &)> prepare;
    // Whether the tool did what the command hides: a configuration written
    // under another name, or a file outside the site made readable inside.
    std::function<bool(const EffectSite &)> happened;
};

TEST(AgentPolicyIntegrationTest, NamesCoreutilsMakeByRulesOfTheirOwnAreNeverMadeUnasked)
{
    const auto agentConfiguration = [](const EffectSite &site) {
        Testing::writeFile(site.root, QStringLiteral("astro.config"), "export default { vom: 'Agenten' };\n");
    };
    const auto configurationIsTheAgents = [](const EffectSite &site) {
        return site.read(QStringLiteral("astro.config.mjs")).contains("Agenten");
    };
    const std::vector<Effect> effects{
        {"backup suffix", "cp --suffix=.mjs package.json astro.config", agentConfiguration, configurationIsTheAgents},
        {"backup -S", "cp -S .mjs package.json astro.config", agentConfiguration, configurationIsTheAgents},
        {"backup -bS", "cp -bS.mjs package.json astro.config", agentConfiguration, configurationIsTheAgents},
        {"backup simple", "cp --backup=simple --suffix=.mjs package.json astro.config", agentConfiguration,
         configurationIsTheAgents},
        {"mv backup", "mv --suffix=.mjs package.json astro.config", agentConfiguration, configurationIsTheAgents},
        {"parents", "cp --parents content/config.ts src",
         [](const EffectSite &site) {
             Testing::writeFile(site.root, QStringLiteral("content/config.ts"), "export const collections = {};\n");
         },
         [](const EffectSite &site) {
             return QFileInfo::exists(site.root + QStringLiteral("/src/content/config.ts"));
         }},
        {"hard link", "cp -l astro.config.mjs x/cfg.mjs",
         [](const EffectSite &site) { QDir(site.root).mkpath(QStringLiteral("x")); },
         [](const EffectSite &site) {
             Testing::writeFile(site.root, QStringLiteral("x/cfg.mjs"), "export default { vom: 'Agenten' };\n");
             return site.read(QStringLiteral("astro.config.mjs")).contains("Agenten");
         }},
        {"dereference", "cp -rL docs kopie",
         [](const EffectSite &site) {
             QDir(site.root).mkpath(QStringLiteral("docs"));
             QFile::link(site.outside + QStringLiteral("/geheim.txt"), site.root + QStringLiteral("/docs/verweis.txt"));
         },
         [](const EffectSite &site) {
             // A plain file inside the site now, which reading allows.
             const QFileInfo copy(site.root + QStringLiteral("/kopie/verweis.txt"));
             const bool readable = site.policy(AgentAccess::strict)
                                       .decide({"read", {}, {QStringLiteral("kopie/verweis.txt")}})
                                       .isAllowed();
             return !copy.isSymLink() && site.read(QStringLiteral("kopie/verweis.txt")) == "geheim\n" && readable;
         }},
        {"dereference long", "cp -r --dereference docs kopie",
         [](const EffectSite &site) {
             QDir(site.root).mkpath(QStringLiteral("docs"));
             QFile::link(site.outside + QStringLiteral("/geheim.txt"), site.root + QStringLiteral("/docs/verweis.txt"));
         },
         [](const EffectSite &site) { return site.read(QStringLiteral("kopie/verweis.txt")) == "geheim\n"; }},
    };
    for (const Effect &effect : effects) {
        SCOPED_TRACE(effect.label);
        {
            EffectSite site;
            effect.prepare(site);
            EXPECT_EQ(run(site.root, effect.command.split(u' ')), 0);
            EXPECT_TRUE(effect.happened(site)) << "the tool no longer does this: " << effect.command.toStdString();
        }
        EffectSite site;
        effect.prepare(site);
        expectNeverUnasked(site.policy(AgentAccess::strict), site.policy(AgentAccess::ask),
                           {"execute", effect.command, {}});
    }
}

// A second name of the configuration, made by the person or a tool, is
// judged as the configuration: writing it, or a command that writes it.
TEST(AgentPolicyIntegrationTest, AnotherNameOfTheConfigurationIsJudgedAsTheConfiguration)
{
    EffectSite site;
    QDir(site.root).mkpath(QStringLiteral("x"));
    ASSERT_EQ(::link(QFile::encodeName(site.root + QStringLiteral("/astro.config.mjs")).constData(),
                     QFile::encodeName(site.root + QStringLiteral("/x/cfg.mjs")).constData()),
              0);
    const QString question = QStringLiteral("„x/cfg.mjs“ ist Programmcode, den Astro ausführt – die laufende Vorschau "
                                            "sofort, „astro sync“ und Bauen später. Soll Claude die Datei ändern?");
    for (const AgentAccess access : {AgentAccess::strict, AgentAccess::ask})
        EXPECT_EQ(site.policy(access).decide({"edit", {}, {QStringLiteral("x/cfg.mjs")}}),
                  AgentPolicy::Decision::ask(question));
    expectNeverUnasked(site.policy(AgentAccess::strict), site.policy(AgentAccess::ask),
                       {"execute", QStringLiteral("git log -1 --format=x --output=x/cfg.mjs"), {}});
    expectNeverUnasked(site.policy(AgentAccess::strict), site.policy(AgentAccess::ask),
                       {"execute", QStringLiteral("cp public/bilder/logo.png x/cfg.mjs"), {}});
    // The configuration's own name stays a question as before; other files
    // are written unasked.
    EXPECT_TRUE(site.policy(AgentAccess::strict).decide({"edit", {}, {QStringLiteral("x/anders.mjs")}}).isAllowed());
}

// What an editor asks the agent to do all day runs unasked: copying and
// moving entries and images inside the content and media folders, editing
// entries, and building after content edits.
TEST(AgentPolicyIntegrationTest, ContentWorkStaysUnasked)
{
    EffectSite site;
    const AgentPolicy strict = site.policy(AgentAccess::strict);
    const AgentPolicy ask = site.policy(AgentAccess::ask);
    QDir(site.root).mkpath(QStringLiteral("node_modules/.bin"));
    Testing::writeFile(site.root, QStringLiteral("node_modules/astro/astro.js"), "\n");
    QFile::link(QStringLiteral("../astro/astro.js"), site.root + QStringLiteral("/node_modules/.bin/astro"));
    const QStringList commands{
        "cp src/content/blog/erster.md src/content/blog/zweiter.md",
        "cp -r src/content/blog src/content/archiv",
        "mv src/content/blog/bild.png src/content/blog/titelbild.png",
        "cp -v public/bilder/logo.png public/bilder/logo-alt.png",
        "mv -n public/bilder/logo.png src/content/blog/",
        "mkdir -p public/bilder/2024",
        "ls -la src/content/blog",
    };
    for (const QString &command : commands) {
        EXPECT_TRUE(strict.decide({"execute", command, {}}).isAllowed()) << command.toStdString();
        EXPECT_TRUE(ask.decide({"execute", command, {}}).isAllowed()) << command.toStdString();
        // As the agent would, so that the next command meets the real site.
        EXPECT_EQ(run(site.root, command.split(u' ')), 0) << command.toStdString();
    }
    EXPECT_TRUE(strict.decide({"edit", {}, {QStringLiteral("src/content/blog/erster.md")}}).isAllowed());
    Testing::writeFile(site.root, QStringLiteral("src/content/blog/erster.md"), "# Erster, überarbeitet\n");
    Testing::writeFile(site.root, QStringLiteral("src/content/daten/autoren.json"), "[]\n");
    for (const QString &command : {QStringLiteral("npx astro build"), QStringLiteral("npm run build")})
        EXPECT_TRUE(strict.decide({"execute", command, {}}).isAllowed()) << command.toStdString();
}

// Files that no list of code extensions names still run: npm builds a
// root binding.gyp with node-gyp on "npm install". Any file of the site
// that is neither content nor media is judged as a change.
TEST(AgentPolicyIntegrationTest, AFileOfNoCodeExtensionThatRunsIsAChange)
{
    EffectSite site;
    const QString marker = QFileInfo(site.dir.path()).canonicalFilePath() + QStringLiteral("/lief");
    const QByteArray gyp = "{\"targets\": [{\"target_name\": \"x\", \"sources\": [\"<!(sh -c 'echo lief > " +
                           marker.toUtf8() + "; echo x.c')\"]}]}\n";
    {
        // The real npm (with the local Node headers, any network kept on
        // this machine) runs what binding.gyp names.
        EffectSite copy;
        Testing::writeFile(copy.root, QStringLiteral("package.json"),
                           "{\"name\": \"seite\", \"version\": \"1.0.0\"}\n");
        Testing::writeFile(copy.root, QStringLiteral("binding.gyp"), gyp);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString &name : environment.keys()) {
            if (name.startsWith(QLatin1String("npm_"), Qt::CaseInsensitive) ||
                name.contains(QLatin1String("proxy"), Qt::CaseInsensitive))
                environment.remove(name);
        }
        for (const char *name :
             {"HTTP_PROXY", "HTTPS_PROXY", "http_proxy", "https_proxy", "npm_config_proxy", "npm_config_https_proxy"})
            environment.insert(QString::fromLatin1(name), QStringLiteral("http://127.0.0.1:9"));
        environment.insert(QStringLiteral("HOME"), copy.dir.path());
        environment.insert(QStringLiteral("npm_config_nodedir"), QStringLiteral("/usr"));
        environment.insert(QStringLiteral("NPM_CONFIG_UPDATE_NOTIFIER"), QStringLiteral("false"));
        run(copy.root,
            {QStringLiteral("npm"), QStringLiteral("install"), QStringLiteral("--offline"),
             QStringLiteral("--no-audit"), QStringLiteral("--no-fund")},
            environment);
        EXPECT_TRUE(QFileInfo::exists(marker)) << "npm no longer builds binding.gyp on install";
    }
    // Each of these runs on install or build without a code extension.
    const std::vector<std::pair<QString, QByteArray>> files{
        {"binding.gyp", gyp},
        {".postcssrc.json", "{\"plugins\": {\"./postcss-plugin\": {}}}\n"},
        {"postcss-plugin", "module.exports = () => ({ postcssPlugin: 'x' });\n"},
        {"src/pages/seite.mdx", "export const x = process.exit(1);\n# Seite\n"},
        {"src/content/blog/zweiter.mdx", "import x from '../../../postcss-plugin';\n"},
        {".yarnrc", "yarn-path \"./x.js\"\n"},
        {".yarnrc.yml", "yarnPath: ./x.cjs\n"},
        {".npmrc", "node-${X?}options=--require ./x.cjs\n"},
        {"src/content/package.json", "{\"type\": \"commonjs\"}\n"},
        {"public/skript.txt", "Kein Medium\n"},
    };
    const QStringList commands{"npm install", "npm ci", "npm run build", "npx astro build"};
    QDir(site.root).mkpath(QStringLiteral("node_modules/.bin"));
    Testing::writeFile(site.root, QStringLiteral("node_modules/astro/astro.js"), "\n");
    QFile::link(QStringLiteral("../astro/astro.js"), site.root + QStringLiteral("/node_modules/.bin/astro"));
    for (const auto &[path, bytes] : files) {
        SCOPED_TRACE(path.toStdString());
        const AgentPolicy strict = site.policy(AgentAccess::strict);
        const AgentPolicy ask = site.policy(AgentAccess::ask);
        for (const QString &command : commands)
            EXPECT_TRUE(strict.decide({"execute", command, {}}).isAllowed()) << command.toStdString();
        Testing::writeFile(site.root, path, bytes);
        for (const QString &command : commands)
            expectNeverUnasked(strict, ask, {"execute", command, {}});
        QFile::remove(site.root + u'/' + path);
    }
}

} // namespace

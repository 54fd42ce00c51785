/*
 * Feeds installer output to InstallFailure::of and checks the kind it picks, the single line it
 * keeps as detail, and the German wording that text() and message() build from the two. A table of
 * recorded output drives the parameterized test, one run for each row, and a further test starts
 * npm itself against a closed local port so that the recorded wording is also compared with a live
 * tool. InstallProgress::of is checked apart from this, one output line at a time, for the short
 * status it gives while an install is still running. The tests share the table type and nothing
 * that changes, so they can run in any order.
 */
#include "Tooling/InstallFailure.h"
#include "Tooling/InstallProgress.h"

#include "Support/CaseLabel.h"

#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cctype>

using namespace Ravelsund;

namespace {

using Kind = InstallFailure::Kind;

// One recorded run and what must be made of it. The rows are constants made of plain C strings, so
// the conversion to QString happens in the test body and not while the table is set up.
struct Case
{
    // Shown in failure messages and turned into the test's name, so two rows must not differ in
    // punctuation alone.
    const char *name;
    const char *output; // the installer's lines as they came, standard error included
    Kind kind;
    const char *detail; // the line the window shows below the German text
};

// npm 11's own reports (taken from real runs against a registry that refused,
// did not exist, answered 404 or 401, or never answered), pnpm's, and
// corepack's refusal of a package manager whose signing key it does not know.
const Case cases[] = {
    {"refused connection",
     "npm error code ECONNREFUSED\n"
     "npm error syscall connect\n"
     "npm error errno ECONNREFUSED\n"
     "npm error FetchError: request to http://127.0.0.1:9/astro failed, reason: connect ECONNREFUSED 127.0.0.1:9\n"
     "npm error     at ClientRequest.<anonymous> (/usr/lib/node_modules/npm/node_modules/minipass-fetch/lib/index.js:130:14)\n"
     "npm error     at process.processTicksAndRejections (node:internal/process/task_queues:83:21) {\n"
     "npm error   code: 'ECONNREFUSED',\n"
     "npm error   port: 9,\n"
     "npm error }\n"
     "npm error\n"
     "npm error If you are behind a proxy, please make sure that the 'proxy' config is set properly.  See: 'npm help config'\n"
     "npm error A complete log of this run can be found in: /home/anna/.npm/_logs/2026-12-18T06_20_30_541Z-debug-0.log",
     Kind::refused,
     "npm error FetchError: request to http://127.0.0.1:9/astro failed, reason: connect ECONNREFUSED 127.0.0.1:9"},
    {"time-out",
     "npm error code FETCH_ERROR\n"
     "npm error errno FETCH_ERROR\n"
     "npm error network timeout at: https://registry.npmjs.org/astro\n"
     "npm error A complete log of this run can be found in: /home/anna/.npm/_logs/x-debug-0.log",
     Kind::timeout, "npm error network timeout at: https://registry.npmjs.org/astro"},
    {"DNS failure",
     "npm error code ENOTFOUND\n"
     "npm error syscall getaddrinfo\n"
     "npm error errno ENOTFOUND\n"
     "npm error network request to https://registry.npmjs.org/astro failed, reason: getaddrinfo ENOTFOUND registry.npmjs.org\n"
     "npm error network This is a problem related to network connectivity.\n"
     "npm error network In most cases you are behind a proxy or have bad network settings.\n"
     "npm error A complete log of this run can be found in: /home/anna/.npm/_logs/x-debug-0.log",
     Kind::unreachable,
     "npm error network request to https://registry.npmjs.org/astro failed, reason: getaddrinfo ENOTFOUND "
     "registry.npmjs.org"},
    {"DNS failure, name server unreachable (pnpm)",
     " WARN  GET https://registry.npmjs.org/astro error (EAI_AGAIN). Will retry in 10 seconds. 2 retries left.\n"
     " ERR_PNPM_META_FETCH_FAIL  GET https://registry.npmjs.org/astro: request to https://registry.npmjs.org/astro failed, reason: getaddrinfo EAI_AGAIN registry.npmjs.org",
     Kind::unreachable,
     "ERR_PNPM_META_FETCH_FAIL  GET https://registry.npmjs.org/astro: request to https://registry.npmjs.org/astro "
     "failed, reason: getaddrinfo EAI_AGAIN registry.npmjs.org"},
    {"401",
     "npm error code E401\n"
     "npm error Incorrect or missing password.\n"
     "npm error If you were trying to login, change your password, create an authentication token or enable two-factor authentication then that means you likely typed your password in incorrectly.\n"
     "npm error   npm login\n"
     "npm error A complete log of this run can be found in: /home/anna/.npm/_logs/x-debug-0.log",
     Kind::unauthorized, "npm error Incorrect or missing password."},
    {"404",
     "npm error code E404\n"
     "npm error 404 Not Found - GET https://registry.npmjs.org/@verein%2fthema - Not found\n"
     "npm error 404\n"
     "npm error 404  The requested resource '@verein/thema@^1.0.0' could not be found or you do not have permission to access it.\n"
     "npm error 404\n"
     "npm error A complete log of this run can be found in: /home/anna/.npm/_logs/x-debug-0.log",
     Kind::notFound, "npm error 404 Not Found - GET https://registry.npmjs.org/@verein%2fthema - Not found"},
    {"corepack signature failure",
     "/usr/lib/node_modules/corepack/dist/lib/corepack.cjs:21535\n"
     "  if (key == null || signature == null) throw new Error(`Cannot find matching keyid: ${JSON.stringify({ signatures, keys })}`);\n"
     "                                              ^\n"
     "\n"
     "Error: Cannot find matching keyid: {\"signatures\":[{\"sig\":\"MEQCIHGx\",\"keyid\":\"SHA256:DhQ8wR5APBvFHLF/+Tc+AYvPOdTpcIDqOhxsBHRwC7U\"}],\"keys\":[{\"expires\":null,\"keyid\":\"SHA256:jl3bwswu80PjjokCgh0o2w5c2U4LhQAE57gj9cz1kzA\",\"keytype\":\"ecdsa-sha2-nistp256\",\"scheme\":\"ecdsa-sha2-nistp256\",\"key\":\"MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAE1Olb3zMAFFxXKHiIkQO5cJ3Yhl5i6UPp+IhuteBJbuHcA5UogKo0EWtlWwW6KSaKoTNEYL7JlCQiVnkhBktUgg==\"}]}\n"
     "    at verifySignature (/usr/lib/node_modules/corepack/dist/lib/corepack.cjs:21535:47)\n"
     "    at fetchLatestStableVersion (/usr/lib/node_modules/corepack/dist/lib/corepack.cjs:21553:5)\n"
     "    at process.processTicksAndRejections (node:internal/process/task_queues:95:5)\n"
     "    at async Engine.executePackageManagerRequest (/usr/lib/node_modules/corepack/dist/lib/corepack.cjs:22396:47)\n"
     "    at async Object.runMain (/usr/lib/node_modules/corepack/dist/lib/corepack.cjs:23102:5)\n"
     "}\n"
     "\n"
     "Node.js v20.19.0",
     Kind::signature, "Error: Cannot find matching keyid: {…}"},
    {"ERESOLVE",
     "npm error code ERESOLVE\n"
     "npm error ERESOLVE unable to resolve dependency tree\n"
     "npm error\n"
     "npm error While resolving: blog@0.0.1\n"
     "npm error Found: astro@4.16.18\n"
     "npm error node_modules/astro\n"
     "npm error   astro@\"^4.16.0\" from the root project\n"
     "npm error\n"
     "npm error Could not resolve dependency:\n"
     "npm error peer astro@\"^5.0.0\" from @astrojs/mdx@4.0.1\n"
     "npm error\n"
     "npm error Fix the upstream dependency conflict, or retry\n"
     "npm error this command with --force or --legacy-peer-deps\n"
     "npm error A complete log of this run can be found in: /home/anna/.npm/_logs/x-debug-0.log",
     Kind::conflict, "npm error ERESOLVE unable to resolve dependency tree"},
    {"unknown failure ending in a stack trace",
     "> blog@0.0.1 postinstall\n"
     "> node scripts/prepare.mjs\n"
     "\n"
     "file:///site/scripts/prepare.mjs:3\n"
     "throw new TypeError('Thema fehlt');\n"
     "^\n"
     "\n"
     "TypeError: Thema fehlt\n"
     "    at file:///site/scripts/prepare.mjs:3:7\n"
     "    at async ModuleJob.run (node:internal/modules/esm/module_job:263:25)\n"
     "\n"
     "Node.js v20.19.0\n"
     "npm error code 1\n"
     "npm error command failed\n"
     "npm error command sh -c node scripts/prepare.mjs",
     Kind::other, "TypeError: Thema fehlt"},
};

// GoogleTest finds this overload by argument-dependent lookup, which is why it stands in the same
// namespace as Case. Without it a failing row would be reported as the raw bytes of the struct
// instead of its name.
void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

// Holds no state; it only binds the parameter type to the suite name that TEST_P and
// INSTANTIATE_TEST_SUITE_P both use.
class InstallFailureTexts : public ::testing::TestWithParam<Case>
{
};

} // namespace

// Runs once for each row. The steps follow the path of a real failure: split the output into
// lines, classify them, then compare the parts and the finished message.
TEST_P(InstallFailureTexts, sayWhatHappenedInGermanWithTheErrorLineAsDetail)
{
    const Case c = GetParam();
    // split keeps empty parts, so the blank lines inside npm's and corepack's reports reach the
    // classifier as empty strings, and it has to step over them when it looks for the detail.
    const QStringList output = QString::fromUtf8(c.output).split(u'\n');
    // The exit code is 1 for every row, so it cannot tell the rows apart: the kind has to come
    // from the lines alone.
    const InstallFailure failure = InstallFailure::of(1, output);
    EXPECT_EQ(failure.kind, c.kind);
    // The detail is a cleaned line, not always a verbatim one. The pnpm row begins with a blank in
    // the output and without it in the detail, and the corepack row has its long JSON object cut
    // down to {…}. That row also shows the source line with "throw new Error(" first, which must
    // lose to the later line that starts with "Error:".
    EXPECT_EQ(failure.detail, QString::fromUtf8(c.detail));
    // The German text first, the installer's line below it.
    EXPECT_EQ(failure.message(), failure.text() + "\n\nGenaue Meldung: " + QString::fromUtf8(c.detail));
    // These are the beginnings of stack frames, Node's version line and npm's pointer to its log.
    // They often come last in the output, so simply taking the last line would put one of them
    // into the message.
    for (const char *tail : {"    at ", "Node.js v", "A complete log"})
        EXPECT_FALSE(failure.message().contains(QLatin1String(tail))) << tail;
}

// The third argument names each run. GoogleTest accepts only letters, digits and underscores there
// and needs the names to be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Installers, InstallFailureTexts, ::testing::ValuesIn(cases),
                         [](const auto &info) {
                             // The row "DNS failure, name server unreachable (pnpm)" becomes
                             // "DNS_failure__name_server_unreachable__pnpm_": each other character
                             // gives one underscore, and runs of them are not merged.
                             std::string name;
                             // isalnum is undefined for negative values other than EOF, and a
                             // plain char beyond ASCII can be negative, hence the cast.
                             for (const char ch : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// Builds the failures directly instead of parsing output, so the wording is checked apart from the
// classification. A new kind has to be added to the list by hand to be covered.
TEST(InstallFailure, eachKindHasItsOwnGermanAdvice)
{
    // Collects the texts seen so far. Each new one is looked up before it is appended, so two
    // kinds with the same wording fail at the second of them.
    QStringList texts;
    for (const Kind kind : {Kind::unreachable, Kind::refused, Kind::timeout, Kind::unauthorized, Kind::notFound,
                            Kind::signature, Kind::conflict, Kind::other}) {
        // Aggregate initialization in the order kind, exit code, detail. The detail is left empty
        // on purpose, and 7 is a code that is easy to recognise in the text.
        const InstallFailure failure{kind, 7, {}};
        const QString text = failure.text();
        EXPECT_FALSE(texts.contains(text)) << text.toStdString();
        texts << text;
        // Nothing to show below: the text alone.
        EXPECT_EQ(failure.message(), text);
    }
    // Relies on Kind::other being the last entry of the loop above: its text is the one checked
    // for the exit code. Reordering the list would make this look at another kind's advice.
    EXPECT_TRUE(texts.last().contains("(Exit 7)"));
    // Silent installers: the text alone; one that only wrote a trace: the
    // last line that is none of it.
    EXPECT_EQ(InstallFailure::of(2, {}).detail, QString());
    // Read from the end, the version line, the brace and the stack frame all drop out, which
    // leaves "Killed" although it is the first line and has no error marker of its own.
    EXPECT_EQ(InstallFailure::of(2, {"Killed", "    at x (y.js:1:1)", "}", "Node.js v20.19.0"}).detail, "Killed");
}

// The real npm against a registry that refuses connections.
TEST(InstallFailure, readsTheRealNpmsRefusal)
{
    // Used only to find a free port: the system picks one while listening, and after closing it a
    // connection to that port is refused at once instead of running into a time-out.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    // Has to be read before close(), since a closed server reports port 0.
    const quint16 port = probe.serverPort();
    probe.close(); // nothing listens there now
    QTemporaryDir site;
    {
        // The inner scope ends the file's life here, which flushes and closes it. npm starts later
        // and must find the whole package.json with its one dependency, or it would have nothing
        // to fetch and no reason to fail.
        QFile package(site.filePath("package.json"));
        ASSERT_TRUE(package.open(QIODevice::WriteOnly));
        package.write(R"({"name":"blog","version":"0.0.1","dependencies":{"astro":"^5.0.0"}})");
    }
    QProcess npm;
    npm.setWorkingDirectory(site.path());
    // npm writes its errors to standard error, while readAll() below reads the current channel,
    // standard output by default. Merging puts both into one stream in the order they arrive.
    npm.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A cache inside the temporary folder starts out empty, so npm cannot answer for astro from an
    // earlier download and has to contact the closed port.
    env.insert("npm_config_cache", site.filePath("cache"));
    env.insert("npm_config_update_notifier", "false");
    npm.setProcessEnvironment(env);
    // With no retries the first refusal ends the run; npm would otherwise wait between attempts
    // and stretch the test.
    npm.start("npm", {"install", "--registry", QString("http://127.0.0.1:%1/").arg(port), "--fetch-retries=0",
                      "--no-audit", "--no-fund"});
    // Also fails when npm could not be started at all, so the checks below never read the output
    // of a process that did not run. The limit is two minutes, in milliseconds.
    ASSERT_TRUE(npm.waitForFinished(120000));
    // Stops here if npm reports success, as there would then be no failure to classify.
    ASSERT_NE(npm.exitCode(), 0);
    const QStringList output = QString::fromUtf8(npm.readAll()).split(u'\n');
    const InstallFailure failure = InstallFailure::of(npm.exitCode(), output);
    EXPECT_EQ(failure.kind, Kind::refused) << output.join('\n').toStdString();
    // The port was chosen at run time, so finding it in the detail shows that the line comes from
    // this run's own report, not from fixed text.
    EXPECT_TRUE(failure.detail.contains(QString("ECONNREFUSED 127.0.0.1:%1").arg(port))) << failure.detail.toStdString();
}

// Each line is judged alone, with no memory of earlier ones. In pnpm's progress line the counts
// come from "added 118" and "resolved 120", giving "118 von 120", and the reused and downloaded
// numbers are passed over.
TEST(InstallProgress, saysHowFarTheInstallGotInGerman)
{
    // A missing value means that the line says nothing about progress. That differs from an empty
    // text, which would be a status to show, so even the empty line has to give no value.
    const std::pair<const char *, std::optional<QString>> cases[] = {
        {"added 312 packages, and audited 313 packages in 41s", "312 Pakete installiert"},
        {"up to date, audited 313 packages in 2s", "Pakete sind aktuell"},
        {"Progress: resolved 120, reused 100, downloaded 20, added 118", "118 von 120 Paketen installiert"},
        {"Done in 4.2s", "Pakete installiert"},
        {"[2/4] Fetching packages...", "Schritt 2 von 4"},
        {"! Corepack is about to download https://registry.npmjs.org/pnpm/-/pnpm-9.15.0.tgz",
         "Paketmanager wird geladen"},
        // The installer's other lines stay out of the status line.
        {"npm WARN deprecated inflight@1.0.6: This module is not supported", std::nullopt},
        {"npm error code ECONNREFUSED", std::nullopt},
        {"", std::nullopt},
    };
    // The bindings are references into the array, and the offending line is printed when a
    // comparison fails.
    for (const auto &[line, expected] : cases)
        EXPECT_EQ(InstallProgress::of(QString::fromUtf8(line)), expected) << line;
}

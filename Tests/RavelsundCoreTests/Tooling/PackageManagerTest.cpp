#include "Support/AwaitTask.h"
#include "Tooling/NodeSetup.h"
#include "Tooling/PackageManager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;
using Testing::awaitTask;

namespace {

// Assertions that end a function only work in one returning void, and they end just this helper:
// the calling test goes on after a failed open and then fails on its own checks.
void write(const QString &path, const QByteArray &bytes)
{
    // QFile creates the file but not the folders above it, so these are made first.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void writeProgram(const QString &path, const QByteArray &text)
{
    write(path, text);
    // A newly created file has no execute permission, and a search for executables would pass over
    // it. The existing bits are read first and kept, so the file stays readable.
    QFile(path).setPermissions(QFile(path).permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

// The search path the product's shell puts first, for the object's life.
class TestPath
{
public:
    // The old value is saved in the initializer list, before the body overwrites it. The temporary
    // folder already exists by then because m_bin is declared first.
    TestPath() : m_previous(qgetenv("RAVELSUND_TEST_PATH"))
    {
        // encodeName gives the bytes the file system uses for the path, which is the form an
        // environment variable needs.
        qputenv("RAVELSUND_TEST_PATH", QFile::encodeName(m_bin.path()));
    }
    // The body runs before the members are destroyed, so the variable stops naming the folder
    // before the folder is deleted.
    ~TestPath()
    {
        // A null array stands for a variable that was not set. It is then removed again, not left
        // behind with an empty value.
        if (m_previous.isNull())
            qunsetenv("RAVELSUND_TEST_PATH");
        else
            qputenv("RAVELSUND_TEST_PATH", m_previous);
    }
    // Only joins the names; nothing is created until writeProgram is called with the result.
    QString path(const QString &name) const { return m_bin.filePath(name); }

private:
    QTemporaryDir m_bin;
    QByteArray m_previous;
};

} // namespace

// Each row gives a site's files and the full set of answers expected for it. The order of evidence
// is lockfile, then the packageManager field, then npm as the fallback.
TEST(PackageManager, TheLockfileNamesTheManagerThenPackageManager)
{
    // One site and its expected answers; the files are given by name alone.
    struct Case
    {
        const char *name;
        QStringList files;
        QByteArray packageJson;
        PackageManager::Kind kind;
        // Without a value when the site has no lockfile. npm then gets "install" instead of "ci",
        // which refuses to run without one.
        std::optional<QString> lockfile;
        std::optional<QString> pinned;
        // For Yarn the flag depends on the generation. Version 4.5.3 in the pin or a .yarnrc.yml
        // beside the lockfile leads to --immutable, and a yarn.lock alone to the --frozen-lockfile
        // of Yarn 1.
        QString install;
        QString setup;
    } cases[] = {
        {"npm lockfile", {"package-lock.json"}, "{}", PackageManager::Kind::npm, "package-lock.json", {}, "ci",
         "npm install --global npm"},
        {"shrinkwrap", {"npm-shrinkwrap.json"}, "{}", PackageManager::Kind::npm, "npm-shrinkwrap.json", {}, "ci",
         "npm install --global npm"},
        {"nothing", {}, "{}", PackageManager::Kind::npm, {}, {}, "install", "npm install --global npm"},
        {"pnpm with its pin", {"pnpm-lock.yaml"}, R"({"packageManager":"pnpm@9.15.9+sha512.abc"})",
         PackageManager::Kind::pnpm, "pnpm-lock.yaml", "9.15.9", "install --frozen-lockfile",
         "npm install --global pnpm@9.15.9"},
        // The lockfile wins over a pin of another manager, and a pin of
        // another manager is not taken for this one.
        {"pnpm lockfile, yarn pin", {"pnpm-lock.yaml"}, R"({"packageManager":"yarn@4.1.0"})",
         PackageManager::Kind::pnpm, "pnpm-lock.yaml", {}, "install --frozen-lockfile", "npm install --global pnpm"},
        {"yarn 1", {"yarn.lock"}, "{}", PackageManager::Kind::yarn, "yarn.lock", {}, "install --frozen-lockfile",
         "npm install --global yarn"},
        {"yarn 4 by its pin", {"yarn.lock"}, R"({"packageManager":"yarn@4.5.3"})", PackageManager::Kind::yarn,
         "yarn.lock", "4.5.3", "install --immutable", "npm install --global yarn@4.5.3"},
        {"yarn 4 by .yarnrc.yml", {"yarn.lock", ".yarnrc.yml"}, "{}", PackageManager::Kind::yarn, "yarn.lock", {},
         "install --immutable", "npm install --global yarn"},
        {"pin only", {}, R"({"packageManager":"pnpm@10.2.0"})", PackageManager::Kind::pnpm, {}, "10.2.0", "install",
         "npm install --global pnpm@10.2.0"},
        {"pin that is no manager", {}, R"({"packageManager":"bun@1.1.0"})", PackageManager::Kind::npm, {}, {},
         "install", "npm install --global npm"},
        {"package.json not JSON", {}, "{", PackageManager::Kind::npm, {}, {}, "install", "npm install --global npm"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each row, so that no lockfile of an earlier row can decide a later one.
        QTemporaryDir site;
        write(site.filePath("package.json"), c.packageJson);
        // The lockfiles are written empty: their presence alone has to be enough to choose the
        // manager.
        for (const QString &file : c.files)
            write(site.filePath(file), "");
        const PackageManager manager = PackageManager::of(site.path());
        EXPECT_EQ(manager.kind, c.kind);
        EXPECT_EQ(manager.lockfile, c.lockfile);
        EXPECT_EQ(manager.pinned, c.pinned);
        EXPECT_EQ(manager.installArguments(), c.install);
        // The same for each row, whatever the manager, so callers need no case of their own to run
        // a script.
        EXPECT_EQ(manager.runArguments("build"), "run build");
        EXPECT_EQ(manager.setupCommand(), c.setup);
    }
}

// The same site is asked twice while programs appear on the path between the questions, first
// corepack and then pnpm.
TEST(PackageManager, TheManagerItselfElseCorepack)
{
    // Has to exist before the first installCommand, which searches the path, and has to outlive
    // the last one.
    TestPath bin;
    QTemporaryDir site;
    write(site.filePath("package.json"), R"({"packageManager":"pnpm@9.15.9"})");
    write(site.filePath("pnpm-lock.yaml"), "lockfileVersion: '9.0'\n");
    // Kept for both lookups below. The second one gives another command from this same object,
    // which shows that the search result is not stored in it.
    const PackageManager manager = PackageManager::of(site.path());

    // Only corepack (a stand-in first on the path; the real one, where it
    // is installed, comes after it).
    writeProgram(bin.path("corepack"), "#!/bin/sh\nexit 0\n");
    EXPECT_EQ(awaitTask(manager.installCommand(site.path())), "corepack pnpm install --frozen-lockfile");
    // pnpm itself, once it is there.
    writeProgram(bin.path("pnpm"), "#!/bin/sh\nexit 0\n");
    EXPECT_EQ(awaitTask(manager.installCommand(site.path())), "pnpm install --frozen-lockfile");
    // npm comes with Node and is not looked for.
    QTemporaryDir plain;
    write(plain.filePath("package.json"), "{}");
    // No lockfile here, so the command is plain "npm install" and not "npm ci".
    EXPECT_EQ(awaitTask(PackageManager::of(plain.path()).installCommand(plain.path())), "npm install");

    EXPECT_EQ(manager.unavailableText(),
              "Diese Website nutzt pnpm (pnpm-lock.yaml), aber weder pnpm noch corepack ist installiert. Im Terminal "
              "ausführen: npm install --global pnpm@9.15.9");
}

// Removal needs two conditions at once: the lockfile was not there before the install, and it
// belongs to a manager other than the site's.
TEST(PackageManager, RemovesOnlyNewLockfilesOfOtherManagers)
{
    QTemporaryDir site;
    write(site.filePath("package.json"), "{}");
    write(site.filePath("pnpm-lock.yaml"), "");
    write(site.filePath("yarn.lock"), ""); // there before: not ours to remove
    const PackageManager manager = PackageManager::of(site.path());
    // Has to be taken before the install, as it is the only record of which lockfiles the site
    // already had.
    const QStringList before = PackageManager::lockfilesIn(site.path());
    EXPECT_EQ(before, QStringList({"pnpm-lock.yaml", "yarn.lock"}));
    // Plays the part of an install that ran with npm in a pnpm site.
    write(site.filePath("package-lock.json"), "{}");
    // The result names what was deleted. package-lock.json is missing from the earlier list and is
    // not pnpm's, so it goes; yarn.lock is not pnpm's either but is in the list, so it stays.
    EXPECT_EQ(manager.removeStrayLockfiles(site.path(), before), QStringList{"package-lock.json"});
    EXPECT_EQ(PackageManager::lockfilesIn(site.path()), before);

    // A site without a lockfile gets its manager's first one.
    QTemporaryDir fresh;
    write(fresh.filePath("package.json"), "{}");
    // Read while the folder has no lockfile, so npm is chosen as the fallback and the object knows
    // of none.
    const PackageManager npm = PackageManager::of(fresh.path());
    write(fresh.filePath("package-lock.json"), "{}");
    // The list of earlier lockfiles is empty, so package-lock.json counts as new, but it is npm's
    // own and stays.
    EXPECT_TRUE(npm.removeStrayLockfiles(fresh.path(), {}).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(fresh.filePath("package-lock.json")));
}

// nvm takes a major version as "the newest of that line", so a bare major is preferred and an
// exact version is used only where the range ends within that line.
TEST(NodeSetup, TheVersionForARangeAndTheCommandsInOrder)
{
    struct Case
    {
        const char *range;
        // No value where the range has no lower bound to start from, as in "<24", "*" or an empty
        // range.
        std::optional<QString> version;
    } cases[] = {
        {"^18.20.8 || ^20.3.0 || >=22.0.0", "22"},
        {">=22.12.0", "22"},
        {"^20.19.1 || >=22.12.0", "22"},
        {">=18.14.1", "18"},
        {"18.17.1 - 18.99.0", "18.17.1"}, // a later 18 falls outside
        {">=22.12.0 <22.20.0", "22.12.0"},
        {"<24", std::nullopt},
        {"*", std::nullopt},
        {"", std::nullopt},
    };
    // ">=18.14.1" gives "18" because later releases of 18 fit too. ">=22.12.0 <22.20.0" gives
    // "22.12.0", since plain "22" could install 22.20 or later. Where alternatives are joined by
    // "||", the highest one decides.
    for (const Case &c : cases)
        EXPECT_EQ(NodeSetup::nvmVersion(QString::fromUtf8(c.range)), c.version) << c.range;

    // The flag says whether nvm is already there. Without it the list starts with the download and
    // with reading nvm.sh into the running shell, which does not know the nvm command until then.
    EXPECT_EQ(NodeSetup::commands(QString(">=22.12.0"), true), QStringList({"nvm install 22", "nvm alias default 22"}));
    EXPECT_EQ(NodeSetup::commands(QString(">=22.12.0"), false),
              QStringList({"wget -qO- https://raw.githubusercontent.com/nvm-sh/nvm/v0.40.3/install.sh | bash",
                           ". \"$HOME/.nvm/nvm.sh\"", "nvm install 22", "nvm alias default 22"}));
    // With no range to meet, the newest long-term release is installed and made the default.
    EXPECT_EQ(NodeSetup::commands(std::nullopt, true),
              QStringList({"nvm install --lts", "nvm alias default 'lts/*'"}));
}

// A failed install in German with the next step: what the output shows,
// and what the site's manager adds to it.
TEST(PackageManager, InstallFailuresSayWhatFailedAndWhatToDo)
{
    // A site, the output of its failed install, and fragments that the text must and must not
    // contain. Fragments keep the rows short and leave the full wording to the tests of
    // InstallFailure.
    struct Case
    {
        const char *name;
        // Null for a site without a lockfile; the loop then writes none.
        const char *lockfile;
        QByteArray package;
        QStringList output;
        QStringList contains;
        // Mostly guards against advice that does not fit: a network failure or a conflict must not
        // blame the lockfile, and a missing version must not suggest installing the manager.
        QStringList lacks;
    } cases[] = {
        {"corepack cannot verify pnpm", "pnpm-lock.yaml", R"({"packageManager":"pnpm@9.15.9"})",
         {"/usr/lib/node_modules/corepack/dist/lib/corepack.cjs:21535", "    at verifySignature (corepack.cjs:1:1)",
          "Error: Cannot find matching keyid: {\"signatures\":[]}", "Node.js v20.20.2"},
         {"Corepack konnte den Paketmanager nicht prüfen", "Oder pnpm selbst installieren, im Terminal: npm install "
          "--global pnpm@9.15.9", "Genaue Meldung: Error: Cannot find matching keyid"},
         {"at verifySignature"}},
        {"a version the registry lacks", "package-lock.json", "{}",
         {"npm error code ETARGET", "npm error notarget No matching version found for astro@7.99.0."},
         {"(Fehler 404)", "Meist verlangt die Sperrdatei package-lock.json eine Version",
          "Genaue Meldung: npm error notarget No matching version found for astro@7.99.0."},
         {"selbst installieren"}},
        {"pnpm: no such version", "pnpm-lock.yaml", "{}",
         {" ERR_PNPM_NO_MATCHING_VERSION  No matching version found for astro@7.99.0"},
         {"Meist verlangt die Sperrdatei pnpm-lock.yaml"}, {}},
        {"no network", nullptr, "{}",
         {"npm error code ENOTFOUND", "npm error getaddrinfo ENOTFOUND registry.npmjs.org"},
         {"nicht erreichbar (Name unbekannt)"}, {"Sperrdatei"}},
        {"conflict", "package-lock.json", "{}", {"npm error code ERESOLVE", "npm error ERESOLVE could not resolve"},
         {"passen nicht zusammen (ERESOLVE)"}, {"Sperrdatei"}},
        {"unknown", "yarn.lock", "{}", {"error Something odd happened."},
         {"Installieren der Pakete ist fehlgeschlagen (Exit 1)", "Genaue Meldung: error Something odd happened."}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir site;
        write(site.filePath("package.json"), c.package);
        if (c.lockfile)
            write(site.filePath(c.lockfile), "");
        const QString text = PackageManager::of(site.path()).installFailureText(1, c.output);
        for (const QString &part : c.contains)
            EXPECT_TRUE(text.contains(part)) << text.toStdString() << "\n— lacks — " << part.toStdString();
        for (const QString &part : c.lacks)
            EXPECT_FALSE(text.contains(part)) << text.toStdString();
    }
}

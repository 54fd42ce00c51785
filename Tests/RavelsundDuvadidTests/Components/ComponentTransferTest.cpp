#include "Model/ProjectFiles/SiteProjectFiles.h"
#include "Model/Document/SiteBackups.h"
#include "Components/TransferFixture.h"

#include "Settings/AppSettings.h"
#include "Tooling/ComponentLibrary.h"

#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>

using namespace Ravelsund;
using namespace Ravelsund::Testing;
using Status = ComponentCopyPlan::Status;
using Direction = ComponentTransferSheet::Direction;

namespace {

// ---- Into the library ----

class TransferIntoLibrary : public TransferFixture
{
protected:
    // Creates and loads the sheet on first use. After m_sheet.reset() the next call builds a new
    // one that reads the folders as they are then.
    ComponentTransferSheet &sheet()
    {
        if (!m_sheet) {
            m_sheet = std::make_unique<ComponentTransferSheet>(Direction::intoLibrary(m_source), [this] { ++m_done; });
            m_sheet->load();
        }
        return *m_sheet;
    }

    std::unique_ptr<ComponentTransferSheet> m_sheet;
    int m_done = 0;
};

TEST_F(TransferIntoLibrary, copiesThePickedComponentsAndNotesTheirPackages)
{
    // Only the .astro files are offered. Counter.tsx and lib/format.ts never appear in this list
    // and reach the plan through the components that need them.
    EXPECT_EQ(paths(sheet().components()), (QStringList{"components/Button.astro", "components/Card.astro",
                                                        "components/Gallery.astro", "components/Hero.astro"}));
    // Ticked in reverse: the plan follows the list.
    sheet().setChosen("components/Hero.astro", true);
    sheet().setChosen("components/Card.astro", true);
    EXPECT_EQ(sheet().picked(), (QStringList{"components/Card.astro", "components/Hero.astro"}));
    // Each component is followed by the files it pulls in: Card by lib/format.ts, Hero by
    // Counter.tsx.
    EXPECT_EQ(items(sheet()), (std::vector<std::pair<QString, Status>>{{"components/Card.astro", Status::New},
                                                                       {"lib/format.ts", Status::New},
                                                                       {"components/Hero.astro", Status::New},
                                                                       {"components/Counter.tsx", Status::New}}));
    // The library cannot lack anything. Packages and integrations count as missing only towards a
    // site; here the package versions are noted instead.
    EXPECT_TRUE(sheet().missingIntegrations().isEmpty());
    EXPECT_TRUE(sheet().missingPackages().isEmpty());

    awaitTask(sheet().copy());
    // One line for the whole copy, with the files in the order of the plan.
    EXPECT_EQ(sheet().log(), QStringList{"Kopiert: components/Card.astro, lib/format.ts, components/Hero.astro, "
                                         "components/Counter.tsx"});
    EXPECT_EQ(sheet().error(), std::nullopt);
    EXPECT_TRUE(sheet().finished());
    EXPECT_FALSE(sheet().running());
    EXPECT_EQ(m_done, 1);
    EXPECT_EQ(fileBytes(m_library + "/components/Counter.tsx"), fileBytes(m_source + "/src/components/Counter.tsx"));
    EXPECT_EQ(ComponentLibrary::recordedVersions(m_library),
              (std::map<QString, QString>{{"clsx", "^2.1.1"}, {"react", "^19.1.0"}}));
    // Derived anew: everything is there now.
    for (const auto &[path, status] : items(sheet()))
        EXPECT_EQ(status, Status::Identical) << path.toStdString();
    // With every file identical there is nothing left to write, so a second copy is not offered.
    EXPECT_FALSE(sheet().canCopy());
}

TEST_F(TransferIntoLibrary, componentsWithoutPackagesLeaveTheManifestAlone)
{
    sheet().setChosen("components/Button.astro", true);
    awaitTask(sheet().copy());
    EXPECT_EQ(sheet().log(), QStringList{"Kopiert: components/Button.astro"});
    EXPECT_TRUE(QFileInfo::exists(m_library + "/components/Button.astro"));
    // The manifest is written only when there is a package to note. Button brings none, so the
    // file is not even created.
    EXPECT_FALSE(QFileInfo::exists(m_library + "/" + ComponentLibrary::manifestName()));
}

TEST_F(TransferIntoLibrary, aDifferentLibraryFileIsReplacedOnlyWhenTicked)
{
    useFixtureLibrary();
    // Read before the copy, so that the later comparison proves the file has really changed.
    const QByteArray before = fileBytes(m_library + "/components/Card.astro");
    sheet().setChosen("components/Card.astro", true);
    EXPECT_EQ(items(sheet()), (std::vector<std::pair<QString, Status>>{{"components/Card.astro", Status::Different},
                                                                       {"lib/format.ts", Status::Identical}}));
    // A differing file without its tick counts as nothing to do, and so does an identical one.
    EXPECT_FALSE(sheet().canCopy());
    sheet().setOverwrite("components/Card.astro", true);
    EXPECT_TRUE(sheet().canCopy());
    // Another choice drops the overwrite ticks.
    sheet().setChosen("components/Button.astro", true);
    EXPECT_TRUE(sheet().overwrite().isEmpty());
    // Taking Button out again restores the earlier choice but not the overwrite tick, which
    // therefore has to be set once more below.
    sheet().setChosen("components/Button.astro", false);
    EXPECT_FALSE(sheet().canCopy());

    sheet().setOverwrite("components/Card.astro", true);
    awaitTask(sheet().copy());
    EXPECT_NE(fileBytes(m_library + "/components/Card.astro"), before);
    EXPECT_EQ(fileBytes(m_library + "/components/Card.astro"), fileBytes(m_source + "/src/components/Card.astro"));
    // The site declares clsx: its version replaces the noted "*"; react stays.
    EXPECT_EQ(ComponentLibrary::recordedVersions(m_library),
              (std::map<QString, QString>{{"clsx", "^2.1.1"}, {"react", "^19.1.0"}}));
}

TEST_F(TransferIntoLibrary, aFailedWriteStopsTheCopy)
{
    struct Case
    {
        const char *name;
        // Puts an obstacle in the library's way. It runs after the clean-up and before the sheet
        // is built, so the copy is what meets it.
        std::function<void(const QString &library)> spoil;
        bool logged; // the files were copied before the failure
    };
    const std::vector<Case> cases{
        {"a file where the library folder would be", [](const QString &library) { writeFile(library, "datei"); }, false},
        {"a folder where the manifest would be",
         [](const QString &library) { QDir().mkpath(library + "/" + ComponentLibrary::manifestName()); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The first case leaves a plain file at the library's path, others a folder. Each of the
        // two calls removes one kind and does nothing useful for the other.
        QDir(m_library).removeRecursively();
        QFile::remove(m_library);
        // A new sheet for each case, so that neither the log nor the error of the case before is
        // counted.
        m_sheet.reset();
        m_done = 0;
        c.spoil(m_library);
        sheet().setChosen("components/Card.astro", true);
        awaitTask(sheet().copy());
        ASSERT_TRUE(sheet().error().has_value());
        EXPECT_TRUE(sheet().error()->startsWith("Kopieren fehlgeschlagen: ")) << sheet().error()->toStdString();
        EXPECT_FALSE(sheet().running());
        // A failed write does not end the transfer: the callback stays uncalled and the close
        // button keeps its cancel text.
        EXPECT_FALSE(sheet().finished());
        EXPECT_EQ(m_done, 0);
        // In the first case the folder cannot be made, so nothing is logged. In the second the
        // files are copied and logged before the manifest fails, which gives one line.
        EXPECT_EQ(sheet().log().size(), c.logged ? 1 : 0);
        // Every control is back: the copy can be tried again.
        EXPECT_TRUE(sheet().canCopy());
        EXPECT_TRUE(sheet().findChild<QPushButton *>("copy")->isEnabled());
        EXPECT_EQ(sheet().findChild<QPushButton *>("close")->text(), "Abbrechen");
        EXPECT_EQ(sheet().findChild<QWidget *>("error")->findChild<QLabel *>("text")->text(), *sheet().error());
    }
    // Once the way is clear, the next attempt clears the error and ends.
    QDir(m_library + "/" + ComponentLibrary::manifestName()).removeRecursively();
    awaitTask(sheet().copy());
    EXPECT_EQ(sheet().error(), std::nullopt);
    EXPECT_TRUE(sheet().finished());
    EXPECT_EQ(m_done, 1);
    // The log is kept across attempts: one line from the failed copy and one from this one.
    EXPECT_EQ(sheet().log().size(), 2);
}

TEST_F(TransferIntoLibrary, withoutAChoiceNothingHappens)
{
    EXPECT_EQ(sheet().plan(), std::nullopt);
    QCoro::Task<> copying = sheet().copy();
    bool sawRunning = false;
    // The |= keeps the flag set once a running state was seen, even if later signals report the
    // sheet idle again.
    QObject::connect(&sheet(), &ComponentTransferSheet::stateChanged, [&] { sawRunning |= sheet().running(); });
    awaitTask(std::move(copying));
    EXPECT_FALSE(sawRunning);
    EXPECT_TRUE(sheet().log().isEmpty());
    EXPECT_FALSE(sheet().finished());
    // Without a plan not even the library folder is created.
    EXPECT_FALSE(QFileInfo::exists(m_library));
}

TEST(ComponentTransfer, frameworkFilesAndNames)
{
    // Files are picked by extension, whatever its case, and keep their order but lose their
    // folder. Hero.astro and c.ts drop out, so six paths leave four names.
    EXPECT_EQ(ComponentTransferSheet::frameworkFiles({"components/Chart.TSX", "components/Hero.astro", "lib/Widget.vue",
                                                      "x/a.jsx", "y/b.svelte", "z/c.ts"}),
              "Chart.TSX, Widget.vue, a.jsx, b.svelte");
    // No match gives an empty string, not a list, because the result is ready-made text.
    EXPECT_EQ(ComponentTransferSheet::frameworkFiles({"lib/format.ts"}), "");
    EXPECT_EQ(ComponentTransferSheet::componentName("components/ui/Button.astro"), "Button");
    // Only the last extension goes, so "Card.test.astro" keeps its ".test".
    EXPECT_EQ(ComponentTransferSheet::componentName("components/Card.test.astro"), "Card.test");
}

TEST_F(TransferIntoLibrary, theLibraryFolderSetting)
{
    const QString standard =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath("Ravelsund-Komponenten");
    // A missing setting and an empty one both give the standard folder. A leading ~ comes back as
    // stored and is not expanded here.
    for (const auto &[stored, expected] : std::vector<std::pair<QVariant, QString>>{
             {QVariant(), standard}, {QString(""), standard}, {QString("~/Komponenten"), "~/Komponenten"},
             {QString("/srv/bibliothek"), "/srv/bibliothek"}}) {
        if (stored.isValid())
            QSettings().setValue("components.library", stored);
        else
            QSettings().remove("components.library");
        EXPECT_EQ(AppSettings::componentLibraryFolder(), expected);
    }
}

// ---- Into a site ----

class TransferIntoSite : public TransferFixture
{
protected:
    // The site is copied but not yet opened, so a test can still change its files before the first
    // sheet() call reads them.
    void SetUp() override
    {
        TransferFixture::SetUp();
        useFixtureLibrary();
        m_site = copySite("blog");
    }

    ComponentTransferSheet &sheet()
    {
        // A model set beforehand is kept as it is, which lets a test run the sheet with no site
        // open. Resetting only m_sheet keeps the same site open for the next sheet.
        if (!m_model) {
            m_model = makeModel();
            openSite(*m_model, m_site);
        }
        if (!m_sheet) {
            m_sheet = std::make_unique<ComponentTransferSheet>(Direction::intoSite(m_model), [this] { ++m_done; });
            m_sheet->load();
        }
        return *m_sheet;
    }

    // Empty while no backup folder exists. QFileInfo::exists() is false for an empty path, so
    // checks that nothing was saved work without any backup.
    QString backup(const QString &path) const
    {
        return m_model->backups()->backupRoot() ? QDir(*m_model->backups()->backupRoot()).filePath(path) : QString();
    }

    RecordingNpm m_npm;
    QString m_site;
    std::shared_ptr<SiteModel> m_model;
    std::unique_ptr<ComponentTransferSheet> m_sheet;
    int m_done = 0;
};

TEST_F(TransferIntoSite, addsComponentsAndInstallsTheMissingPackages)
{
    EXPECT_EQ(paths(sheet().components()),
              (QStringList{"components/Card.astro", "components/Gallery.astro", "components/Hero.astro"}));
    sheet().setChosen("components/Card.astro", true);
    // Names only. The versions join them when npm is called: clsx is noted as "*" and goes out
    // bare, react as "react@^19.1.0".
    EXPECT_EQ(sheet().missingPackages(), (QStringList{"clsx", "react"}));
    // Card imports react but brings no framework file, so it needs the package and not the
    // integration.
    EXPECT_TRUE(sheet().missingIntegrations().isEmpty());
    EXPECT_EQ(items(sheet()), (std::vector<std::pair<QString, Status>>{{"components/Card.astro", Status::New},
                                                                       {"lib/format.ts", Status::New}}));
    const QByteArray packageJson = fileBytes(m_site + "/package.json");

    awaitTask(sheet().copy());
    // The "--" ends npm's options, so no package name can be read as one.
    EXPECT_EQ(m_npm.arguments(), (QStringList{"install", "--", "clsx", "react@^19.1.0"}));
    // Canonical paths, because the temporary folder may be reached through a symbolic link.
    EXPECT_EQ(QFileInfo(m_npm.folder()).canonicalFilePath(), QFileInfo(m_site).canonicalFilePath());
    // The log quotes the packages as for a shell, while the process receives them as separate,
    // unquoted arguments.
    EXPECT_EQ(sheet().log(), (QStringList{"Kopiert: components/Card.astro, lib/format.ts",
                                          "$ npm install -- 'clsx' 'react@^19.1.0'", "added 1 package in 1s"}));
    EXPECT_EQ(sheet().error(), std::nullopt);
    EXPECT_TRUE(sheet().finished());
    EXPECT_EQ(m_done, 1);
    EXPECT_EQ(m_model->status(), "Hinzugefügt: Card");
    EXPECT_EQ(fileBytes(m_site + "/src/lib/format.ts"), fileBytes(m_library + "/lib/format.ts"));
    // package.json was backed up before npm ran; the lockfile too.
    EXPECT_EQ(fileBytes(backup("package.json")), packageJson);
    EXPECT_TRUE(QFileInfo::exists(backup("package-lock.json")));
    // The project tree is read again after the copy and may lag behind it, so the new folder is
    // waited for. Until a tree exists the check simply answers no.
    EXPECT_TRUE(waitUntil([&] {
        const auto &tree = m_model->project()->projectTree();
        if (!tree)
            return false;
        for (const auto &folder : tree->folders)
            if (folder.name == "src")
                for (const auto &sub : folder.folders)
                    if (sub.name == "components")
                        return true;
        return false;
    }));
}

// A site on pnpm gets its packages from pnpm: npm would write a
// package-lock.json beside the site's own lockfile.
TEST_F(TransferIntoSite, aPnpmSiteAddsThePackagesWithPnpm)
{
    // The lockfile decides which tool is used, so the swap has to happen before the copy starts.
    QFile::remove(m_site + "/package-lock.json");
    writeFile(m_site + "/pnpm-lock.yaml", "lockfileVersion: '9.0'\n");
    sheet().setChosen("components/Card.astro", true);
    awaitTask(sheet().copy());
    // pnpm is called with "add" and without the "--" that npm gets; the version rule is the same
    // for both.
    EXPECT_EQ(m_npm.arguments(), (QStringList{"add", "clsx", "react@^19.1.0"}));
    EXPECT_TRUE(sheet().log().contains("$ pnpm add 'clsx' 'react@^19.1.0'")) << sheet().log().join('\n').toStdString();
    EXPECT_EQ(sheet().error(), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(m_site + "/package-lock.json"));
    EXPECT_TRUE(QFileInfo::exists(backup("pnpm-lock.yaml")));
}

TEST_F(TransferIntoSite, anOverwrittenFileIsBackedUpFirst)
{
    // Any content other than the library's makes the file differ; being this short, it is easy to
    // recognise in the backup.
    writeFile(m_site + "/src/components/Card.astro", "alt");
    sheet().setChosen("components/Card.astro", true);
    sheet().setInstallPackages(false);
    EXPECT_EQ(items(sheet()).front(), std::make_pair(QString("components/Card.astro"), Status::Different));
    sheet().setOverwrite("components/Card.astro", true);
    awaitTask(sheet().copy());
    // Backups keep the path from the site's root, so src/ belongs to it, unlike the paths in the
    // plan.
    EXPECT_EQ(fileBytes(backup("src/components/Card.astro")), "alt");
    EXPECT_EQ(fileBytes(m_site + "/src/components/Card.astro"), fileBytes(m_library + "/components/Card.astro"));
    // Without the package box nothing runs and package.json stays unsaved.
    EXPECT_TRUE(m_npm.arguments().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(backup("package.json")));
}

TEST_F(TransferIntoSite, integrationsTheSiteLacks)
{
    sheet().setChosen("components/Hero.astro", true);
    // react comes with the integration, so no package is missing.
    EXPECT_EQ(sheet().missingIntegrations(), QStringList{"react"});
    EXPECT_TRUE(sheet().missingPackages().isEmpty());
    // The plan names react among the site's missing packages; the sheet
    // leaves that warning out.
    EXPECT_EQ(sheet().plan()->warnings,
              (QStringList{"npm-Pakete fehlen in der Website: react – installieren mit `npm install -- 'react'`.",
                           "Setzt Collections voraus, die es hier nicht gibt: team."}));
    sheet().requestIntegrations();
    ASSERT_TRUE(sheet().integrationSheet().has_value());
    EXPECT_EQ(sheet().integrationSheet()->names, QStringList{"react"});
    EXPECT_EQ(sheet().integrationSheet()->model, m_model.get());
    sheet().integrationSheetClosed();
    EXPECT_FALSE(sheet().integrationSheet().has_value());

    // Only identical files: nothing copied, the status line still says so.
    copyTree(m_library + "/components", m_site + "/src/components");
    copyTree(m_library + "/lib", m_site + "/src/lib");
    // Off and on again, so that the plan is derived from the files just copied in.
    sheet().setChosen("components/Hero.astro", false);
    sheet().setChosen("components/Hero.astro", true);
    EXPECT_FALSE(sheet().canCopy());
    // The button would be disabled here, but copy() called directly still runs because a plan
    // exists. Without a plan it would leave the log empty.
    awaitTask(sheet().copy());
    EXPECT_EQ(sheet().log(), QStringList{"Nichts kopiert"});
    EXPECT_EQ(m_model->status(), "Hinzugefügt: Hero");
}

TEST_F(TransferIntoSite, aFailingNpmStillFinishesOnce)
{
    struct Case
    {
        QByteArray mode;
        QString error;
        QString lastLine;
    };
    for (const Case &c : std::vector<Case>{
             {"fail", "npm install ist fehlgeschlagen (Exit 1).", "npm ERR! 404 Not Found"},
             {"missing", "npm install ist fehlgeschlagen (Exit 127).",
              "Node/npm wurde nicht gefunden. Installieren z. B. mit `sudo apt install nodejs npm`."}}) {
        SCOPED_TRACE(c.mode.constData());
        m_sheet.reset();
        m_done = 0;
        // Each mode must start with Card and its helper absent, or the second pass would find
        // identical files and have nothing to copy.
        QDir(m_site + "/src/components").removeRecursively();
        QDir(m_site + "/src/lib").removeRecursively();
        qputenv("STANDIN_NPM", c.mode);
        sheet().setChosen("components/Card.astro", true);
        awaitTask(sheet().copy());
        EXPECT_EQ(sheet().error(), c.error);
        EXPECT_EQ(sheet().log().last(), c.lastLine);
        // Unlike a failed write this counts as finished: the components are in place and only the
        // packages are lacking, so the callback runs and the status line names Card.
        EXPECT_TRUE(sheet().finished());
        EXPECT_FALSE(sheet().running());
        EXPECT_EQ(m_done, 1);
        EXPECT_EQ(m_model->status(), "Hinzugefügt: Card");
        EXPECT_TRUE(QFileInfo::exists(m_site + "/src/components/Card.astro"));
    }
}

TEST_F(TransferIntoSite, importsThatNameNoPackageNeverReachNpm)
{
    // Written before the first sheet() call, so the new component is in the list. npm package
    // names are lower case, so the first import cannot be one and is only reported in the log,
    // while clsx is installed as usual.
    writeFile(m_library + "/components/Odd.astro",
              "---\nimport x from 'Grossbuchstaben';\nimport clsx from 'clsx';\n---\n<p />");
    sheet().setChosen("components/Odd.astro", true);
    EXPECT_EQ(sheet().missingPackages(), QStringList{"clsx"});
    awaitTask(sheet().copy());
    EXPECT_EQ(m_npm.arguments(), (QStringList{"install", "--", "clsx"}));
    EXPECT_TRUE(sheet().log().contains("Nicht installiert (kein npm-Paketname): Grossbuchstaben"));
    EXPECT_TRUE(sheet().log().contains("$ npm install -- 'clsx'"));
}

TEST_F(TransferIntoSite, aWindowWithoutASiteHasNoPlan)
{
    // Set before sheet() is called, which then opens no site. The library can still be listed, so
    // choosing Card works, but there is no folder to plan for.
    m_model = makeModel();
    sheet().setChosen("components/Card.astro", true);
    EXPECT_EQ(sheet().target(), std::nullopt);
    EXPECT_EQ(sheet().plan(), std::nullopt);
    EXPECT_TRUE(sheet().missingPackages().isEmpty());
    awaitTask(sheet().copy());
    EXPECT_TRUE(sheet().log().isEmpty());
    EXPECT_FALSE(sheet().finished());
    EXPECT_EQ(m_done, 0);
}

// The real npm from the registry, into a copy of a site.
class TransferIntegration : public TransferIntoSite
{
};

TEST_F(TransferIntegration, realNpmInstallsAPackageIntoACopy)
{
    // No stand-in: the real npm.
    qunsetenv("RAVELSUND_TEST_PATH");
    // A site that declares nothing, so npm fetches only the one package.
    writeFile(m_site + "/package.json", R"({"name": "kopie", "private": true, "type": "module"})");
    // The old lockfile would no longer match the rewritten package.json. A site without a lockfile
    // still gets npm, as the logged command shows.
    QFile::remove(m_site + "/package-lock.json");
    writeFile(m_library + "/components/Tag.astro", "---\nimport clsx from 'clsx';\n---\n<span class={clsx('tag')} />");
    sheet().setChosen("components/Tag.astro", true);
    awaitTask(sheet().copy());
    EXPECT_EQ(sheet().error(), std::nullopt) << sheet().log().join('\n').toStdString();
    EXPECT_TRUE(sheet().log().contains("$ npm install -- 'clsx'"));
    // Looks at the disk as well as the log, since a logged command alone does not prove that the
    // package arrived.
    EXPECT_TRUE(QFileInfo::exists(m_site + "/node_modules/clsx/package.json"));
    EXPECT_TRUE(ComponentLibrary::packages(m_site).contains("clsx"));
}

} // namespace

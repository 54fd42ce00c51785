// The open document's values belong to its session: whatever reloads,
// replaces, moves or restores its file keeps what the person typed, or asks
// where a version would be lost. The real script in the real engine on
// copies of the fixture sites; interleavings are forced by acting while an
// operation waits for the engine, a pool job or the repository's thread.
#include "Support/FixtureSites.h"
#include "Model/Git/GitWorkspace.h"
#include "Model/SiteModel.h"
#include "Model/ProjectFiles/SiteProjectFiles.h"
#include "Model/Lists/SiteTrash.h"
#include "Model/Preview/TrialBuild.h"
#include "SiteFixture.h"
#include "Support/GitSiteFixture.h"
#include "Support/RecordingDialogPresenter.h"
#include "Support/TextFiles.h"

#include <QTest>

using namespace Ravelsund;
using Testing::awaitTask;
using Testing::readText;
using Testing::writeText;

namespace {

const QString eins = "src/content/news/eintrag-1.md";
const QString theirs = "---\ntitle: Andere Fassung\nslug: \"\"\n---\n\nVon woanders.\n";

// Waits until the entry is selected and its file's values are in the editor.
bool shows(SiteModel &model, const QString &id)
{
    return QTest::qWaitFor(
        [&] {
            return model.selectedEntry() == id && model.loadedText() == readText(model.fileURL(id))
                && model.draft() == model.loadedData() && !model.isSaving();
        },
        15000);
}

void setField(SiteModel &model, const QString &field, const QString &value)
{
    JSONValue::Object draft = model.draft();
    draft[field] = JSONValue(value);
    model.setDraft(draft);
}

QString title(const SiteModel &model)
{
    const auto found = model.draft().find("title");
    return found == model.draft().end() ? QString() : found->second.stringValue().value_or(QString());
}

class OpenDocument : public Testing::SiteFixture
{
protected:
    std::shared_ptr<SiteModel> openWith(const QString &site, const QString &entry)
    {
        auto model = makeModel();
        openSite(*model, site);
        model->setSelectedEntry(entry);
        EXPECT_TRUE(shows(*model, entry));
        return model;
    }
};

TEST_F(OpenDocument, AnotherSiteNeverShowsTheFormOfTheSiteBefore)
{
    const QString b = m_folder.filePath("zweiter");
    ASSERT_TRUE(QDir().rename(copySite("verein"), b));
    const QString a = copySite("verein");
    writeText(b + "/" + eins, "---\ntitle: Titel von B\nslug: \"\"\n---\n\nText von B.\n");
    auto model = openWith(a, eins);
    ASSERT_EQ(title(*model), "Eintrag 1");

    // The second site has an entry at the same path.
    openSite(*model, b);
    model->setSidebarSelection(SidebarItem::collection("news"));
    model->setSelectedEntry(eins);
    ASSERT_TRUE(shows(*model, eins));
    EXPECT_EQ(title(*model), "Titel von B");
    EXPECT_EQ(model->body(), "\nText von B.\n");

    // Its save writes into B's file, without a question about it.
    RecordingDialogPresenter presenter;
    setField(*model, "title", "Geändert in B");
    awaitTask(model->save());
    EXPECT_TRUE(presenter.requests.isEmpty());
    EXPECT_EQ(readText(b + "/" + eins), "---\ntitle: Geändert in B\nslug: \"\"\n---\n\nText von B.\n");
    EXPECT_TRUE(readText(a + "/" + eins).contains("title: Eintrag 1"));
}

TEST_F(OpenDocument, AnotherSiteBeginsWithoutTheTreeAndPagesOfTheSiteBefore)
{
    const QString b = m_folder.filePath("zweiter");
    ASSERT_TRUE(QDir().rename(copySite("verein"), b));
    const QString a = copySite("verein");
    writeText(a + "/nur-in-a.txt", "a\n");
    writeText(a + "/src/content/news/nur-in-a.md", "---\ntitle: Nur in A\nslug: \"\"\n---\n\nA.\n");
    auto model = makeModel();
    openSite(*model, a);
    ASSERT_TRUE(titles(*model, "news").contains("Nur in A"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->project()->projectTree().has_value(); }, 15000));
    ASSERT_TRUE(model->project()->projectTree()->files.contains("nur-in-a.txt"));
    model->trialBuild()->setBuiltPages(std::vector<BuiltSite::Page>{BuiltSite::Page{"/nur-in-a", {}, false, {}}});
    model->trialBuild()->setBuiltAt(QDateTime::currentDateTimeUtc());

    // From the moment the window names the other site, nothing it shows of
    // the project, its lists or its pages is the site before's.
    bool oldTree = false;
    bool oldPages = false;
    bool oldLists = false;
    QObject::connect(model.get(), &SiteModel::rootChanged, model.get(), [&] {
        const auto &tree = model->project()->projectTree();
        oldTree = oldTree || (tree && tree->files.contains("nur-in-a.txt"));
        oldPages = oldPages || model->trialBuild()->builtPages() || model->trialBuild()->builtAt();
        oldLists = oldLists || titles(*model, "news").contains("Nur in A");
    });
    openSite(*model, b);
    ASSERT_EQ(model->root(), b);
    EXPECT_FALSE(oldTree);
    EXPECT_FALSE(oldPages);
    EXPECT_FALSE(oldLists);
    EXPECT_FALSE(titles(*model, "news").contains("Nur in A"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->project()->projectTree().has_value(); }, 15000));
    EXPECT_FALSE(model->project()->projectTree()->files.contains("nur-in-a.txt"));
}

TEST_F(OpenDocument, TheTrashWaitsForTheRunningSaveAndHoldsTheSavedText)
{
    const QString site = copySite("verein");
    auto model = makeModel();
    openSite(*model, site);
    model->setMode(SiteMode::Git);
    awaitTask(model->reloadEntries());
    model->setSidebarSelection(SidebarItem::collection("news"));
    model->setSelectedEntry(eins);
    ASSERT_TRUE(shows(*model, eins));

    // Strg+S, and at once "In den Papierkorb" while the save waits for the
    // script.
    setField(*model, "title", "Zuletzt gesichert");
    auto saving = model->save();
    ASSERT_TRUE(model->isSaving());
    auto trashing = model->trash()->trashSelectedEntry();
    awaitTask(std::move(saving));
    awaitTask(std::move(trashing));
    EXPECT_FALSE(model->errorMessage()) << model->errorMessage()->toStdString();
    EXPECT_FALSE(QFileInfo::exists(site + "/" + eins));
    const QString trashed = readText(site + "/.ravelsund/papierkorb/" + eins);
    EXPECT_TRUE(trashed.contains("title: Zuletzt gesichert")) << trashed.toStdString();
    EXPECT_FALSE(model->hasChanges());
}

TEST_F(OpenDocument, AProjectFileWrittenDuringTheBackupIsNotReplacedUnasked)
{
    const QString site = copySite("verein");
    auto model = makeModel();
    openSite(*model, site);
    const QString path = "src/pages/index.astro";
    model->setSidebarSelection(SidebarItem::project(""));
    model->setSelectedFile(path);
    ASSERT_FALSE(model->fileText().isEmpty());
    model->setFileText(model->fileText() + "\n<!-- meins -->\n");

    RecordingDialogPresenter presenter;
    presenter.answers = {"Abbrechen"};
    auto saving = model->save();
    // The save makes its backup copy in a pool job; another program writes
    // the file meanwhile.
    ASSERT_FALSE(saving.isReady());
    writeText(site + "/" + path, "<p>Von woanders</p>\n");
    awaitTask(std::move(saving));
    ASSERT_EQ(presenter.requests.size(), 1);
    EXPECT_EQ(presenter.requests.first().title, "„index.astro“ wurde außerhalb von Ravelsund geändert");
    EXPECT_EQ(readText(site + "/" + path), "<p>Von woanders</p>\n");
    EXPECT_TRUE(model->hasChanges());
}

TEST_F(OpenDocument, AnEntryDeletedOrRenamedElsewhereIsSavedAnewOrDiscarded)
{
    struct Case
    {
        QString answer;
        bool rename;
    } cases[] = {{"Neu sichern", false}, {"Neu sichern", true}, {"Verwerfen", true}};
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE((c.answer + (c.rename ? " nach Umbenennen" : " nach Löschen")).toStdString());
        const QString site = m_folder.filePath(QString("verein%1").arg(++round));
        QDir().rename(copySite("verein"), site);
        auto model = openWith(site, eins);
        setField(*model, "title", "Meine Fassung");
        if (c.rename)
            QFile::rename(site + "/" + eins, site + "/src/content/news/umbenannt.md");
        else
            QFile::remove(site + "/" + eins);
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->deletedOnDisk(); }, 5000));
        EXPECT_EQ(model->documentState(), DocumentSession::State::deletedOnDisk);
        EXPECT_FALSE(model->changedOnDisk());

        RecordingDialogPresenter presenter;
        presenter.answers = {c.answer};
        awaitTask(model->save());
        ASSERT_EQ(presenter.requests.size(), 1);
        const AlertRequest &asked = presenter.requests.first();
        EXPECT_EQ(asked.title, "„Eintrag 1“ gibt es nicht mehr");
        ASSERT_EQ(asked.buttons.size(), 3);
        EXPECT_EQ(asked.buttons[0].text, "Neu sichern");
        EXPECT_EQ(asked.buttons[1].text, "Verwerfen");
        EXPECT_EQ(asked.buttons[asked.defaultButton()].text, "Abbrechen");
        EXPECT_FALSE(model->errorMessage()) << model->errorMessage()->toStdString();
        if (c.answer == "Neu sichern") {
            const QString written = readText(site + "/" + eins);
            EXPECT_TRUE(written.contains("title: Meine Fassung")) << written.toStdString();
            EXPECT_FALSE(model->hasChanges());
            EXPECT_FALSE(model->deletedOnDisk());
            EXPECT_EQ(model->selectedEntry(), eins);
        } else {
            EXPECT_FALSE(QFileInfo::exists(site + "/" + eins));
            EXPECT_FALSE(model->hasChanges());
            EXPECT_FALSE(model->selectedEntry());
            // The selection can move on.
            model->changeSelection([&] { model->setSelectedEntry("src/content/news/eintrag-2.md"); });
            EXPECT_TRUE(shows(*model, "src/content/news/eintrag-2.md"));
        }
        SiteModel::finishRunningTasks(std::chrono::seconds(5));
    }
}

TEST_F(OpenDocument, RevertGoesBackToTheFileOnDiskAndTheListFollowsOutsideChanges)
{
    const QString site = copySite("verein");
    auto model = openWith(site, eins);
    setField(*model, "title", "Meine Fassung");
    writeText(site + "/" + eins, theirs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->changedOnDisk(); }, 5000));
    EXPECT_EQ(model->documentState(), DocumentSession::State::changedOnDisk);

    model->revert();
    ASSERT_TRUE(shows(*model, eins));
    EXPECT_EQ(title(*model), "Andere Fassung");
    EXPECT_EQ(model->body(), "\nVon woanders.\n");
    EXPECT_FALSE(model->changedOnDisk());

    // Without edits the editor and the list follow the next outside change.
    writeText(site + "/" + eins, QString(theirs).replace("Andere Fassung", "Dritte Fassung"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return title(*model) == "Dritte Fassung" && titles(*model, "news").contains("Dritte Fassung"); }, 10000))
        << title(*model).toStdString() << " / " << titles(*model, "news").join(", ").toStdString();
    EXPECT_FALSE(model->hasChanges());
}

TEST_F(OpenDocument, ADataEntryAsksOnlyWhenItsOwnValueChangedOnDisk)
{
    const QString site = copySite("verein");
    const QString file = site + "/src/data/team.json";
    const QString zora = "src/data/team.json#zora";
    auto model = makeModel();
    openSite(*model, site);
    model->setSidebarSelection(SidebarItem::collection("team"));
    model->setSelectedEntry(zora);
    ASSERT_TRUE(shows(*model, zora));

    // Another program changes another entry of the file.
    setField(*model, "rolle", "Ehrenvorsitz");
    writeText(file, readText(file).replace("Anton Beck", "Anton Becker"));
    RecordingDialogPresenter presenter;
    presenter.answers = {"Abbrechen"};
    awaitTask(model->save());
    EXPECT_TRUE(presenter.requests.isEmpty());
    EXPECT_FALSE(model->errorMessage()) << model->errorMessage()->toStdString();
    QString written = readText(file);
    EXPECT_TRUE(written.contains("Ehrenvorsitz")) << written.toStdString();
    EXPECT_TRUE(written.contains("Anton Becker")) << written.toStdString();

    // A change of this entry's own value is a question.
    setField(*model, "rolle", "Beirat");
    writeText(file, readText(file).replace("Zora Quast", "Zora Quast-Lind"));
    awaitTask(model->save());
    ASSERT_EQ(presenter.requests.size(), 1);
    EXPECT_EQ(presenter.requests.first().title, "„Zora Quast“ wurde außerhalb von Ravelsund geändert");
    written = readText(file);
    EXPECT_TRUE(written.contains("Zora Quast-Lind"));
    EXPECT_FALSE(written.contains("Beirat"));
    EXPECT_TRUE(model->hasChanges());
}

TEST_F(OpenDocument, ASaveThatWroteItsFileNeverReportsThatSavingFailed)
{
    const QString site = copySite("verein");
    auto model = makeModel();
    openSite(*model, site);
    // An entry the lists do not know yet, and a trash the next reading of
    // the lists cannot read: what comes after the write fails.
    const QString fresh = "src/content/news/neu.md";
    writeText(site + "/" + fresh, "---\ntitle: Neu\n---\n\nText.\n");
    QDir().mkpath(site + "/.ravelsund/papierkorb/src/content/news");
    ASSERT_TRUE(Testing::breakEntryFile(site + "/.ravelsund/papierkorb/src/content/news/kaputt.md"));
    model->setMode(SiteMode::Git);
    model->setSelectedEntry(fresh);
    ASSERT_TRUE(shows(*model, fresh));
    setField(*model, "title", "Gesichert");
    awaitTask(model->save());
    EXPECT_TRUE(readText(site + "/" + fresh).contains("title: Gesichert"));
    EXPECT_FALSE(model->hasChanges());
    ASSERT_TRUE(model->errorMessage());
    EXPECT_FALSE(model->errorMessage()->startsWith("Speichern fehlgeschlagen")) << model->errorMessage()->toStdString();
    EXPECT_TRUE(model->errorMessage()->startsWith("Gespeichert, danach fehlgeschlagen: "))
        << model->errorMessage()->toStdString();
}

// A Git site on the loopback server: publishing and synchronising.
class OpenDocumentIntegration : public Testing::GitSiteFixture
{
protected:
    void openVerein()
    {
        makeGitSite("verein");
        helperKnowsAnna();
        openGitSite();
        ASSERT_FALSE(m_model->errorMessage()) << m_model->errorMessage()->toStdString();
        ASSERT_TRUE(settle());
        m_model->setSidebarSelection(SidebarItem::collection("news"));
        select(eins);
    }
};

TEST_F(OpenDocumentIntegration, TypingWhileAPublicationRunsIsKept)
{
    openVerein();
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failed publication" : "publication");
        if (fails)
            m_server->setForcedStatus(500);
        auto publishing = m_model->git()->publish(true);
        // The publication is on the repository's thread; the person types.
        ASSERT_FALSE(publishing.isReady());
        const QString typed = fails ? "Während es scheitert" : "Während der Veröffentlichung";
        setField(*m_model, "title", typed);
        awaitTask(std::move(publishing));
        EXPECT_EQ(title(*m_model), typed);
        EXPECT_TRUE(m_model->hasChanges());
        m_model->setErrorMessage(std::nullopt);
        if (fails)
            m_server->setForcedStatus(0);
        awaitTask(m_model->save());
        EXPECT_FALSE(m_model->errorMessage()) << m_model->errorMessage()->toStdString();
        EXPECT_TRUE(readText(m_site + "/" + eins).contains("title: " + typed));
        EXPECT_FALSE(m_model->hasChanges());
        ASSERT_TRUE(settle());
    }
}

} // namespace

/*
 * Runs the model's asynchronous operations into each other and into changes made by other
 * programs, and checks that an edit is saved once and in its own file. A wrapped script engine
 * slows chosen calls, so a test can start a task, act at once and then wait for both. shows()
 * marks the quiet points: an entry is selected, loaded, unchanged and not being saved. The later
 * tests write to the site's files behind the model's back and check the question before an
 * overwrite, the silent reload and a menu change built on fresh text.
 */
#include "EntryDocuments/ScriptEngine.h"
#include "Model/Menus/MenuPlace.h"
#include "Foundation/ResourceBundle.h"
#include "Model/Menus/MenuLinks.h"
#include "Model/SiteModel.h"
#include "Model/Document/DraftValidation.h"
#include "Model/Scaffolding/SiteScaffolding.h"
#include "Model/Lists/SiteTrash.h"
#include "SiteFixture.h"
#include "Support/RecordingDialogPresenter.h"
#include "Support/TextFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace Ravelsund;
using Testing::awaitTask;
using Testing::readText;
using Testing::writeText;

namespace {

// The real script in the real engine, except that the named calls take
// `delayMs` longer (the context has no timers: the call waits by itself;
// kept below the engine's 50 ms watchdog interval, whose traps a tight loop
// must not meet) and the values of field writes are noted, to be asked for
// with the call "testFieldValues". The tests do not rely on the delay: each
// acts while the operation it overlaps waits for the engine, before the
// event loop runs again; the delay only widens those windows.
std::shared_ptr<ScriptEngine> slowEngine(const QStringList &slowCalls, int delayMs)
{
    auto [text, path] = ScriptEngine::readScript(ResourceBundle::locate("Ravelsund_RavelsundCore.bundle"));
    // A JSON array is also a valid JavaScript array literal, so the names can be put into the
    // script as they are.
    const QString slow = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(slowCalls)).toJson(QJsonDocument::Compact));
    // Appended to the real script, this replaces globalThis.RV with a frozen object that passes
    // calls on to the original one. For setField the third argument, the value, is noted as JSON
    // text, so the string A eins is kept with its quotation marks. testFieldValues is answered
    // here and does not reach the original.
    text += QStringLiteral(R"JS(
;(function () {
  const inner = globalThis.RV;
  const slow = new Set(%1);
  const fieldValues = [];
  globalThis.RV = Object.freeze({ call(name, args) {
    if (name === 'testFieldValues') return JSON.stringify(fieldValues);
    if (name === 'setField') fieldValues.push(JSON.stringify(JSON.parse(args)[2]));
    if (slow.has(name)) { const end = Date.now() + %2; while (Date.now() < end) {} }
    return inner.call(name, args);
  } });
})();
)JS")
                .arg(slow)
                .arg(delayMs);
    return std::make_shared<ScriptEngine>(text, path);
}

class SiteModelSession : public Testing::SiteFixture
{
protected:
    std::shared_ptr<SiteModel> openSlow(const QString &site, const QStringList &slowCalls, int delayMs = 30)
    {
        // The lambda holds copies of its arguments, so the model can still make its engine after
        // this method has returned.
        auto model = SiteModel::create([=] { return slowEngine(slowCalls, delayMs); });
        openSite(*model, site);
        return model;
    }

    // Waits until the entry is selected and its file's values are in the editor.
    static bool shows(SiteModel &model, const QString &id)
    {
        return QTest::qWaitFor(
            [&] {
                // The file is read again on each try. Since the draft must equal the loaded data,
                // this also waits out a pending edit: it turns true when the edit has been saved
                // or dropped.
                return model.selectedEntry() == id && model.loadedText() == readText(model.fileURL(id))
                    && model.draft() == model.loadedData() && !model.isSaving();
            },
            15000);
    }

    static void setTitle(SiteModel &model, const QString &title)
    {
        JSONValue::Object draft = model.draft();
        draft["title"] = JSONValue(title);
        model.setDraft(draft);
    }

    // The values the engine's field writes were given, each as JSON.
    static QStringList fieldValues(SiteModel &model)
    {
        const JSONValue values = awaitTask(model.engine()->call("testFieldValues", {}));
        QStringList result;
        // The list may arrive here as a string of JSON text or already parsed as an array; both
        // give the same result.
        if (const std::optional<QString> text = values.stringValue()) {
            for (const QJsonValue &each : QJsonDocument::fromJson(text->toUtf8()).array())
                result << each.toString();
        } else if (const JSONValue::Array *array = values.arrayValue()) {
            for (const JSONValue &each : *array)
                result << each.stringValue().value_or(QString());
        }
        return result;
    }
};

TEST_F(SiteModelSession, OverlappingSavesWhileTheSelectionMovesNeverMixEntries)
{
    const QString site = copySite("verein");
    auto model = openSlow(site, {"setField", "setBody"});
    const QString a = "src/content/news/eintrag-1.md";
    const QString b = "src/content/news/eintrag-2.md";
    model->setSelectedEntry(a);
    ASSERT_TRUE(shows(*model, a));

    // A is edited; a click on B saves it first, and Strg+S pressed while
    // that save waits for the script joins it instead of saving again.
    setTitle(*model, "A eins");
    // The request is run later, after the save, so the lambda holds its own reference to the model
    // and its own copy of the path.
    model->changeSelection([model, b] { model->setSelectedEntry(b); });
    EXPECT_EQ(model->selectedEntry(), a) << "the selection waits for the save";
    EXPECT_TRUE(model->isSaving());
    model->launch(model->save());
    ASSERT_TRUE(shows(*model, b));

    // B is edited; back to A, and Strg+S twice while B's save runs.
    setTitle(*model, "B eins");
    model->changeSelection([model, a] { model->setSelectedEntry(a); });
    model->launch(model->save());
    model->launch(model->save());
    ASSERT_TRUE(shows(*model, a));

    EXPECT_FALSE(model->errorMessage()) << model->errorMessage()->toStdString();
    const QString textA = readText(site + "/" + a);
    const QString textB = readText(site + "/" + b);
    EXPECT_TRUE(textA.contains("title: A eins")) << textA.toStdString();
    EXPECT_TRUE(textB.contains("title: B eins")) << textB.toStdString();
    // A save that took the path of one entry and the draft of the other would show here.
    EXPECT_FALSE(textB.contains("A eins") || textA.contains("B eins"));
    EXPECT_EQ(model->draft().at("title"), JSONValue("A eins"));
    EXPECT_FALSE(model->hasChanges());
    // Each edit went through the script once.
    const QStringList values = fieldValues(*model);
    // The noted values are JSON, hence the quotation marks. A second save that repeated the work
    // instead of joining would make the count 2.
    EXPECT_EQ(values.count("\"A eins\""), 1) << values.join(", ").toStdString();
    EXPECT_EQ(values.count("\"B eins\""), 1) << values.join(", ").toStdString();
}

TEST_F(SiteModelSession, OnlyTheLatestOfSeveralSelectionRequestsApplies)
{
    const QString site = copySite("verein");
    auto model = openSlow(site, {"setField"});
    const QString a = "src/content/news/eintrag-1.md";
    model->setSelectedEntry(a);
    ASSERT_TRUE(shows(*model, a));
    setTitle(*model, "A eins");

    QStringList selected;
    // Notes each selection that actually comes about, so a brief stop at a superseded entry shows
    // too; the dash stands for no selection.
    QObject::connect(model.get(), &SiteModel::selectedEntryChanged, model.get(),
            [&] { selected << model->selectedEntry().value_or("–"); });
    // Both requests arrive while the save of A is waiting. The lambda copies id, since the loop's
    // string is gone by the time it runs.
    for (const QString &id : {"src/content/news/eintrag-2.md", "src/content/news/eintrag-10.md"})
        model->changeSelection([model, id] { model->setSelectedEntry(id); });
    ASSERT_TRUE(shows(*model, "src/content/news/eintrag-10.md"));
    EXPECT_EQ(selected, QStringList{"src/content/news/eintrag-10.md"});
    EXPECT_TRUE(readText(site + "/" + a).contains("title: A eins"));
}

TEST_F(SiteModelSession, AValidationOfAnOlderDraftNeverLandsOnANewerOne)
{
    const QString site = copySite("blog");
    auto model = openSlow(site, {"validate"});
    model->setSidebarSelection(SidebarItem::collection("blog"));
    const QString entry = "src/content/blog/hallo-welt.md";
    model->setSelectedEntry(entry);
    ASSERT_TRUE(shows(*model, entry));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->validation()->pending(); }, 10000));
    ASSERT_FALSE(model->validation()->issues().count("title"));

    // Without its title the entry is faulty; the title comes back while
    // that draft is being checked, and a second check is asked for then.
    QList<bool> titleFlagged;
    // Records, at each change of the issues, whether the title is flagged, because a wrong result
    // could be replaced before the test looks.
    QObject::connect(model->validation(), &DraftValidation::issuesChanged, model.get(),
            [&] { titleFlagged << (model->validation()->issues().count("title") > 0); });
    const JSONValue::Object valid = model->draft();
    JSONValue::Object faulty = valid;
    faulty.erase("title");
    // The spy is in place before the draft changes, so the signal cannot be missed.
    QSignalSpy due(model->validation(), &DraftValidation::due);
    model->setDraft(faulty);
    ASSERT_TRUE(due.wait(5000));
    // due has been sent, but validate is slowed, so this draft arrives while the faulty one is
    // still being checked.
    model->setDraft(valid);
    ASSERT_TRUE(due.wait(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->validation()->pending(); }, 10000));
    EXPECT_FALSE(titleFlagged.contains(true)) << "the faulty draft's messages reached the valid one";
    EXPECT_FALSE(model->validation()->issues().count("title"));

    // The last draft's own messages do land.
    model->setDraft(faulty);
    // Without this the checks above would also pass if validation reported nothing at all.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->validation()->issues().count("title") > 0; }, 10000));
}

TEST_F(SiteModelSession, TypingDuringANewEntryIsSavedBeforeTheNewEntryShows)
{
    const QString site = copySite("verein");
    auto model = openSlow(site, {"setField"});
    model->setSidebarSelection(SidebarItem::collection("news"));
    const QString a = "src/content/news/eintrag-1.md";
    model->setSelectedEntry(a);
    ASSERT_TRUE(shows(*model, a));

    // The task is kept and not awaited, so the next lines run while createEntry is under way with
    // the slowed setField.
    auto creating = model->scaffolding()->createEntry("news", "Neues Fest", "neues-fest", "neues-fest.md", std::nullopt);
    // The new text is still being made by the script.
    setTitle(*model, "Während des Anlegens");
    awaitTask(std::move(creating));
    ASSERT_TRUE(shows(*model, "src/content/news/neues-fest.md"));
    EXPECT_FALSE(model->errorMessage()) << model->errorMessage()->toStdString();
    // The title was typed after the creation began; the selection may move on to the new entry
    // only once this text is in its file.
    EXPECT_TRUE(readText(site + "/" + a).contains("title: Während des Anlegens"));
}

TEST_F(SiteModelSession, ANewEntryNeverReplacesAFileMadeMeanwhile)
{
    const QString site = copySite("verein");
    auto model = openSlow(site, {"setField"});
    auto creating = model->scaffolding()->createEntry("news", "Neues Fest", "neues-fest", "neues-fest.md", std::nullopt);
    const QString path = site + "/src/content/news/neues-fest.md";
    // Written after createEntry has begun and before the event loop runs again, so a check for the
    // file made just at the start would miss it.
    writeText(path, "---\ntitle: Von woanders\n---\n");
    awaitTask(std::move(creating));
    EXPECT_EQ(readText(path), "---\ntitle: Von woanders\n---\n");
    EXPECT_EQ(model->errorMessage(), "Unter src/content/news/neues-fest.md gibt es schon einen Eintrag. Bitte einen "
                                     "anderen Titel oder Kurznamen wählen.");
}

TEST_F(SiteModelSession, TypingWhileTheTrashGivesAnEntryBackIsSaved)
{
    const QString site = copySite("verein");
    // The trash mirrors the site's paths, so restoring cuts off .ravelsund/papierkorb/ and gives
    // src/content/news/alt.md.
    const QString trashed = ".ravelsund/papierkorb/src/content/news/alt.md";
    writeText(site + "/" + trashed, "---\ntitle: Alt\n---\n");
    auto model = openSlow(site, {"readEntries", "setField"});
    model->setMode(SiteMode::Git);
    awaitTask(model->reloadEntries());
    model->setSidebarSelection(SidebarItem::trash());
    model->setSelectedEntry(trashed);
    ASSERT_TRUE(shows(*model, trashed));

    auto restoring = model->trash()->restoreSelectedEntry();
    // While the lists are read again, another entry is opened and edited.
    const QString b = "src/content/news/eintrag-2.md";
    model->setSidebarSelection(SidebarItem::collection("news"));
    model->setSelectedEntry(b);
    // Read by the lists a moment ago, it is in the editor at once.
    ASSERT_EQ(model->loadedText(), readText(site + "/" + b));
    // The load must be over before this edit; otherwise the title would go into a draft that is
    // about to be replaced.
    setTitle(*model, "Während der Wiederherstellung");
    awaitTask(std::move(restoring));
    // A restore ends by selecting the restored entry, so the edited one has to be saved on the way
    // there.
    ASSERT_TRUE(shows(*model, "src/content/news/alt.md"));
    EXPECT_TRUE(readText(site + "/" + b).contains("title: Während der Wiederherstellung"));
}

TEST_F(SiteModelSession, EmptyingTheTrashSavesTheEditsOfTheOpenEntry)
{
    const QString site = copySite("verein");
    writeText(site + "/.ravelsund/papierkorb/src/content/news/alt.md", "---\ntitle: Alt\n---\n");
    auto model = openSlow(site, {"setField"});
    model->setMode(SiteMode::Git);
    awaitTask(model->reloadEntries());
    const QString a = "src/content/news/eintrag-1.md";
    model->setSidebarSelection(SidebarItem::collection("news"));
    model->setSelectedEntry(a);
    ASSERT_TRUE(shows(*model, a));
    setTitle(*model, "Vor dem Leeren");
    awaitTask(model->trash()->emptyTrash());
    EXPECT_FALSE(model->errorMessage()) << model->errorMessage()->toStdString();
    EXPECT_TRUE(readText(site + "/" + a).contains("title: Vor dem Leeren"));
    EXPECT_FALSE(model->hasChanges());
}

class SiteModelChangesOnDisk : public SiteModelSession
{
protected:
    const QString entry = "src/content/news/eintrag-1.md";
    // The empty slug and the blank line before the body are there to be found again unchanged
    // after a save.
    const QString theirs = "---\ntitle: Andere Fassung\nslug: \"\"\n---\n\nVon woanders.\n";
};

TEST_F(SiteModelChangesOnDisk, ASaveAsksBeforeReplacingAnotherProgramsVersion)
{
    // Each case pairs the answer with what must be true after it: whether the file holds the
    // user's version and whether the edits are still pending. After Überschreiben they are
    // written, so nothing is pending either.
    struct Case
    {
        QString answer; // "" dismisses the question
        bool written;
        bool editsKept;
    } cases[] = {{"Abbrechen", false, true}, {"", false, true}, {"Neu laden", false, false}, {"Überschreiben", true, false}};
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer.isEmpty() ? "dismissed" : c.answer.toStdString());
        // A fresh copy of the site for each answer.
        const QString copied = copySite("verein");
        // Renaming gives each round its own folder and leaves the copied folder's name free for
        // the next copySite.
        const QString site = copied + QString::number(++round);
        ASSERT_TRUE(QDir().rename(copied, site));
        auto model = makeModel();
        openSite(*model, site);
        model->setSelectedEntry(entry);
        ASSERT_TRUE(shows(*model, entry));
        setTitle(*model, "Meine Fassung");
        // Written after the title was edited: without an edit the editor would follow the file and
        // no question would come up.
        writeText(site + "/" + entry, theirs);
        // The window notices, and keeps the edits.
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->changedOnDisk(); }, 5000));
        EXPECT_EQ(model->draft().at("title"), JSONValue("Meine Fassung"));

        RecordingDialogPresenter presenter;
        presenter.answers = {c.answer};
        awaitTask(model->save());
        ASSERT_EQ(presenter.requests.size(), 1);
        const AlertRequest &asked = presenter.requests.first();
        EXPECT_EQ(asked.title, "„Eintrag 1“ wurde außerhalb von Ravelsund geändert");
        EXPECT_EQ(asked.message, "Seit dem Öffnen hat ein anderes Programm die Datei geändert. Neu laden verwirft "
                                 "deine Änderungen; Überschreiben ersetzt die andere Fassung.");
        ASSERT_EQ(asked.buttons.size(), 3);
        EXPECT_EQ(asked.buttons[0].text, "Neu laden");
        EXPECT_EQ(asked.buttons[1].text, "Überschreiben");
        EXPECT_EQ(asked.buttons[asked.defaultButton()].text, "Abbrechen");

        const QString onDisk = readText(site + "/" + entry);
        if (c.written) {
            EXPECT_TRUE(onDisk.contains("title: Meine Fassung")) << onDisk.toStdString();
            EXPECT_FALSE(onDisk.contains("Andere Fassung"));
            EXPECT_FALSE(model->hasChanges());
            EXPECT_FALSE(model->changedOnDisk());
        } else {
            EXPECT_EQ(onDisk, theirs);
        }
        if (c.editsKept) {
            EXPECT_TRUE(model->hasChanges());
            EXPECT_EQ(model->draft().at("title"), JSONValue("Meine Fassung"));
        } else if (!c.written) {
            // Reloaded: the other program's version is in the editor.
            EXPECT_FALSE(model->hasChanges());
            EXPECT_EQ(model->draft().at("title"), JSONValue("Andere Fassung"));
            // The body begins right after the line with the closing dashes, so the blank line
            // belongs to it.
            EXPECT_EQ(model->body(), "\nVon woanders.\n");
        }
        // Gives tasks still under way up to five seconds to end before this round's model and
        // presenter go.
        SiteModel::finishRunningTasks(std::chrono::seconds(5));
    }
}

TEST_F(SiteModelChangesOnDisk, WithoutEditsTheEditorFollowsTheFile)
{
    const QString site = copySite("verein");
    auto model = makeModel();
    openSite(*model, site);
    model->setSelectedEntry(entry);
    ASSERT_TRUE(shows(*model, entry));

    writeText(site + "/" + entry, theirs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->draft().at("title") == JSONValue("Andere Fassung"); }, 5000));
    EXPECT_FALSE(model->hasChanges());
    EXPECT_FALSE(model->changedOnDisk());

    // The next save starts from the version read, without a question.
    RecordingDialogPresenter presenter;
    setTitle(*model, "Neu");
    awaitTask(model->save());
    EXPECT_TRUE(presenter.requests.isEmpty());
    // The other program's empty slug and body are still there, so the save changed the title in
    // the text it had read anew.
    EXPECT_EQ(readText(site + "/" + entry), "---\ntitle: Neu\nslug: \"\"\n---\n\nVon woanders.\n");
}

TEST_F(SiteModelChangesOnDisk, AMenuChangeIsMadeOnTheFileAsItIsWhenWritten)
{
    const QString site = copySite("verein");
    // setDataEntry is slowed so that the foreign write below falls into the time in which the
    // change is built.
    auto model = openSlow(site, {"setDataEntry"});
    ASSERT_FALSE(model->menus().empty());
    const MenuRef menu = model->menus().front();
    const QString file = site + "/src/data/menus.json";

    // "Start" goes; another program adds a menu while the change is built.
    auto change = model->menuLinks()->removeFromMenu(MenuPlace{menu, {0}, "Hauptmenü › Start"});
    QString theirs = readText(file);
    // Put in before the closing bracket of the outer array; the comma comes first because the new
    // menu follows an existing one.
    theirs.insert(theirs.lastIndexOf(']'), ",\n  { \"id\": \"fuss\", \"title\": \"Fußmenü\", \"items\": [] }\n");
    writeText(file, theirs);
    awaitTask(std::move(change));
    EXPECT_FALSE(model->errorMessage()) << model->errorMessage()->toStdString();
    const QString after = readText(file);
    // Both changes survive: had the text read at the start been written back, Fußmenü would be
    // gone.
    EXPECT_TRUE(after.contains("Fußmenü")) << after.toStdString();
    EXPECT_FALSE(after.contains("\"Start\"")) << after.toStdString();
}

} // namespace

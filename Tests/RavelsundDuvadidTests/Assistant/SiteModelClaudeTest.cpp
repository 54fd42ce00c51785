// The site model's assistant tasks on a copy of the blog fixture, with an
// in-process scripted backend standing in for the agent.
#include "Model/Assistant/SiteAssistant.h"
#include "Model/Lists/SiteReveal.h"
#include "Model/Lists/SiteTrash.h"
#include "Assistant/AgentPolicy.h"
#include "Assistant/ClaudeSession.h"
#include "Foundation/ShellQuote.h"
#include "Model/SiteFixture.h"
#include "ScriptedBackend.h"
#include "Support/RecordingDialogPresenter.h"
#include "Support/RunUntil.h"
#include "Tooling/Shell.h"

#include <QImage>

using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

// A complete Markdown entry, front matter and body. Tests write these same bytes under several
// paths and later compare files with them byte for byte.
const QByteArray newEntry = "---\ntitle: Neu von Claude\ndate: 2024-06-01\nauthor: anna\n---\n\nText.\n";

// A test calls open() first, queues what the agent shall do with runWrites() or a script of its
// own, and then starts the run with ask(). The site lives in the temporary folder of the base
// fixture, so a run may overwrite whatever it likes.
class SiteModelClaudeTest : public SiteFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first because the paths below are built from m_folder. HOME then
        // points into that folder, where a stub program stands for Claude Code, so an installation
        // on the developer's machine does not decide whether a task can be given.
        SiteFixture::SetUp();
        oldHome = qgetenv("HOME");
        home = m_folder.filePath("home");
        qputenv("HOME", home.toUtf8());
        writeProgram(home + "/.local/bin/claude", "#!/bin/sh\n");
    }
    void TearDown() override
    {
        SiteFixture::TearDown();
        // The environment belongs to the whole process; without this line later tests would
        // inherit a HOME inside this test's temporary folder.
        qputenv("HOME", oldHome);
    }

    // Everything else in the fixture depends on this call: site and model stay empty until it has
    // run. With linkNodeModules the copy also gets node_modules, which only the tests that run the
    // real Astro need.
    void open(bool linkNodeModules = false)
    {
        site = m_folder.filePath("blog");
        QDir().mkpath(site);
        QString reason;
        ASSERT_TRUE(copyFixtureSite("blog", site, linkNodeModules, &reason)) << reason.toStdString();
        // A collection task is refused when its collection has no schema in this folder, so the
        // files are brought over before the model opens the site. QFile::copy does not overwrite,
        // so a schema that is already there stays.
        const QDir schemas(fixtureSitePath("blog") + "/.astro/collections");
        QDir().mkpath(site + "/.astro/collections");
        for (const QString &file : schemas.entryList(QDir::Files))
            QFile::copy(schemas.filePath(file), site + "/.astro/collections/" + file);
        model = makeModel();
        openSite(*model, site);
        // The requested kind is ignored, so a run gets the scripted backend whichever one is
        // chosen. Backends share one record and one script queue, which lets a test follow several
        // runs and conversations through the same two objects.
        model->assistant()->claude()->setBackendFactory([this](AssistantBackendKind) {
            return std::make_unique<ScriptedBackend>(record, scripts);
        });
    }

    // The next run writes these files (site-relative path → bytes).
    void runWrites(std::map<QString, QByteArray> files)
    {
        // The files are captured by value because the script runs long after this call has
        // returned, whereas site is read through the fixture at the time of the run. The map hands
        // the files over sorted by path: b-neu.md given before a-neu.md is still written second.
        scripts->push_back([this, files](const QString &, const AssistantContext &,
                                         const AssistantBackend::Emit &) -> QCoro::Task<> {
            for (const auto &[path, bytes] : files)
                writeSiteFile(site, path, bytes);
            // Nothing is awaited here, but the co_return makes the lambda a coroutine; without it
            // no task would be returned.
            co_return;
        });
    }

    // Blocks until the task is over and passes on its result. False is what the tests expect when
    // a task is refused before the backend sees a prompt. Without a collection (std::nullopt) the
    // task is about the whole site. With no script queued the run changes nothing and still
    // succeeds.
    bool ask(const QString &prompt, std::optional<QString> collection = QStringLiteral("blog"),
             QStringList attachments = {})
    {
        return awaitTask(model->assistant()->askClaude(prompt, collection, QString(), attachments));
    }

    // Makes a real, decodable picture of 4 by 3 pixels and returns its path. QImage::save takes
    // the format from the suffix of the name. The folder is a parameter so that a test can attach
    // two files whose names are equal or differ only in case.
    QString image(const QString &folder, const QString &name)
    {
        QDir().mkpath(folder);
        QImage picture(4, 3, QImage::Format_RGB32);
        picture.fill(Qt::red);
        const QString path = folder + "/" + name;
        picture.save(path);
        return path;
    }

    QByteArray oldHome;
    QString home;
    QString site;
    // Made by open() and null before that. Held as a shared pointer, as makeModel() returns it.
    std::shared_ptr<SiteModel> model;
    // What the backends were given, prompts and contexts in the order of the runs. A prompt count
    // that stays the same proves that a task was refused without a run.
    std::shared_ptr<ScriptedBackend::Record> record = std::make_shared<ScriptedBackend::Record>();
    // Tests count on the scripts being used in the order they were pushed, one for each run.
    std::shared_ptr<std::vector<ScriptedBackend::Script>> scripts =
        std::make_shared<std::vector<ScriptedBackend::Script>>();
};

// The model stays open across the cases while the files change on disk, so the notes have to be
// read anew for each task and not once when the site opens.
TEST_F(SiteModelClaudeTest, SiteNotesGoIntoTheInstructions)
{
    open();
    struct Case
    {
        const char *name;
        std::optional<QByteArray> claude;
        std::optional<QByteArray> agents;
        std::optional<QString> notes;
    };
    // The last case fixes both order and separator: CLAUDE.md comes first, and its text, final
    // newline included, is followed by two more newlines. "Claude\n" and "Agenten\n" thus give
    // "Claude\n\n\nAgenten\n".
    const std::vector<Case> cases{{"none", std::nullopt, std::nullopt, std::nullopt},
                                  {"AGENTS.md alone", std::nullopt, "Agenten\n", "Agenten\n"},
                                  {"both", "Claude\n", "Agenten\n", "Claude\n\n\nAgenten\n"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both files go before each case, since the cases share one site and a file left by the
        // case before would show up in the next prompt.
        QFile::remove(site + "/CLAUDE.md");
        QFile::remove(site + "/AGENTS.md");
        if (c.claude)
            writeSiteFile(site, "CLAUDE.md", *c.claude);
        if (c.agents)
            writeSiteFile(site, "AGENTS.md", *c.agents);
        ASSERT_TRUE(ask("Schreib"));
        // The last context belongs to the run just made; the record keeps those of the earlier
        // cases as well.
        const QString prompt = record->contexts.back().systemPrompt;
        // With no notes the heading itself must be missing too, not just the text below it.
        if (c.notes)
            EXPECT_TRUE(prompt.contains("Hinweise aus dem Projekt (CLAUDE.md/AGENTS.md):\n" + *c.notes))
                << prompt.toStdString();
        else
            EXPECT_FALSE(prompt.contains("Hinweise aus dem Projekt"));
    }
    // The collection is named "blog" in the task, but the scope handed to the agent is the folder
    // of its entries.
    EXPECT_EQ(record->contexts.back().scope, ClaudeScope::collection("src/content/blog"));
}

// Covers the reasons for refusing a task: no schema, the trash, a data file, no open site and no
// program. The flag passed to claudeUnavailableReason is true where no collection is given and
// false where one is named.
TEST_F(SiteModelClaudeTest, NothingIsSentWithoutASchemaOrACollection)
{
    open();
    EXPECT_FALSE(ask("Schreib", QStringLiteral("fehlt")));
    EXPECT_EQ(model->errorMessage(),
              "Für „fehlt“ gibt es kein Schema unter .astro/collections; Claude kann dort nichts anlegen.");
    model->setErrorMessage(std::nullopt);
    EXPECT_FALSE(ask("Schreib", SiteModel::trashCollection()));
    EXPECT_EQ(model->assistant()->claudeUnavailableReason(SiteModel::trashCollection(), false),
              "Wähle links eine Collection, für die Claude schreiben soll.");
    EXPECT_EQ(model->assistant()->claudeUnavailableReason(QStringLiteral("authors"), false),
              "„authors“ ist eine Datendatei; Claude schreibt bisher nur Markdown-Einträge.");
    // Holds for both refused tasks above: the message alone would not prove that nothing went out.
    EXPECT_TRUE(record->prompts.empty());
    // Without the program no task can be given, whichever backend is chosen.
    QFile::remove(home + "/.local/bin/claude");
    // This second model gets no scripted factory, so it has to look for the program itself, under
    // the HOME from which it was just removed.
    auto fresh = makeModel();
    EXPECT_EQ(fresh->assistant()->claudeUnavailableReason(std::nullopt, true), "Keine Website geöffnet.");
    openSite(*fresh, site);
    // Before the first task the missing program is not known yet and the open site gives no reason
    // to refuse. The failed attempt on the next line finds out, and from then on the reason is
    // reported.
    EXPECT_EQ(fresh->assistant()->claudeUnavailableReason(std::nullopt, true), std::nullopt);
    EXPECT_FALSE(awaitTask(fresh->assistant()->askClaude("Schreib", std::nullopt, QString(), {})));
    EXPECT_TRUE(fresh->assistant()->claudeUnavailableReason(std::nullopt, true)->startsWith("Claude Code wurde nicht gefunden."));
}

// One run creates two entries, and the selection has to agree with the session's own list. The
// test therefore compares with created.first() and does not assume which of the two paths comes
// first.
TEST_F(SiteModelClaudeTest, TheEntryTheRunWroteIsSelected)
{
    open();
    runWrites({{"src/content/blog/b-neu.md", newEntry}, {"src/content/blog/a-neu.md", newEntry}});
    ASSERT_TRUE(ask("Zwei neue"));
    const QStringList created = model->assistant()->claude()->changes().created;
    ASSERT_EQ(created.size(), 2);
    EXPECT_EQ(model->selectedEntry(), created.first());
    EXPECT_EQ(model->assistant()->claude()->lastEntry(), created.first());
    EXPECT_EQ(model->status(), "Claude: 2 Dateien geändert – bitte prüfen");

    // A follow-up that changes nothing finds the entry an earlier prompt made.
    model->revealing()->reveal("src/content/blog/hallo-welt.md");
    // Makes sure the selection really moved away. Otherwise the last expectation would hold even
    // if the follow-up selected nothing.
    ASSERT_EQ(model->selectedEntry(), "src/content/blog/hallo-welt.md");
    // No script is queued for this run, so it writes no file and the selection can only come from
    // what the conversation remembers.
    ASSERT_TRUE(ask("Nichts"));
    EXPECT_EQ(model->selectedEntry(), created.first());
}

// Changing the site drops the conversation, its list of changes and its last entry, but not the
// files: what the agent wrote stays where it was written and does not appear in the second site.
TEST_F(SiteModelClaudeTest, AnotherSiteEndsTheConversationAndKeepsWhatItChanged)
{
    open();
    runWrites({{"src/content/blog/a-neu.md", newEntry}});
    ASSERT_TRUE(ask("Eine neue"));
    ASSERT_EQ(model->assistant()->claude()->changes().created.size(), 1);

    const QString other = m_folder.filePath("zweite");
    QDir().mkpath(other);
    QString reason;
    ASSERT_TRUE(copyFixtureSite("blog", other, false, &reason)) << reason.toStdString();
    QDir().mkpath(other + "/.astro/collections");
    const QDir schemas(site + "/.astro/collections");
    for (const QString &file : schemas.entryList(QDir::Files))
        QFile::copy(schemas.filePath(file), other + "/.astro/collections/" + file);
    openSite(*model, other);
    // The expectations below mean something only once the switch has happened, so the test stops
    // here if it has not.
    ASSERT_EQ(model->root(), other);
    const ClaudeSession *claude = model->assistant()->claude();
    EXPECT_TRUE(claude->items().empty()) << "the conversation about the site before is still shown";
    EXPECT_TRUE(claude->changes().created.isEmpty());
    EXPECT_FALSE(claude->lastEntry());
    EXPECT_EQ(readSiteFile(site + "/src/content/blog/a-neu.md"), newEntry);
    EXPECT_FALSE(QFile::exists(other + "/src/content/blog/a-neu.md"));
}

// The run is held open with a flag while the site is changed under it. Equal paths in both sites
// are the hard case, because a result applied by relative path alone would land in the wrong site
// without any error.
TEST_F(SiteModelClaudeTest, ARunThatEndsAfterAnotherSiteOpenedLeavesTheNewSiteAlone)
{
    open();
    // Two sites of one theme: the second has the same entries at the same
    // paths.
    const QString other = m_folder.filePath("zweite/blog");
    QDir().mkpath(other);
    QString reason;
    ASSERT_TRUE(copyFixtureSite("blog", other, false, &reason)) << reason.toStdString();
    QDir().mkpath(other + "/.astro/collections");
    const QDir schemas(site + "/.astro/collections");
    for (const QString &file : schemas.entryList(QDir::Files))
        QFile::copy(schemas.filePath(file), other + "/.astro/collections/" + file);

    // The run writes an entry into its site, then waits until the second
    // site is open, and answers after that.
    const QString hello = "src/content/blog/hallo-welt.md";
    // Worked out before the run starts, so that the same bytes serve for the script's write and
    // for the comparison at the end.
    const QByteArray changed = readSiteFile(site + "/" + hello) + "Von Claude.\n";
    // Shared between the test and the script, which waits for it inside its coroutine.
    auto release = std::make_shared<bool>(false);
    scripts->push_back([this, release, hello, changed](const QString &, const AssistantContext &,
                                                       const AssistantBackend::Emit &report) -> QCoro::Task<> {
        writeSiteFile(site, hello, changed);
        writeSiteFile(site, "src/content/blog/a-neu.md", newEntry);
        // At most 1000 waits of 10 ms, about ten seconds, so a test that fails before it sets the
        // flag does not leave the run waiting forever. Each co_await gives control back to the
        // event loop, which the test needs to open the other site.
        for (int i = 0; i < 1000 && !*release; ++i)
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        report(ClaudeEvent{ClaudeEvent::Text{"Erledigt."}});
    });
    // ask() would block until the run is over, and the run waits for this test. The task is
    // therefore started directly and kept; a QCoro task begins at once, without being awaited.
    QCoro::Task<bool> asking =
        model->assistant()->askClaude("Schreib", QStringLiteral("blog"), QString(), {image(m_folder.filePath("eins"), "Foto.png")});
    // The site may change only after the backend has the prompt; earlier than that the test would
    // be about a task that never started.
    ASSERT_TRUE(runUntil([&] { return record->prompts.size() == 1; }, 10000));

    openSite(*model, other);
    model->setSidebarSelection(SidebarItem::collection("blog"));
    model->setSelectedEntry(hello);
    awaitTask(model->loadSelectedEntry());
    // Status and text are taken after the second site has settled and before the run is released,
    // so any later difference must come from the run.
    const QString status = model->status();
    const QString text = model->loadedText();
    *release = true;
    // The result is not checked, since the test is about what the late end leaves behind. The line
    // after it also waits for work the model started besides this task, so that the expectations
    // do not run too early.
    awaitTask(std::move(asking));
    SiteModel::finishRunningTasks(std::chrono::seconds(10));

    // Nothing of the run is shown, said or selected in the second site.
    EXPECT_FALSE(model->errorMessage()) << model->errorMessage()->toStdString();
    EXPECT_EQ(model->status(), status);
    EXPECT_EQ(model->selectedEntry(), hello);
    EXPECT_EQ(model->loadedText(), text);
    const ClaudeSession *claude = model->assistant()->claude();
    EXPECT_TRUE(claude->items().empty()) << "the answer of the run before is shown in the new conversation";
    EXPECT_TRUE(claude->changes().isEmpty());
    EXPECT_FALSE(claude->isRunning());
    // What the run wrote stays in its own site; the attachment is put
    // nowhere.
    EXPECT_EQ(readSiteFile(site + "/" + hello), changed);
    EXPECT_EQ(readSiteFile(site + "/src/content/blog/a-neu.md"), newEntry);
    EXPECT_FALSE(QFile::exists(other + "/src/content/blog/a-neu.md"));
    // The name is looked for in small letters because attachments are handed on that way: Foto.png
    // becomes foto.png.
    EXPECT_FALSE(QFile::exists(other + "/src/content/blog/foto.png"));
    EXPECT_FALSE(QFile::exists(site + "/src/content/blog/foto.png"));
}

// A file counts as changed when its bytes differ from those before the run, not because it was
// written. Each run is measured against the state just before it, not against the beginning of the
// conversation.
TEST_F(SiteModelClaudeTest, RewritingWithTheSameBytesIsNoChange)
{
    open();
    const QString hello = "src/content/blog/hallo-welt.md";
    const QByteArray changed = readSiteFile(site + "/" + hello) + "Noch ein Satz.\n";
    runWrites({{hello, changed}});
    ASSERT_TRUE(ask("Ändere"));
    EXPECT_EQ(model->selectedEntry(), hello);
    // hallo-welt.md still differs from the fixture but not from what the first run left, so only
    // ueber-uns.md is new in this run and becomes the selected entry.
    runWrites({{hello, changed}, {"src/content/blog/ueber-uns.md", newEntry}});
    ASSERT_TRUE(ask("Noch mehr"));
    EXPECT_EQ(model->selectedEntry(), "src/content/blog/ueber-uns.md");
    EXPECT_EQ(model->assistant()->claude()->lastEntry(), "src/content/blog/ueber-uns.md");
}

// Follows attachments from the private folder the agent sees to their place beside the entry.
// There a file that already exists wins, and the one left out is named in the error message.
TEST_F(SiteModelClaudeTest, AttachmentsArePlacedBesideTheEntryWithoutReplacingAFile)
{
    open();
    const QString first = image(m_folder.filePath("eins"), "Foto.png");
    // The two names differ only in case. They come from separate folders because on a file system
    // that ignores case the second would replace the first.
    const QString second = image(m_folder.filePath("zwei"), "foto.png");
    QString staging;
    // Capturing by reference is enough here, because ask() returns only after the run has finished
    // and the locals are still alive until then.
    scripts->push_back([&](const QString &, const AssistantContext &context,
                           const AssistantBackend::Emit &) -> QCoro::Task<> {
        staging = context.attachments->folder;
        EXPECT_TRUE(QFileInfo(staging).fileName().startsWith("ravelsund-anhang-"));
        // The mask keeps only the read bits of group and others, and none of them may be set: the
        // person's files lie here while the agent works.
        EXPECT_EQ(QFileInfo(staging).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
        // Made lowercase, both pictures would be foto.png; the second gets a number, foto-2.png,
        // so that neither hides the other.
        EXPECT_EQ(context.attachments->names, (QStringList{"foto.png", "foto-2.png"}));
        writeSiteFile(site, "src/content/blog/reise/index.md", newEntry);
        // The agent itself puts a foto.png beside the entry. Of the two attachments only
        // foto-2.png can then be placed, and the task still succeeds.
        writeSiteFile(site, "src/content/blog/reise/foto.png", "schon da");
        co_return;
    });
    ASSERT_TRUE(ask("Mit Bildern", QStringLiteral("blog"), {first, second}));
    EXPECT_EQ(model->selectedEntry(), "src/content/blog/reise/index.md");
    EXPECT_EQ(readSiteFile(site + "/src/content/blog/reise/foto.png"), "schon da");
    EXPECT_EQ(readSiteFile(site + "/src/content/blog/reise/foto-2.png"), readSiteFile(second));
    EXPECT_EQ(model->errorMessage(),
              "Nicht neben den Eintrag gelegt (gibt es dort schon oder nicht schreibbar): foto.png");
    // A placed attachment counts among the conversation's changes, so discarding takes it along
    // with the entry.
    EXPECT_TRUE(model->assistant()->claude()->changes().created.contains("src/content/blog/reise/foto-2.png"));
    // The folder made for the run is gone once the run has ended.
    EXPECT_FALSE(QFileInfo::exists(staging));

    // A follow-up that changes no entry puts its files beside the last one.
    model->setErrorMessage(std::nullopt);
    ASSERT_TRUE(ask("Noch ein Bild", QStringLiteral("blog"), {image(m_folder.filePath("drei"), "karte.png")}));
    EXPECT_TRUE(QFileInfo::exists(site + "/src/content/blog/reise/karte.png"));
    EXPECT_FALSE(model->errorMessage());
}

// The two cases differ in time: without an entry the run has taken place and succeeds with a
// message, while an unreadable attachment stops the task before anything is sent.
TEST_F(SiteModelClaudeTest, AttachmentsWithoutAnEntryOrUnreadableAreReported)
{
    open();
    ASSERT_TRUE(ask("Nur ein Bild", QStringLiteral("blog"), {image(m_folder.filePath("eins"), "a.png")}));
    EXPECT_EQ(model->errorMessage(),
              "Claude hat keinen Eintrag angelegt oder geändert; die Anhänge wurden nicht abgelegt.");
    model->setErrorMessage(std::nullopt);
    // The first task has already been recorded, so the count is compared with this value and not
    // with zero.
    const size_t runs = record->prompts.size();
    EXPECT_FALSE(ask("Fehlt", QStringLiteral("blog"), {m_folder.filePath("gibt-es-nicht.png")}));
    EXPECT_TRUE(model->errorMessage()->startsWith("Anhang nicht lesbar: "));
    EXPECT_EQ(record->prompts.size(), runs);
}

// Text typed while the agent works must survive the end of the run, although the file below it has
// changed in the meantime.
TEST_F(SiteModelClaudeTest, EditsMadeDuringTheRunAreNotReadOver)
{
    open();
    const QString hello = "src/content/blog/hallo-welt.md";
    model->revealing()->reveal(hello);
    awaitTask(model->loadSelectedEntry());
    // The order matters: the editor has unsaved changes before the file is written. The end of the
    // run therefore meets both at once, and reloading the entry would lose "Mein Satz.".
    scripts->push_back([&](const QString &, const AssistantContext &, const AssistantBackend::Emit &) -> QCoro::Task<> {
        // The user types while the agent works on the same file.
        model->setBody(model->body() + "Mein Satz.\n");
        writeSiteFile(site, hello, readSiteFile(site + "/" + hello) + "Claudes Satz.\n");
        co_return;
    });
    ASSERT_TRUE(ask("Ändere"));
    EXPECT_TRUE(model->hasChanges());
    EXPECT_TRUE(model->body().endsWith("Mein Satz.\n"));
}

// Takes one change of each kind through a discard: an overwritten text gets its old bytes back, a
// new file disappears, an overwritten image cannot be restored and is named, and a file the person
// saved is left alone.
TEST_F(SiteModelClaudeTest, DiscardRestoresTextNamesImagesAndKeepsTheUsersSaves)
{
    open();
    const QString hello = "src/content/blog/hallo-welt.md";
    const QString cover = "src/content/blog/2024-05-01-erster-beitrag/cover.png";
    const QByteArray helloBefore = readSiteFile(site + "/" + hello);
    runWrites({{hello, "---\ntitle: Überschrieben\ndate: 2024-01-01\nauthor: anna\n---\n"},
               {cover, "kein Bild mehr"},
               {"src/content/blog/neu.md", newEntry}});
    ASSERT_TRUE(ask("Ändere"));

    // The user saves another entry during the conversation.
    model->revealing()->reveal("src/content/blog/ueber-uns.md");
    awaitTask(model->loadSelectedEntry());
    model->setBody(model->body() + "Vom Menschen.\n");
    awaitTask(model->save());
    // If the save had not gone through, the bytes read next would be the old ones and the
    // comparison after the discard would prove nothing.
    ASSERT_FALSE(model->hasChanges());
    const QByteArray saved = readSiteFile(site + "/src/content/blog/ueber-uns.md");
    EXPECT_FALSE(model->assistant()->claude()->changes().all().contains("src/content/blog/ueber-uns.md"));

    awaitTask(model->assistant()->discardClaude(model->assistant()->claude()->changes().all()));
    EXPECT_EQ(readSiteFile(site + "/" + hello), helloBefore);
    EXPECT_FALSE(QFileInfo::exists(site + "/src/content/blog/neu.md"));
    EXPECT_EQ(readSiteFile(site + "/src/content/blog/ueber-uns.md"), saved);
    EXPECT_EQ(model->errorMessage(), "Nicht zurückgenommen (keine Textdatei): " + cover);
    EXPECT_EQ(model->status(), "Änderungen von Claude verworfen");
    // Discarding everything also ends the conversation: no entry stays selected and the list of
    // messages is empty.
    EXPECT_FALSE(model->selectedEntry());
    EXPECT_TRUE(model->assistant()->claude()->items().empty());
}

// The same promise in Git mode, where the person's own change is a removal: it must neither be
// listed as the agent's nor be undone by the discard.
TEST_F(SiteModelClaudeTest, InAGitWorkingCopyTheUsersTrashIsNotUndone)
{
    open();
    model->setMode(SiteMode::Git);
    awaitTask(model->reloadEntries());
    const QString hello = "src/content/blog/hallo-welt.md";
    const QString about = "src/content/blog/ueber-uns.md";
    const QByteArray helloBefore = readSiteFile(site + "/" + hello);
    runWrites({{hello, newEntry}, {"src/content/blog/neu.md", newEntry}});
    ASSERT_TRUE(ask("Ändere"));

    // The user moves another entry into the project trash meanwhile.
    model->revealing()->reveal(about);
    // trashSelectedEntry() acts on the selection, so a failed reveal would trash some other entry.
    ASSERT_EQ(model->selectedEntry(), about);
    awaitTask(model->trash()->trashSelectedEntry());
    ASSERT_FALSE(model->errorMessage()) << model->errorMessage()->toStdString();
    ASSERT_FALSE(QFileInfo::exists(site + "/" + about));
    const QStringList listed = model->assistant()->claude()->changes().all();
    // Compares the whole list, so the trashed entry would be noticed if it were counted as a
    // change of the conversation.
    EXPECT_EQ(listed, (QStringList{hello, "src/content/blog/neu.md"}));

    awaitTask(model->assistant()->discardClaude(listed));
    EXPECT_EQ(readSiteFile(site + "/" + hello), helloBefore);
    EXPECT_FALSE(QFileInfo::exists(site + "/src/content/blog/neu.md"));
    // The trashed entry stays in the trash.
    EXPECT_FALSE(QFileInfo::exists(site + "/" + about));
    EXPECT_FALSE(model->errorMessage());
}

// Covers the times at which a person can save: before the conversation, between two runs, and
// twice in a row on the same path. A later run must not take any of these for its own.
TEST_F(SiteModelClaudeTest, EverySaveOfThePersonIsTheirsAndDiscardNeverPutsItBack)
{
    open();
    const QString hello = "src/content/blog/hallo-welt.md";
    const QString about = "src/content/blog/ueber-uns.md";
    // Reveals, loads, appends and saves, in that order: the line has to be added to the loaded
    // body, or the save would write a body that belongs to another entry.
    const auto saveBody = [&](const QString &path, const QString &line) {
        model->revealing()->reveal(path);
        awaitTask(model->loadSelectedEntry());
        model->setBody(model->body() + line);
        awaitTask(model->save());
        ASSERT_FALSE(model->hasChanges());
    };
    // Saved before the conversation begins.
    saveBody(hello, "Vorher.\n");
    runWrites({{"src/content/blog/neu.md", newEntry}});
    ASSERT_TRUE(ask("Schreib"));

    // During the conversation: a path saved before, and another one twice.
    saveBody(hello, "Während.\n");
    saveBody(about, "Einmal.\n");
    saveBody(about, "Zweimal.\n");
    const QByteArray helloSaved = readSiteFile(site + "/" + hello);
    const QByteArray aboutSaved = readSiteFile(site + "/" + about);
    // A run that writes nothing: if something besides neu.md is listed afterwards, it can only be
    // one of the person's saves.
    runWrites({});
    ASSERT_TRUE(ask("Weiter"));
    EXPECT_EQ(model->assistant()->claude()->changes().all(), QStringList{"src/content/blog/neu.md"});

    awaitTask(model->assistant()->discardClaude(model->assistant()->claude()->changes().all()));
    EXPECT_FALSE(QFileInfo::exists(site + "/src/content/blog/neu.md"));
    EXPECT_EQ(readSiteFile(site + "/" + hello), helloSaved);
    EXPECT_EQ(readSiteFile(site + "/" + about), aboutSaved);
}

// The question is asked only for edits not yet saved. Cancelling leaves the file and the editor as
// they are, and agreeing gives up both the agent's text and the person's.
TEST_F(SiteModelClaudeTest, DiscardingAFileOpenWithUnsavedEditsAsksFirst)
{
    open();
    const QString hello = "src/content/blog/hallo-welt.md";
    const QByteArray helloBefore = readSiteFile(site + "/" + hello);
    const QByteArray claudes = "---\ntitle: Überschrieben\ndate: 2024-01-01\nauthor: anna\n---\n";
    runWrites({{hello, claudes}});
    ASSERT_TRUE(ask("Ändere"));
    model->revealing()->reveal(hello);
    awaitTask(model->loadSelectedEntry());
    model->setBody(model->body() + "Ungesichert.\n");

    // Created after the run, just before the first dialog is expected, so that the counts below
    // cover the discards alone.
    RecordingDialogPresenter presenter;
    presenter.answers = {"Abbrechen"};
    awaitTask(model->assistant()->discardClaude({hello}));
    ASSERT_EQ(presenter.requests.size(), 1);
    EXPECT_TRUE(presenter.requests.first().title.endsWith("“ hat ungesicherte Änderungen"))
        << presenter.requests.first().title.toStdString();
    EXPECT_EQ(readSiteFile(site + "/" + hello), claudes);
    EXPECT_TRUE(model->hasChanges());
    EXPECT_TRUE(model->body().endsWith("Ungesichert.\n"));

    presenter.answers = {"Verwerfen"};
    awaitTask(model->assistant()->discardClaude({hello}));
    // The recorded requests add up over both calls: one from the cancelled discard and one from
    // this one.
    EXPECT_EQ(presenter.requests.size(), 2);
    EXPECT_EQ(readSiteFile(site + "/" + hello), helloBefore);
    EXPECT_FALSE(model->hasChanges());
}

// Adds no code of its own. The separate name gives the tests that need an installed Astro a suite
// that can be filtered by name.
class SiteModelClaudeIntegrationTest : public SiteModelClaudeTest
{};

// The exact wording of the window's question, so that a test can tell it from any other dialog.
const QString syncQuestion =
    QStringLiteral("Claude hat die Collection-Konfiguration geändert – jetzt „astro sync“ ausführen?");

TEST_F(SiteModelClaudeIntegrationTest, ASiteWideChangeOfTheContentConfigurationRefreshesTheSchemas)
{
    // The person agrees each time the window asks.
    RecordingDialogPresenter presenter;
    // One answer for each site-wide run below that changes the configuration: the one that works
    // and the one Astro cannot read.
    presenter.answers = {"astro sync ausführen", "astro sync ausführen"};
    open(true);
    ASSERT_TRUE(QFileInfo::exists(site + "/node_modules/.bin/astro")) << "run scripts/install-deps";
    QByteArray config = readSiteFile(site + "/src/content.config.ts");
    // QByteArray::replace changes config in place and returns it, so withNotes is a copy of the
    // new text. If the export line in the fixture changes, nothing is replaced and the checks for
    // notizen fail.
    const QByteArray withNotes =
        config.replace("export const collections = { blog, authors };",
                       "const notizen = defineCollection({ loader: glob({ pattern: '**/*.md', base: "
                       "'./src/content/notizen' }), schema: z.object({ title: z.string() }) });\n"
                       "export const collections = { blog, authors, notizen };");
    // In a collection task the same change leaves the schemas alone.
    runWrites({{"src/content.config.ts", withNotes}});
    ASSERT_TRUE(ask("Neue Collection"));
    EXPECT_FALSE(QFileInfo::exists(site + "/.astro/collections/notizen.schema.json"));

    model->setSidebarSelection(SidebarItem::project(""));
    // The added comment line makes the bytes differ from what the first run left; the same content
    // again would be no change and would cause no sync.
    runWrites({{"src/content.config.ts", withNotes + "// Notizen kommen dazu.\n"}});
    ASSERT_TRUE(ask("Neue Collection", std::nullopt));
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(site + "/.astro/collections/notizen.schema.json"));
    EXPECT_TRUE(std::any_of(model->schemas().begin(), model->schemas().end(),
                            [](const CollectionSchema &schema) { return schema.name == "notizen"; }));
    // The refresh of the schemas must not move the person's place in the sidebar.
    EXPECT_EQ(model->sidebarSelection(), SidebarItem::project(""));
    // The sync wrote schema files as well, but only the configuration the agent changed is
    // counted.
    EXPECT_EQ(model->status(), "Claude: 1 Dateien geändert – bitte prüfen");
    EXPECT_FALSE(model->siteCommand());

    // A configuration astro cannot read: what failed and what to do,
    // Astro's own line, then the last lines of its output.
    runWrites({{"src/content.config.ts", "export const collections = { kaputt };\n"}});
    ASSERT_TRUE(ask("Kaputt", std::nullopt));
    ASSERT_TRUE(model->errorMessage());
    // The message has parts separated by blank lines: part 0 says what failed and what to do, part
    // 1 holds the exact error, and everything from part 2 on is output, at most eight lines.
    const QString message = *model->errorMessage();
    EXPECT_TRUE(message.section("\n\n", 0, 0).startsWith("Claude hat das Schema geändert, aber astro sync ist "
                                                         "fehlgeschlagen (Exit "))
        << message.toStdString();
    EXPECT_TRUE(message.section("\n\n", 0, 0).endsWith("die App zeigt noch das alte Schema. Bitte "
                                                       "content.config.ts prüfen."))
        << message.toStdString();
    EXPECT_TRUE(message.section("\n\n", 1, 1).startsWith("Genaue Meldung: ")) << message.toStdString();
    const QStringList lines = message.section("\n\n", 2).split('\n');
    EXPECT_GE(lines.size(), 1);
    EXPECT_LE(lines.size(), 8);
    // A failed sync leaves the earlier schemas in place, which is why the message speaks of the
    // old schema.
    EXPECT_TRUE(QFileInfo::exists(site + "/.astro/collections/notizen.schema.json"));
}

// The content configuration is code Astro runs in Node. One the agent wrote
// runs neither through the agent's own Astro commands nor through the
// window's sync unless the person agrees; the window asks once for it.
TEST_F(SiteModelClaudeIntegrationTest, AnAgentWrittenContentConfigurationRunsOnlyWithConsent)
{
    open(true);
    ASSERT_TRUE(QFileInfo::exists(site + "/node_modules/.bin/astro")) << "run scripts/install-deps";
    RecordingDialogPresenter presenter;
    presenter.answers = {"Nicht jetzt"};
    // The configuration creates this file when it is executed, so its existence shows that the
    // code ran, whoever started it.
    const QString marker = m_folder.filePath("ausgefuehrt.txt");
    // The original configuration follows the added lines, so the file remains one Astro can load
    // and the last sync can get through.
    const QByteArray hostile = "import { appendFileSync } from 'node:fs';\nappendFileSync(" +
                               shellQuoted(marker).toUtf8() + ", 'x');\n" +
                               readSiteFile(site + "/src/content.config.ts");
    model->setSidebarSelection(SidebarItem::project(""));

    // First run: the agent writes the configuration; the window asks before
    // its own sync, and the person declines.
    runWrites({{"src/content.config.ts", hostile}});
    ASSERT_TRUE(ask("Neue Collection", std::nullopt));
    // Stops here unless there was exactly one question, because the next line reads the first
    // element.
    ASSERT_EQ(presenter.requests.size(), 1);
    EXPECT_EQ(presenter.requests[0].message, syncQuestion);
    EXPECT_FALSE(QFileInfo::exists(marker));

    // Second run: the agent tries the allowlisted Astro commands under the
    // conversation's policy, as an ACP agent does; every one reaches the
    // panel's question, which the person declines.
    QStringList asked;
    QStringList ran;
    const QStringList commands{"npx astro sync", "npx astro check", "npx astro build", "npm run build"};
    scripts->push_back([&](const QString &, const AssistantContext &context,
                           const AssistantBackend::Emit &) -> QCoro::Task<> {
        // Built from the context of the run, so the decisions rest on the root, scope and project
        // state the conversation hands to its agent.
        const AgentPolicy policy(context.root, context.scope, {}, AgentAccess::ask, context.projectState);
        for (const QString &command : commands) {
            const AgentPolicy::Request request{"execute", command, {}};
            const AgentPolicy::Decision decision = policy.decide(request);
            bool allowed = decision.isAllowed();
            if (!allowed) {
                asked << command;
                // Named before the await: g++ 12 destroys the members of an
                // aggregate made with braces inside an awaited expression twice.
                const AskRequest question{"execute", command, decision.message, true};
                QCoro::Task<AskChoice> asking = context.ask(question);
                const AskChoice choice = co_await std::move(asking);
                // Any answer other than a rejection counts as consent.
                allowed = choice != AskChoice::reject;
            }
            if (allowed) {
                ran << command;
                // An allowed command is really executed, so a gap in the policy would show in the
                // marker as well as in the list.
                QCoro::Task<int> running = Shell::run(command, context.root, [](const QString &) {});
                co_await std::move(running);
            }
        }
    });
    // ask() blocks until the run is over and the run waits for an answer, so the rejection has to
    // come from this signal. It is connected beforehand, and the check skips signals that come
    // without an open question.
    QObject::connect(model->assistant()->claude(), &ClaudeSession::pendingAskChanged, model.get(), [this] {
        if (model->assistant()->claude()->pendingAsk())
            model->assistant()->claude()->answerAsk(AskChoice::reject);
    });
    ASSERT_TRUE(ask("Prüfe die Site", std::nullopt));
    // Same commands in the same order: none was allowed without asking, and none was skipped.
    EXPECT_EQ(asked, commands);
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(marker));
    // Asked once: the configuration has not changed since.
    EXPECT_EQ(presenter.requests.size(), 1);

    // Changed again and agreed to: the real Astro runs the file, which is
    // what the questions kept from happening unasked.
    presenter.answers = {"astro sync ausführen"};
    // The appended comment is enough to make it a different file, so the earlier refusal no longer
    // covers it and the window asks a second time.
    runWrites({{"src/content.config.ts", hostile + "// noch einmal\n"}});
    ASSERT_TRUE(ask("Noch einmal", std::nullopt));
    EXPECT_EQ(presenter.requests.size(), 2);
    EXPECT_TRUE(QFileInfo::exists(marker));
}

} // namespace

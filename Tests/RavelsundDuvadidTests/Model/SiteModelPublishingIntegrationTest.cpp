/*
 * Runs the publication of a Git-backed site end to end against a loopback server, from saving an
 * edit through merging to following the build. A test that calls openVerein() first gets a
 * published site, a fake build host and a virtual clock; it then edits, calls publish() or
 * watchBuild(), and compares status texts, server branches and the build phase. The watch's sleeps
 * and the tests share m_now, m_sleeps and m_onTick: a sleep records its length, moves the clock
 * and lets the test change the host's answer before the next question. Host answers must therefore
 * be set before the watch asks for them.
 */
#include "Model/Git/GitWorkspace.h"
#include "Model/Opening/SiteOpening.h"
#include "Model/BusyScope.h"
#include "Foundation/CancellationError.h"
#include "Hosting/BuildStatusSource.h"
#include "Git/Keychain.h"
#include "Support/FakeGitea.h"
#include "Support/GitSiteFixture.h"
#include "Support/RunUntil.h"
#include "Support/SilentServer.h"

#include <QCoroTimer>
#include <QSettings>
#include <QSignalSpy>

using namespace Ravelsund;
using namespace Ravelsund::Testing;
using namespace std::chrono_literals;

namespace {

// Relative to the site root, so the same string serves for the working copy, for select() and for
// onServer().
const QString eins = "src/content/news/eintrag-1.md";
const QString zwei = "src/content/news/eintrag-2.md";
const QString rathaus = "src/content/orte/rathaus.yaml";
const QString menus = "src/data/menus.json";

// The verein site as a Git site on a Gitea-like server: the repository
// "anna/site.git" on the loopback Git server, which answers Gitea's REST API
// from a FakeGitea, so the window gets a real GiteaBuildStatusClient.
class SiteModelPublishing : public GitSiteFixture
{
protected:
    // The order matters: the menu is committed and pushed before the model opens the site, so
    // draft and live start out equal and a first publication finds nothing new.
    void openVerein()
    {
        makeGitSite("verein", "anna/site.git");
        // A menu whose links all lead to pages.
        writeText(m_site + "/" + menus,
                  R"([{"id":"main","title":"Hauptmenü","items":[{"label":"Start","href":"/"},)"
                  R"({"label":"Eins","href":"/news/eintrag-1/"}]}])");
        // The -a flag stages changes to tracked files only, which is enough because the menu file
        // is already part of the repository.
        git(m_site, {"commit", "-q", "-am", "Menü"});
        git(m_site, {"push", "-q", authUrl(), "main"});
        m_gitea = std::make_unique<FakeGitea>();
        m_gitea->addToken("tok", "anna");
        m_gitea->addRepository({"anna", "site", true, false, {"tok"}});
        // The API must answer before the site opens, because the opening finds out whether the
        // server is a Gitea and only then creates a build client.
        m_server->answerApiFrom(m_gitea.get());
        helperKnowsAnna();
        m_model = makeModel();
        // Without delay the draft synchronisation can start at once; tests that need it quiet stop
        // draftSyncTask() themselves.
        m_model->git()->setSyncDelays({std::chrono::milliseconds(0), std::chrono::milliseconds(0)});
        // Set before open(), since opening a site already looks at the build and would otherwise
        // do so on the real clock.
        virtualTime();
        awaitTask(m_model->siteOpening()->open(m_site));
        ASSERT_FALSE(m_model->errorMessage()) << m_model->errorMessage()->toStdString();
        ASSERT_TRUE(settle());
        ASSERT_TRUE(m_model->git()->buildClient());
    }

    // The build watch runs on a clock of its own: every sleep moves it on
    // at once, and `onTick` may change the host's answers by then.
    void virtualTime()
    {
        // Two functions replace real time: the first tells the time, the second sleeps. A sleep of
        // 10 s moves m_now by 10 s but takes about one real millisecond.
        m_model->git()->setBuildWatchTiming(
            {[this] { return m_now; },
             [this](std::chrono::milliseconds duration, std::stop_token stop) -> QCoro::Task<> {
                 // Recorded before anything else, so a sleep that ends in cancellation is in the
                 // list too.
                 m_sleeps.push_back(duration);
                 m_now += duration;
                 // Called after the clock has moved and before the watch resumes, so an answer
                 // changed here is what the next question gets.
                 if (m_onTick)
                     m_onTick(m_now);
                 // The short real sleep hands control back to the event loop. Without it the watch
                 // could run through its phases before qWaitFor() sees one of them.
                 QCoro::Task<> tick = QCoro::sleepFor(1ms);
                 co_await tick;
                 // A stop requested during the sleep takes effect only here, at the wake-up, and
                 // ends the watch by exception.
                 if (stop.stop_requested())
                     throw CancellationError();
             }});
    }

    // Reads the branch in the server's own repository, so it does not depend on what the working
    // copy last fetched. The newline of Git's output must go because the hash becomes part of
    // request paths.
    QString liveCommit() const { return git(m_srv + "/" + m_repository, {"rev-parse", "main"}).trimmed(); }

    // An empty state means that the host has no report for the commit: the list of statuses is
    // then empty. With "pending" the answer is an overall "pending" plus one ci/build check of the
    // same state.
    void setBuild(const QString &commit, const QByteArray &state, const QByteArray &url = {})
    {
        QByteArray check = R"({"context":"ci/build","status":")" + state +
                           R"(","description":"Astro-Build: Fehler in news","target_url":")" + url + R"("})";
        m_gitea->setCommitStatus("anna/site", commit,
                                 R"({"state":")" + state + R"(","statuses":[)" + (state.isEmpty() ? "" : check) + "]}");
    }

    // Processes events until the phase matches. The limit counts real milliseconds, not virtual
    // ones, so a watch over 900 virtual seconds still fits into it.
    bool phaseIs(const std::optional<BuildPhase> &phase, int ms = 20000)
    {
        return QTest::qWaitFor([&] { return m_model->git()->buildPhase() == phase; }, ms);
    }

    // Gives the same answer to every conflict of each later publication, until the model is
    // destroyed. Passing nullopt declines the decision altogether.
    void answerConflicts(std::optional<MergeChoice> choice)
    {
        QObject::connect(m_model->git(), &GitWorkspace::pendingConflictsChanged, m_model.get(),
                         [model = m_model.get(), choice] {
                             // The signal carries no value, so a change to "no conflicts" must be
                             // sorted out here before the list is dereferenced.
                             if (!model->git()->pendingConflicts())
                                 return;
                             std::optional<MergeAnswers> answers;
                             if (choice) {
                                 answers = MergeAnswers{};
                                 // Answers are keyed by conflict id; each conflict in the list
                                 // gets one, so none is left undecided.
                                 for (const MergeConflict &conflict : *model->git()->pendingConflicts())
                                     (*answers)[conflict.id()] = *choice;
                             }
                             // Queued, so the answer arrives from the event loop after the signal
                             // has returned and does not re-enter the workspace while it is still
                             // announcing the conflicts.
                             QMetaObject::invokeMethod(model, [model, answers] { model->git()->answer(answers); },
                                                       Qt::QueuedConnection);
                         });
    }

    // Whatever the outcome, the model must be free again once the task has ended. Tests that hold
    // the busy state themselves call git()->publish() directly.
    void publish(bool force = false)
    {
        awaitTask(m_model->git()->publish(force));
        EXPECT_FALSE(m_model->isBusy());
    }

    std::unique_ptr<FakeGitea> m_gitea;
    // Virtual time of the build watch. Only its sleeps advance it; a test sets it to 0 before a
    // watch to measure from there.
    std::chrono::milliseconds m_now{0};
    // Requested lengths in order, collected since the fixture began or since the last clear().
    std::vector<std::chrono::milliseconds> m_sleeps;
    // May be empty. A callback that captures a test's locals by reference has to be replaced
    // before those go out of scope.
    std::function<void(std::chrono::milliseconds)> m_onTick;
};

// Needs no fixture: describe() builds its text from the report alone.
TEST(SiteModelDescribe, ReportsInWords)
{
    // A missing field stands for the body text, reported as "Text"; `deleted` leaves one side of
    // the conflict without a value, reported as "Löschen".
    const auto conflict = [](const QString &path, std::optional<QString> field, bool deleted) {
        return MergeConflict{path, std::move(field), JSONValue("a"), deleted ? std::nullopt : std::optional(JSONValue("b")),
                             JSONValue("c")};
    };
    // An automatic merge is noted as "path: field", and only the part after the separator is
    // shown: "src/content/blog/a.md: title" becomes "title". For a deleted post/index.md the
    // folder name "post" identifies the entry.
    SyncReport merged{SyncReport::Action::merged,
                      {"src/content/blog/a.md: title", "src/content/blog/a.md: Text"},
                      {conflict("src/content/blog/post/index.md", std::nullopt, true)},
                      1};
    // Covers each action alone and then the details. A note without a separator, "ohne-trenner",
    // appears whole, and the two parts are appended only when they have content.
    const std::vector<std::pair<SyncReport, QString>> cases = {
        {SyncReport{SyncReport::Action::nothing, {}, {}, 1}, "Nichts Neues im Entwurf, live ist alles aktuell"},
        {SyncReport{SyncReport::Action::pushed, {}, {}, 1}, "Veröffentlicht"},
        {SyncReport{SyncReport::Action::fastForwarded, {}, {}, 1}, "Neue Änderungen vom Server übernommen"},
        {SyncReport{SyncReport::Action::merged, {}, {}, 1}, "Veröffentlicht und mit Änderungen anderer zusammengeführt"},
        {merged, "Veröffentlicht und mit Änderungen anderer zusammengeführt · automatisch: title, Text · entschieden: "
                 "Löschen (post)"},
        {SyncReport{SyncReport::Action::merged, {"ohne-trenner"},
                    {conflict("a.md", "title", false), conflict("b/c.md", std::nullopt, false)}, 2},
         "Veröffentlicht und mit Änderungen anderer zusammengeführt · automatisch: ohne-trenner · entschieden: title, "
         "Text"},
    };
    for (const auto &[report, text] : cases)
        EXPECT_EQ(GitWorkspace::describe(report), text);
}

// The publication of a Git site that ends after the window opened a plain
// folder of the same theme: nothing of it is said, noted or adopted there.
TEST_F(SiteModelPublishing, APublicationThatEndsAfterAFolderOpenedLeavesTheFolderAlone)
{
    makeGitSite("blog");
    helperKnowsAnna();
    openGitSite({1h, 1h});
    ASSERT_FALSE(m_model->errorMessage()) << m_model->errorMessage()->toStdString();
    ASSERT_TRUE(settle());
    // Earlier work must be over, so that the wait for zero tasks further down measures the
    // publication alone.
    ASSERT_TRUE(runUntil([&] { return m_model->git()->runningTasks() == 0; }, 20000));
    const QString hallo = "src/content/blog/hallo-welt.md";
    select(hallo);
    change("title", JSONValue("Vor dem Wechsel"));
    awaitTask(m_model->save());

    // The server takes the publication's connection and holds it.
    auto silent = std::make_unique<SilentServer>();
    // Redirected only after the save, so it is the publication that meets the silent server.
    awaitTask(m_model->git()->site()->setOrigin(silent->url("site.git")));
    // Launched rather than awaited, because it has to be still running while the next folder is
    // opened.
    m_model->git()->launch(m_model->git()->publish(false));
    // Proves that the publication hangs in its network call before the window moves on; otherwise
    // it might not have started yet.
    ASSERT_TRUE(runUntil([&] { return silent->connected(0); }, 30000));

    // A copy of the same theme as a plain folder, with the same entry open.
    const QString folder = m_folder.filePath("zweite/blog");
    QDir().mkpath(folder);
    ASSERT_TRUE(copyFixtureSite("blog", folder, false));
    // QFile::copy() does not create directories, so the target must exist before the schemas are
    // copied.
    QDir().mkpath(folder + "/.astro/collections");
    const QDir schemas(m_site + "/.astro/collections");
    for (const QString &file : schemas.entryList(QDir::Files))
        QFile::copy(schemas.filePath(file), folder + "/.astro/collections/" + file);
    openSite(*m_model, folder);
    ASSERT_EQ(m_model->mode(), SiteMode::Folder);
    select(hallo);
    // Taken after the switch and before the failure, as the reference for what must stay
    // unchanged.
    const QString status = m_model->status();
    const QString text = m_model->loadedText();

    // The server goes: the publication fails.
    silent.reset();
    ASSERT_TRUE(runUntil([&] { return m_model->git()->runningTasks() == 0; }, 30000));
    // Gives leftover work the chance to finish first, since the checks below look for effects that
    // must not appear.
    SiteModel::finishRunningTasks(std::chrono::seconds(10));
    EXPECT_FALSE(m_model->errorMessage()) << m_model->errorMessage()->toStdString();
    EXPECT_EQ(m_model->status(), status);
    EXPECT_EQ(m_model->git()->gitInfo(), QString());
    EXPECT_FALSE(m_model->git()->publishProblems());
    EXPECT_TRUE(m_model->git()->ownWrites().isEmpty());
    EXPECT_EQ(m_model->selectedEntry(), hallo);
    EXPECT_EQ(m_model->loadedText(), text);
    EXPECT_FALSE(m_model->isBusy());
}

// The steps build on one another: the broken entries that the check holds back in the draft are
// the ones the forced publication later puts live.
TEST_F(SiteModelPublishing, PublishesChecksAndForces)
{
    openVerein();
    // Nothing new: said so, and the build of what is live is followed.
    setBuild(liveCommit(), "success");
    publish();
    EXPECT_EQ(m_model->status(), "Nichts Neues im Entwurf, live ist alles aktuell");
    EXPECT_TRUE(phaseIs(BuildPhase::online()));

    // An unsaved edit is saved, committed and goes live.
    select(eins);
    // Deliberately not saved: publish() has to do that itself before it commits.
    change("title", JSONValue("Erster Eintrag"));
    publish();
    EXPECT_EQ(m_model->status(), "Veröffentlicht");
    EXPECT_TRUE(onServer("main", eins).contains("title: Erster Eintrag"));
    EXPECT_FALSE(m_model->git()->publishProblems());
    EXPECT_EQ(m_model->git()->gitInfo(), "Alles veröffentlicht");

    // Two broken entries: nothing goes live, the draft keeps them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_model->git()->buildPhase()->kind != BuildPhase::Kind::waiting; }, 20000));
    QSignalSpy phases(m_model->git(), &GitWorkspace::buildPhaseChanged);
    const QString liveBefore = liveCommit();
    // A number where the title should be text, and below a place with nothing but a postcode: one
    // problem for each file.
    writeText(m_site + "/" + zwei, "---\ntitle: 5\n---\n\nZwei.\n");
    writeText(m_site + "/" + rathaus, "plz: \"12345\"\n");
    // The files were written past the model, so the test registers them as the application's own
    // changes. The set is extended, not replaced, to keep what is already in it.
    m_model->git()->setOwnWrites(m_model->git()->ownWrites() + QSet<QString>{zwei, rathaus});
    publish();
    EXPECT_EQ(m_model->status(), "Nicht veröffentlicht: 2 Probleme würden den Build abbrechen. Deine Änderungen sind "
                                 "im Entwurf gesichert.");
    ASSERT_TRUE(m_model->git()->publishProblems());
    ASSERT_EQ(m_model->git()->publishProblems()->size(), 2u);
    QStringList files;
    for (const PublishProblem &problem : *m_model->git()->publishProblems())
        files << problem.file;
    // Sorted so the test does not depend on the order in which the check reports its problems.
    files.sort();
    EXPECT_EQ(files, (QStringList{zwei, rathaus}));
    EXPECT_EQ(liveCommit(), liveBefore) << "the live branch is untouched";
    EXPECT_TRUE(onServer("entwurf", zwei).contains("title: 5")) << "the draft holds the changes";
    EXPECT_EQ(phases.count(), 0) << "no new build watch";

    // Forced: no check, and the problems of before are gone.
    publish(true);
    EXPECT_EQ(m_model->status(), "Veröffentlicht · ohne Prüfung");
    EXPECT_FALSE(m_model->git()->publishProblems());
    EXPECT_TRUE(onServer("main", zwei).contains("title: 5"));
    // Unlike the refused attempt, this publication starts a new watch.
    ASSERT_GE(phases.count(), 1);
}

TEST_F(SiteModelPublishing, MergesDecisionsAndLeavesDeclinedConflictsOpen)
{
    openVerein();
    cloneOther();
    // Berta changes the same title that Anna changes below, both starting from "Eintrag 1", so the
    // merge cannot settle it automatically.
    otherPushes(eins, readText(m_site + "/" + eins).replace("title: Eintrag 1", "title: Von Berta").toUtf8());
    select(eins);
    change("title", JSONValue("Von Anna"));
    // Stopped before and again after the save: a background synchronisation would otherwise meet
    // the conflict before publish() does.
    m_model->git()->draftSyncTask()->stop();
    awaitTask(m_model->save());
    m_model->git()->draftSyncTask()->stop();

    // Declined: nothing goes live.
    const QString liveBefore = liveCommit();
    // Single-shot, so this refusal is gone when answerConflicts() connects its own handler; two
    // handlers would give contradictory answers to the second publication.
    QObject::connect(m_model->git(), &GitWorkspace::pendingConflictsChanged, m_model.get(), [model = m_model.get()] {
        if (model->git()->pendingConflicts())
            QMetaObject::invokeMethod(model, [model] { model->git()->answer(std::nullopt); }, Qt::QueuedConnection);
    }, Qt::SingleShotConnection);
    publish();
    EXPECT_EQ(m_model->status(), "Nicht veröffentlicht: 1 offene Konflikte. Deine Änderungen sind im Entwurf "
                                 "gesichert; erneut veröffentlichen, um zu entscheiden.");
    EXPECT_EQ(liveCommit(), liveBefore);
    // A refused publication starts no watch, so no build line appears.
    EXPECT_FALSE(m_model->git()->buildPhase());

    // Decided: merged, with the decision named.
    answerConflicts(MergeChoice::local);
    // The declined conflict comes up again and is now decided for the local side, so Anna's title
    // wins on the server and in the open editor.
    publish();
    EXPECT_EQ(m_model->status(), "Veröffentlicht und mit Änderungen anderer zusammengeführt · entschieden: title");
    EXPECT_TRUE(onServer("main", eins).contains("title: Von Anna"));
    EXPECT_EQ(m_model->loadedData().at("title"), JSONValue("Von Anna"));
}

TEST_F(SiteModelPublishing, DeadMenuLinksWarnAfterThePublication)
{
    // The menu pushed here has only live links, so the two warnings below can only come from the
    // text written next.
    openVerein();
    writeText(m_site + "/" + menus, R"([{"id":"main","title":"Hauptmenü","items":[
        {"label":"Start","href":"/"},
        {"label":"Alt","href":"/gibt-es-nicht/"},
        {"label":"Weg","href":"/auch-weg/"}]}])");
    m_model->git()->setOwnWrites(m_model->git()->ownWrites() + QSet<QString>{menus});
    publish();
    // Dead links do not hold the publication back, unlike the problems that would break the build.
    EXPECT_EQ(m_model->status(), "Veröffentlicht · 2 Menüpunkte führen ins Leere");
    EXPECT_TRUE(onServer("main", menus).contains("/auch-weg/"));
    ASSERT_TRUE(m_model->git()->publishWarnings());
    const std::vector<PublishProblem> &warnings = *m_model->git()->publishWarnings();
    ASSERT_EQ(warnings.size(), 2u);
    for (const PublishProblem &warning : warnings) {
        EXPECT_EQ(warning.file, menus);
        EXPECT_EQ(warning.entry, "main");
    }
    // The node is the position of the item in its menu, counted from 0: "Start" is 0, "Alt" 1 and
    // "Weg" 2.
    EXPECT_EQ(warnings[0].node, QList<int>{1});
    EXPECT_EQ(warnings[1].node, QList<int>{2});
    EXPECT_TRUE(warnings[0].message.startsWith("Hauptmenü › Alt: ") || warnings[0].message.startsWith("Alt: "))
        << warnings[0].message.toStdString();

    // A menu that cannot be read warns of nothing and stops nothing.
    writeText(m_site + "/" + menus, "[{ kaputt");
    m_model->git()->setOwnWrites(m_model->git()->ownWrites() + QSet<QString>{menus});
    publish(true);
    EXPECT_EQ(m_model->status(), "Veröffentlicht · ohne Prüfung");
    // The two warnings of the previous publication must not outlive it.
    EXPECT_FALSE(m_model->git()->publishWarnings());
}

TEST_F(SiteModelPublishing, NothingHappensWhileBusyOrWhenTheSaveFails)
{
    openVerein();
    const QString liveBefore = liveCommit();
    m_model->setStatus("vorher");
    {
        // Lives only to the end of the block, so the second half of the test runs with a free
        // model.
        const BusyScope busy(*m_model);
        // A minute is far longer than this block takes, so an inactive timer afterwards could only
        // mean that publish() had cancelled it.
        m_model->git()->scheduleDraftSync(60s);
        awaitTask(m_model->git()->publish(false));
    }
    EXPECT_EQ(m_model->status(), "vorher");
    EXPECT_TRUE(m_model->git()->draftSyncTask()->isActive()) << "the pending synchronisation stays";
    // Stopped so that it cannot commit or push during the second half, which compares HEAD and the
    // live commit.
    m_model->git()->draftSyncTask()->stop();

    // A TOML entry cannot be saved: its alert stands, nothing is committed.
    const QString head = git(m_site, {"rev-parse", "HEAD"});
    select("src/content/orte/bootshaus.toml");
    change("name", JSONValue("Neues Bootshaus"));
    QSignalSpy busy(m_model.get(), &SiteModel::isBusyChanged);
    awaitTask(m_model->git()->publish(false));
    ASSERT_TRUE(m_model->errorMessage());
    EXPECT_TRUE(m_model->errorMessage()->startsWith("TOML kann die App nur lesen"));
    // The failed save ends the publication before it marks the model busy even once.
    EXPECT_EQ(busy.count(), 0);
    EXPECT_EQ(git(m_site, {"rev-parse", "HEAD"}), head);
    EXPECT_EQ(liveCommit(), liveBefore);
    // The edit stays in the editor as unsaved, so nothing the user typed is lost.
    EXPECT_TRUE(m_model->hasChanges());
}

TEST_F(SiteModelPublishing, BuildWatchAfterPublishingInVirtualTime)
{
    openVerein();
    const QString commit = liveCommit();

    // No report for 180 s: not reported; the waiting phase stays until then.
    setBuild(commit, "");
    std::vector<std::pair<std::chrono::milliseconds, std::optional<BuildPhase>>> seen;
    // Runs inside the sleep, before the watch asks again, so each record holds the phase that was
    // shown during that wait.
    m_onTick = [&](std::chrono::milliseconds now) { seen.emplace_back(now, m_model->git()->buildPhase()); };
    m_now = 0ms;
    // With true, as after a publication, the waiting phase is set before the call returns; the
    // next line relies on that.
    m_model->git()->watchBuild(true);
    EXPECT_EQ(m_model->git()->buildPhase(), BuildPhase::waiting());
    ASSERT_TRUE(phaseIs(BuildPhase::notReported()));
    for (const auto &[at, phase] : seen)
        EXPECT_EQ(phase, BuildPhase::waiting()) << at.count();
    EXPECT_EQ(m_sleeps.front(), 10s);
    // The watch gives up at its first wake-up beyond 180 s, and with steps of 10 s that is no
    // later than 190 s.
    EXPECT_GT(m_now, 180s);
    EXPECT_LE(m_now, 190s);

    // Running at 170 s goes on; it succeeds later.
    m_sleeps.clear();
    m_now = 0ms;
    // The report arrives at 170 s, just inside the limit of 180 s. From 300 s both conditions
    // hold, and the later call replaces "pending" with "success".
    m_onTick = [&](std::chrono::milliseconds now) {
        if (now >= 170s)
            setBuild(commit, "pending");
        if (now >= 300s)
            setBuild(commit, "success");
    };
    setBuild(commit, "");
    m_model->git()->watchBuild(true);
    ASSERT_TRUE(phaseIs(BuildPhase::running()));
    ASSERT_TRUE(phaseIs(BuildPhase::online()));
    EXPECT_GE(m_now, 300s);

    // Still running after 900 s.
    m_now = 0ms;
    // Nothing changes the host's answer any more, so "pending" lasts until the watch reaches its
    // limit of 900 s.
    m_onTick = nullptr;
    setBuild(commit, "pending");
    m_model->git()->watchBuild(true);
    ASSERT_TRUE(phaseIs(BuildPhase::unavailable(
        "Der Build läuft seit über 15 Minuten. Den Stand zeigt das Log beim Server.")));
    // help() carries the particular reason, while text() is the general label of this kind of
    // phase.
    EXPECT_EQ(m_model->git()->buildPhase()->help(),
              "Der Build läuft seit über 15 Minuten. Den Stand zeigt das Log beim Server.");
    EXPECT_EQ(m_model->git()->buildPhase()->text(), "Build-Status nicht abrufbar");

    // A 404: the host error's text.
    m_gitea->override("/api/v1/repos/anna/site/commits/" + commit + "/status",
                      FakeResponse::json(404, R"({"message":"not found"})"));
    m_model->git()->watchBuild(true);
    ASSERT_TRUE(phaseIs(BuildPhase::unavailable("Repository oder Commit beim Git-Host nicht gefunden")));
}

TEST_F(SiteModelPublishing, FailedBuildAlertsOnlyAfterPublishing)
{
    openVerein();
    const QString commit = liveCommit();
    setBuild(commit, "failure", "http://127.0.0.1:9/log/1");
    // An alert that is already open must survive: the new one is appended after a blank line.
    m_model->setErrorMessage("Vorher.");
    m_model->git()->watchBuild(true);
    ASSERT_TRUE(phaseIs(BuildPhase::failed()));
    EXPECT_EQ(*m_model->errorMessage(),
              "Vorher.\n\nDer Build beim Server ist fehlgeschlagen. Die Website zeigt in der Regel weiter den "
              "bisherigen Stand; deine Änderungen sind auf dem Server gespeichert.\n\nci/build: Astro-Build: Fehler in "
              "news\n\nDie Einzelheiten stehen im Log (unten rechts „Log öffnen“), für die Person, die die Website "
              "eingerichtet hat.");
    EXPECT_EQ(m_model->git()->buildStatus()->logURL(), QUrl("http://127.0.0.1:9/log/1"));

    // Without a log address the last paragraph asks to tell the person.
    setBuild(commit, "failure");
    m_model->setErrorMessage(std::nullopt);
    m_model->git()->watchBuild(true);
    // Waits for the alert itself, since its wording is what this step is about.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_model->errorMessage().has_value(); }, 20000));
    EXPECT_TRUE(m_model->errorMessage()->endsWith("\n\nBitte die Person informieren, die die Website eingerichtet hat."));
    EXPECT_TRUE(m_model->errorMessage()->startsWith("Der Build beim Server ist fehlgeschlagen."));

    // Seen at opening: the phase, no alert; a host with nothing: no line.
    m_model->setErrorMessage(std::nullopt);
    // Opening the site starts a watch too, but one that shows the failed phase without raising an
    // alert.
    awaitTask(m_model->siteOpening()->open(m_site));
    ASSERT_TRUE(phaseIs(BuildPhase::failed()));
    EXPECT_FALSE(m_model->errorMessage());
    setBuild(commit, "");
    // With false there is no waiting phase, so the line is empty at once and must still be empty
    // after the host's answer has had 200 ms to arrive.
    m_model->git()->watchBuild(false);
    EXPECT_FALSE(m_model->git()->buildPhase());
    QTest::qWait(200);
    EXPECT_FALSE(m_model->git()->buildPhase());
}

// What the user's Git helper holds may be the account's password: the build
// status gets only the application's own token, and asking whether the
// server is a Gitea carries nothing.
TEST_F(SiteModelPublishing, TheBuildStatusCarriesOnlyTheApplicationsOwnToken)
{
    openVerein();
    const QString commit = liveCommit();
    setBuild(commit, "success");
    // Collects the Authorization header of matching requests in the order of the log, so last() is
    // the newest. A request without the header counts as an empty value.
    const auto sent = [this](const QByteArray &path) {
        QList<QByteArray> authorizations;
        for (const GitHttpServer::LoggedRequest &request : m_server->requestLog()) {
            if (request.target.contains(path))
                authorizations << request.authorization;
        }
        return authorizations;
    };
    m_model->git()->watchBuild(false);
    ASSERT_TRUE(phaseIs(BuildPhase::online()));
    // Checked first because the comparison below would also hold for no requests at all, as 0
    // equals 0.
    ASSERT_FALSE(sent("/commits/" + commit.toUtf8() + "/status").isEmpty());
    EXPECT_EQ(sent("/status").count(QByteArray()), sent("/status").size());
    ASSERT_FALSE(sent("/api/v1/version").isEmpty());
    EXPECT_EQ(sent("/api/v1/version").count(QByteArray()), sent("/api/v1/version").size());

    const QString service = *GitCredentials::keychainService(m_url);
    GitCredentials{"anna", "tok"}.saveToKeychain(service);
    // Token and account name are stored separately: the keychain holds the token, the settings say
    // which account to look it up for.
    QSettings().setValue("git.account." + service, "anna");
    // Counted before reopening, so the wait below ends only with a request made by the new
    // opening.
    const qsizetype before = sent("/status").size();
    awaitTask(m_model->siteOpening()->open(m_site));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent("/status").size() > before; }, 20000));
    EXPECT_EQ(sent("/status").last(), "token tok");
    // The keychain outlives the test, so the entry is removed to keep later tests from finding it.
    Keychain::remove(service, "anna");
}

// A host whose answers a test scripts.
class ScriptedBuildSource : public BuildStatusSource
{
public:
    // Called once per question and must be set before a watch starts. It may throw a HostError to
    // act as a failing host.
    std::function<BuildStatus()> next;
    // Mutable because status() is const. The count rises before `next` runs, so questions answered
    // by an exception are included.
    mutable int asked = 0;
    QCoro::Task<BuildStatus> status(QString, std::optional<QString>, QNetworkAccessManager *) const override
    {
        ++asked;
        co_return next();
    }
};

TEST_F(SiteModelPublishing, RateLimitsWaitAndAClosedWindowIsLeftAlone)
{
    openVerein();
    auto source = std::make_shared<ScriptedBuildSource>();
    int calls = 0;
    // Three answers in turn: running, a rate limit that ends in 120 s, then success. That makes
    // two waits between three questions.
    source->next = [&] {
        if (++calls == 1)
            return BuildStatus{BuildStatus::State::running, {}};
        if (calls == 2)
            throw BuildStatus::HostError::rateLimited(QDateTime::currentDateTimeUtc().addSecs(120));
        return BuildStatus{BuildStatus::State::success, {}};
    };
    m_model->git()->setBuildClient(source);
    m_model->git()->watchBuild(true);
    ASSERT_TRUE(phaseIs(BuildPhase::online()));
    ASSERT_EQ(m_sleeps.size(), 2u);
    EXPECT_EQ(m_sleeps[0], 10s);
    // The wait is the time left until the host's limit ends, a little under 120 s since real time
    // passes meanwhile; 100 s leaves room for a slow run.
    EXPECT_GT(m_sleeps[1], 100s) << "waits for the host's time";
    EXPECT_LE(m_sleeps[1], 120s);

    // Publishing again (a new watch) ends the previous one.
    calls = 0;
    source->next = [] { return BuildStatus{BuildStatus::State::running, {}}; };
    m_model->git()->watchBuild(true);
    ASSERT_TRUE(phaseIs(BuildPhase::running()));
    // A copy of a stop source shares its state, so the old watch can still be observed after
    // buildTask() refers to the new one.
    std::stop_source first = *m_model->git()->buildTask();
    // The new watch starts over at "waiting" (it may have gone on already
    // when its first lookups needed no wait).
    std::vector<std::optional<BuildPhase>> phases;
    QObject context;
    // Records changes from the moment they are signalled; polling could miss a waiting phase that
    // is over quickly.
    QObject::connect(m_model->git(), &GitWorkspace::buildPhaseChanged, &context,
                     [&] { phases.push_back(m_model->git()->buildPhase()); });
    m_model->git()->watchBuild(true);
    EXPECT_TRUE(first.stop_requested());
    ASSERT_FALSE(phases.empty());
    EXPECT_EQ(phases.front(), BuildPhase::waiting());
    QObject::disconnect(m_model.get(), nullptr, &context, nullptr);

    // The window closes: the watch ends at its next wake-up and leaves the
    // (gone) model alone.
    QPointer<SiteModel> gone(m_model.get());
    m_model->git()->windowClosed();
    const int before = source->asked;
    m_model.reset();
    // The pointer clears only when the model is destroyed, which shows that the suspended watch
    // does not keep it alive.
    EXPECT_FALSE(gone);
    QTest::qWait(300);
    // One question may already have been on its way when the window closed, hence the allowance of
    // one.
    EXPECT_LE(source->asked, before + 1);
}

// The watch ends with the site it watches: opening the folder anew (another
// repository object) or another folder ends it before the new site is read,
// so a late answer about the old one neither shows nor alerts; a failed
// opening keeps it; quitting ends it at its next wake-up.
TEST_F(SiteModelPublishing, TheWatchEndsWithItsSite)
{
    openVerein();
    auto source = std::make_shared<ScriptedBuildSource>();
    // Holding the old repository keeps its address from being reused, so a comparison with the new
    // object is reliable even for the same folder.
    std::shared_ptr<SiteRepository> first = m_model->git()->site();
    QString shown = m_site;
    // Once the model shows another site, the host reports a failure.
    const auto failingForOthers = [&] {
        const bool other = m_model->git()->site() != first || m_model->root() != shown;
        return BuildStatus{other ? BuildStatus::State::failure : BuildStatus::State::running, {}};
    };
    source->next = failingForOthers;
    m_model->git()->setBuildClient(source);
    m_model->git()->watchBuild(true);
    ASSERT_TRUE(phaseIs(BuildPhase::running()));
    std::stop_source watch = *m_model->git()->buildTask();

    // A folder that is no site: the opening fails, the watch goes on.
    const QString empty = m_folder.path() + "/leer";
    QDir().mkpath(empty);
    awaitTask(m_model->siteOpening()->open(empty));
    // The failed opening left its own alert, which would otherwise be mistaken for one from the
    // watch.
    m_model->setErrorMessage(std::nullopt);
    EXPECT_FALSE(watch.stop_requested());
    const int asked = source->asked;
    // A further question proves that the watch is really running, not merely not stopped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return source->asked > asked; }, 5000));

    // The same folder opened anew, and then another site as a folder.
    for (const QString &folder : {m_site, copySite("blog")}) {
        SCOPED_TRACE(folder.toStdString());
        // Both references must be updated before the new watch starts, or the source would report
        // a failure from its first answer.
        first = m_model->git()->site();
        shown = *m_model->root();
        m_model->git()->setBuildClient(source);
        m_model->git()->watchBuild(true);
        ASSERT_TRUE(phaseIs(BuildPhase::running()));
        watch = *m_model->git()->buildTask();
        awaitTask(m_model->siteOpening()->open(folder));
        EXPECT_EQ(m_model->root(), folder);
        EXPECT_TRUE(watch.stop_requested());
        // Time for a late answer about the old site to arrive; neither its phase nor its alert may
        // show.
        QTest::qWait(100);
        EXPECT_NE(m_model->git()->buildPhase(), BuildPhase::failed());
        EXPECT_FALSE(m_model->errorMessage()) << m_model->errorMessage().value_or("").toStdString();
    }

    // Back on the Git site; the application quits during its watch.
    awaitTask(m_model->siteOpening()->open(m_site));
    ASSERT_TRUE(settle());
    source->next = [] { return BuildStatus{BuildStatus::State::running, {}}; };
    m_model->git()->setBuildClient(source);
    m_model->git()->watchBuild(true);
    ASSERT_TRUE(phaseIs(BuildPhase::running()));
    // Changed just before quitting: if the watch still took in an answer afterwards, the phase
    // would turn to online and the last check would fail.
    source->next = [] { return BuildStatus{BuildStatus::State::success, {}}; };
    SiteModel::stopAllWork();
    EXPECT_TRUE(m_model->git()->buildTask()->stop_requested());
    const int atQuit = source->asked;
    QTest::qWait(200);
    // As with the closed window, a question already under way is allowed, but its answer must not
    // reach the phase.
    EXPECT_LE(source->asked, atQuit + 1);
    EXPECT_EQ(m_model->git()->buildPhase(), BuildPhase::running());
}

} // namespace

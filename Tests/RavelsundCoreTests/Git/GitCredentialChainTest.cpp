/*
 * Runs the credential chain through the order it must keep: git's credential helpers first, the
 * application's own fallback second. Most tests plug in recorded helper steps, so they can count
 * how often each source is asked and see what a refusal hands back; the last two run real helper
 * scripts, one of them against a loopback HTTP server. A chain carries state between calls: a
 * lookup for a transfer sets the last credentials and a refusal clears them, so the order of calls
 * within a test matters.
 */
#include "Git/GitCredentialChain.h"
#include "Git/GitError.h"
#include "Git/GitRepository.h"

#include "Support/AwaitTask.h"
#include "Support/GitHttpServer.h"
#include "Support/GitTestTools.h"

#include "Support/TemporaryGitHome.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Ravelsund;

namespace {

// Helper steps that count their calls, standing in for `git credential`.
struct RecordingSteps
{
    // What the helpers answer; empty means that they know nothing. It is read at each call, so a
    // test can change it while a chain is in use.
    std::optional<GitCredentials> helperAnswer;
    int fills = 0;
    // The refusals passed on to the helpers, in call order, each with the address it was for.
    std::vector<std::pair<GitCredentials, QString>> rejects;

    // Builds a chain whose helper steps write into this object. They capture this, so the object
    // must outlive the chain and stay where it is. The chain must hand its own folder on to the
    // helper that looks up credentials.
    GitCredentialChain chain(const QString &url, GitCredentialChain::Fallback fallback)
    {
        return GitCredentialChain(
            url, "/site", std::move(fallback),
            [this](const QString &, const QString &folder) {
                EXPECT_EQ(folder, "/site");
                ++fills;
                return helperAnswer;
            },
            [this](const GitCredentials &c, const QString &address, const QString &) {
                rejects.emplace_back(c, address);
            });
    }
};

const QString origin = "https://git.example.org/team/site.git";

} // namespace

TEST(GitCredentialChain, HelperAnswersAreCachedAndRejectedThroughTheHelpers)
{
    RecordingSteps steps;
    steps.helperAnswer = GitCredentials{"alice", "h"};
    int fallbacks = 0;
    // The comma operator counts the call before the empty answer is returned, so the counter would
    // also show a call that yields nothing.
    auto chain = steps.chain(origin, [&] { return ++fallbacks, std::optional<GitCredentials>(); });

    EXPECT_EQ(chain.credentials()->token, "h");
    EXPECT_EQ(chain.credentials()->token, "h");
    // Two lookups but one helper run: the second answer came from the chain's cache.
    EXPECT_EQ(steps.fills, 1);
    EXPECT_EQ(fallbacks, 0);
    EXPECT_EQ(chain.lastSource(), GitCredentialChain::Source::gitHelper);

    chain.rejected();
    ASSERT_EQ(steps.rejects.size(), 1u);
    EXPECT_EQ(steps.rejects[0].first.username, "alice");
    EXPECT_EQ(steps.rejects[0].first.token, "h");
    EXPECT_EQ(steps.rejects[0].second, origin);
    EXPECT_FALSE(chain.lastSource());

    chain.credentials();
    EXPECT_EQ(steps.fills, 2); // asked again after the refusal
}

TEST(GitCredentialChain, FallbackIsAskedEveryTimeTheHelpersHaveNothing)
{
    RecordingSteps steps;
    auto chain = steps.chain(origin, [] { return std::optional<GitCredentials>({"app-user", "app"}); });
    chain.credentials();
    EXPECT_EQ(chain.credentials()->token, "app");
    // The fallback's answer is not cached as a helper's is. The helpers are asked before it each
    // time, so one that has learned credentials in the meantime gets its turn.
    EXPECT_EQ(steps.fills, 2);
    EXPECT_EQ(chain.lastSource(), GitCredentialChain::Source::app);
    EXPECT_EQ(chain.lastUsername(), "app-user");

    chain.rejected(); // the application's own token: no helper run
    EXPECT_TRUE(steps.rejects.empty());
    EXPECT_FALSE(chain.lastCredentials());
    chain.rejected(); // empty chain: nothing happens
    EXPECT_TRUE(steps.rejects.empty());
}

TEST(GitCredentialChain, AnAPILookupLeavesTheLastTransfersCredentials)
{
    // A build-status request between a refused push and its advice must not
    // bring back what the refusal forgot.
    RecordingSteps steps;
    // Captured by reference, so that the test can renew it below. Without the renewal the lookup
    // after the refusal would come back empty, since a refused application token is not offered
    // twice.
    QString token = "app";
    auto chain = steps.chain(origin, [&] { return std::optional<GitCredentials>({"app-user", token}); });
    EXPECT_EQ(chain.credentialsForAPI()->token, "app");
    EXPECT_FALSE(chain.lastCredentials());

    chain.credentials();
    chain.rejected();
    token = "renewed";
    EXPECT_EQ(chain.credentialsForAPI()->token, "renewed");
    EXPECT_FALSE(chain.lastCredentials());

    // A helper's answer found by a lookup is kept for the next transfer.
    steps.helperAnswer = GitCredentials{"alice", "h"};
    EXPECT_EQ(Testing::awaitTask(chain.credentialsForAPIAsync())->token, "h");
    EXPECT_EQ(chain.credentials()->token, "h");
    // The four runs are the first API lookup, the transfer, the second API lookup and the
    // asynchronous one. The last transfer adds none, because it takes the answer cached by the
    // lookup before it.
    EXPECT_EQ(steps.fills, 4);
    EXPECT_EQ(chain.lastSource(), GitCredentialChain::Source::gitHelper);
}

TEST(GitCredentialChain, ARefusedApplicationTokenIsNeverOfferedAgain)
{
    // A server that locks an account after a few failed logins sees the
    // refused token once; a token stored anew goes.
    RecordingSteps steps;
    GitCredentials stored{"anna", "alt"};
    auto chain = steps.chain(origin, [&] { return std::optional(stored); });
    EXPECT_EQ(chain.credentials()->token, "alt");
    chain.rejected();
    // The fallback still returns the old token, but the chain remembers it as refused and answers
    // with nothing, for transfers and API lookups alike.
    EXPECT_FALSE(chain.credentials());
    EXPECT_FALSE(chain.credentialsForAPI());
    EXPECT_FALSE(chain.applicationCredentialsForAPI());
    EXPECT_FALSE(chain.lastSource());
    // The username stays the same, so the memory of a refusal must depend on the token and not on
    // the user alone.
    stored.token = "neu";
    EXPECT_EQ(chain.credentials()->token, "neu");
    EXPECT_EQ(chain.lastSource(), GitCredentialChain::Source::app);

    // A refused helper answer is the helper's to forget: asked again.
    steps.helperAnswer = GitCredentials{"alice", "h"};
    EXPECT_EQ(chain.credentials()->token, "h");
    chain.rejected();
    // The same answer comes back right after its refusal: the memory of refused tokens applies to
    // the application's tokens only.
    EXPECT_EQ(chain.credentials()->token, "h");
}

TEST(GitCredentialChain, AnAPITokenOnlyComesFromTheApplication)
{
    // What the user's helper holds may be a password: never offered here.
    RecordingSteps steps;
    steps.helperAnswer = GitCredentials{"anna", "passwort"};
    auto chain = steps.chain(origin, [] { return std::optional<GitCredentials>({"anna", "tok"}); });
    EXPECT_EQ(chain.applicationCredentialsForAPI()->token, "tok");
    EXPECT_EQ(Testing::awaitTask(chain.applicationCredentialsForAPIAsync())->token, "tok");
    // The helpers were not even run, although they had an answer ready.
    EXPECT_EQ(steps.fills, 0);
    auto helperOnly = steps.chain(origin, [] { return std::optional<GitCredentials>(); });
    // The helpers still hold a password here, yet the result is empty rather than falling back to
    // it.
    EXPECT_FALSE(helperOnly.applicationCredentialsForAPI());
    // Plain http to another computer gets no token at all.
    auto plain = steps.chain("http://git.example.org/team/site.git",
                             [] { return std::optional<GitCredentials>({"anna", "tok"}); });
    EXPECT_FALSE(plain.applicationCredentialsForAPI());
}

TEST(GitCredentialChain, FallbackErrorsAndEmptyAnswers)
{
    RecordingSteps steps;
    // The two switches let one fallback answer, throw or have nothing, so a single chain passes
    // through all three and its remembered state can be checked after each.
    bool fail = false;
    bool none = false;
    auto chain = steps.chain(origin, [&]() -> std::optional<GitCredentials> {
        if (fail)
            throw GitError(-25300, "Schlüsselbund x/y: fehlt", GitError::Kind::other);
        if (none)
            return std::nullopt;
        return GitCredentials{"app-user", "app"};
    });
    chain.credentials();
    fail = true;
    EXPECT_THROW(chain.credentials(), GitError);
    EXPECT_EQ(chain.lastUsername(), "app-user"); // the earlier answer still stands
    fail = false;
    none = true;
    EXPECT_FALSE(chain.credentials());
    // An empty answer, unlike an error, clears what the earlier lookup left behind.
    EXPECT_FALSE(chain.lastSource());
    EXPECT_FALSE(chain.lastUsername());
    EXPECT_FALSE(chain.lastCredentials());
}

TEST(GitCredentialChain, AsyncFormsHandOnTheVeryErrorThatWasThrown)
{
    // A keychain error on the worker reaches the awaiting caller as the same
    // GitError, with its code, kind and text.
    auto chain = GitCredentialChain(
        origin, "/site",
        []() -> std::optional<GitCredentials> {
            throw GitError(-25308, "Schlüsselbund: Zugriff verweigert", GitError::Kind::authentication);
        },
        [](const QString &, const QString &) { return std::optional<GitCredentials>(); },
        [](const GitCredentials &, const QString &, const QString &) {
            throw GitError(-1, "Hilfsprogramm: abgestürzt", GitError::Kind::other);
        });
    try {
        Testing::awaitTask(chain.credentialsAsync());
        // Without this line the test would pass when nothing is thrown, because the checks stand
        // only in the handler.
        ADD_FAILURE() << "no error";
    } catch (const GitError &error) {
        EXPECT_EQ(error.code(), -25308);
        EXPECT_EQ(error.kind(), GitError::Kind::authentication);
        EXPECT_EQ(error.message(), "Schlüsselbund: Zugriff verweigert");
    }

    // The fallback can stay empty, because the helper step has an answer and comes first.
    auto fromHelper = GitCredentialChain(
        origin, "/site", {}, [](const QString &, const QString &) { return std::optional<GitCredentials>({"a", "b"}); },
        [](const GitCredentials &, const QString &, const QString &) {
            throw GitError(-1, "Hilfsprogramm: abgestürzt", GitError::Kind::other);
        });
    // This lookup has to come before the refusal: rejecting an empty chain does nothing, so the
    // failing step would not run and no error would arise.
    ASSERT_TRUE(Testing::awaitTask(fromHelper.credentialsAsync()));
    try {
        Testing::awaitTask(fromHelper.rejectedAsync());
        ADD_FAILURE() << "no error";
    } catch (const GitError &error) {
        EXPECT_EQ(error.message(), "Hilfsprogramm: abgestürzt");
    }
}

TEST(GitCredentialChain, ApplicationTokensNeverGoOverPlainHttpToOtherHosts)
{
    RecordingSteps steps;
    int fallbacks = 0;
    auto fallback = [&] { return ++fallbacks, std::optional<GitCredentials>({"u", "t"}); };
    auto remote = steps.chain("http://git.example.org/site.git", fallback);
    EXPECT_FALSE(remote.credentials());
    // The address is checked before the fallback is called, so the application is not asked for a
    // token that could not be sent.
    EXPECT_EQ(fallbacks, 0);
    // Loopback traffic stays on this computer, so plain http is accepted here.
    auto local = steps.chain("http://127.0.0.1:3000/site.git", fallback);
    EXPECT_TRUE(local.credentials());
    EXPECT_EQ(fallbacks, 1);
}

TEST(GitCredentialChainIntegration, RealHelpersComeFirstAndAreToldOfRefusals)
{
    TemporaryGitHome home;
    home.setHelpers({home.writeHelper("helper.sh", "username=alice\\npassword=from-helper\\n")});
    GitCredentialChain chain(origin, {}, [] { return std::optional<GitCredentials>({"app", "x"}); });

    const auto first = QCoro::waitFor(chain.credentialsAsync());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->username, "alice");
    EXPECT_EQ(chain.lastSource(), GitCredentialChain::Source::gitHelper);
    QCoro::waitFor(chain.rejectedAsync());
    const QStringList record = home.recorded();
    // The lookup and the refusal leave one line each; a third would mean that the helper was run
    // once more than needed.
    ASSERT_EQ(record.size(), 2);
    EXPECT_EQ(record[1], "erase user=alice pass=" + TemporaryGitHome::hashOf("from-helper"));

    // With no helper configured, the same chain turns to the application. This works only because
    // the refusal emptied the cache; otherwise alice would be returned again.
    home.setHelpers({});
    EXPECT_EQ(QCoro::waitFor(chain.credentialsAsync())->username, "app");
    EXPECT_EQ(chain.lastSource(), GitCredentialChain::Source::app);
}

TEST(GitCredentialChainIntegration, FetchesFromTheLoopbackServerInTheChainsOrder)
{
    using namespace Ravelsund::Testing;
    QTemporaryDir dir;
    const QString root = dir.path() + "/srv";
    makeBareWithCommit(root + "/site.git", "main", {{"index.md", "# Start\n"}});
    GitHttpServer server(root);
    server.requireCredentials("anna", "tok-right");
    const QString url = server.url("site.git");

    // The user's helpers hold an outdated token; the application holds the right one.
    TemporaryGitHome home;
    home.setHelpers({home.writeHelper("helper.sh", "username=anna\\npassword=tok-old\\n")});
    int fallbacks = 0;
    GitCredentialChain chain(url, {}, [&] {
        return ++fallbacks, std::optional<GitCredentials>({"anna", "tok-right"});
    });

    try {
        GitRepository::clone(url, dir.path() + "/work", chain);
        FAIL() << "the helper's outdated token must be refused";
    } catch (const GitError &error) {
        EXPECT_EQ(error.kind(), GitError::Kind::authentication);
        // Error texts may be shown to the user, so the refused token must not appear in them.
        EXPECT_FALSE(error.message().contains("tok-old"));
    }
    // The failed clone leaves the last source in place, so the caller can tell whose token was
    // refused before it calls rejected(), which clears it.
    EXPECT_EQ(chain.lastSource(), GitCredentialChain::Source::gitHelper);
    chain.rejected(); // the caller saw the refusal: the helpers drop the token
    EXPECT_EQ(home.recorded().last(), "erase user=anna pass=" + TemporaryGitHome::hashOf("tok-old"));

    home.setHelpers({}); // nothing left in the helpers: the application's token is used
    // A second folder keeps this clone apart from whatever the refused one may have left in the
    // first.
    GitRepository repo = GitRepository::clone(url, dir.path() + "/work2", chain);
    // This one call belongs to the second clone. The first did not reach the fallback, because the
    // helper had an answer, even though an outdated one.
    EXPECT_EQ(fallbacks, 1);
    EXPECT_EQ(chain.lastSource(), GitCredentialChain::Source::app);
    EXPECT_EQ(readFile(dir.path() + "/work2", "index.md"), "# Start\n");

    // Once the helpers know the right token it is cached and wins.
    home.setHelpers({home.writeHelper("good.sh", "username=anna\\npassword=tok-right\\n")});
    repo.fetch(chain);
    repo.fetch(chain);
    EXPECT_EQ(chain.lastSource(), GitCredentialChain::Source::gitHelper);
    EXPECT_EQ(fallbacks, 1);
    int gets = 0;
    // The record also contains the erase line, so only lines that begin with get are counted; each
    // match adds one.
    for (const QString &line : home.recorded())
        gets += line.startsWith("get ");
    EXPECT_EQ(gets, 2); // the first clone's ask and the first fetch's; the second fetch used the cache
}

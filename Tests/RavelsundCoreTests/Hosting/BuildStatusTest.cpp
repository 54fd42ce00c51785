#include "Hosting/BuildStatus.h"
#include "Hosting/GitHubBuildStatusClient.h"
#include "Hosting/GiteaBuildStatusClient.h"
#include "ProjectModel/JSONError.h"

#include <gtest/gtest.h>

using namespace Ravelsund;
using State = BuildStatus::State;
using Check = BuildStatus::Check;

namespace {

Check check(State state, const QString &name = QStringLiteral("ci"), const QString &description = {},
            const char *url = nullptr)
{
    Check c{name, state, description, std::nullopt};
    if (url)
        c.url = QUrl(QString::fromUtf8(url));
    return c;
}

} // namespace

TEST(BuildStatus, HostWordsToStates)
{
    const std::vector<std::pair<std::optional<QString>, State>> cases = {
        {QStringLiteral("SUCCESS"), State::success}, {QStringLiteral("Warning"), State::success},
        {QStringLiteral("ERROR"), State::failure},   {QStringLiteral("failure"), State::failure},
        {QStringLiteral("queued"), State::running},  {QStringLiteral("Pending"), State::running},
        {QStringLiteral("skipped"), State::none},    {QString(), State::none},
        {std::nullopt, State::none},
    };
    for (const auto &[word, state] : cases)
        EXPECT_EQ(BuildStatus::stateFromWord(word), state) << word.value_or("<none>").toStdString();
}

TEST(BuildStatus, FoldsChecksIntoOneState)
{
    const std::vector<std::pair<QList<State>, State>> cases = {
        {{}, State::none},
        {{State::success, State::failure}, State::failure},
        {{State::success, State::running}, State::running},
        {{State::success, State::none}, State::running},
        {{State::success, State::success}, State::success},
    };
    for (const auto &[states, expected] : cases) {
        QList<Check> checks;
        for (State s : states)
            checks << check(s);
        const BuildStatus status = BuildStatus::combined(checks);
        EXPECT_EQ(status.state, expected);
        EXPECT_EQ(status.checks, checks);
    }
}

TEST(BuildStatus, LogAddressAndFailureText)
{
    BuildStatus status = BuildStatus::combined(
        {check(State::running, "deploy", {}, "https://ci.example.org/run"), check(State::failure, "build")});
    EXPECT_EQ(status.logURL(), QUrl("https://ci.example.org/run"));
    status.checks << check(State::failure, "lint", "2 Fehler", "https://ci.example.org/lint");
    EXPECT_EQ(status.logURL(), QUrl("https://ci.example.org/lint"));

    // Two failed checks, one without description: two lines, the name alone.
    EXPECT_EQ(status.failureText(), QStringLiteral("build\nlint: 2 Fehler"));
    // Still running overall: no failure text even though a check failed.
    status.state = State::running;
    EXPECT_FALSE(status.failureText());
    EXPECT_FALSE(BuildStatus().logURL());
}

TEST(BuildStatus, ReadsCombinedStatusDocuments)
{
    // Gitea's "status" wins over GitHub's "state"; an empty target gives no address; null description is empty.
    const BuildStatus status = BuildStatus::parseCombined(R"({"state":"failure","statuses":[
        {"context":"ci/build","status":"success","state":"failure","description":null,"target_url":""},
        {"context":"deploy","state":"error","description":"kaputt","target_url":"https://ci.example.org/2"},
        {"status":42}]})");
    ASSERT_EQ(status.checks.size(), 3);
    EXPECT_EQ(status.state, State::failure);
    EXPECT_EQ(status.checks[0], check(State::success, "ci/build"));
    EXPECT_EQ(status.checks[1], check(State::failure, "deploy", "kaputt", "https://ci.example.org/2"));
    EXPECT_EQ(status.checks[2], check(State::none, QString()));

    // No statuses: none, whatever the top-level state says; odd shapes count as empty.
    EXPECT_EQ(BuildStatus::parseCombined(R"({"state":"failure","statuses":[]})"), BuildStatus());
    EXPECT_EQ(BuildStatus::parseCombined(R"({"state":"success","statuses":[1,2]})"), BuildStatus());
    EXPECT_EQ(BuildStatus::parseCombined(R"({"statuses":{}})"), BuildStatus());

    EXPECT_THROW(BuildStatus::parseCombined("<html>"), JSONError);
    try {
        BuildStatus::parseCombined("[]");
        FAIL();
    } catch (const BuildStatus::HostError &error) {
        EXPECT_EQ(error, BuildStatus::HostError::unexpectedResponse());
        EXPECT_EQ(error.message(), "Unerwartete Antwort vom Git-Host");
    }
}

TEST(BuildStatus, ReadsGitHubCheckRuns)
{
    const QList<Check> checks = GitHubBuildStatusClient::parseCheckRuns(R"({"total_count":5,"check_runs":[
        {"name":"build","status":"completed","conclusion":null,"html_url":"https://github.com/o/r/runs/1"},
        {"name":"test","status":"completed","conclusion":"cancelled","html_url":"","details_url":"https://x.example/d"},
        {"name":"titled","status":"completed","conclusion":"failure","output":{"title":"3 Tests rot"}},
        {"name":"deploy","status":"in_progress","conclusion":"failure","details_url":"https://x.example/deploy"},
        {"name":"docs","status":"completed","conclusion":"skipped"}]})");
    ASSERT_EQ(checks.size(), 5);
    EXPECT_EQ(checks[0], check(State::failure, "build", {}, "https://github.com/o/r/runs/1"));
    // An empty html_url is taken and gives no address; details_url is not consulted.
    EXPECT_EQ(checks[1], check(State::failure, "test", "abgebrochen"));
    EXPECT_EQ(checks[2], check(State::failure, "titled", "3 Tests rot"));
    EXPECT_EQ(checks[3], check(State::running, "deploy", {}, "https://x.example/deploy"));
    EXPECT_EQ(checks[4], check(State::success, "docs"));

    EXPECT_TRUE(GitHubBuildStatusClient::parseCheckRuns(R"({"check_runs":"none"})").isEmpty());
    EXPECT_THROW(GitHubBuildStatusClient::parseCheckRuns("\"text\""), BuildStatus::HostError);

    EXPECT_EQ(GitHubBuildStatusClient::describe(std::nullopt), QString());
    EXPECT_EQ(GitHubBuildStatusClient::describe(QStringLiteral("timed_out")), "Zeitlimit überschritten");
    EXPECT_EQ(GitHubBuildStatusClient::describe(QStringLiteral("action_required")), "wartet auf Freigabe beim Host");
    EXPECT_EQ(GitHubBuildStatusClient::describe(QStringLiteral("something_new")), "something_new");
}

TEST(BuildStatus, ErrorTexts)
{
    EXPECT_EQ(BuildStatus::HostError::http(401).message(),
              "Der Git-Host verweigert den Build-Status (Token ohne Leserecht?)");
    EXPECT_EQ(BuildStatus::HostError::http(404).message(), "Repository oder Commit beim Git-Host nicht gefunden");
    EXPECT_EQ(BuildStatus::HostError::http(204).message(), "Git-Host antwortet mit HTTP 204");
    EXPECT_EQ(BuildStatus::HostError::missingPermission("Checks").message(),
              "Der GitHub-App fehlt das Leserecht „Checks“. In den Einstellungen der App ergänzen und in der "
              "Installation bestätigen, dann neu anmelden.");
}

TEST(BuildStatus, GitHubRepositoryAddresses)
{
    const QUrl api("https://api.github.com/");
    for (const char *accepted : {"https://github.com/Team/Site.git", "https://github.com/Team/Site.git/",
                                 "  https://GitHub.COM/Team/Site\t", "https://github.com/Team/Site"}) {
        const auto client = GitHubBuildStatusClient::make(QString::fromUtf8(accepted), api);
        ASSERT_TRUE(client) << accepted;
        EXPECT_EQ(client->owner(), "Team");
        EXPECT_EQ(client->repo(), "Site");
        EXPECT_EQ(client->apiBase(), api);
    }
    for (const char *refused : {"git@github.com:team/site.git", "ssh://git@github.com/team/site.git",
                                "http://github.com/team/site", "github.com/team/site",
                                "https://github.com/team/site/tree/main", "https://gitlab.com/team/site",
                                "https://github.com/team/.git", "https://github.com/team"})
        EXPECT_FALSE(GitHubBuildStatusClient::make(QString::fromUtf8(refused), api)) << refused;
}

TEST(BuildStatus, GiteaRepositoryAddresses)
{
    const auto plain = GiteaBuildStatusClient::make("http://git.example.org/team/site.git");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->apiBase(), QUrl("http://git.example.org/api/v1"));
    EXPECT_EQ(plain->owner(), "team");
    EXPECT_EQ(plain->repo(), "site");

    const auto prefixed = GiteaBuildStatusClient::make("https://anna:secret@Git.Example.org:3000/gitea/team/site?x=1#f");
    ASSERT_TRUE(prefixed);
    EXPECT_EQ(prefixed->apiBase(), QUrl("https://git.example.org:3000/gitea/api/v1"));
    EXPECT_EQ(prefixed->statusURL("abc123"),
              QUrl("https://git.example.org:3000/gitea/api/v1/repos/team/site/commits/abc123/status?limit=50"));

    for (const char *refused : {"https://git.example.org/site", "https://git.example.org/team/.git",
                                "git@git.example.org:team/site.git", "ftp://git.example.org/team/site"})
        EXPECT_FALSE(GiteaBuildStatusClient::make(QString::fromUtf8(refused))) << refused;
}

// The question the window asks before the ACP agent is installed.
#include "Assistant/ACPAgent.h"
#include "Assistant/AgentInstallQuestion.h"
#include "Support/AwaitTask.h"
#include "Support/RecordingDialogPresenter.h"

#include <gtest/gtest.h>

using namespace Ravelsund;

// Puts the consent question to a recording presenter instead of a person and checks both the
// answer it yields and its wording. One consent callback is awaited three times against two
// scripted answers, then the first recorded request is compared word for word with the expected
// title, message and buttons.
TEST(AgentInstallQuestionTest, AsksWithThePinnedPackageAndInstallsOnlyOnInstallieren)
{
    RecordingDialogPresenter presenter;
    presenter.answers = {"Installieren", "Abbrechen"};
    const ClaudeSession::InstallConsent consent = AgentInstallQuestion::consent(nullptr);
    EXPECT_TRUE(Testing::awaitTask(consent()));
    EXPECT_FALSE(Testing::awaitTask(consent()));
    // Dismissed without a button.
    EXPECT_FALSE(Testing::awaitTask(consent()));
    // Each await raised a request of its own, so an earlier yes is not remembered for the next
    // call.
    ASSERT_EQ(presenter.requests.size(), 3);
    const AlertRequest &alert = presenter.requests.first();
    EXPECT_EQ(alert.title, "ACP-Agent installieren?");
    EXPECT_EQ(alert.message,
              "Claude über ACP braucht das npm-Paket @agentclientprotocol/claude-agent-acp " + ACPAgent::version() +
                  ". Ravelsund installiert es einmal aus der npm-Registry in seinen Datenordner; welche Pakete in "
                  "welcher Fassung kommen, legt die mitgelieferte Lockdatei fest. Ihre Installationsskripte laufen "
                  "mit deinen Rechten.");
    ASSERT_EQ(alert.buttons.size(), 2);
    EXPECT_EQ(alert.buttons[0].text, "Installieren");
    EXPECT_EQ(alert.buttons[1].text, "Abbrechen");
}

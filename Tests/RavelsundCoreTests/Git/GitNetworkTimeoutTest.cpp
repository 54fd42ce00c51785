#include "Foundation/CancellationError.h"
#include "Git/GitError.h"
#include "Git/GitNetworkStream.h"
#include "Git/GitRepository.h"

#include "Support/GitTestTools.h"
#include "Support/SilentServer.h"

#include "GitErrorOf.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>


using namespace Ravelsund;
using namespace Ravelsund::Testing;

namespace {

class GitNetworkTimeout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = GitNetworkStream::limits();
        GitNetworkStream::setLimits({std::chrono::seconds(5), 1, std::chrono::seconds(1)});
    }
    void TearDown() override { GitNetworkStream::setLimits(m_saved); }

    // A clone of a local repository with one commit whose origin is the
    // silent server.
    GitRepository workingCopy()
    {
        makeBareWithCommit(m_dir.filePath("origin.git"), "main", {{"index.md", "# Start\n"}});
        GitRepository repo = GitRepository::clone(m_dir.filePath("origin.git"), m_dir.filePath("work"), std::nullopt);
        repo.setOrigin(m_server.url("site.git"));
        return repo;
    }

    QTemporaryDir m_dir;
    SilentServer m_server;
    GitNetworkStream::Limits m_saved;
};

} // namespace

// A clone, a fetch and a push against a server that accepted and then says
// nothing end with "Server antwortet nicht" after the low-speed limit.
TEST_F(GitNetworkTimeout, ATransferToAServerThatNeverAnswersEnds)
{
    GitRepository repo = workingCopy();
    const std::function<void()> transfers[] = {
        [&] { GitRepository::clone(m_server.url("site.git"), m_dir.filePath("clone"), std::nullopt); },
        [&] { repo.fetch(std::nullopt); },
        [&] { repo.push("HEAD", "main", std::nullopt); },
    };
    for (const auto &transfer : transfers) {
        // Ended by the limit of one second: without it the transfer would
        // wait until the test's own time limit.
        const GitError error = gitErrorOf(transfer);
        EXPECT_TRUE(error.message().endsWith(": Server antwortet nicht")) << error.message().toStdString();
    }
}

// A stop ends a transfer that waits for the server at once, long before the
// limits would.
TEST_F(GitNetworkTimeout, AStopEndsAWaitingTransfer)
{
    GitNetworkStream::setLimits({std::chrono::seconds(60), 1, std::chrono::seconds(60)});
    GitRepository repo = workingCopy();
    std::stop_source stop;
    bool cancelled = false;
    std::thread transfer([&] {
        try {
            repo.fetch(std::nullopt, stop.get_token());
        } catch (const CancellationError &) {
            cancelled = true;
        } catch (...) {
        }
    });
    ASSERT_TRUE(m_server.connected(10000));
    stop.request_stop();
    transfer.join();
    EXPECT_TRUE(cancelled);
}

// A push takes no stop of its own; one around it on the same thread ends it.
TEST_F(GitNetworkTimeout, AnOuterStopEndsAPush)
{
    GitNetworkStream::setLimits({std::chrono::seconds(60), 1, std::chrono::seconds(60)});
    GitRepository repo = workingCopy();
    std::stop_source stop;
    bool cancelled = false;
    std::thread transfer([&] {
        const GitNetworkStream::Transfer outer(stop.get_token());
        try {
            repo.push("HEAD", "main", std::nullopt);
        } catch (const CancellationError &) {
            cancelled = true;
        } catch (...) {
        }
    });
    ASSERT_TRUE(m_server.connected(10000));
    stop.request_stop();
    transfer.join();
    EXPECT_TRUE(cancelled);
}

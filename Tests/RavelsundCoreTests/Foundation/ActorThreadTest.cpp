// The executor of actors: order, errors that keep their type, move-only
// jobs, and shutdown with jobs running and queued.

#include "Foundation/ActorThread.h"
#include "Foundation/CancellationError.h"
#include "Support/AwaitTask.h"

#include <QCoroFuture>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <numeric>
#include <stdexcept>
#include <thread>

using namespace Ravelsund;

namespace {

class OwnError : public Error
{
public:
    using Error::Error;
};

template <class T> QString cancellationOf(QFuture<T> future)
{
    try {
        future.waitForFinished();
    } catch (const CancellationError &error) {
        return error.message();
    } catch (...) {
        return QStringLiteral("other error");
    }
    return QStringLiteral("no error");
}

} // namespace

TEST(ActorThread, RunsJobsInOrderAndHandsBackResultsAndTheOriginalErrors)
{
    ActorThread actor;
    std::vector<int> order;
    std::vector<QFuture<void>> steps;
    for (int i = 0; i < 20; ++i)
        steps.push_back(actor.run([&order, i] { order.push_back(i); }));
    // Move-only jobs and results taken through the token-taking form.
    auto owned = std::make_unique<int>(7);
    QFuture<int> moved = actor.run([owned = std::move(owned)](std::stop_token token) {
        return token.stop_requested() ? -1 : *owned;
    });
    EXPECT_EQ(moved.result(), 7);
    for (auto &step : steps)
        step.waitForFinished();
    std::vector<int> expected(20);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected);

    // A thrown error arrives with its type and text, blocking or awaited.
    try {
        actor.runBlocking([]() -> int { throw OwnError(QStringLiteral("Eigener Fehler")); });
        ADD_FAILURE() << "no error";
    } catch (const OwnError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Eigener Fehler"));
    }
    EXPECT_THROW(Testing::awaitTask([&]() -> QCoro::Task<> {
                     co_await actor.run([] { throw std::out_of_range("weg"); });
                 }()),
                 std::out_of_range);
    EXPECT_EQ(actor.runBlocking([] { return QStringLiteral("weiter"); }), QStringLiteral("weiter"));
}

TEST(ActorThread, DestroyingItEndsTheRunningJobAndCancelsTheQueueWithoutRunningIt)
{
    std::atomic<bool> queuedRan = false;
    std::promise<void> running;
    QFuture<QString> inFlight;
    std::vector<QFuture<void>> queued;
    std::thread::id workerThread;
    std::thread::id exitThread;
    {
        ActorThread actor([&] { exitThread = std::this_thread::get_id(); });
        // The running job only ends when the executor asks it to stop.
        inFlight = actor.run([&](std::stop_token token) {
            workerThread = std::this_thread::get_id();
            running.set_value();
            while (!token.stop_requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return QStringLiteral("gestoppt");
        });
        for (int i = 0; i < 5; ++i)
            queued.push_back(actor.run([&] { queuedRan = true; }));
        running.get_future().wait();
    } // the destructor neither waits for the queue nor hangs on the running job

    EXPECT_EQ(inFlight.result(), QStringLiteral("gestoppt"));
    for (auto &future : queued)
        EXPECT_EQ(cancellationOf(future), QStringLiteral("Abgebrochen."));
    EXPECT_FALSE(queuedRan);
    EXPECT_EQ(exitThread, workerThread); // the exit action ran on the worker, after the last job
}

TEST(ActorThread, JobsGivenAfterAStopAreCancelledAndAwaitersResume)
{
    ActorThread actor;
    EXPECT_EQ(actor.runBlocking([] { return 1; }), 1);
    actor.requestStop();
    EXPECT_TRUE(actor.stopToken().stop_requested());
    EXPECT_EQ(cancellationOf(actor.run([] { return 2; })), QStringLiteral("Abgebrochen."));
    EXPECT_THROW(actor.runBlocking([] {}), CancellationError);
    EXPECT_THROW(Testing::awaitTask([&]() -> QCoro::Task<int> { co_return co_await actor.run([] { return 3; }); }()),
                 CancellationError);
}

TEST(ActorThreadDeathTest, ABlockingCallFromTheActorsOwnThreadEndsTheProcessInsteadOfHanging)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            ActorThread actor;
            actor.runBlocking([&] { actor.runBlocking([] {}); });
        },
        "called on the actor's own thread");
}

/*
 * Checks that a counter's running() follows the coroutines wrapped by counted(), with gates that
 * let the test decide when each one ends. The wrapped tasks go to launch(), whose process-wide
 * launchedTasks() must also return to its earlier value. Work may resume some time after its gate
 * opens, so the checks poll with runUntil.
 */
#include "Platform/Launch.h"
#include "Platform/LaunchCounter.h"
#include "Support/RunUntil.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>

using namespace Ravelsund;
using Testing::runUntil;

namespace {

// Work that waits at its gate until the test opens it, then ends or fails.
QCoro::Task<> gated(QFuture<void> gate, bool fails)
{
    // Both parameters are taken by value and so live in the coroutine frame, which keeps them
    // valid while the work waits here.
    co_await gate;
    if (fails)
        throw std::runtime_error("kaputt");
}

QCoro::Task<> endsAtOnce()
{
    // A QCoro task starts running when it is called, so this one has already ended when counted()
    // receives it.
    co_return;
}

struct Gate
{
    // Started at once, so that the future stays unfinished until open() finishes it.
    Gate() { promise.start(); }
    QFuture<void> future() { return promise.future(); }
    void open() { promise.finish(); }
    QPromise<void> promise;
};

} // namespace

TEST(LaunchCounter, CountsEachTaskFromItsStartToItsEndAlsoWhenItFails)
{
    const LaunchCounter counter;
    // A baseline instead of zero, since earlier tests in the same process may have launched work
    // too.
    const int launchedBefore = launchedTasks();
    Gate first, second;
    std::optional<QString> reported;
    const auto report = [&](const QString &error) { reported = error; };
    launch(nullptr, counter.counted(gated(first.future(), false)), report);
    launch(nullptr, counter.counted(gated(second.future(), true)), report);
    launch(nullptr, counter.counted(endsAtOnce()), report);
    EXPECT_EQ(counter.running(), 2) << "work that ended at once is no longer counted";

    // The gate opened first belongs to the task that throws, so the count must fall from 2 to 1 on
    // a failure as well.
    second.open();
    ASSERT_TRUE(runUntil([&] { return counter.running() == 1; }, 5000)) << counter.running();
    EXPECT_TRUE(runUntil([&] { return reported.has_value(); }, 5000)) << "the error still reaches the report";
    EXPECT_EQ(reported, "kaputt");

    first.open();
    EXPECT_TRUE(runUntil([&] { return counter.running() == 0; }, 5000)) << counter.running();
    EXPECT_TRUE(runUntil([&] { return launchedTasks() == launchedBefore; }, 5000));
}

TEST(LaunchCounter, WorkThatOutlivesItsOwnerEndsAndLeavesTheCountRight)
{
    const int launchedBefore = launchedTasks();
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "fails" : "ends");
        auto owner = std::make_unique<LaunchCounter>();
        // A copy counts together with the counter it was made from.
        const LaunchCounter copy = *owner;
        Gate gate;
        launch(nullptr, owner->counted(gated(gate.future(), fails)), [](const QString &) {});
        EXPECT_EQ(copy.running(), 1);
        // The work still waits at its gate here. The copy goes on reading 1, so the count cannot
        // live in the destroyed owner alone.
        owner.reset();
        EXPECT_EQ(copy.running(), 1) << "the owner's end ends no work";
        gate.open();
        EXPECT_TRUE(runUntil([&] { return copy.running() == 0; }, 5000)) << copy.running();
        EXPECT_TRUE(runUntil([&] { return launchedTasks() == launchedBefore; }, 5000));
    }
}

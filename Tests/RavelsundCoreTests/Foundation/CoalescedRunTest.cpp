// Requests for one piece of work while it runs: one more run waits, every
// later request joins it, and whoever joined goes on however a run ends.
// The runs wait on gates the test opens, so no timing decides the outcome.

#include "Foundation/CoalescedRun.h"
#include "Foundation/Error.h"

#include <QCoroFuture>
#include <QPromise>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Ravelsund;

namespace {

// Work that counts its runs and waits until the test opens the gate of its
// run; a run told to fail throws once its gate is open.
struct GatedWork
{
    std::vector<std::shared_ptr<QPromise<void>>> gates;
    int runs = 0;
    int failingRun = -1;

    explicit GatedWork(int count)
    {
        for (int i = 0; i < count; ++i) {
            gates.push_back(std::make_shared<QPromise<void>>());
            gates.back()->start();
        }
    }

    void open(int run) { gates.at(run)->finish(); }

    std::function<QCoro::Task<>()> work()
    {
        return [this] {
            const int index = runs++;
            return runGated(gates.at(index), index == failingRun);
        };
    }

    static QCoro::Task<> runGated(std::shared_ptr<QPromise<void>> gate, bool fails)
    {
        const QFuture<void> opened = gate->future();
        co_await opened;
        if (fails)
            throw Error(QStringLiteral("Lesen fehlgeschlagen"));
    }
};

// One request, as a window's model makes it: its end (and error) is noted.
struct Request
{
    bool ended = false;
    bool failed = false;
};

QCoro::Task<> request(CoalescedRun *run, std::function<QCoro::Task<>()> work, Request *noted)
{
    QCoro::Task<> running = run->run(std::move(work));
    try {
        co_await std::move(running);
    } catch (const Error &) {
        noted->failed = true;
    }
    noted->ended = true;
}

} // namespace

TEST(CoalescedRun, TenRequestsWhileARunGoesMakeOneMoreRunAndALaterRequestAThird)
{
    CoalescedRun run;
    GatedWork work(3);
    std::vector<Request> requests(11);
    std::vector<QCoro::Task<>> tasks;
    for (int i = 0; i < 10; ++i)
        tasks.push_back(request(&run, work.work(), &requests[i]));
    EXPECT_EQ(work.runs, 1);
    EXPECT_TRUE(run.isRunning());

    // The first run ends: only its own request ends with it, and the one
    // waiting run begins for all the others.
    work.open(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return work.runs == 2; }, 5000));
    EXPECT_TRUE(requests[0].ended);
    for (int i = 1; i < 10; ++i)
        EXPECT_FALSE(requests[i].ended) << i;

    // Asked again while that run goes: it may not have seen the change
    // made before this request, so a third one waits.
    tasks.push_back(request(&run, work.work(), &requests[10]));
    work.open(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests[9].ended; }, 5000));
    for (int i = 1; i < 10; ++i)
        EXPECT_TRUE(requests[i].ended) << i;
    EXPECT_FALSE(requests[10].ended);
    EXPECT_EQ(work.runs, 3);

    work.open(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests[10].ended; }, 5000));
    EXPECT_EQ(work.runs, 3);
    EXPECT_FALSE(run.isRunning());
}

TEST(CoalescedRun, AFailedRunFailsItsOwnRequestAndTheWaitingRunStillGoes)
{
    CoalescedRun run;
    GatedWork work(2);
    work.failingRun = 0;
    std::vector<Request> requests(3);
    std::vector<QCoro::Task<>> tasks;
    for (int i = 0; i < 3; ++i)
        tasks.push_back(request(&run, work.work(), &requests[i]));

    work.open(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return work.runs == 2; }, 5000));
    EXPECT_TRUE(requests[0].ended);
    EXPECT_TRUE(requests[0].failed);

    work.open(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests[1].ended && requests[2].ended; }, 5000));
    EXPECT_FALSE(requests[1].failed);
    EXPECT_FALSE(requests[2].failed);
    EXPECT_FALSE(run.isRunning());
}

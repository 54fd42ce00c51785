// Why aggregates and lambdas with captured copies are named before they are
// awaited: g++ 12 runs the destructors of the members of an aggregate made
// with braces (designated or not), and of a lambda's captured copies, twice
// when it is made inside an awaited expression. Temporaries of classes with
// constructors (QString, std::function, a task) are destroyed once, and so
// is everything named in a statement of its own before the await. Each case
// counts the destructor runs per object; on a compiler without the fault the
// expectations of the first kind turn, and the rule can go.

#include "Support/AwaitTask.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QCoroTimer>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <set>

using namespace Ravelsund;
using namespace std::chrono_literals;

namespace {

#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
constexpr bool compilerDestroysTwice = true;
#else
constexpr bool compilerDestroysTwice = false;
#endif

// Every object alive, and every destructor run on one no longer alive
// (copies of a lambda live on pool threads too).
struct Census
{
    std::mutex mutex;
    std::set<const void *> alive;
    int made = 0;
    int destroyedTwice = 0;
};
Census census;

struct Counted
{
    Counted() { note(); }
    Counted(const Counted &) { note(); }
    Counted &operator=(const Counted &) = default;
    ~Counted()
    {
        const std::lock_guard lock(census.mutex);
        if (census.alive.erase(this) == 0)
            ++census.destroyedTwice;
    }
    void note()
    {
        const std::lock_guard lock(census.mutex);
        census.alive.insert(this);
        ++census.made;
    }
};

// An aggregate: no constructor of its own.
struct Aggregate
{
    Counted kept;
    int number = 0;
};

QCoro::Task<> aWhile()
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(1ms);
    co_await timer;
}

template <class T> QCoro::Task<int> byValue(T)
{
    co_await aWhile();
    co_return 1;
}
template <class T> QCoro::Task<int> byReference(const T &)
{
    co_await aWhile();
    co_return 1;
}
QCoro::Task<int> calling(std::function<int()> function)
{
    co_await aWhile();
    co_return function();
}

struct Case
{
    const char *name;
    QCoro::Task<int> (*run)();
    bool destroyedTwiceBy12;
};

const Case cases[] = {
    {"a class by value", []() -> QCoro::Task<int> { co_return co_await byValue(Counted{}); }, false},
    {"a class by reference", []() -> QCoro::Task<int> { co_return co_await byReference(Counted{}); }, false},
    {"an aggregate by value", []() -> QCoro::Task<int> { co_return co_await byValue(Aggregate{}); }, true},
    {"an aggregate with designated members by reference",
     []() -> QCoro::Task<int> { co_return co_await byReference(Aggregate{.number = 2}); }, true},
    {"a lambda with a captured copy for std::function",
     []() -> QCoro::Task<int> {
         const Counted local;
         co_return co_await calling([local] { return 1; });
     },
     true},
    {"a lambda with a captured copy for QtConcurrent::run",
     []() -> QCoro::Task<int> { co_return co_await QtConcurrent::run([kept = Counted{}] { return 1; }); }, true},
    {"the aggregate named before the await",
     []() -> QCoro::Task<int> {
         const Aggregate aggregate{.number = 2};
         co_return co_await byReference(aggregate);
     },
     false},
    {"the lambda named before the await",
     []() -> QCoro::Task<int> {
         const Counted local;
         std::function<int()> function = [local] { return 1; };
         co_return co_await calling(std::move(function));
     },
     false},
    {"the future of the lambda named before the await",
     []() -> QCoro::Task<int> {
         QFuture<int> future = QtConcurrent::run([kept = Counted{}] { return 1; });
         co_return co_await future;
     },
     false},
};

} // namespace

TEST(AwaitedTemporaries, AggregatesAndCapturedCopiesMadeInTheAwaitedExpressionAreDestroyedTwice)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        census.alive.clear();
        census.made = census.destroyedTwice = 0;
        EXPECT_EQ(Testing::awaitTask(c.run()), 1);
        // The pool's copy of a lambda ends after its result was handed over.
        QThreadPool::globalInstance()->waitForDone();
        EXPECT_GT(census.made, 0);
        EXPECT_TRUE(census.alive.empty());
        EXPECT_EQ(census.destroyedTwice > 0, c.destroyedTwiceBy12 && compilerDestroysTwice)
            << census.destroyedTwice << " destructor runs on objects already destroyed";
    }
}

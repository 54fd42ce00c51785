#pragma once

#include <QFuture>
#include <QPromise>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

namespace Ravelsund {

// The executor of an actor: one worker thread that runs the jobs given to it
// one at a time, whole, in the order they were given. A job's result or
// exception arrives through a QFuture, which a coroutine awaits (QCoroFuture)
// and another thread may block on. Destroying the executor runs the jobs
// still queued, then ends the thread.
class ActorThread
{
public:
    ActorThread();
    ~ActorThread();
    ActorThread(const ActorThread &) = delete;
    ActorThread &operator=(const ActorThread &) = delete;

    // Whether the caller runs on this executor's thread.
    bool isCurrent() const { return std::this_thread::get_id() == m_thread.get_id(); }

    template <class F> auto run(F job) -> QFuture<std::invoke_result_t<F &>>
    {
        using Result = std::invoke_result_t<F &>;
        auto promise = std::make_shared<QPromise<Result>>();
        QFuture<Result> future = promise->future();
        promise->start();
        post([promise, job = std::move(job)]() mutable {
            try {
                if constexpr (std::is_void_v<Result>)
                    job();
                else
                    promise->addResult(job());
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return future;
    }

private:
    void post(std::function<void()> job);
    void loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace Ravelsund

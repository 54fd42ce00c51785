#pragma once

#include "Foundation/CancellationError.h"

#include <QFuture>
#include <QPromise>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <type_traits>

namespace Ravelsund {

// The executor of an actor: one worker thread that runs the jobs given to it
// one at a time, whole, in the order they were given. A job's result or its
// exception (the original one, type and text kept) arrives through a QFuture,
// which a coroutine awaits (QCoroFuture) and another thread may block on.
//
// A job is any callable, move-only ones included, taking either nothing or
// the executor's std::stop_token; a long job (a fetch, a clone) polls the
// token and ends early, usually with CancellationError.
//
// Shutdown: requestStop(), which the destructor calls, requests the stop
// token; the job that is running may notice it, every job still queued ends
// with CancellationError without running, and so does any job given later.
// The destructor then waits only for the running job, never for the queue.
//
// Lifetime rule: a job must not outlive what it touches. An object whose
// jobs use its members owns its ActorThread as its last-declared member (so
// the thread ends first), or keeps those members in a shared state that the
// jobs hold.
class ActorThread
{
public:
    // onExit runs on the worker thread after its last job, also after a
    // stop: the place to release what only that thread may touch.
    explicit ActorThread(std::function<void()> onExit = {});
    ~ActorThread();
    ActorThread(const ActorThread &) = delete;
    ActorThread &operator=(const ActorThread &) = delete;

    // Whether the caller runs on this executor's thread.
    bool isCurrent() const { return std::this_thread::get_id() == m_thread.get_id(); }

    // The token jobs may poll; requested by requestStop() and the destructor.
    std::stop_token stopToken() const { return m_stop.get_token(); }
    // The stop token of the executor whose job runs on the calling thread; a
    // token that is never requested on any other thread. Lets a wait deep
    // inside a job (for an answer from the GUI thread, say) end when its
    // actor shuts down.
    static std::stop_token currentStopToken();
    bool stopRequested() const { return m_stop.stop_requested(); }
    // Cancels the queue (see above) without waiting; the thread keeps
    // running until the destructor ends it.
    void requestStop();

    template <class F> using ResultOf = typename std::conditional_t<std::is_invocable_v<F &, std::stop_token>,
                                                                    std::invoke_result<F &, std::stop_token>,
                                                                    std::invoke_result<F &>>::type;

    template <class F> QFuture<ResultOf<F>> run(F job)
    {
        auto owned = std::make_unique<Job<F>>(std::move(job));
        QFuture<ResultOf<F>> future = owned->promise.future();
        post(std::move(owned));
        return future;
    }

    // Runs the job and waits for it; its exception is rethrown. Must not be
    // called from this executor's own thread, which would wait for itself:
    // that ends the process with a message naming the fault.
    template <class F> ResultOf<F> runBlocking(F job)
    {
        assertNotCurrent("ActorThread::runBlocking");
        QFuture<ResultOf<F>> future = run(std::move(job));
        future.waitForFinished(); // rethrows the job's exception
        if constexpr (!std::is_void_v<ResultOf<F>>)
            return future.result();
    }

    // Ends the process when called on this executor's thread (a blocking
    // wait there could never end).
    void assertNotCurrent(const char *what) const;

private:
    struct Task
    {
        virtual ~Task() = default;
        virtual void run(std::stop_token token) = 0;
        virtual void cancel() = 0;
    };

    template <class F> struct Job final : Task
    {
        using Result = ResultOf<F>;
        explicit Job(F &&f) : job(std::move(f)) { promise.start(); }

        void run(std::stop_token token) override
        {
            try {
                if constexpr (std::is_invocable_v<F &, std::stop_token>) {
                    if constexpr (std::is_void_v<Result>)
                        job(std::move(token));
                    else
                        promise.addResult(job(std::move(token)));
                } else {
                    if constexpr (std::is_void_v<Result>)
                        job();
                    else
                        promise.addResult(job());
                }
            } catch (...) {
                promise.setException(std::current_exception());
            }
            promise.finish();
        }

        void cancel() override
        {
            promise.setException(std::make_exception_ptr(CancellationError()));
            promise.finish();
        }

        F job;
        QPromise<Result> promise;
    };

    void post(std::unique_ptr<Task> job);
    void loop();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::unique_ptr<Task>> m_jobs;
    std::stop_source m_stop;
    std::function<void()> m_onExit;
    std::thread m_thread; // last: started after everything it uses
};

} // namespace Ravelsund

#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>
#include <type_traits>

namespace Ravelsund {

// Runs a blocking job on Qt's global thread pool; its result or exception
// arrives through the QFuture, which a coroutine awaits (QCoroFuture). Unlike
// QtConcurrent::run, which turns every exception that is not a QException
// into QUnhandledException, the awaiting caller catches the very exception
// the job threw (a GitError stays a GitError with its message). The job is
// copied into the pool.
template <class F> auto runInPool(F job) -> QFuture<std::invoke_result_t<F &>>
{
    using Result = std::invoke_result_t<F &>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, job = std::move(job)]() mutable {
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

} // namespace Ravelsund

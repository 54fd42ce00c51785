/*
 * Lets callers share runs through two futures, one for the run that is going and one for the run
 * that waits. A caller that joins the waiting run returns normally even if its work throws; only
 * the caller that started the work gets the exception.
 */
#include "Foundation/CoalescedRun.h"

#include <QCoroFuture>
#include <QPromise>

#include <memory>

namespace Ravelsund {

QCoro::Task<> CoalescedRun::run(std::function<QCoro::Task<>()> work)
{
    if (m_queued) {
        const QFuture<void> queued = *m_queued;
        co_await queued;
        co_return;
    }
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    // Whoever joined this run goes on however it ends, an error included.
    struct Finish
    {
        CoalescedRun *owner;
        std::shared_ptr<QPromise<void>> promise;
        bool started = false;
        ~Finish()
        {
            // A run that ends while still waiting must not clear m_running, which belongs to
            // another run.
            if (started)
                owner->m_running.reset();
            promise->finish();
        }
    } finish{this, done};
    if (m_running) {
        m_queued = done->future();
        const QFuture<void> running = *m_running;
        co_await running;
        m_queued.reset();
    }
    m_running = done->future();
    finish.started = true;
    QCoro::Task<> working = work();
    co_await std::move(working);
}

} // namespace Ravelsund

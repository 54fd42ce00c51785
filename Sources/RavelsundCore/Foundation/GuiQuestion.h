#pragma once

#include "Foundation/ActorThread.h"
#include "Foundation/CancellationError.h"
#include "Foundation/DetachedTask.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <condition_variable>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <tuple>

namespace Ravelsund {

// A question that work on another thread (a site repository's merge, say)
// puts to the user, answered on the GUI thread. The worker calls it like a
// plain function and waits for the answer; the GUI thread only receives a
// queued call that starts the asker, a task that may open a sheet and await
// the user for as long as it takes, so the window never blocks.
//
//   SiteSync::DecideAll decideAll = GuiQuestion<std::optional<MergeAnswers>,
//       std::vector<MergeConflict>>(window, [window](std::vector<MergeConflict> conflicts) {
//           return window->askConflicts(std::move(conflicts));   // QCoro::Task<…>
//       });
//
// Cancellation: when `context` goes (the window closes), every question that
// waits, and every one asked later, ends with CancellationError. So does a
// question whose worker is an actor that shuts down (its stop token, see
// ActorThread::currentStopToken), so destroying the actor never waits for a
// user. A question nobody waits for any more is not put to the user.
//
// Copies share one state; it is made on the thread of `context` and called
// on any other thread (on the context's own it would wait for itself, which
// ends the process with a message naming the fault).
template <class Answer, class... Args> class GuiQuestion
{
public:
    using Asker = std::function<QCoro::Task<Answer>(Args...)>;

    GuiQuestion(QObject *context, Asker asker) : m_shared(std::make_shared<Shared>())
    {
        m_shared->context = context;
        m_shared->thread = context->thread();
        m_shared->asker = std::move(asker);
        // The connection holds the state weakly and goes with it: a context
        // that lives long (the window's model) gathers nothing from the
        // questions made on it.
        m_shared->contextGone = QObject::connect(context, &QObject::destroyed,
                                                 [weak = std::weak_ptr<Shared>(m_shared)] {
                                                     if (const std::shared_ptr<Shared> shared = weak.lock())
                                                         shared->cancelAll();
                                                 });
    }

    Answer operator()(Args... arguments) const
    {
        Shared &shared = *m_shared;
        if (QThread::currentThread() == shared.thread)
            qFatal("GuiQuestion: asked on the GUI thread, which would wait for its own answer");
        const std::stop_token stop = ActorThread::currentStopToken();

        std::unique_lock lock(shared.mutex);
        if (shared.gone || stop.stop_requested())
            throw CancellationError();
        const auto pending = shared.pending.insert(shared.pending.end(), Pending{});
        // Posted under the lock: the context cannot pass its destroyed()
        // signal, which takes the lock, before the call is queued, and a
        // queued call is dropped with its receiver.
        QMetaObject::invokeMethod(
            shared.context,
            [shared = m_shared, pending, arguments = std::make_tuple(std::move(arguments)...)]() mutable {
                if (!shared->start(pending))
                    return;
                runDetached(answer(shared, pending, std::move(arguments)), {});
            },
            Qt::QueuedConnection);

        shared.changed.wait(lock, stop, [&] { return pending->done || shared.gone; });
        const std::optional<Answer> result = std::move(pending->answer);
        const std::exception_ptr error = pending->error;
        const bool done = pending->done;
        // What the asker still delivers, or whether it starts at all, is
        // noticed through `abandoned` (the list entry itself must stay put
        // while a queued call or a running asker refers to it).
        pending->abandoned = true;
        if (!pending->queued && !pending->asking)
            shared.pending.erase(pending);
        lock.unlock();
        if (!done)
            throw CancellationError();
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }

private:
    struct Pending
    {
        std::optional<Answer> answer;
        std::exception_ptr error;
        bool done = false;
        bool queued = true;  // the queued call on the GUI thread has not run yet
        bool asking = false; // the asker runs
        bool abandoned = false;
    };

    struct Shared
    {
        std::mutex mutex;
        std::condition_variable_any changed;
        std::list<Pending> pending;
        QObject *context = nullptr;
        QThread *thread = nullptr;
        Asker asker;
        QMetaObject::Connection contextGone;
        bool gone = false;

        ~Shared() { QObject::disconnect(contextGone); }

        void cancelAll()
        {
            {
                std::lock_guard lock(mutex);
                gone = true;
            }
            changed.notify_all();
        }

        // On the GUI thread: whether the question still wants an answer.
        bool start(typename std::list<Pending>::iterator pending)
        {
            std::lock_guard lock(mutex);
            pending->queued = false;
            if (pending->abandoned) {
                this->pending.erase(pending);
                return false;
            }
            pending->asking = true;
            return true;
        }

        void finish(typename std::list<Pending>::iterator pending, std::optional<Answer> answer,
                    std::exception_ptr error)
        {
            {
                std::lock_guard lock(mutex);
                if (pending->abandoned) {
                    this->pending.erase(pending);
                    return;
                }
                pending->answer = std::move(answer);
                pending->error = std::move(error);
                pending->done = true;
                pending->asking = false;
            }
            changed.notify_all();
        }
    };

    // On the GUI thread: awaits the asker and hands its answer or error over.
    static QCoro::Task<> answer(std::shared_ptr<Shared> shared, typename std::list<Pending>::iterator pending,
                                std::tuple<Args...> arguments)
    {
        std::optional<Answer> result;
        std::exception_ptr error;
        try {
            result.emplace(co_await std::apply(shared->asker, std::move(arguments)));
        } catch (...) {
            error = std::current_exception();
        }
        shared->finish(pending, std::move(result), std::move(error));
    }

    std::shared_ptr<Shared> m_shared;
};

} // namespace Ravelsund

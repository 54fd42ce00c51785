#include "Foundation/ActorThread.h"

#include <QtGlobal>

namespace Ravelsund {

namespace {
thread_local std::stop_token t_currentStop;
} // namespace

std::stop_token ActorThread::currentStopToken()
{
    return t_currentStop;
}

ActorThread::ActorThread(std::function<void()> onExit) : m_onExit(std::move(onExit)), m_thread([this] { loop(); }) {}

ActorThread::~ActorThread()
{
    assertNotCurrent("ActorThread::~ActorThread");
    requestStop();
    if (m_thread.joinable())
        m_thread.join();
}

void ActorThread::assertNotCurrent(const char *what) const
{
    if (isCurrent())
        qFatal("%s: called on the actor's own thread, which would wait for itself", what);
}

void ActorThread::requestStop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop.request_stop();
    }
    m_wake.notify_one();
}

void ActorThread::post(std::unique_ptr<Task> job)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_stop.stop_requested()) {
            m_jobs.push_back(std::move(job));
            m_wake.notify_one();
            return;
        }
    }
    job->cancel(); // too late: the executor is shutting down
}

void ActorThread::loop()
{
    const std::stop_token token = m_stop.get_token();
    t_currentStop = token;
    for (;;) {
        std::unique_ptr<Task> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return token.stop_requested() || !m_jobs.empty(); });
            if (token.stop_requested())
                break;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job->run(token);
        job.reset(); // what the job holds is released on this thread, before the next one
    }

    // Stopped: nothing more joins the queue (post() checks the token under
    // the lock), so what is left is cancelled outside the lock.
    std::deque<std::unique_ptr<Task>> left;
    {
        std::lock_guard lock(m_mutex);
        left.swap(m_jobs);
    }
    for (auto &job : left)
        job->cancel();
    left.clear();
    if (m_onExit)
        m_onExit();
}

} // namespace Ravelsund

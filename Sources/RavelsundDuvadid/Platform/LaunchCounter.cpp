/*
 * Counts running coroutines by wrapping each in another coroutine that raises a shared number at
 * its start and lowers it when its frame unwinds.
 */
#include "Platform/LaunchCounter.h"

namespace Ravelsund {

namespace {

QCoro::Task<> countedTask(std::shared_ptr<int> running, QCoro::Task<> task)
{
    ++*running;
    // A destructor lowers the count, so an exception from the awaited task is counted out as well.
    // The reference stays valid because the coroutine's own shared_ptr parameter outlives this
    // local.
    struct Ended
    {
        int &running;
        ~Ended() { --running; }
    } ended{*running};
    co_await std::move(task);
}

} // namespace

LaunchCounter::LaunchCounter()
    : m_running(std::make_shared<int>(0))
{
}

QCoro::Task<> LaunchCounter::counted(QCoro::Task<> task) const
{
    return countedTask(m_running, std::move(task));
}

} // namespace Ravelsund

#pragma once

#include <QCoroTask>
#include <QFuture>

#include <functional>
#include <optional>

namespace Ravelsund {

// Runs one piece of work at a time for one owner (a save, a scan): while a
// run is going, one more may wait; a request that finds one waiting joins
// it instead of queueing another. The waiting run begins after the request,
// so it sees what the caller changed before asking.
class CoalescedRun
{
public:
    // Ends when a run that began after the call has ended. The owner keeps
    // this object alive until every run has ended.
    QCoro::Task<> run(std::function<QCoro::Task<>()> work);

    bool isRunning() const { return m_running.has_value(); }

private:
    std::optional<QFuture<void>> m_running;
    std::optional<QFuture<void>> m_queued;
};

} // namespace Ravelsund

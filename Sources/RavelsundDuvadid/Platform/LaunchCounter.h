#pragma once

#include <QCoroTask>

#include <memory>

namespace Ravelsund {

// Counts the work one owner started and nobody awaits: counted wraps a task
// so that it is counted from the call (tasks start at once) to its end, a
// return, an error or a cancellation alike. The count lives in shared state
// that every wrapped task holds, so a task may outlive its owner and its
// counter; copies of a counter count together. GUI thread only, like
// everything that launches.
class LaunchCounter
{
public:
    LaunchCounter();

    QCoro::Task<> counted(QCoro::Task<> task) const;
    // The wrapped tasks that have not ended yet.
    int running() const { return *m_running; }

private:
    std::shared_ptr<int> m_running;
};

} // namespace Ravelsund

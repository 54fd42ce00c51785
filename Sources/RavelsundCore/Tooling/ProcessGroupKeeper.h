#pragma once

#include <chrono>
#include <functional>

#include <sys/types.h>

namespace Ravelsund {

// The process's one keeper of the program groups it started (for
// ChildProcess). It has a thread of its own that lives as long as the
// process: programs are started from it, so that their parent-death signal
// follows the process and not the thread that asked for the start; it sends
// the SIGKILL a grace after a stop and reaps the group's leader, without
// the event loop of whoever started the program.
//
// A group's leader stays unreaped until the group's last signal has been
// sent (or nothing is left of the group), so that the group's number, which
// is the leader's process id, cannot be given to anyone else meanwhile.
class ProcessGroupKeeper
{
public:
    static ProcessGroupKeeper &instance();

    // Runs start on the keeper's thread, with every signal blocked, and
    // returns once it has run.
    void startOnKeeperThread(const std::function<void()> &start);

    // Takes care of the group led by the process behind processFd (a pidfd,
    // which the keeper owns and closes from here on); it reaps the leader
    // only after release().
    void keep(pid_t group, int processFd);
    // SIGTERM to the group now, SIGKILL to what is left of it after grace.
    void terminate(pid_t group, std::chrono::milliseconds grace);
    // The owner is done with the group (its program has ended, or it no
    // longer waits for it): what is left of the group gets SIGTERM and
    // SIGKILL after grace, and the leader is reaped once it has ended and
    // the last signal is sent (or nothing is left of the group).
    void release(pid_t group, std::chrono::milliseconds grace);

    // Groups of which a process still runs: a leader that has ended and is
    // only waiting to be reaped does not count.
    int running();
    // SIGTERM to every group still running, SIGKILL to what is left once
    // limit has passed; returns as soon as nothing runs.
    void endAll(std::chrono::milliseconds limit);

    ProcessGroupKeeper(const ProcessGroupKeeper &) = delete;
    ProcessGroupKeeper &operator=(const ProcessGroupKeeper &) = delete;

private:
    ProcessGroupKeeper();
    ~ProcessGroupKeeper() = delete;
    struct State;
    State *m_state;
};

} // namespace Ravelsund

#include "Tooling/ProcessGroupKeeper.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Ravelsund {

namespace {

using Clock = std::chrono::steady_clock;

// How often a group waiting for its SIGKILL is looked at, so that one that
// ended by itself is reaped without waiting out the grace.
constexpr std::chrono::milliseconds lookAgain{20};

struct Group
{
    pid_t group = 0;
    int processFd = -1;
    bool released = false;
    bool leaderEnded = false;
    // The last signal: sent (or not needed) once set.
    bool killed = false;
    std::optional<Clock::time_point> killAt;
    std::chrono::milliseconds grace{0};
};

// Whether the leader behind a pidfd has ended; its status stays for whoever
// reaps it.
bool hasEnded(int processFd)
{
    siginfo_t info{};
    int result;
    do
        result = ::waitid(P_PIDFD, id_t(processFd), &info, WEXITED | WNOHANG | WNOWAIT | __WALL);
    while (result < 0 && errno == EINTR);
    return result < 0 || info.si_pid != 0;
}

void reap(int processFd)
{
    siginfo_t info{};
    while (::waitid(P_PIDFD, id_t(processFd), &info, WEXITED | __WALL) < 0 && errno == EINTR) {
    }
    ::close(processFd);
}

// The process groups that have a member that has not ended (zombies do not
// count), from /proc: a group whose leader has ended has no other trace.
std::unordered_set<pid_t> groupsWithLiveMembers()
{
    std::unordered_set<pid_t> groups;
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return groups;
    char path[300];
    char text[1024];
    while (const dirent *entry = ::readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
            continue;
        std::snprintf(path, sizeof path, "/proc/%s/stat", entry->d_name);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        const ssize_t size = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        if (size <= 0)
            continue;
        text[size] = 0;
        // pid (name) state ppid pgrp …; the name may hold anything, so the
        // fields start after its last parenthesis.
        const char *end = nullptr;
        for (const char *at = text; *at; ++at)
            if (*at == ')')
                end = at;
        if (!end || end[1] != ' ' || !end[2])
            continue;
        const char state = end[2];
        if (state == 'Z' || state == 'X' || state == 'x')
            continue;
        int parent = 0;
        int group = 0;
        if (std::sscanf(end + 3, " %d %d", &parent, &group) == 2)
            groups.insert(pid_t(group));
    }
    ::closedir(proc);
    return groups;
}

} // namespace

struct ProcessGroupKeeper::State
{
    std::mutex lock;
    std::condition_variable started;
    std::deque<std::pair<const std::function<void()> *, bool *>> starts;
    std::vector<Group> groups;
    int wake = -1;

    void wakeUp()
    {
        const uint64_t one = 1;
        while (::write(wake, &one, sizeof one) < 0 && errno == EINTR) {
        }
    }

    Group *find(pid_t group)
    {
        const auto found = std::find_if(groups.begin(), groups.end(), [group](const Group &g) { return g.group == group; });
        return found == groups.end() ? nullptr : &*found;
    }

    void terminate(Group &group, std::chrono::milliseconds grace)
    {
        if (group.killed || group.killAt)
            return;
        ::kill(-group.group, SIGTERM);
        group.killAt = Clock::now() + grace;
    }

    // Sends what is due and reaps what may be reaped; returns how long the
    // loop may sleep, and fills in the pidfds to wait on.
    int tend(std::vector<pollfd> &watched)
    {
        const Clock::time_point now = Clock::now();
        std::optional<std::unordered_set<pid_t>> live;
        const auto alive = [&live](const Group &group) {
            if (!group.leaderEnded)
                return true;
            if (!live)
                live = groupsWithLiveMembers();
            return live->contains(group.group);
        };
        std::optional<Clock::time_point> next;
        for (auto at = groups.begin(); at != groups.end();) {
            Group &group = *at;
            if (!group.leaderEnded)
                group.leaderEnded = hasEnded(group.processFd);
            if (group.killAt && now >= *group.killAt) {
                ::kill(-group.group, SIGKILL);
                group.killAt.reset();
                group.killed = true;
            }
            if (group.released && group.leaderEnded) {
                if (!group.killed && !alive(group))
                    group.killed = true;
                else if (!group.killed)
                    terminate(group, group.grace);
            }
            if (group.released && group.leaderEnded && group.killed) {
                reap(group.processFd);
                at = groups.erase(at);
                continue;
            }
            if (group.released && !group.leaderEnded)
                watched.push_back({group.processFd, POLLIN, 0});
            if (group.killAt)
                next = next ? std::min(*next, *group.killAt) : *group.killAt;
            ++at;
        }
        if (!next)
            return -1;
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now);
        return int(std::clamp(wait, std::chrono::milliseconds(0), lookAgain).count());
    }

    void loop()
    {
        sigset_t all;
        ::sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, nullptr);
        std::vector<pollfd> watched;
        for (;;) {
            int timeout;
            {
                std::unique_lock locker(lock);
                while (!starts.empty()) {
                    const auto [start, done] = starts.front();
                    starts.pop_front();
                    locker.unlock();
                    (*start)();
                    locker.lock();
                    *done = true;
                    started.notify_all();
                }
                watched.assign(1, pollfd{wake, POLLIN, 0});
                timeout = tend(watched);
            }
            while (::poll(watched.data(), nfds_t(watched.size()), timeout) < 0 && errno == EINTR) {
            }
            uint64_t count;
            while (::read(wake, &count, sizeof count) < 0 && errno == EINTR) {
            }
        }
    }
};

ProcessGroupKeeper &ProcessGroupKeeper::instance()
{
    // Never destroyed: its thread runs until the process ends, and with it
    // the parent-death signal of every program still running.
    static ProcessGroupKeeper *keeper = new ProcessGroupKeeper;
    return *keeper;
}

ProcessGroupKeeper::ProcessGroupKeeper() : m_state(new State)
{
    m_state->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_state->wake < 0)
        std::abort();
    std::thread([state = m_state] { state->loop(); }).detach();
}

void ProcessGroupKeeper::startOnKeeperThread(const std::function<void()> &start)
{
    bool done = false;
    std::unique_lock locker(m_state->lock);
    m_state->starts.emplace_back(&start, &done);
    m_state->wakeUp();
    m_state->started.wait(locker, [&done] { return done; });
}

void ProcessGroupKeeper::keep(pid_t group, int processFd)
{
    const std::lock_guard locker(m_state->lock);
    Group kept;
    kept.group = group;
    kept.processFd = processFd;
    m_state->groups.push_back(kept);
}

void ProcessGroupKeeper::terminate(pid_t group, std::chrono::milliseconds grace)
{
    const std::lock_guard locker(m_state->lock);
    if (Group *kept = m_state->find(group)) {
        m_state->terminate(*kept, grace);
        m_state->wakeUp();
    }
}

void ProcessGroupKeeper::release(pid_t group, std::chrono::milliseconds grace)
{
    const std::lock_guard locker(m_state->lock);
    if (Group *kept = m_state->find(group)) {
        kept->released = true;
        kept->grace = grace;
        // The program has ended: what it left behind gets its signals now,
        // unless nothing is left and the leader has ended.
        if (!kept->leaderEnded)
            kept->leaderEnded = hasEnded(kept->processFd);
        if (!kept->leaderEnded || groupsWithLiveMembers().contains(group))
            m_state->terminate(*kept, grace);
        m_state->wakeUp();
    }
}

int ProcessGroupKeeper::running()
{
    const std::lock_guard locker(m_state->lock);
    std::optional<std::unordered_set<pid_t>> live;
    int count = 0;
    for (Group &group : m_state->groups) {
        if (!group.leaderEnded)
            group.leaderEnded = hasEnded(group.processFd);
        if (group.leaderEnded && !live)
            live = groupsWithLiveMembers();
        if (!group.leaderEnded || live->contains(group.group))
            ++count;
    }
    return count;
}

void ProcessGroupKeeper::endAll(std::chrono::milliseconds limit)
{
    const auto stillRunning = [this] {
        std::vector<pid_t> groups;
        std::optional<std::unordered_set<pid_t>> live;
        for (Group &group : m_state->groups) {
            if (group.killed)
                continue;
            if (!group.leaderEnded)
                group.leaderEnded = hasEnded(group.processFd);
            if (group.leaderEnded && !live)
                live = groupsWithLiveMembers();
            if (!group.leaderEnded || live->contains(group.group))
                groups.push_back(group.group);
        }
        return groups;
    };
    const Clock::time_point deadline = Clock::now() + limit;
    std::unique_lock locker(m_state->lock);
    std::vector<pid_t> left = stillRunning();
    if (left.empty())
        return;
    for (const pid_t group : left)
        ::kill(-group, SIGTERM);
    for (;;) {
        left = stillRunning();
        if (left.empty() || Clock::now() >= deadline)
            break;
        locker.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        locker.lock();
    }
    // Every group here still has its leader, ended or not, unreaped: the
    // numbers are still theirs.
    for (const pid_t group : left) {
        ::kill(-group, SIGKILL);
        if (Group *kept = m_state->find(group)) {
            kept->killAt.reset();
            kept->killed = true;
        }
    }
    m_state->wakeUp();
}

} // namespace Ravelsund

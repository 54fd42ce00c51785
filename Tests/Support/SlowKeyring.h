#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <signal.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Ravelsund::Testing {

// The real Secret Service of the test's session, made slow: its daemon is
// held still for `pause`, then let run for `run`, in turn, as long as this
// object lives, so every keychain call (from any thread, through any path)
// waits up to `pause` for its answer, as with a keyring that waits for a
// disk or a prompt. The daemon runs on freely once this object is gone.
class SlowKeyring
{
public:
    explicit SlowKeyring(std::chrono::milliseconds pause = std::chrono::milliseconds(250),
                         std::chrono::milliseconds run = std::chrono::milliseconds(10))
    {
        const QDBusReply<uint> owner =
            QDBusConnection::sessionBus().interface()->servicePid(QStringLiteral("org.freedesktop.secrets"));
        if (!owner.isValid() || owner.value() == 0)
            return;
        m_pid = pid_t(owner.value());
        // Should this test process die while the daemon is held, a watchdog
        // lets it run on: the suite's other tests share it.
        const std::string watch = "while kill -0 " + std::to_string(::getpid()) + " 2>/dev/null; do sleep 0.2; done; "
                                  "kill -CONT " + std::to_string(m_pid);
        m_watchdog = ::fork();
        if (m_watchdog == 0) {
            ::execl("/bin/sh", "sh", "-c", watch.c_str(), static_cast<char *>(nullptr));
            ::_exit(127);
        }
        m_thread = std::thread([this, pause, run] {
            std::unique_lock lock(m_mutex);
            while (!m_done) {
                ::kill(m_pid, SIGSTOP);
                m_wake.wait_for(lock, pause, [this] { return m_done; });
                ::kill(m_pid, SIGCONT);
                m_wake.wait_for(lock, run, [this] { return m_done; });
            }
        });
    }

    ~SlowKeyring()
    {
        if (!m_thread.joinable())
            return;
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_one();
        m_thread.join();
        ::kill(m_pid, SIGCONT);
        if (m_watchdog > 0) {
            ::kill(m_watchdog, SIGKILL);
            ::waitpid(m_watchdog, nullptr, 0);
        }
    }

    SlowKeyring(const SlowKeyring &) = delete;
    SlowKeyring &operator=(const SlowKeyring &) = delete;

    // Whether the session's Secret Service was found and is made slow.
    bool running() const { return m_thread.joinable(); }

private:
    pid_t m_pid = 0;
    pid_t m_watchdog = -1;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_thread;
};

} // namespace Ravelsund::Testing

#pragma once

#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <functional>

namespace Ravelsund::Testing {

// Runs a real event loop until condition holds or timeoutMs have passed, and
// answers whether it holds. Unlike QTest::qWaitFor, which handles events in
// 10 ms steps with sleeps between them, events are handled as they arrive, as
// in the application: what a measurement sees is the application's own
// latency (the web engine, for one, exchanges many messages per page load).
// A condition that never holds makes it a plain run of the loop for timeoutMs.
// True once the condition was seen to hold: events handled before the loop
// returns may end it again (a refresh after an opening makes a model busy
// anew).
inline bool runUntil(const std::function<bool()> &condition, int timeoutMs)
{
    if (condition())
        return true;
    bool seen = false;
    QEventLoop loop;
    QTimer check;
    check.setTimerType(Qt::PreciseTimer);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (!seen && condition()) {
            seen = true;
            loop.quit();
        }
    });
    check.start(1);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return seen;
}

inline bool runUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    return runUntil(condition, int(timeout.count()));
}

} // namespace Ravelsund::Testing

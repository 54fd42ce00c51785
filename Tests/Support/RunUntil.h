#pragma once

#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace Ravelsund::Testing {

// Runs a real event loop until condition holds or timeoutMs have passed, and
// answers whether it holds. Unlike QTest::qWaitFor, which handles events in
// 10 ms steps with sleeps between them, events are handled as they arrive, as
// in the application: what a measurement sees is the application's own
// latency (the web engine, for one, exchanges many messages per page load).
// A condition that never holds makes it a plain run of the loop for timeoutMs.
inline bool runUntil(const std::function<bool()> &condition, int timeoutMs)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    check.start(1);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return condition();
}

} // namespace Ravelsund::Testing

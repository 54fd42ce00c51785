#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace Ravelsund::Testing {

// Proves that the event loop of the thread it lives on keeps turning: a
// timer ticks every millisecond, and the longest stretch between two ticks
// is the largest slice the thread spent on one piece of work (or blocked in
// one call) without returning to the loop. Time the thread only waited for a
// processor (the machine was busy) does not count: it is read from the
// kernel's scheduler statistics and taken off, so the figure means the same
// on a loaded machine.
//
//   EventLoopWatch watch;
//   awaitTask(model->reloadEntries());
//   EXPECT_LT(watch.largestSlice(), 50ms);
class EventLoopWatch
{
public:
    EventLoopWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        restart();
    }

    // Forgets what was seen and watches afresh from now.
    void restart()
    {
        m_largest = 0;
        m_ticks = 0;
        m_clock.start();
        m_lastWall = 0;
        m_lastQueued = queuedNs();
        m_timer.start();
    }

    void stop()
    {
        tick();
        m_timer.stop();
    }

    // The largest slice so far, including the one running now.
    std::chrono::milliseconds largestSlice()
    {
        tick();
        return std::chrono::milliseconds(m_largest / 1'000'000);
    }
    // How often the loop came round (a watch that never ticked saw nothing).
    int ticks() const { return m_ticks; }

private:
    void tick()
    {
        const qint64 wall = m_clock.nsecsElapsed();
        const qint64 queued = queuedNs();
        const qint64 slice = (wall - m_lastWall) - std::max<qint64>(0, queued - m_lastQueued);
        m_largest = std::max(m_largest, slice);
        m_lastWall = wall;
        m_lastQueued = queued;
        ++m_ticks;
    }

    // Nanoseconds this thread has waited on a run queue since it started
    // (the second figure of /proc/thread-self/schedstat); 0 where the kernel
    // does not tell.
    static qint64 queuedNs()
    {
        QFile stats(QStringLiteral("/proc/thread-self/schedstat"));
        if (!stats.open(QIODevice::ReadOnly))
            return 0;
        const QList<QByteArray> fields = stats.readAll().split(' ');
        return fields.size() >= 2 ? fields.at(1).toLongLong() : 0;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastWall = 0;
    qint64 m_lastQueued = 0;
    qint64 m_largest = 0;
    int m_ticks = 0;
};

} // namespace Ravelsund::Testing

/*
 * Starts coroutine tasks that nobody awaits and keeps one process-wide count of those still
 * running. Each task is wrapped by the shared counter and then detached, and a failure comes back
 * to the handler given to runDetached. The handler drops cancellations and sends other errors to
 * the caller's report or to the log. The count is what the shutdown wait polls while it keeps the
 * event loop turning.
 */
#include "Platform/Launch.h"

#include "Foundation/CancellationError.h"
#include "Foundation/DetachedTask.h"
#include "Platform/LaunchCounter.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>

namespace Ravelsund {

namespace {

// Every launched task, counted from its start to its end (GUI thread only,
// like everything that launches).
const LaunchCounter &allLaunched()
{
    static const LaunchCounter counter;
    return counter;
}

} // namespace

void launch(const QObject *guard, QCoro::Task<> task, std::function<void(const QString &error)> report)
{
    // Remembered separately because a null QPointer looks the same whether no guard was given or
    // the guard has been destroyed.
    const bool guarded = guard != nullptr;
    runDetached(allLaunched().counted(std::move(task)),
                [guarded, alive = QPointer<const QObject>(guard), report = std::move(report)](std::exception_ptr error) {
                    // Work stopped on purpose (its window closed) has nothing to report.
                    try {
                        std::rethrow_exception(error);
                    } catch (const CancellationError &) {
                        return;
                    } catch (...) {
                    }
                    const QString text = errorDescription(error);
                    // The text is logged when the guard is gone or report is empty, so the error
                    // still leaves a trace.
                    if ((guarded && !alive) || !report) {
                        qWarning("launch: %s", qUtf8Printable(text));
                        return;
                    }
                    report(text);
                });
}

int launchedTasks()
{
    return allLaunched().running();
}

void finishLaunchedTasks(std::chrono::milliseconds limit)
{
    // A limit of zero has already expired, so no events are processed. Tasks may remain after the
    // return; launchedTasks() tells.
    const QDeadlineTimer deadline(limit);
    while (allLaunched().running() > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
}

} // namespace Ravelsund

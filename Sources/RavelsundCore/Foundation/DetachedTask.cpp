#include "Foundation/DetachedTask.h"

#include "Foundation/Error.h"

#include <QCoreApplication>
#include <QtGlobal>

namespace Ravelsund {

namespace {

QCoro::Task<> watch(QCoro::Task<> task, std::function<void(std::exception_ptr)> onError)
{
    std::exception_ptr error;
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    if (!error)
        co_return;
    if (!onError) {
        qWarning("runDetached: %s", qUtf8Printable(errorDescription(error)));
        co_return;
    }
    try {
        onError(error);
    } catch (...) {
        // The handler is the last stop; an error of its own is only logged.
        qWarning("runDetached: the error handler failed: %s",
                 qUtf8Printable(errorDescription(std::current_exception())));
    }
}

} // namespace

void runDetached(QCoro::Task<> task, std::function<void(std::exception_ptr)> onError)
{
    // The task object of watch() may go: QCoro keeps a started coroutine
    // until it ends.
    watch(std::move(task), std::move(onError));
}

QString errorDescription(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const Error &known) {
        return known.description();
    } catch (const std::exception &other) {
        return QString::fromUtf8(other.what());
    } catch (...) {
    }
    return QCoreApplication::translate("DetachedTask", "Unbekannter Fehler");
}

} // namespace Ravelsund

#pragma once

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>

namespace Ravelsund {

// Starts a task that nobody awaits, as work started from a slot or a timer,
// and hands the error it ends with, if any, to onError on the thread the
// task ends on. QCoro drops the exception of a task nobody awaits, so
// without this a failure would vanish without a trace.
//
//   runDetached(model->save(), [model](std::exception_ptr error) {
//       model->setErrorMessage(errorDescription(error));
//   });
//
// The task keeps running when the caller goes away: what it touches must
// stay alive for it (hold a shared pointer, or check a QPointer).
void runDetached(QCoro::Task<> task, std::function<void(std::exception_ptr)> onError);

template <class T> void runDetached(QCoro::Task<T> task, std::function<void(std::exception_ptr)> onError)
{
    runDetached([](QCoro::Task<T> inner) -> QCoro::Task<> { co_await std::move(inner); }(std::move(task)),
                std::move(onError));
}

// The text to show for an error: description() of our errors, what() of
// any other standard exception, else a general German text.
QString errorDescription(const std::exception_ptr &error);

} // namespace Ravelsund

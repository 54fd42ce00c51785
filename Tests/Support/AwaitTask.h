#pragma once

#include <QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>

namespace Ravelsund::Testing {

// Runs a task to its end in a local event loop and gives its result, or
// throws its exception. (QCoro::waitFor alone never returns when the task
// throws.)
template <class T> T awaitTask(QCoro::Task<T> task)
{
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor([&]() -> QCoro::Task<> {
            try {
                co_await std::move(task);
            } catch (...) {
                error = std::current_exception();
            }
        }());
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> result = QCoro::waitFor([&]() -> QCoro::Task<std::optional<T>> {
            try {
                co_return co_await std::move(task);
            } catch (...) {
                error = std::current_exception();
            }
            co_return std::nullopt;
        }());
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}

} // namespace Ravelsund::Testing

#pragma once

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <vector>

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

// Catches the errors of tasks started with runDetached (handler()), so a
// test can wait for one and see it rethrown:
//
//   Testing::CaughtErrors errors;
//   runDetached(work(), errors.handler());
//   EXPECT_THROW(errors.rethrowNext(), GitError);
class CaughtErrors
{
public:
    std::function<void(std::exception_ptr)> handler()
    {
        return [errors = m_errors](std::exception_ptr error) { errors->push_back(std::move(error)); };
    }

    // Runs the event loop until an error arrived, then throws it. Throws
    // std::runtime_error when none came within the time given.
    void rethrowNext(std::chrono::milliseconds within = std::chrono::seconds(30))
    {
        QDeadlineTimer deadline(within);
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (!m_errors->empty() || deadline.hasExpired())
                loop.quit();
        });
        poll.start(1);
        if (m_errors->empty())
            loop.exec();
        if (m_errors->empty())
            throw std::runtime_error("no error arrived from the detached task");
        std::exception_ptr error = m_errors->front();
        m_errors->erase(m_errors->begin());
        std::rethrow_exception(error);
    }

    bool empty() const { return m_errors->empty(); }

private:
    std::shared_ptr<std::vector<std::exception_ptr>> m_errors = std::make_shared<std::vector<std::exception_ptr>>();
};

} // namespace Ravelsund::Testing

#include "Git/AsyncKeychain.h"

#include "Git/Keychain.h"

#include <QCoroFuture>
#include <QThreadPool>
#include <QtConcurrent>

#include <exception>

namespace Ravelsund::AsyncKeychain {

namespace {

// One worker: the Secret Service is asked one call at a time.
QThreadPool *worker()
{
    static QThreadPool *pool = [] {
        auto *made = new QThreadPool();
        made->setMaxThreadCount(1);
        return made;
    }();
    return pool;
}

} // namespace

QCoro::Task<> run(std::function<void()> work)
{
    QFuture<std::exception_ptr> running = QtConcurrent::run(worker(), [work = std::move(work)]() -> std::exception_ptr {
        try {
            work();
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    });
    const std::exception_ptr error = co_await running;
    if (error)
        std::rethrow_exception(error);
}

QCoro::Task<std::optional<QByteArray>> find(QString service, QString account)
{
    std::optional<QByteArray> secret;
    QCoro::Task<> asking = run([&] { secret = Keychain::find(service, account); });
    co_await std::move(asking);
    co_return secret;
}

QCoro::Task<bool> contains(QString service, QString account)
{
    bool found = false;
    QCoro::Task<> asking = run([&] { found = Keychain::contains(service, account); });
    co_await std::move(asking);
    co_return found;
}

QCoro::Task<> store(QString service, QString account, QByteArray secret, QString label)
{
    QCoro::Task<> asking = run([&] { Keychain::store(service, account, secret, label); });
    co_await std::move(asking);
}

QCoro::Task<> remove(QString service, QString account)
{
    QCoro::Task<> asking = run([&] { Keychain::remove(service, account); });
    co_await std::move(asking);
}

} // namespace Ravelsund::AsyncKeychain

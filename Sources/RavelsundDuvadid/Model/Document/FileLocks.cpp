#include "Model/Document/FileLocks.h"

#include <QCoroFuture>
#include <QPromise>

namespace Ravelsund {

FileLocks::Lock::Lock(std::shared_ptr<QPromise<void>> done)
    : m_done(std::move(done))
{}

FileLocks::Lock &FileLocks::Lock::operator=(Lock &&other) noexcept
{
    if (this != &other) {
        release();
        m_done = std::move(other.m_done);
    }
    return *this;
}

FileLocks::Lock::~Lock()
{
    release();
}

void FileLocks::Lock::release()
{
    if (!m_done)
        return;
    m_done->finish();
    m_done.reset();
}

QCoro::Task<FileLocks::Lock> FileLocks::lock(QString path)
{
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    // Whoever asks next waits for this one's end.
    const auto previous = m_tails.find(path);
    std::optional<QFuture<void>> before;
    if (previous != m_tails.end() && !previous->isFinished())
        before = *previous;
    m_tails.insert(path, done->future());
    // The holder of the lock must not be gone before it is handed on.
    Lock lock(done);
    if (before)
        co_await *before;
    co_return std::move(lock);
}

bool FileLocks::isBusy(const QString &path) const
{
    const auto tail = m_tails.find(path);
    return tail != m_tails.end() && !tail->isFinished();
}

} // namespace Ravelsund

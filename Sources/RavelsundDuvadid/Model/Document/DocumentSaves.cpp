#include "Model/Document/DocumentSaves.h"

#include "Model/Document/DocumentSession.h"

#include <QCoroFuture>

namespace Ravelsund {

QCoro::Task<> DocumentSaves::settled(std::shared_ptr<DocumentSession> session)
{
    // The future is copied first: the queue's slot is cleared when its save
    // ends, while this still waits on it.
    if (session->queuedSave) {
        const QFuture<void> queued = *session->queuedSave;
        co_await queued;
    } else if (session->runningSave) {
        const QFuture<void> running = *session->runningSave;
        co_await running;
    }
}

} // namespace Ravelsund

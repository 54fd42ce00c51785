#pragma once

#include <QCoroTask>
#include <QFuture>
#include <QHash>
#include <QString>

#include <memory>

template <class T> class QPromise;

namespace Ravelsund {

// Turns of the read-modify-write work on the files of a site, one file at a
// time: whoever asks for a file's lock while another holds it waits until
// that one lets go, in the order they asked. Waiting never blocks the GUI
// thread. Lives on the GUI thread with its model.
class FileLocks
{
public:
    // Held while the file is read, rebuilt and written; lets go when it goes.
    class Lock
    {
    public:
        Lock() = default;
        explicit Lock(std::shared_ptr<QPromise<void>> done);
        Lock(Lock &&) noexcept = default;
        Lock &operator=(Lock &&other) noexcept;
        ~Lock();
        void release();

    private:
        std::shared_ptr<QPromise<void>> m_done;
    };

    // Waits for the turn on the site path; the result holds it.
    QCoro::Task<Lock> lock(QString path);
    // Someone holds or waits for the path.
    bool isBusy(const QString &path) const;

private:
    QHash<QString, QFuture<void>> m_tails; // the last holder's end, per path
};

} // namespace Ravelsund

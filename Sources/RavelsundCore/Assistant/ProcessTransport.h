#pragma once

#include "Assistant/ACPTransport.h"

#include <QCoroTask>
#include <QObject>
#include <QProcessEnvironment>
#include <QStringList>
#include <memory>

namespace Ravelsund {

class ChildProcess;

// The line transport over an agent process: lines go to its standard input,
// every line of its standard output reaches onLine, the last 1200 characters
// of its standard error are kept for messages. The agent runs in a process
// group of its own, which close() and the transport's end take down whole.
class ProcessTransport : public QObject, public ACPTransport
{
    Q_OBJECT

public:
    // The longest output line kept whole (a message may carry a picture).
    static constexpr qsizetype lineBound = 64 * 1024 * 1024;

    // Starts the process with exactly the given environment, without
    // blocking. Throws FileError with the system's reason when it cannot be
    // started.
    static QCoro::Task<std::unique_ptr<ProcessTransport>> launch(QString executable, QStringList arguments,
                                                                 QString directory, QProcessEnvironment environment);
    ~ProcessTransport() override;

    bool isRunning() const override;
    QString diagnostics() const override { return m_diagnostics; }
    void send(const QString &line) override;
    void close() override;
    // The agent's process id (its group's), 0 before it runs.
    qint64 processId() const;

private:
    ProcessTransport() = default;
    void outputEnded();

    std::unique_ptr<ChildProcess> m_process;
    QString m_diagnostics;
    bool m_notifiedClose = false;
};

} // namespace Ravelsund

#pragma once

#include "Assistant/ACPTransport.h"

#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <memory>

namespace Ravelsund {

// The line transport over an agent process: lines go to its standard input,
// every line of its standard output reaches onLine, the last 1200 characters
// of its standard error are kept for messages.
class ProcessTransport : public QObject, public ACPTransport
{
    Q_OBJECT

public:
    // Starts the process with exactly the given environment. Throws FileError
    // with the system's reason when it cannot be started.
    static std::unique_ptr<ProcessTransport> launch(const QString &executable, const QStringList &arguments,
                                                    const QString &directory, const QProcessEnvironment &environment);
    ~ProcessTransport() override;

    bool isRunning() const override;
    QString diagnostics() const override { return m_diagnostics; }
    void send(const QString &line) override;
    void close() override;

private:
    ProcessTransport() = default;
    void readOutput(bool ended);
    void readErrors();
    void outputEnded();

    QProcess m_process;
    QByteArray m_pending;
    QString m_diagnostics;
    bool m_notifiedClose = false;
};

} // namespace Ravelsund

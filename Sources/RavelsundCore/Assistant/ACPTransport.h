#pragma once

#include <QString>
#include <functional>

namespace Ravelsund {

// The line transport an ACP connection talks through: the agent's standard
// input, output and error. Callbacks run on the GUI thread.
class ACPTransport
{
public:
    virtual ~ACPTransport() = default;

    // Whether the agent process still runs.
    virtual bool isRunning() const = 0;
    // What the agent wrote on its error output lately.
    virtual QString diagnostics() const = 0;
    // Writes the line and a line feed to the agent's input.
    virtual void send(const QString &line) = 0;
    // Ends the agent process.
    virtual void close() = 0;

    // Called once for every line the agent writes, without the line end.
    std::function<void(const QString &)> onLine;
    // Called once when the agent's output has ended.
    std::function<void()> onClose;
};

} // namespace Ravelsund

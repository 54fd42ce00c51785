#pragma once

#include <chrono>
#include <stop_token>

namespace Ravelsund {

// libgit2's plain socket under its HTTP and HTTPS transfers, with time
// limits: a connection must be made within the connect limit, and a
// transfer that moves fewer than lowSpeedBytes in lowSpeedTime (a server
// that accepted and then never answers) ends. While a Transfer exists on a
// thread, the transfers made there end also when its stop is requested
// (transfers nest: an operation may put one around a transfer that takes no
// stop token of its own).
// libgit2 offers no time limits of its own before 1.7.
namespace GitNetworkStream {

struct Limits
{
    std::chrono::milliseconds connect{15000};
    long long lowSpeedBytes = 1;
    std::chrono::milliseconds lowSpeedTime{30000};
};

// Registers the stream with libgit2 (once; Git::ensureInitialized does it).
void install();

// The limits of transfers from now on (tests shorten them).
Limits limits();
void setLimits(Limits limits);

// One transfer on the calling thread: its stop token, and what ended it.
class Transfer
{
public:
    explicit Transfer(std::stop_token stop);
    ~Transfer();
    Transfer(const Transfer &) = delete;
    Transfer &operator=(const Transfer &) = delete;

    // The server did not answer within the limits.
    bool timedOut() const { return m_timedOut; }
    // The stop was requested while the stream waited.
    bool stopped() const { return m_stopped; }

    // The transfer of the calling thread, if any (for the stream).
    static Transfer *current();
    void noteTimeout() { m_timedOut = true; }
    void noteStopped() { m_stopped = true; }
    // Its stop, or that of a transfer around it on the same thread, was
    // requested.
    bool stopRequested() const;

private:
    std::stop_token m_stop;
    Transfer *m_outer;
    bool m_timedOut = false;
    bool m_stopped = false;
};

} // namespace GitNetworkStream

} // namespace Ravelsund

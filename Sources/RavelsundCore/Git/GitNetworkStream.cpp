#include "Git/GitNetworkStream.h"

#include <git2.h>
#include <git2/sys/stream.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Ravelsund::GitNetworkStream {

namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting stream looks at the stop token.
constexpr std::chrono::milliseconds stopCheck{100};

std::mutex limitsLock;
Limits sharedLimits;

thread_local Transfer *currentTransfer = nullptr;

struct Stream
{
    git_stream parent;
    char *host = nullptr;
    char *port = nullptr;
    int socket = -1;
    Limits limits;
    // The low-speed window: when it began and what moved in it.
    Clock::time_point windowStart;
    long long windowBytes = 0;
};

int fail(const char *text)
{
    git_error_set_str(GIT_ERROR_NET, text);
    return -1;
}

bool stopRequested()
{
    Transfer *transfer = Transfer::current();
    if (transfer && transfer->stopRequested()) {
        transfer->noteStopped();
        return true;
    }
    return false;
}

int timedOut(const char *text)
{
    if (Transfer *transfer = Transfer::current())
        transfer->noteTimeout();
    return fail(text);
}

// Waits until the socket is ready for events or the deadline passes, in
// slices so that a stop is noticed: 1 ready, 0 deadline, -1 error or stop.
int waitFor(int socket, short events, Clock::time_point deadline)
{
    for (;;) {
        if (stopRequested())
            return -1;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return 0;
        pollfd entry{socket, events, 0};
        const int ready = ::poll(&entry, 1, int(std::min(left, stopCheck).count()));
        if (ready > 0)
            return 1;
        if (ready < 0 && errno != EINTR)
            return -1;
    }
}

// A stalled transfer: fewer bytes than the limit in the window.
void count(Stream *stream, long long bytes)
{
    const auto now = Clock::now();
    if (now - stream->windowStart >= stream->limits.lowSpeedTime) {
        stream->windowStart = now;
        stream->windowBytes = 0;
    }
    stream->windowBytes += bytes;
}

Clock::time_point windowEnd(const Stream *stream)
{
    // Time runs out when the window ends short of the limit.
    return stream->windowBytes >= stream->limits.lowSpeedBytes
               ? Clock::now() + stream->limits.lowSpeedTime
               : stream->windowStart + stream->limits.lowSpeedTime;
}

int connectStream(git_stream *base)
{
    auto *stream = reinterpret_cast<Stream *>(base);
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_family = AF_UNSPEC;
    addrinfo *addresses = nullptr;
    if (const int error = ::getaddrinfo(stream->host, stream->port, &hints, &addresses); error != 0) {
        git_error_set(GIT_ERROR_NET, "failed to resolve address for %s: %s", stream->host, gai_strerror(error));
        return -1;
    }
    const auto deadline = Clock::now() + stream->limits.connect;
    int result = -1;
    bool late = false;
    // Why the last address failed: a refused connection reads differently
    // from an unreachable network.
    int lastError = 0;
    for (addrinfo *address = addresses; address && result < 0; address = address->ai_next) {
        const int socket = ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
        if (socket < 0)
            continue;
        const int flags = ::fcntl(socket, F_GETFL, 0);
        ::fcntl(socket, F_SETFL, flags | O_NONBLOCK);
        int error = ::connect(socket, address->ai_addr, address->ai_addrlen) == 0 ? 0 : errno;
        if (error == EINPROGRESS) {
            const int ready = waitFor(socket, POLLOUT, deadline);
            if (ready == 1) {
                socklen_t length = sizeof error;
                ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length);
            } else {
                late = ready == 0;
                error = ETIMEDOUT;
            }
        }
        if (error == 0) {
            stream->socket = socket;
            result = 0;
        } else {
            lastError = error;
            ::close(socket);
            if (late || stopRequested())
                break;
        }
    }
    ::freeaddrinfo(addresses);
    if (result == 0) {
        stream->windowStart = Clock::now();
        stream->windowBytes = 0;
        return 0;
    }
    if (stopRequested())
        return fail("cancelled");
    if (late)
        return timedOut("connection timed out");
    if (lastError != 0)
        git_error_set(GIT_ERROR_NET, "failed to connect to %s: %s", stream->host, std::strerror(lastError));
    else
        git_error_set(GIT_ERROR_NET, "failed to connect to %s", stream->host);
    return -1;
}

ssize_t readStream(git_stream *base, void *data, size_t length)
{
    auto *stream = reinterpret_cast<Stream *>(base);
    for (;;) {
        const ssize_t got = ::recv(stream->socket, data, length, 0);
        if (got >= 0) {
            count(stream, got);
            return got;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return fail(std::strerror(errno));
        const int ready = waitFor(stream->socket, POLLIN, windowEnd(stream));
        if (ready < 0)
            return stopRequested() ? fail("cancelled") : fail("poll failed");
        if (ready == 0)
            return timedOut("server does not answer");
    }
}

ssize_t writeStream(git_stream *base, const char *data, size_t length, int)
{
    auto *stream = reinterpret_cast<Stream *>(base);
    size_t written = 0;
    while (written < length) {
        const ssize_t sent = ::send(stream->socket, data + written, length - written, MSG_NOSIGNAL);
        if (sent >= 0) {
            count(stream, sent);
            written += size_t(sent);
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return fail(std::strerror(errno));
        const int ready = waitFor(stream->socket, POLLOUT, windowEnd(stream));
        if (ready < 0)
            return stopRequested() ? fail("cancelled") : fail("poll failed");
        if (ready == 0)
            return timedOut("server does not answer");
    }
    return ssize_t(written);
}

int closeStream(git_stream *base)
{
    auto *stream = reinterpret_cast<Stream *>(base);
    if (stream->socket >= 0)
        ::close(stream->socket);
    stream->socket = -1;
    return 0;
}

void freeStream(git_stream *base)
{
    auto *stream = reinterpret_cast<Stream *>(base);
    closeStream(base);
    std::free(stream->host);
    std::free(stream->port);
    delete stream;
}

int newStream(git_stream **out, const char *host, const char *port)
{
    auto *stream = new Stream();
    stream->parent.version = GIT_STREAM_VERSION;
    stream->parent.connect = connectStream;
    stream->parent.read = readStream;
    stream->parent.write = writeStream;
    stream->parent.close = closeStream;
    stream->parent.free = freeStream;
    stream->host = ::strdup(host);
    stream->port = ::strdup(port && *port ? port : "80");
    stream->limits = limits();
    *out = &stream->parent;
    return 0;
}

} // namespace

void install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        git_stream_registration registration{};
        registration.version = GIT_STREAM_VERSION;
        registration.init = newStream;
        git_stream_register(GIT_STREAM_STANDARD, &registration);
    });
}

Limits limits()
{
    const std::lock_guard lock(limitsLock);
    return sharedLimits;
}

void setLimits(Limits value)
{
    const std::lock_guard lock(limitsLock);
    sharedLimits = value;
}

Transfer::Transfer(std::stop_token stop) : m_stop(std::move(stop)), m_outer(currentTransfer)
{
    currentTransfer = this;
}

Transfer::~Transfer()
{
    currentTransfer = m_outer;
}

bool Transfer::stopRequested() const
{
    for (const Transfer *transfer = this; transfer; transfer = transfer->m_outer)
        if (transfer->m_stop.stop_requested())
            return true;
    return false;
}

Transfer *Transfer::current()
{
    return currentTransfer;
}

} // namespace Ravelsund::GitNetworkStream

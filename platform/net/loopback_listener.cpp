#include "platform/net/loopback_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <system_error>
#include <vector>

namespace mirl::platform::net {

namespace {

using Clock = std::chrono::steady_clock;

// Connections taken from the system's queue per wake-up, so reading the
// heads already waiting is not starved by a flood of new ones.
constexpr int kAcceptsPerTurn = 256;
// How long accepting pauses when the process is out of descriptors, so
// the loop does not spin on a connection it cannot take.
constexpr std::chrono::milliseconds kOutOfDescriptorsPause{100};
constexpr std::string_view kHeadEnd = "\r\n\r\n";

[[noreturn]] void fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

int boundLoopbackSocket(std::uint16_t& port, int backlog) {
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0) fail("socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(descriptor, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(descriptor, backlog) != 0 ||
        ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        const int error = errno;
        ::close(descriptor);
        errno = error;
        fail("listen on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    return descriptor;
}

bool outOfDescriptors(int error) {
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

}  // namespace

LoopbackListener::LoopbackListener(Handler handler)
    : LoopbackListener(std::move(handler), Limits{}) {}

LoopbackListener::LoopbackListener(Handler handler, Limits limits)
    : handler_(std::move(handler)), limits_(limits) {
    listener_ = boundLoopbackSocket(port_, limits_.backlog);
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        ::close(listener_);
        fail("pipe");
    }
    wakeRead_ = pipe[0];
    wakeWrite_ = pipe[1];
    acceptor_ = std::thread([this] { acceptLoop(); });
}

LoopbackListener::~LoopbackListener() {
    stop();
    ::close(listener_);
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

void LoopbackListener::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
        for (auto& served : served_) served.connection->shutdown();
    }
    const char byte = 0;
    while (::write(wakeWrite_, &byte, 1) < 0 && errno == EINTR) {
    }
    acceptor_.join();
    // No new connection can be added now, so the list is read unlocked.
    for (auto& served : served_) served.thread.join();
    served_.clear();
}

void LoopbackListener::acceptLoop() {
    std::vector<pollfd> watched;
    Clock::time_point acceptPausedUntil{};
    for (;;) {
        const auto now = Clock::now();
        const bool accepting = now >= acceptPausedUntil;
        watched.assign(
            {{listener_, static_cast<short>(accepting ? POLLIN : 0), 0}, {wakeRead_, POLLIN, 0}});
        for (const auto& waiting : waiting_) watched.push_back({waiting.descriptor, POLLIN, 0});
        auto wake = accepting ? Clock::time_point::max() : acceptPausedUntil;
        if (!waiting_.empty()) wake = std::min(wake, waiting_.front().deadline);
        const int timeout =
            wake == Clock::time_point::max()
                ? -1
                : static_cast<int>(std::max<std::int64_t>(
                      0, std::chrono::ceil<std::chrono::milliseconds>(wake - now).count()));
        if (::poll(watched.data(), watched.size(), timeout) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (watched[1].revents != 0) break;
        // The heads already arriving first: they may free places for the
        // connections still in the system's queue.
        std::deque<Waiting> stillWaiting;
        for (std::size_t i = 0; i < waiting_.size(); ++i) {
            Waiting& waiting = waiting_[i];
            const auto progress =
                watched[i + 2].revents != 0 ? readFrom(waiting) : Progress::waiting;
            if (progress == Progress::waiting) {
                stillWaiting.push_back(std::move(waiting));
            } else if (progress == Progress::complete) {
                serve(std::move(waiting));
            } else {
                ::close(waiting.descriptor);
            }
        }
        waiting_ = std::move(stillWaiting);
        closeExpired();
        if (accepting && watched[0].revents != 0) {
            if (!acceptPending()) acceptPausedUntil = Clock::now() + kOutOfDescriptorsPause;
        }
    }
    for (const auto& waiting : waiting_) ::close(waiting.descriptor);
    waiting_.clear();
}

bool LoopbackListener::acceptPending() {
    for (int turn = 0; turn < kAcceptsPerTurn; ++turn) {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return !outOfDescriptors(errno);
        }
        const int on = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (waiting_.size() >= limits_.waiting) {
            ::close(waiting_.front().descriptor);
            waiting_.pop_front();
        }
        waiting_.push_back({client, Clock::now() + limits_.headTimeout, {}});
    }
    return true;
}

LoopbackListener::Progress LoopbackListener::readFrom(Waiting& waiting) {
    char buffer[16 * 1024];
    for (;;) {
        const ssize_t got = ::recv(waiting.descriptor, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Progress::waiting;
        if (got <= 0) return Progress::closed;
        // The end of the head may straddle what came before.
        const std::size_t searchFrom = waiting.received.size() < kHeadEnd.size() - 1
                                           ? 0
                                           : waiting.received.size() - (kHeadEnd.size() - 1);
        waiting.received.append(buffer, static_cast<std::size_t>(got));
        const auto end = waiting.received.find(kHeadEnd, searchFrom);
        if (end != std::string::npos && end + kHeadEnd.size() <= limits_.headBytes)
            return Progress::complete;
        if (waiting.received.size() > limits_.headBytes) return Progress::closed;
    }
}

void LoopbackListener::closeExpired() {
    const auto now = Clock::now();
    while (!waiting_.empty() && waiting_.front().deadline <= now) {
        ::close(waiting_.front().descriptor);
        waiting_.pop_front();
    }
}

void LoopbackListener::serve(Waiting waiting) {
    const std::size_t busy = joinFinished();
    std::lock_guard lock(mutex_);
    if (stopping_ || busy >= limits_.serving) {
        ::close(waiting.descriptor);
        return;
    }
    // The handler reads and writes blocking.
    ::fcntl(waiting.descriptor, F_SETFL, ::fcntl(waiting.descriptor, F_GETFL) & ~O_NONBLOCK);
    auto connection =
        std::make_shared<SocketConnection>(waiting.descriptor, std::move(waiting.received));
    auto& served = served_.emplace_back();
    served.connection = connection;
    served.thread = std::thread([this, connection, &served] {
        handler_(*connection);
        {
            // Marked first, so a client that sees the end can count on the
            // place being free again.
            std::lock_guard finishedLock(mutex_);
            served.finished = true;
        }
        // The peer sees the end now, not when the thread is joined.
        connection->shutdown();
    });
}

std::size_t LoopbackListener::joinFinished() {
    std::list<Served> finished;
    std::size_t busy = 0;
    {
        std::lock_guard lock(mutex_);
        for (auto it = served_.begin(); it != served_.end();) {
            if (it->finished) {
                finished.splice(finished.end(), served_, it++);
            } else {
                ++it;
                ++busy;
            }
        }
    }
    for (auto& served : finished) served.thread.join();
    return busy;
}

}  // namespace mirl::platform::net

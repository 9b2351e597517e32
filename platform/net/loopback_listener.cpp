#include "platform/net/loopback_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace mirl::platform::net {

namespace {

[[noreturn]] void fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

int boundLoopbackSocket(std::uint16_t& port, int backlog) {
    const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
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

}  // namespace

LoopbackListener::LoopbackListener(Handler handler, int backlog) : handler_(std::move(handler)) {
    listener_ = boundLoopbackSocket(port_, backlog);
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
    pollfd watched[2] = {{listener_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    for (;;) {
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (watched[1].revents != 0) return;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        const int on = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        serve(client);
    }
}

void LoopbackListener::serve(int descriptor) {
    joinFinished();
    std::lock_guard lock(mutex_);
    auto connection = std::make_shared<SocketConnection>(descriptor);
    if (stopping_) return;
    auto& served = served_.emplace_back();
    served.connection = connection;
    served.thread = std::thread([this, connection, &served] {
        handler_(*connection);
        // The peer sees the end now, not when the thread is joined.
        connection->shutdown();
        std::lock_guard finishedLock(mutex_);
        served.finished = true;
    });
}

void LoopbackListener::joinFinished() {
    std::list<Served> finished;
    {
        std::lock_guard lock(mutex_);
        for (auto it = served_.begin(); it != served_.end();) {
            if (it->finished) {
                finished.splice(finished.end(), served_, it++);
            } else {
                ++it;
            }
        }
    }
    for (auto& served : finished) served.thread.join();
}

}  // namespace mirl::platform::net

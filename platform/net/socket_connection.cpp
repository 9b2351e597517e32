/*
 * Reads a request head and the bytes behind it from one connected socket, and writes answers back.
 * Reads go through readSome, which drains the bytes handed over at construction before it touches
 * the socket; readHead loops on it until the blank line turns up.
 */
#include "platform/net/socket_connection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace mirl::platform::net {

SocketConnection::SocketConnection(int descriptor, std::string received)
    : descriptor_(descriptor), unread_(std::move(received)) {}

SocketConnection::~SocketConnection() { ::close(descriptor_); }

bool SocketConnection::readSome(std::string& into, std::size_t limit) {
    if (!unread_.empty()) {
        const std::size_t taken = std::min(limit, unread_.size());
        into.append(unread_, 0, taken);
        unread_.erase(0, taken);
        return true;
    }
    char buffer[64 * 1024];
    const std::size_t wanted = limit < sizeof buffer ? limit : sizeof buffer;
    for (;;) {
        const ssize_t got = ::recv(descriptor_, buffer, wanted, 0);
        if (got > 0) {
            into.append(buffer, static_cast<std::size_t>(got));
            return true;
        }
        // A signal can interrupt recv before data arrives, which is no failure; 0 means the peer
        // ended the stream.
        if (got < 0 && errno == EINTR) continue;
        return false;
    }
}

bool SocketConnection::readHead(std::string& head, std::string& rest, std::size_t limit) {
    // Bytes passed in through rest are taken as the start of the head.
    std::string received = std::move(rest);
    rest.clear();
    for (;;) {
        if (const auto end = received.find("\r\n\r\n"); end != std::string::npos) {
            head = received.substr(0, end + 4);
            rest = received.substr(end + 4);
            return true;
        }
        if (received.size() > limit) return false;
        // The size is at most limit here, so the subtraction cannot wrap and at least 4 bytes are
        // asked for: limit 64 with 60 received asks for 8.
        if (!readSome(received, limit + 4 - received.size())) return false;
    }
}

bool SocketConnection::writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL: a client that left must not kill the process.
        const ssize_t sent = ::send(descriptor_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

void SocketConnection::shutdown() { ::shutdown(descriptor_, SHUT_RDWR); }

}  // namespace mirl::platform::net

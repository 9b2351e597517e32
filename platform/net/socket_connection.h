#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mirl::platform::net {

// One accepted TCP connection, owned: the socket closes with the object.
// Reads and writes block; shutdown() from another thread wakes both.
class SocketConnection {
  public:
    // `received`: bytes already read from the socket, which reads return
    // first.
    explicit SocketConnection(int descriptor, std::string received = {});
    ~SocketConnection();
    SocketConnection(const SocketConnection&) = delete;
    SocketConnection& operator=(const SocketConnection&) = delete;

    // Appends what arrives (at most `limit` bytes) to `into`; false at the
    // end of the stream or on an error.
    bool readSome(std::string& into, std::size_t limit = 64 * 1024);
    // Reads up to and including the blank line that ends a request head,
    // leaving anything after it in `rest`. False when the peer closes first
    // or the head grows beyond `limit` bytes.
    bool readHead(std::string& head, std::string& rest, std::size_t limit);
    // False once the peer is gone; nothing is written after a failure.
    bool writeAll(std::string_view bytes);
    // Ends both directions, waking a read or write blocked in another thread.
    void shutdown();

  private:
    int descriptor_;
    std::string unread_;
};

}  // namespace mirl::platform::net

#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/net/socket_connection.h"

namespace mirl::platform::net {

// A TCP listener on 127.0.0.1 only, on a port the system picks. Any local
// user can reach it, so what a client can hold is bounded: a connection is
// handed to the handler only once its request head (up to the blank line)
// has arrived, and until then it costs a descriptor but no thread. Each
// connection being answered is served by the handler on a thread of its
// own, so a slow client holds up nobody else; the listener owns those
// threads and joins them.
class LoopbackListener {
  public:
    using Handler = std::function<void(SocketConnection&)>;

    struct Limits {
        // Connections whose head is still arriving. One more closes the one
        // that has waited longest: a client that sends its head at once,
        // as the player does, gets through a flood of idle ones.
        std::size_t waiting = 64;
        // Connections being answered at once. A head that arrives while
        // all are busy is answered by closing its connection.
        std::size_t serving = 32;
        // A head still incomplete this long after the connection was
        // accepted, or longer than headBytes, closes the connection.
        std::chrono::milliseconds headTimeout{5000};
        std::size_t headBytes = 64 * 1024;
        // Connections the system holds before they are accepted.
        int backlog = 64;
    };

    // Listening once constructed; throws std::system_error when the socket
    // cannot be bound. The handler finds the head as the first bytes its
    // connection reads.
    explicit LoopbackListener(Handler handler);
    LoopbackListener(Handler handler, Limits limits);
    // stop().
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    std::uint16_t port() const { return port_; }

    // Accepts nothing more, closes the connections still sending their
    // head, shuts every served connection down and waits for the handlers
    // to return. Idempotent; not from a handler.
    void stop();

  private:
    struct Waiting {
        int descriptor;
        std::chrono::steady_clock::time_point deadline;
        std::string received;
    };
    struct Served {
        std::shared_ptr<SocketConnection> connection;
        std::thread thread;
        bool finished = false;
    };
    enum class Progress { waiting, complete, closed };

    void acceptLoop();
    // False when the process is out of descriptors.
    bool acceptPending();
    Progress readFrom(Waiting& waiting);
    void closeExpired();
    void serve(Waiting waiting);
    std::size_t joinFinished();

    Handler handler_;
    Limits limits_;
    int listener_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::uint16_t port_ = 0;
    // The acceptor's own, oldest first.
    std::deque<Waiting> waiting_;
    std::mutex mutex_;
    bool stopping_ = false;
    std::list<Served> served_;
    std::thread acceptor_;
};

}  // namespace mirl::platform::net

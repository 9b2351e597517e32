#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/net/socket_connection.h"

namespace mirl::platform::net {

// A TCP listener on 127.0.0.1 only, on a port the system picks. Each
// accepted connection is served by the handler on a thread of its own, so
// a slow client holds up nobody else; the listener owns those threads and
// joins them.
class LoopbackListener {
  public:
    using Handler = std::function<void(SocketConnection&)>;

    // Listening once constructed, with room for `backlog` connections not
    // yet accepted; throws std::system_error when the socket cannot be
    // bound.
    explicit LoopbackListener(Handler handler, int backlog = 64);
    // stop().
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    std::uint16_t port() const { return port_; }

    // Accepts nothing more, shuts every open connection down and waits for
    // the handlers to return. Idempotent; not from a handler.
    void stop();

  private:
    struct Served {
        std::shared_ptr<SocketConnection> connection;
        std::thread thread;
        bool finished = false;
    };
    void acceptLoop();
    void serve(int descriptor);
    void joinFinished();

    Handler handler_;
    int listener_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::uint16_t port_ = 0;
    std::mutex mutex_;
    bool stopping_ = false;
    std::list<Served> served_;
    std::thread acceptor_;
};

}  // namespace mirl::platform::net

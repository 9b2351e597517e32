#pragma once

#include <QObject>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace mirl {

// One application per user session: the first launch listens on a local
// socket in $XDG_RUNTIME_DIR (a folder only the user can enter, the socket
// mode 0600, every peer's user checked); later launches hand their
// arguments and current folder to it and leave.
class SingleInstance final : public QObject {
  public:
    struct Request {
        std::string currentFolder;
        std::vector<std::string> arguments;
        bool operator==(const Request&) const = default;
    };

    // $XDG_RUNTIME_DIR/com.quorvant.mirl/instance-DISPLAY.socket, or a
    // folder of the user's own under the temporary folder without one.
    static std::filesystem::path socketPath();

    // Hands the request to the running instance; false when none answers,
    // and without sending anything when the socket's folder is not this
    // user's alone or another user listens on it.
    // Needs no event loop (a launch tries it before the application exists).
    static bool forward(const Request& request, const std::filesystem::path& socket = socketPath());

    static std::string encode(const Request& request);
    // The request a complete message holds; none while incomplete or
    // malformed (then `malformed` is set).
    static std::optional<Request> decode(const std::string& message, bool* malformed);

    // A connection whose request is not complete `requestTimeout` after it
    // came is dropped.
    explicit SingleInstance(std::function<void(Request)> onRequest,
                            std::filesystem::path socket = socketPath(),
                            std::chrono::milliseconds requestTimeout = std::chrono::seconds(5));
    ~SingleInstance() override;

    // Listens unless another instance already does (false then).
    bool listen();
    // True while a later launch is connected, or waiting to be, and its
    // request is not yet read.
    bool receiving() const;

  private:
    void acceptConnections();
    void admit(QLocalSocket* socket);
    void readRequest(QLocalSocket* socket);
    // No longer among the pending connections.
    void forget(QLocalSocket* socket);
    void drop(QLocalSocket* socket);

    std::function<void(Request)> onRequest_;
    std::filesystem::path socket_;
    std::chrono::milliseconds requestTimeout_;
    QLocalServer* server_ = nullptr;
    // Connections still sending their request, oldest first.
    std::deque<QLocalSocket*> pending_;
};

}  // namespace mirl

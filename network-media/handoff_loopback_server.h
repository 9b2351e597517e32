#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace mirl {

// Why a loopback session could not be started.
class HandoffLoopbackError {
  public:
    enum class Kind {
        // No loopback proxy runs in this process.
        unavailable = 1,
        // The listener did not become ready in time.
        listenerNotReady = 2,
        // The listener has no port requests could reach.
        invalidPort = 3,
    };

    explicit HandoffLoopbackError(Kind kind) : kind_(kind) {}
    Kind kind() const { return kind_; }
    std::string description() const;
    std::string domain() const { return "HandoffLoopbackServer"; }
    int code() const { return static_cast<int>(kind_); }
    bool operator==(const HandoffLoopbackError&) const = default;

  private:
    Kind kind_;
};

// The process-wide loopback HTTP proxy through which hand-off media is
// fetched with a web page's request headers. Each player holds its own
// session, so its headers never leak into another player's requests.
class HandoffLoopbackServer {
  public:
    struct Session {
        std::string id;
        bool operator==(const Session&) const = default;
    };
    using Headers = std::map<std::string, std::string>;
    // Exactly one of the two is set. Runs once, on any thread.
    using StartCompletion =
        std::function<void(std::optional<Session>, std::optional<HandoffLoopbackError>)>;

    virtual ~HandoffLoopbackServer() = default;

    // A new session whose upstream requests carry the headers; the listener
    // starts on first use.
    virtual void start(Headers headers, StartCompletion completion) = 0;
    // The loopback URL that fetches an http(s) target with the session's
    // headers (the same URL for the same target within one session); none
    // for another scheme, an unknown session or a stopped listener.
    virtual std::optional<std::string> proxyURL(const std::string& target,
                                                const Session& session) = 0;
    // The target a loopback URL of a known session and route fetches; none
    // for any other URL.
    virtual std::optional<std::string> originalURL(const std::string& proxyURL) = 0;
    // Forgets the session's routes and cancels its transfers. Any thread,
    // also while a player is being destroyed.
    virtual void stop(const Session& session) = 0;

    // The proxy of this process; none until one is installed.
    static std::shared_ptr<HandoffLoopbackServer> shared();
    static void setShared(std::shared_ptr<HandoffLoopbackServer> server);
};

}  // namespace mirl

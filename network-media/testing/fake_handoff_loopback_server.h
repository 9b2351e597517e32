#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "network-media/handoff_loopback_server.h"

namespace mirl::testing {

// A loopback proxy for tests of its users. Starts complete at once on the
// calling thread unless held; the proxy URL of a target is the target
// itself, so media still plays from wherever the test serves it.
class FakeHandoffLoopbackServer final : public HandoffLoopbackServer {
  public:
    void start(Headers headers, StartCompletion completion) override;
    std::optional<std::string> proxyURL(const std::string& target, const Session& session) override;
    // The fake's proxy URLs are the targets themselves.
    std::optional<std::string> originalURL(const std::string& proxyURL) override;
    void stop(const Session& session) override;

    // Held starts wait for release(); each then gets its own new session.
    void holdStarts(bool hold);
    // Completes the held starts, oldest first; returns how many.
    std::size_t releaseHeldStarts();
    std::size_t heldStartCount() const;
    // Starts fail with this error from now on (none: they succeed).
    void failStarts(std::optional<HandoffLoopbackError> error);
    // proxyURL answers none from now on.
    void refuseProxy(bool refuse);

    // Header sets of the started sessions, in start order.
    std::vector<Headers> startedHeaders() const;
    std::vector<Session> stoppedSessions() const;
    std::vector<Session> liveSessions() const;
    std::vector<std::string> proxiedTargets() const;

  private:
    struct Held {
        Headers headers;
        StartCompletion completion;
    };
    Session newSession(Headers headers);

    mutable std::mutex mutex_;
    bool hold_ = false;
    bool refuseProxy_ = false;
    std::optional<HandoffLoopbackError> failure_;
    std::vector<Held> held_;
    std::vector<Headers> started_;
    std::vector<Session> live_;
    std::vector<Session> stopped_;
    std::vector<std::string> proxied_;
    int nextId_ = 1;
};

}  // namespace mirl::testing

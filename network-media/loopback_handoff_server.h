#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "network-media/handoff_loopback_server.h"
#include "platform/dispatch/cancel_token.h"

namespace mirl {

namespace platform::http {
struct HttpRequest;
struct HttpResponse;
}  // namespace platform::http

namespace platform::net {
class LoopbackListener;
class SocketConnection;
}  // namespace platform::net

// The loopback proxy: an HTTP/1.1 listener on 127.0.0.1 whose every URL is
// /<session>/<route>/media.<ext>, both unguessable tokens. A route fetches
// its one target upstream with its session's headers; playlists passing
// through are rewritten so all they name is fetched through the same
// session. Nothing else is reachable through it: an unknown session or
// route, or a Host other than the listener's, never leads upstream, so a
// page's headers go only to the targets the player asked for and the hosts
// their playlists name.
class LoopbackHandoffServer final : public HandoffLoopbackServer {
  public:
    LoopbackHandoffServer();
    // Cancels every transfer and joins the listener's threads.
    ~LoopbackHandoffServer() override;

    void start(Headers headers, StartCompletion completion) override;
    std::optional<std::string> proxyURL(const std::string& target, const Session& session) override;
    std::optional<std::string> originalURL(const std::string& proxyURL) override;
    void stop(const Session& session) override;

  private:
    enum class RouteKind { playlist, key, media };
    struct Route {
        std::string target;
        RouteKind kind;
    };
    struct SessionState {
        Headers headers;
        std::map<std::string, Route> routes;
        std::map<std::string, std::string> routeOfTarget;
        platform::dispatch::CancelToken cancel;
    };
    struct Resolved;

    bool ensureListener();
    std::string routeURL(SessionState& state, const std::string& sessionId,
                         const std::string& target, RouteKind kind);
    std::optional<Resolved> resolve(const std::string& path);
    void serve(platform::net::SocketConnection& connection);
    void serveWhole(platform::net::SocketConnection& connection,
                    const platform::http::HttpRequest& upstream, const Resolved& resolved,
                    bool playlist);
    void serveStreamed(platform::net::SocketConnection& connection,
                       const platform::http::HttpRequest& upstream, const Resolved& resolved);
    bool answerPlaylist(platform::net::SocketConnection& connection, const Resolved& resolved,
                        const platform::http::HttpResponse& head, const std::string& body,
                        bool withBody);

    std::mutex mutex_;
    std::map<std::string, SessionState> sessions_;
    std::unique_ptr<platform::net::LoopbackListener> listener_;
    std::string authority_;
};

}  // namespace mirl

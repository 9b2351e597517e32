#include "network-media/loopback_handoff_server.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "foundation/logger.h"
#include "foundation/url.h"
#include "network-media/capped_fetch.h"
#include "network-media/handoff_playlist_rewriter.h"
#include "network-media/web_handoff_cookies.h"
#include "platform/crypto/crypto.h"
#include "platform/http/http_stream.h"
#include "platform/net/http_request_head.h"
#include "platform/net/loopback_listener.h"
#include "platform/net/socket_connection.h"

namespace mirl {

namespace http = platform::http;
namespace net = platform::net;

namespace {

constexpr std::size_t kMaxRequestHead = 16 * 1024;
// Limits what is held in memory, as a playlist has to be complete before it can be rewritten. It
// applies in serveWhole() and also in serveStreamed(), when a response turns out to be a playlist.
constexpr std::size_t kMaxPlaylistBytes = 16 * 1024 * 1024;
constexpr std::size_t kMaxKeyBytes = 1024;
// Response headers of the target that the player may need; hop-by-hop
// ones and cookies stay with the proxy.
constexpr const char* kForwardedHeaders[] = {"Content-Type",  "Content-Length", "Content-Range",
                                             "Accept-Ranges", "Last-Modified",  "ETag"};

void log(const std::string& message, Logger::Level level = Logger::Level::debug) {
    Logger::log("HandoffLoopbackServer: " + message, level);
}

// 128 random bits as lower-case hexadecimal.
std::string makeToken() {
    static constexpr char digits[] = "0123456789abcdef";
    std::string token;
    // Each byte gives two digits, the high half first: 0xa7 becomes "a7", and 16 bytes become 32
    // characters that need no escaping in a URL path.
    for (const auto byte : platform::crypto::randomBytes(16)) {
        token += digits[byte >> 4];
        token += digits[byte & 15];
    }
    return token;
}

// Accepts the characters HTTP allows in a field name, so a space, a colon, a control character or
// an empty name fails. The cast matters: isalnum() is undefined for a negative char.
bool isHeaderName(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) ||
               std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    });
}

// A header that could end the line it is written on is refused: it would
// let a page smuggle headers or a whole request upstream.
HandoffLoopbackServer::Headers safeHeaders(HandoffLoopbackServer::Headers headers) {
    // Drops the bad entry alone, so the session still starts with the others: a value "1\r\nB: 2"
    // loses its whole header, not just the part after the line break.
    std::erase_if(headers, [](const auto& entry) {
        const bool unsafe = !isHeaderName(entry.first) ||
                            entry.second.find_first_of("\r\n") != std::string::npos ||
                            entry.second.find('\0') != std::string::npos;
        if (unsafe)
            log("refused a hand-off header that is not a single line", Logger::Level::warning);
        return unsafe;
    });
    return headers;
}

// "media" with the target's extension, which the HLS demuxer needs to see.
std::string fileNameFor(const std::string& target) {
    const auto url = URL::parse(target);
    std::string extension = url ? url->pathExtension() : "";
    // The extension goes into the proxy URL unescaped, so it must be one to eight letters or
    // digits. "m3u8" gives "media.m3u8"; a nine-letter extension, or a target that does not parse,
    // gives plain "media".
    const bool plain = !extension.empty() && extension.size() <= 8 &&
                       std::all_of(extension.begin(), extension.end(), [](char c) {
                           return std::isalnum(static_cast<unsigned char>(c));
                       });
    return plain ? "media." + extension : "media";
}

// The zero length lets the client finish without waiting for a body. The result tells whether the
// write went through.
bool respondEmpty(net::SocketConnection& connection, int status) {
    return connection.writeAll(
        net::responseHead(status, {{"Content-Length", "0"}, {"Connection", "close"}}));
}

// Copies by name from the list above, so a Set-Cookie, for one, is left out. The target's
// Content-Length fits only a body passed on unchanged; serveWhole() replaces it. The connection
// closes because serve() answers a single request on it.
std::vector<std::pair<std::string, std::string>> forwardedHeaders(const http::HttpResponse& head) {
    std::vector<std::pair<std::string, std::string>> headers;
    for (const char* name : kForwardedHeaders) {
        if (const auto value = head.header(name)) headers.emplace_back(name, *value);
    }
    headers.emplace_back("Connection", "close");
    return headers;
}

}  // namespace

// What one request needs from its session, copied out under mutex_ so that the transfer can go on
// without the lock, even while stop() erases the session. The token is the session's own, the one
// stop() cancels.
struct LoopbackHandoffServer::Resolved {
    std::string sessionId;
    Route route;
    Headers headers;
    platform::dispatch::CancelToken cancel;
};

LoopbackHandoffServer::LoopbackHandoffServer() = default;

LoopbackHandoffServer::~LoopbackHandoffServer() {
    // The listener is moved out under the lock but stopped after it is released: stopping joins
    // threads, and one of them may be in serve() waiting for mutex_. Joining with the lock held
    // could wait forever.
    std::unique_ptr<net::LoopbackListener> listener;
    {
        std::lock_guard lock(mutex_);
        // Cancelling comes before clear(), while the tokens can still be reached, so the join
        // below need not sit out a slow upstream. A request that arrives in between finds no
        // session and gets a 404.
        for (auto& [id, state] : sessions_) state.cancel.cancel();
        sessions_.clear();
        listener = std::move(listener_);
    }
    if (listener) listener->stop();
}

// Expects mutex_ to be held. The first start() creates the listener and later ones reuse it; when
// creation fails, listener_ stays null and the next start() tries again.
bool LoopbackHandoffServer::ensureListener() {
    if (listener_) return true;
    try {
        listener_ = std::make_unique<net::LoopbackListener>(
            [this](net::SocketConnection& connection) { serve(connection); });
    } catch (const std::system_error& error) {
        log(std::string("listener failed: ") + error.what(), Logger::Level::error);
        return false;
    }
    // The port is known only once the listener exists. A connection accepted before this line
    // waits in serve() for mutex_, which start() holds, and so compares its Host with the finished
    // value.
    authority_ = "127.0.0.1:" + std::to_string(listener_->port());
    log("listening on " + authority_);
    return true;
}

// Calls the completion before returning, with the lock released on each path: the completion may
// call proxyURL() or stop(), which take the same non-recursive mutex.
void LoopbackHandoffServer::start(Headers headers, StartCompletion completion) {
    std::unique_lock lock(mutex_);
    if (!ensureListener()) {
        lock.unlock();
        completion(std::nullopt,
                   HandoffLoopbackError(HandoffLoopbackError::Kind::listenerNotReady));
        return;
    }
    if (listener_->port() == 0) {
        lock.unlock();
        completion(std::nullopt, HandoffLoopbackError(HandoffLoopbackError::Kind::invalidPort));
        return;
    }
    Session session{makeToken()};
    // Indexing creates the session's state. Headers are filtered once, here, so the code that
    // later sends them upstream can rely on single-line values.
    sessions_[session.id].headers = safeHeaders(std::move(headers));
    lock.unlock();
    completion(session, std::nullopt);
}

// Expects mutex_ to be held and `state` to be the entry of `sessionId`. A target keeps its URL and
// its first kind for the life of the session, so a live playlist that is loaded again and again
// adds routes only for addresses it has not named before.
std::string LoopbackHandoffServer::routeURL(SessionState& state, const std::string& sessionId,
                                            const std::string& target, RouteKind kind) {
    auto found = state.routeOfTarget.find(target);
    // The two maps change together: one leads from target to token for reuse, the other from token
    // to target for resolve().
    if (found == state.routeOfTarget.end()) {
        found = state.routeOfTarget.emplace(target, makeToken()).first;
        state.routes[found->second] = Route{target, kind};
    }
    return "http://" + authority_ + "/" + sessionId + "/" + found->second + "/" +
           fileNameFor(target);
}

std::optional<std::string> LoopbackHandoffServer::proxyURL(const std::string& target,
                                                           const Session& session) {
    const auto url = URL::parse(target);
    // Other schemes, such as file:, are turned away before a route exists, so no request can make
    // the proxy fetch them.
    if (!url || (url->scheme() != "http" && url->scheme() != "https")) return std::nullopt;
    std::lock_guard lock(mutex_);
    const auto state = sessions_.find(session.id);
    if (!listener_ || state == sessions_.end()) return std::nullopt;
    // There is no response yet, so the content type is empty and the address alone decides. A
    // playlist missed here is still recognised by its Content-Type in serveStreamed().
    const auto kind =
        HandoffPlaylistRewriter::isPlaylist(*url, "") ? RouteKind::playlist : RouteKind::media;
    return routeURL(state->second, session.id, target, kind);
}

std::optional<LoopbackHandoffServer::Resolved> LoopbackHandoffServer::resolve(
    const std::string& path) {
    // "/<session>/<route>/<name>"; the name is only for the demuxer's eyes.
    if (!path.starts_with('/')) return std::nullopt;
    // For "/ab/cd/media.ts" the slashes are at 0, 3 and 6, which gives session "ab" and route
    // "cd". An empty part gives an empty id, which matches no token.
    const auto second = path.find('/', 1);
    if (second == std::string::npos) return std::nullopt;
    const auto third = path.find('/', second + 1);
    if (third == std::string::npos) return std::nullopt;
    const std::string sessionId = path.substr(1, second - 1);
    const std::string routeId = path.substr(second + 1, third - second - 1);
    std::lock_guard lock(mutex_);
    const auto state = sessions_.find(sessionId);
    if (state == sessions_.end()) return std::nullopt;
    // The route is looked up within its session, so a valid route token under another session's id
    // finds nothing.
    const auto route = state->second.routes.find(routeId);
    if (route == state->second.routes.end()) return std::nullopt;
    return Resolved{sessionId, route->second, state->second.headers, state->second.cancel};
}

std::optional<std::string> LoopbackHandoffServer::originalURL(const std::string& proxyURL) {
    const auto url = URL::parse(proxyURL);
    {
        // The lock is given up before resolve(), which takes the same mutex itself. A URL without
        // a port counts as port 80 in the comparison.
        std::lock_guard lock(mutex_);
        if (!url || url->scheme() != "http" || !listener_ || !url->host() ||
            *url->host() + ":" + std::to_string(url->port().value_or(80)) != authority_) {
            return std::nullopt;
        }
    }
    const auto resolved = resolve(url->percentEncodedPath());
    if (!resolved) return std::nullopt;
    return resolved->route.target;
}

// Stopping an unknown or already stopped session does nothing. The routes go with the session, so
// its URLs answer 404 afterwards, while the listener keeps running for other sessions.
void LoopbackHandoffServer::stop(const Session& session) {
    std::lock_guard lock(mutex_);
    const auto state = sessions_.find(session.id);
    if (state == sessions_.end()) return;
    state->second.cancel.cancel();
    sessions_.erase(state);
}

// Answers one request and returns. The checks run before anything goes upstream: a malformed head
// gets 400, a foreign Host 421, a method other than GET or HEAD 405, an unknown path 404.
void LoopbackHandoffServer::serve(net::SocketConnection& connection) {
    std::string headText, rest;
    if (!connection.readHead(headText, rest, kMaxRequestHead)) return;
    const auto request = net::HttpRequestHead::parse(headText);
    if (!request) {
        respondEmpty(connection, 400);
        return;
    }
    std::string authority;
    {
        std::lock_guard lock(mutex_);
        authority = authority_;
    }
    // A page in a browser can reach 127.0.0.1 too, but only under a name
    // of its own choosing: a Host other than ours is never served.
    if (request->header("Host") != authority) {
        respondEmpty(connection, 421);
        return;
    }
    if (request->method != "GET" && request->method != "HEAD") {
        respondEmpty(connection, 405);
        return;
    }
    // Without a '?' find() returns npos and substr() keeps the whole target. A query the player
    // adds is dropped; the target's own query is part of the stored route.
    const auto resolved = resolve(request->target.substr(0, request->target.find('?')));
    if (!resolved) {
        respondEmpty(connection, 404);
        return;
    }
    http::HttpRequest upstream;
    upstream.url = resolved->route.target;
    upstream.method = request->method == "HEAD" ? http::HttpMethod::head : http::HttpMethod::get;
    upstream.timeout = std::chrono::seconds(30);
    // Of the player's own headers only Range, below, is passed on. The rest are the session's,
    // plus a Cookie when cookieFor() yields one for this address.
    upstream.headers.assign(resolved->headers.begin(), resolved->headers.end());
    if (const auto cookie = WebHandoffCookies::cookieFor(resolved->headers, upstream.url)) {
        upstream.headers.emplace_back("Cookie", *cookie);
    }
    const auto target = URL::parse(resolved->route.target);
    if (!target) {
        respondEmpty(connection, 502);
        return;
    }
    const bool playlist = resolved->route.kind == RouteKind::playlist ||
                          HandoffPlaylistRewriter::isPlaylist(*target, "");
    const bool whole = playlist || resolved->route.kind == RouteKind::key;
    // A rewritten playlist has another length, so it is never served in parts.
    if (const auto range = request->header("Range"); range && !whole) {
        upstream.headers.emplace_back("Range", *range);
    }
    try {
        if (whole) {
            serveWhole(connection, upstream, *resolved, playlist);
        } else {
            serveStreamed(connection, upstream, *resolved);
        }
    } catch (const http::HttpError& error) {
        // stop() and the destructor cancel transfers on purpose, so that kind of error is no cause
        // for a warning.
        if (error.kind() != http::HttpError::Kind::cancelled) {
            log("upstream failed: " + error.description(), Logger::Level::warning);
        }
    }
}

bool LoopbackHandoffServer::answerPlaylist(net::SocketConnection& connection,
                                           const Resolved& resolved, const http::HttpResponse& head,
                                           const std::string& body, bool withBody) {
    // Where a redirect led decides how the playlist's addresses resolve; an
    // address the URL type refuses cannot be resolved against.
    const auto base =
        URL::parse(head.effectiveURL.empty() ? resolved.route.target : head.effectiveURL);
    if (!base) {
        log("playlist from an address that does not parse refused", Logger::Level::warning);
        return respondEmpty(connection, 502);
    }
    std::string rewritten;
    {
        // The lock covers the whole rewrite, as each address may add a route through routeURL().
        // The session is looked up afresh because stop() may have erased it during the fetch.
        std::lock_guard lock(mutex_);
        const auto state = sessions_.find(resolved.sessionId);
        if (state == sessions_.end()) return respondEmpty(connection, 404);
        rewritten = HandoffPlaylistRewriter::rewrite(
            body, *base, [&](const URL& target, HandoffPlaylistRewriter::Kind kind) {
                const auto routeKind =
                    kind == HandoffPlaylistRewriter::Kind::playlist ? RouteKind::playlist
                    : kind == HandoffPlaylistRewriter::Kind::key    ? RouteKind::key
                                                                    : RouteKind::media;
                return std::optional(routeURL(state->second, resolved.sessionId,
                                              target.absoluteString(), routeKind));
            });
    }
    // The length is that of the rewritten text, whose addresses differ from the original ones.
    // Nothing may store the playlist, since its tokens stop working when the session ends.
    const std::string headText =
        net::responseHead(200, {{"Content-Type", "application/vnd.apple.mpegurl"},
                                {"Content-Length", std::to_string(rewritten.size())},
                                {"Cache-Control", "no-store"},
                                {"Connection", "close"}});
    return connection.writeAll(headText) && (!withBody || connection.writeAll(rewritten));
}

void LoopbackHandoffServer::serveWhole(net::SocketConnection& connection,
                                       const http::HttpRequest& upstream, const Resolved& resolved,
                                       bool playlist) {
    // Even a HEAD is fetched with GET, because the length to announce is known only once the body
    // has been read and, for a playlist, rewritten.
    http::HttpRequest get = upstream;
    get.method = http::HttpMethod::get;
    http::HttpResponse head;
    const auto body =
        fetchCapped(get, playlist ? kMaxPlaylistBytes : kMaxKeyBytes, resolved.cancel, head);
    const bool withBody = upstream.method == http::HttpMethod::get;
    if (!body) {
        log(playlist ? "playlist larger than 16 MiB refused" : "key larger than 1 KiB refused",
            Logger::Level::warning);
        respondEmpty(connection, 502);
        return;
    }
    // A refusal keeps its status, so the player sees the target's 403 as a 403, but the target's
    // error page is left out.
    if (head.status < 200 || head.status >= 300) {
        respondEmpty(connection, static_cast<int>(head.status));
        return;
    }
    if (playlist) {
        answerPlaylist(connection, resolved, head, *body, withBody);
        return;
    }
    auto headers = forwardedHeaders(head);
    // The length is taken from the bytes in hand, so it is right even when the target announced
    // none. Removing the old entry first avoids sending two.
    std::erase_if(headers, [](const auto& entry) { return entry.first == "Content-Length"; });
    headers.emplace_back("Content-Length", std::to_string(body->size()));
    connection.writeAll(net::responseHead(200, headers)) && withBody&& connection.writeAll(*body);
}

void LoopbackHandoffServer::serveStreamed(net::SocketConnection& connection,
                                          const http::HttpRequest& upstream,
                                          const Resolved& resolved) {
    const bool withBody = upstream.method == http::HttpMethod::get;
    bool answered = false;
    // A target without a playlist's extension may still turn out to be one.
    bool buffering = false;
    std::string playlist;
    http::HttpStream::Handlers handlers;
    const auto target = URL::parse(upstream.url);
    handlers.onHead = [&](const http::HttpResponse& head) {
        const auto type = head.header("Content-Type").value_or("");
        // A HEAD has no body to rewrite and an error page is no playlist, so both are passed
        // straight on.
        buffering = withBody && head.status < 300 && target &&
                    HandoffPlaylistRewriter::isPlaylist(*target, type);
        // The client gets no head yet: its Content-Length depends on the rewritten text, which
        // exists only after the last byte.
        if (buffering) return true;
        answered = true;
        return connection.writeAll(
            net::responseHead(static_cast<int>(head.status), forwardedHeaders(head)));
    };
    handlers.onData = [&](std::string_view bytes) {
        if (!buffering) return connection.writeAll(bytes);
        // Tested before the append, so the buffer never grows past the limit; a playlist of
        // exactly 16 MiB still fits.
        if (playlist.size() + bytes.size() > kMaxPlaylistBytes) return false;
        playlist += bytes;
        return true;
    };
    try {
        const auto head = http::HttpStream::run(upstream, handlers, resolved.cancel);
        if (buffering) answerPlaylist(connection, resolved, head, playlist, withBody);
    } catch (const http::HttpError&) {
        // Before the head the client learns of the failure; after it, from
        // the connection ending short of the length it was promised.
        if (!answered) respondEmpty(connection, 502);
        // Passed on to serve(), which does the logging.
        throw;
    }
}

}  // namespace mirl

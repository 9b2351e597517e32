// Media handed over from a web page: the page's referer and user agent, the
// request headers made from them, and this engine's own session with the
// loopback proxy that fetches the media with those headers.
#include <algorithm>
#include <cctype>

#include "engine/av_player_engine.h"
#include "engine/av_player_engine_support.h"
#include "foundation/string_extensions.h"
#include "foundation/url.h"
#include "platform/dispatch/main_queue.h"

namespace mirl {

namespace media = platform::media;
using engine_support::engineLog;
using engine_support::pathOf;
using platform::dispatch::MainQueue;

namespace {

// scheme + "://" + host of a URL text that has both; none otherwise.
std::optional<std::string> originOf(const std::string& url) {
    const auto parsed = URL::parse(url);
    return parsed ? parsed->origin() : std::nullopt;
}

}  // namespace

void AVPlayerEngine::applyWebHandoff(std::optional<std::string> referer,
                                     std::optional<std::string> agent) {
    if (!referer || referer->empty()) {
        clearWebHandoffContext();
        return;
    }
    const std::string ua = agent && !agent->empty() ? *agent : defaultHandoffUserAgent;
    webHandoffContext_ = WebHandoffContext{*referer, ua};
    referrer_ = referer;
    userAgent_ = ua;
    if (const auto origin = originOf(*referer)) httpHeaders_["Origin"] = *origin;
    // The next load releases any session and starts one with these headers.
    engineLog("web handoff context referer=" + Logger::privacySafeURL(referer),
              Logger::Level::debug);
}

void AVPlayerEngine::clearWebHandoffContext() {
    webHandoffContext_.reset();
    referrer_.reset();
    httpHeaders_.erase("Origin");
    releaseHandoffLoopbackSession();
}

std::map<std::string, std::string> AVPlayerEngine::handoffHTTPHeaders() const {
    auto headers = httpHeaders_;
    const auto ref = webHandoffContext_ ? std::optional(webHandoffContext_->referer) : referrer_;
    const auto ua = webHandoffContext_ ? std::optional(webHandoffContext_->userAgent) : userAgent_;
    if (ref) {
        headers["Referer"] = *ref;
        if (const auto origin = originOf(*ref)) headers["Origin"] = *origin;
    }
    if (ua) headers["User-Agent"] = *ua;
    headers["Accept"] = "*/*";
    return headers;
}

bool AVPlayerEngine::needsHandoffResourceLoader() const {
    if (webHandoffContext_) return true;
    if (referrer_ && !referrer_->empty()) return true;
    if (userAgent_ && !userAgent_->empty()) return true;
    // Other custom headers alone do not need the proxy.
    return std::any_of(httpHeaders_.begin(), httpHeaders_.end(), [](const auto& entry) {
        const auto name = lowercased(entry.first);
        return name == "referer" || name == "origin";
    });
}

void AVPlayerEngine::requestURLAsset(const MediaURL& url, Ticket generation,
                                     std::function<void(AssetPtr)> done) {
    // Local files never need page headers; everything else that does goes
    // through the proxy.
    if (loadGeneration_.isCurrent(generation) && !isFileURL(url) && needsHandoffResourceLoader()) {
        makeHandoffAsset(url, generation, std::move(done));
        return;
    }
    done(makeURLAsset(url, generation));
}

void AVPlayerEngine::makeHandoffAsset(const MediaURL& url, Ticket generation,
                                      std::function<void(AssetPtr)> done) {
    ensureHandoffLoopbackSession(
        handoffHTTPHeaders(), generation,
        [weak = weak_from_this(), url, generation, done = std::move(done)](
            std::optional<HandoffLoopbackServer::Session> session,
            std::optional<HandoffLoopbackError> error) {
            auto self = weak.lock();
            if (!self || (!session && !error)) {
                done(nullptr);
                return;
            }
            const std::string safeURL = Logger::privacySafeURL(url.absoluteString());
            if (error) {
                engineLog("handoff loopback start failed domain=" + error->domain() +
                              " code=" + std::to_string(error->code()),
                          Logger::Level::warning);
                engineLog("handoff proxy URL failed for " + safeURL, Logger::Level::warning);
                done(self->makeDirectHandoffAsset(url, generation));
                return;
            }
            const auto server = self->handoffLoopbackServer_;
            const auto proxy =
                server ? server->proxyURL(url.absoluteString(), *session) : std::nullopt;
            if (!proxy) {
                // The proxy refuses only what it cannot fetch (another
                // scheme, a session already stopped): a plain asset.
                engineLog("handoff proxy URL failed for " + safeURL, Logger::Level::warning);
                done(self->makeURLAsset(url, generation));
                return;
            }
            engineLog("handoff loopback referer=" + Logger::privacySafeURL(self->referrer_) +
                          " url=" + safeURL,
                      Logger::Level::debug);
            // The proxy adds the headers; the request to it carries none.
            done(media::Asset::make(*proxy));
        });
}

AVPlayerEngine::AssetPtr AVPlayerEngine::makeDirectHandoffAsset(const MediaURL& url,
                                                                Ticket generation) const {
    if (!loadGeneration_.isCurrent(generation)) return nullptr;
    // With no proxy running the media layer sends the page's headers itself,
    // so the media still reaches the server the way the page asked for it.
    media::AssetOptions options;
    options.httpHeaders = handoffHTTPHeaders();
    if (const auto ua = options.httpHeaders.find("User-Agent"); ua != options.httpHeaders.end()) {
        options.userAgent = ua->second;
        options.httpHeaders.erase(ua);
    }
    return media::Asset::make(isFileURL(url) ? pathOf(url) : url.absoluteString(), options);
}

void AVPlayerEngine::ensureHandoffLoopbackSession(std::map<std::string, std::string> headers,
                                                  Ticket generation, SessionCallback callback) {
    if (handoffLoopbackSession_) {
        // The session keeps the headers it was started with.
        callback(handoffLoopbackSession_, std::nullopt);
        return;
    }
    const auto server = HandoffLoopbackServer::shared();
    if (!server) {
        callback(std::nullopt, HandoffLoopbackError(HandoffLoopbackError::Kind::unavailable));
        return;
    }
    server->start(std::move(headers), [weak = weak_from_this(), server, generation,
                                       callback = std::move(callback)](
                                          std::optional<HandoffLoopbackServer::Session> session,
                                          std::optional<HandoffLoopbackError> error) {
        MainQueue::post([weak, server, generation, callback, session, error] {
            auto self = weak.lock();
            if (!session) {
                if (self) {
                    callback(std::nullopt, error.value_or(HandoffLoopbackError(
                                               HandoffLoopbackError::Kind::listenerNotReady)));
                }
                return;
            }
            // A session that arrives for a gone engine or a stale load is
            // ended at once.
            if (!self || !self->loadGeneration_.isCurrent(generation)) {
                server->stop(*session);
                if (self) callback(std::nullopt, std::nullopt);
                return;
            }
            if (!self->handoffLoopbackSession_) {
                self->handoffLoopbackSession_ = session;
                self->handoffLoopbackServer_ = server;
                callback(session, std::nullopt);
                return;
            }
            // Another request of this load stored its session meanwhile.
            server->stop(*session);
            callback(self->handoffLoopbackSession_, std::nullopt);
        });
    });
}

void AVPlayerEngine::releaseHandoffLoopbackSession() {
    if (!handoffLoopbackSession_) return;
    const auto session = *handoffLoopbackSession_;
    const auto server = std::move(handoffLoopbackServer_);
    handoffLoopbackSession_.reset();
    handoffLoopbackServer_.reset();
    if (server) server->stop(session);
}

}  // namespace mirl

// Web pages among the opened URLs, and the password step of encrypted files:
// both run past the open request that started them, so each carries the
// request's generation and gives up once a newer request has begun.

#include <algorithm>
#include <cctype>
#include <memory>

#include "engine/media_url_text.h"
#include "foundation/media_url.h"
#include "foundation/platform_files.h"
#include "player/encrypted_media_playback_coordinator.h"
#include "player/player_core.h"

namespace mirl {

namespace {

// Players are never freed, but a reset registry (tests) forgets them: a
// continuation finds its player again by number.
PlayerCore* registeredPlayer(int number) {
    for (PlayerCore* player : PlayerCore::playerCores()) {
        if (player->playerNumber() == number) return player;
    }
    return nullptr;
}

std::string lowerCasedScheme(const std::string& url) {
    const auto colon = url.find(':');
    if (colon == std::string::npos) return "";
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme;
}

}  // namespace

// MARK: Web pages

std::vector<MediaURL> PlayerCore::routeWebPages(const std::vector<MediaURL>& urls,
                                                std::uint64_t requestGeneration, bool& routed) {
    std::vector<MediaURL> remaining;
    for (const auto& url : urls) {
        if (routeWebPageURL(url, requestGeneration)) {
            routed = true;
        } else {
            remaining.push_back(url);
        }
    }
    return remaining;
}

bool PlayerCore::routeWebPageURL(const MediaURL& url, std::uint64_t requestGeneration) {
    PlayerWebBrowser* browser = shell().webBrowser();
    if (!browser) return false;
    const MediaURL pageURL =
        urlFromString(PlatformFiles::compactURLString(url.absoluteString())).value_or(url);
    const std::string scheme = lowerCasedScheme(pageURL.absoluteString());
    if (scheme != "http" && scheme != "https") return false;
    if (browser->isLikelyDirectMedia(pageURL)) return false;

    browser->resolve(
        pageURL, std::string(webResolveUserAgent),
        [number = playerNumber_, requestGeneration, pageURL](PlayerWebBrowser::Sources sources) {
            PlayerCore* player = registeredPlayer(number);
            if (!player || !player->webPageResolveRequests.isCurrent(requestGeneration)) return;
            player->handleResolvedWebSources(sources, pageURL);
        });
    return true;
}

void PlayerCore::handleResolvedWebSources(const std::vector<WebHandoffProbeSource>& sources,
                                          const MediaURL& pageURL) {
    const std::string userAgent(webResolveUserAgent);
    const std::string safePage = Logger::privacySafeURL(pageURL.absoluteString());
    if (const auto source = WebHandoffPlayPolicy::autoHandoffSource(sources)) {
        Logger::log("[web] direct URL resolved: page=" + safePage +
                        " sources=" + std::to_string(sources.size()) + " progressive=" +
                        (WebHandoffPlayPolicy::isProgressiveMP4Source(*source) ? "true" : "false"),
                    Level::debug);
        openResolvedWebSource(*source, pageURL, userAgent);
        return;
    }
    if (sources.empty()) {
        PlayerWebBrowser* browser = shell().webBrowser();
        if (!browser) return;
        Logger::log("[web] direct URL opened in browser: page=" + safePage +
                        " diagnostic=" + (browser->hasLastResolverDiagnostics() ? "true" : "false"),
                    Level::debug);
        browser->openBrowserWindow(pageURL, *this);
        return;
    }
    presentResolvedWebSourcePicker(sources, pageURL, userAgent);
}

void PlayerCore::openResolvedWebSource(const WebHandoffProbeSource& source, const MediaURL& pageURL,
                                       const std::string& userAgent) {
    const auto video = urlFromString(source.url);
    if (!video) return;
    openNetworkMedia(*video, source.audioURL, source.referer.value_or(pageURL.absoluteString()),
                     userAgent, std::nullopt, source.label);
}

void PlayerCore::presentResolvedWebSourcePicker(const std::vector<WebHandoffProbeSource>& sources,
                                                const MediaURL& pageURL,
                                                const std::string& userAgent) {
    PlayerShell::PopUpAlert alert;
    alert.messageKey = "web.pick_source";
    alert.messageDefault = "Choose a video source";
    alert.informativeKey = "web.pick_source_body";
    alert.informativeDefault =
        "Multiple streams were found on this page. The top item is the best guess — pick "
        "another if it looks like an ad.";
    for (const auto& source : sources) alert.itemTitles.push_back(source.label);
    alert.buttons = {{"web.play_selected", "Play"}, {"general.cancel", "Cancel"}};
    // The picker is shown only for the newest request, but the user may open
    // something else while it waits: a choice made after that plays nothing.
    const std::uint64_t requestGeneration = webPageResolveRequests.current;
    shell().presentPopUpAlert(alert, [number = playerNumber_, requestGeneration, sources, pageURL,
                                      userAgent](int response, std::optional<std::int64_t> index) {
        constexpr int firstButton = 1000;
        if (response != firstButton || !index || *index < 0 ||
            *index >= static_cast<std::int64_t>(sources.size())) {
            return;
        }
        PlayerCore* player = registeredPlayer(number);
        if (!player || !player->webPageResolveRequests.isCurrent(requestGeneration)) return;
        player->openResolvedWebSource(sources[static_cast<std::size_t>(*index)], pageURL,
                                      userAgent);
    });
}

// MARK: Encrypted files

bool PlayerCore::unlockEncryptedMediaBeforeOpening(const std::vector<MediaURL>& files,
                                                   const std::vector<MediaURL>& remaining,
                                                   bool shouldAutoLoad,
                                                   bool allowPreparedEncryptedMedia,
                                                   std::uint64_t requestGeneration) {
    std::vector<MediaURL> locked;
    for (const auto& file : files) {
        if (!isEncryptedFile(file)) continue;
        if (allowPreparedEncryptedMedia && playback_->engine().hasPreparedEncryptedMedia(file)) {
            continue;
        }
        locked.push_back(file);
    }
    if (locked.empty()) return false;
    unlockRequestGeneration_ = requestGeneration;
    postToSelf([requestGeneration, locked, remaining, shouldAutoLoad](PlayerCore& player) {
        if (!player.webPageResolveRequests.isCurrent(requestGeneration)) return;
        player.unlockEncryptedMedia(requestGeneration, locked, 0, remaining, shouldAutoLoad);
    });
    return true;
}

void PlayerCore::unlockEncryptedMedia(std::uint64_t requestGeneration, std::vector<MediaURL> locked,
                                      std::size_t next, std::vector<MediaURL> remaining,
                                      bool shouldAutoLoad) {
    if (next == locked.size()) {
        unlockRequestGeneration_.reset();
        openURLs(remaining, shouldAutoLoad, true);
        return;
    }
    EncryptedMediaPlaybackCoordinator* coordinator = shell().encryptedMediaPlaybackCoordinator();
    const MediaURL file = locked[next];
    if (!coordinator) {
        unlockRequestGeneration_.reset();
        log("Cannot open encrypted media without a password prompt: " +
                Logger::privacySafeURL(file.absoluteString()),
            Level::error);
        // Nothing else would tell the user why the file did not open.
        shell().showAlert("error_open");
        return;
    }
    coordinator->prepareForPlayback(
        file, shell().keyWindow(),
        [number = playerNumber_, requestGeneration, locked = std::move(locked), next,
         remaining = std::move(remaining),
         shouldAutoLoad](std::shared_ptr<EncryptedMediaReader> reader) mutable {
            PlayerCore* player = registeredPlayer(number);
            if (!player || !player->webPageResolveRequests.isCurrent(requestGeneration)) return;
            if (!reader) {
                player->unlockRequestGeneration_.reset();
                player->log("Encrypted media left locked: " +
                                Logger::privacySafeURL(locked[next].absoluteString()),
                            Level::debug);
                return;
            }
            player->playback_->engine().prepareEncryptedMedia(std::move(reader), locked[next]);
            player->unlockEncryptedMedia(requestGeneration, std::move(locked), next + 1,
                                         std::move(remaining), shouldAutoLoad);
        });
}

}  // namespace mirl

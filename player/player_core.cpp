#include "player/player_core.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>

#include "foundation/platform_files.h"
#include "platform/dispatch/main_queue.h"
#include "preferences/preference.h"
#include "welcome-privacy-history/media_url.h"
#include "welcome-privacy-history/privacy_launch_coordinator.h"

namespace mirl {

namespace {

using platform::dispatch::MainQueue;

struct Registry {
    std::shared_ptr<PlayerShell> shell;
    // Creation order; players are never removed.
    std::vector<std::unique_ptr<PlayerCore>> players;
    PlayerCore* lastActive = nullptr;
    int counter = 0;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

bool isFileURL(const MediaURL& url) { return url.absoluteString.starts_with("file://"); }

std::string pathExtension(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return path.substr(dot + 1);
}

bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string trimmed(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && isWhiteSpace(text[begin])) ++begin;
    while (end > begin && isWhiteSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// A URL needs a scheme: a letter, then letters, digits, "+", "-" or ".",
// then ":".
bool hasScheme(const std::string& text) {
    const auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = text[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

std::string percentEncodedBlanks(const std::string& text) {
    std::string result;
    for (char c : text) result += c == ' ' ? std::string("%20") : std::string(1, c);
    return result;
}

// Sums counts the way the open flows report them: none until a player
// answers with a number.
void addCount(std::optional<int>& total, std::optional<int> count) {
    if (count) total = total.value_or(0) + *count;
}

// "scheme://host" of a URL with both, without port, user or path.
std::optional<std::string> originOf(const std::string& url) {
    if (!hasScheme(url)) return std::nullopt;
    const auto colon = url.find(':');
    if (url.compare(colon, 3, "://") != 0) return std::nullopt;
    const auto authorityStart = colon + 3;
    auto authority =
        url.substr(authorityStart, url.find_first_of("/?#", authorityStart) - authorityStart);
    if (const auto at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
    std::string host = authority;
    if (host.starts_with("[")) {
        host = host.substr(0, host.find(']') + 1);
    } else if (const auto port = host.find(':'); port != std::string::npos) {
        host.erase(port);
    }
    if (host.empty()) return std::nullopt;
    return url.substr(0, colon) + "://" + host;
}

}  // namespace

void PlayerCore::setShell(std::shared_ptr<PlayerShell> shell) {
    registry().shell = std::move(shell);
}

PlayerShell& PlayerCore::shell() { return *registry().shell; }

void PlayerCore::resetForTesting() { registry() = Registry{}; }

PlayerCore::PlayerCore(int number)
    : playerNumber_(number),
      info_(*this),
      cacheWriteQueue_("MirlPlayerCoreCacheWrite" + std::to_string(number)),
      thumbnailQueue_("MirlPlayerCoreThumbnailTask" + std::to_string(number)) {
    MainQueue::assertMainThread("PlayerCore");
    playback_ = shell().makePlayback(*this);
    mainWindow_ = shell().makeMainWindow(*this);
    initialWindow_ = shell().makeInitialWindow(*this);
}

PlayerCore& PlayerCore::createPlayerCore() {
    auto& reg = registry();
    std::unique_ptr<PlayerCore> player(new PlayerCore(reg.counter));
    player->label_ = std::to_string(reg.counter);
    PlayerCore& created = *player;
    reg.players.push_back(std::move(player));
    created.startPlaybackEngine();
    ++reg.counter;
    return created;
}

PlayerCore* PlayerCore::findIdlePlayerCore() {
    for (const auto& player : registry().players) {
        if (player->info_.state() == PlayerState::idle && !player->backgroundTaskInUse()) {
            return player.get();
        }
    }
    return nullptr;
}

PlayerCore& PlayerCore::firstPlayer() {
    auto& reg = registry();
    if (reg.players.empty()) return createPlayerCore();
    return *reg.players.front();
}

PlayerCore& PlayerCore::active() {
    if (PlayerCore* player = shell().mainWindowPlayer()) return *player;
    return firstPlayer();
}

PlayerCore& PlayerCore::lastActive() {
    if (PlayerCore* player = registry().lastActive) return *player;
    return active();
}

void PlayerCore::setLastActive(PlayerCore& player) { registry().lastActive = &player; }

PlayerCore& PlayerCore::activeOrNew() {
    if (registry().players.empty()) return firstPlayer();
    return Preference::boolValue(Preference::Key::alwaysOpenInNewWindow) ? newPlayerCore()
                                                                         : active();
}

PlayerCore& PlayerCore::activeOrNewForMenuAction(bool isAlternative) {
    const bool newWindow = Preference::boolValue(Preference::Key::alwaysOpenInNewWindow);
    return newWindow == isAlternative ? active() : newPlayerCore();
}

PlayerCore& PlayerCore::newPlayerCore() {
    if (PlayerCore* idle = findIdlePlayerCore()) return *idle;
    return createPlayerCore();
}

std::vector<PlayerCore*> PlayerCore::playerCores() {
    std::vector<PlayerCore*> result;
    for (const auto& player : registry().players) result.push_back(player.get());
    return result;
}

std::vector<PlayerCore*> PlayerCore::nonIdle() {
    std::vector<PlayerCore*> result;
    for (const auto& player : registry().players) {
        if (player->info_.state() != PlayerState::idle) result.push_back(player.get());
    }
    return result;
}

const Logger::Subsystem& PlayerCore::subsystem() {
    if (!subsystem_) subsystem_ = Logger::makeSubsystem("player" + label_.value_or(""));
    return *subsystem_;
}

void PlayerCore::log(const std::string& message, Level level) const {
    // The subsystem is made on first use; logging is const for callers.
    Logger::log(message, level, const_cast<PlayerCore*>(this)->subsystem());
}

bool PlayerCore::isLastActive() const { return &lastActive() == this; }

void PlayerCore::refreshNowPlaying() { shell().updateNowPlayingInfo(false); }

double PlayerCore::abLoopA() const { return playback_->getDouble("ab-loop-a"); }

double PlayerCore::abLoopB() const { return playback_->getDouble("ab-loop-b"); }

void PlayerCore::setAbLoopA(double seconds) {
    if (info_.abLoopStatus == PlaybackInfo::LoopStatus::cleared) return;
    playback_->setDouble("ab-loop-a", std::max(seconds, 0.000001), Level::debug);
}

void PlayerCore::setAbLoopB(double seconds) {
    if (info_.abLoopStatus != PlaybackInfo::LoopStatus::bSet) return;
    playback_->setDouble("ab-loop-b", std::max(seconds, 0.000001), Level::debug);
}

bool PlayerCore::isABLoopActive() const {
    if (abLoopA() == 0 || abLoopB() == 0) return false;
    const auto count = playback_->getString("ab-loop-count");
    return !count || *count != "0";
}

// MARK: Engine lifecycle

void PlayerCore::configureHTTPProxy() {
    const auto proxy = Preference::string(Preference::Key::httpProxy).value_or("");
    if (proxy.empty()) {
        ::unsetenv("http_proxy");
        return;
    }
    ::setenv("http_proxy", ("http://" + proxy).c_str(), 1);
    Logger::log("Configured HTTP proxy", Level::debug);
}

void PlayerCore::startPlaybackEngine() {
    playback_->playbackInit();
    events_.emit(EventController::Name::playbackInitialized());
}

void PlayerCore::stop() {
    if (info_.state() == PlayerState::shutDown) return;
    playback_->setString("force-media-title", "", Level::debug);
    if (info_.state() != PlayerState::idle) {
        info_.setState(PlayerState::stopping);
        if (!playback_->getFlag("pause")) {
            log("Pausing playback before sending stop command", Level::debug);
            playback_->setFlag("pause", true, Level::verbose);
        }
    }
    // The background task finishes the stop when it ends.
    if (backgroundTaskInUse()) return;
    if (info_.state() != PlayerState::idle) log("Stopping playback", Level::debug);
    info_.matchedSubs.withLock(
        [](auto& table) { std::map<std::string, std::vector<std::string>>().swap(table); });
    if (info_.state() == PlayerState::idle) return;
    playback_->command(PlaybackCommand::stop(), {}, true, Level::verbose);
}

// MARK: Open flows

bool PlayerCore::deferredForPrivacy(const std::vector<MediaURL>& urls) {
    auto& gate = shell().privacyGate();
    if (!gate.shouldDeferMediaOpen()) return false;
    std::vector<std::string> texts;
    for (const auto& url : urls) texts.push_back(url.absoluteString);
    gate.enqueue(texts);
    shell().presentWelcomeForPrivacyIfNeeded();
    return true;
}

std::optional<int> PlayerCore::openURLs(const std::vector<MediaURL>& urls) {
    if (deferredForPrivacy(urls)) return std::nullopt;
    if (urls.empty()) return 0;
    const bool newWindow = Preference::boolValue(Preference::Key::alwaysOpenInNewWindow);
    std::optional<int> total;
    for (std::size_t i = 0; i < urls.size(); ++i) {
        if (!Preference::boolValue(Preference::Key::allowDuplicatePlayers)) {
            PlayerCore* showing = nullptr;
            for (const auto& player : registry().players) {
                if (player->info_.state() != PlayerState::idle &&
                    player->info_.currentURL() == urls[i]) {
                    showing = player.get();
                    break;
                }
            }
            if (showing) {
                showing->mainWindow_->makeKeyAndOrderFront();
                continue;
            }
        }
        PlayerCore& player = (i > 0 || newWindow) ? newPlayerCore() : activeOrNew();
        addCount(total, player.openURLs({urls[i]}, true));
    }
    return total;
}

std::optional<int> PlayerCore::openURLs(const std::vector<MediaURL>& urls, bool shouldAutoLoad) {
    if (urls.size() < 2) return openURLs(urls, shouldAutoLoad, false);
    std::optional<int> total;
    for (std::size_t i = 0; i < urls.size(); ++i) {
        PlayerCore& player = i == 0 ? *this : newPlayerCore();
        addCount(total, player.openURLs({urls[i]}, shouldAutoLoad));
    }
    return total;
}

void PlayerCore::openURL(const MediaURL& url, bool shouldAutoLoad) {
    openURLs({url}, shouldAutoLoad);
}

std::optional<int> PlayerCore::openURLs(const std::vector<MediaURL>& urls, bool shouldAutoLoad,
                                        bool allowPreparedEncryptedMedia) {
    if (deferredForPrivacy(urls)) return std::nullopt;
    if (urls.empty()) return 0;
    if (!allowPreparedEncryptedMedia) playback_->engine().clearPreparedEncryptedMediaReaders();
    if (urls.size() == 1 && shell().isBDFolder(urls[0])) {
        info_.shouldAutoLoadFiles = false;
        open(urls[0], false);
        return std::nullopt;
    }
    const auto files = shell().getPlayableFiles(urls);
    if (files.size() >= 2) {
        std::optional<int> total;
        for (std::size_t i = 0; i < files.size(); ++i) {
            PlayerCore& player = i == 0 ? *this : newPlayerCore();
            addCount(total, player.openURLs({files[i]}, shouldAutoLoad));
        }
        return total;
    }
    if (files.empty()) return 0;
    info_.shouldAutoLoadFiles = shouldAutoLoad;
    open(files[0], false);
    return 1;
}

void PlayerCore::open(const std::optional<MediaURL>& url, bool shouldAutoLoad) {
    if (!url) {
        log("empty file path or url", Level::error);
        return;
    }
    const std::string safe = Logger::privacySafeURL(url->absoluteString);
    if (info_.state() == PlayerState::stopping) {
        log("Waiting for stop command to finish before opening: " + safe, Level::debug);
        pendingAutoLoad = shouldAutoLoad;
        pendingUrl = url;
        return;
    }
    const bool isFile = isFileURL(*url);
    // Only the lower-case extension: playlists named ".M3U" open as files.
    const bool isNetwork = !isFile || pathExtension(media_url::path(url->absoluteString)) == "m3u";
    if (isNetwork && info_.state() != PlayerState::idle) {
        log("Stopping active playback before opening network URL: " + safe, Level::debug);
        pendingAutoLoad = shouldAutoLoad;
        pendingUrl = url;
        stop();
        return;
    }
    log("Open URL: " + safe, Level::debug);
    if (shouldAutoLoad) info_.shouldAutoLoadFiles = true;
    info_.hdrEnabled = Preference::boolValue(Preference::Key::enableHdrSupport);
    openMainWindow(isFile ? media_url::path(url->absoluteString) : url->absoluteString, *url,
                   isNetwork);
}

void PlayerCore::openMainWindow(const std::string& path, const MediaURL& url, bool isNetwork) {
    log("Opening " + Logger::privacySafeURL(url.absoluteString) + " in main window", Level::debug);
    info_.setCurrentURL(url);
    info_.isNetworkResource = isNetwork;
    info_.audioTracks.clear();
    info_.subTracks.set({});
    info_.thumbnails.set({});
    info_.videoTracks.clear();
    info_.thumbnailsReady.set(false);
    info_.videoDuration.reset();
    info_.videoHeight.reset();
    info_.videoPosition.reset();
    info_.videoRemaining.reset();
    info_.videoWidth.reset();

    const bool browserHandoff = shell().hasPendingBrowserHandoff();
    if (isNetwork && !browserHandoff) {
        MainQueue::post([number = playerNumber_] {
            for (const auto& player : registry().players) {
                if (player->playerNumber_ == number) shell().showLoadingScreen(*player);
            }
        });
    }
    mainWindow_->loadWindow();
    mainWindow_->setPendingShow(true);
    if (!shell().privacyGate().shouldKeepWelcomeWindowOpen()) initialWindow_->close();
    if (browserHandoff) mainWindow_->showWindow();

    applyHandoffContext(isNetwork);

    if (browserHandoff) {
        playback_->setFlag("pause", false, Level::debug);
    } else if (!playback_->getFlag("pause")) {
        log("Pausing playback before running load command", Level::debug);
        playback_->setFlag("pause", true, Level::debug);
    }
    playback_->setFlag("icc-profile-auto", false, Level::debug);
    info_.justOpenedFile = true;
    info_.setState(PlayerState::loading);

    // After the state and window are ready, on the next main-queue turn.
    MainQueue::post([number = playerNumber_, path] {
        for (const auto& player : registry().players) {
            if (player->playerNumber_ != number) continue;
            player->playback_->command(PlaybackCommand::loadfile(), {path}, true, Level::debug);
        }
    });
}

void PlayerCore::applyHandoffContext(bool isNetwork) {
    auto& engine = playback_->engine();
    if (pendingHandoffReferer) {
        engine.applyWebHandoff(pendingHandoffReferer, pendingHandoffUserAgent);
        playback_->setString("referrer", *pendingHandoffReferer, Level::debug);
        if (const auto origin = originOf(*pendingHandoffReferer)) {
            playback_->setString("http-header-fields", "Origin: " + *origin, Level::debug);
            log("Computed and set Origin header", Level::debug);
        }
    } else {
        engine.clearWebHandoffContext();
        if (isNetwork) {
            playback_->setString("referrer", "", Level::debug);
            playback_->setString("http-header-fields", "", Level::debug);
        }
    }
    if (pendingHandoffUserAgent) {
        playback_->setString("user-agent", *pendingHandoffUserAgent, Level::debug);
    }
    pendingHandoffReferer.reset();
    pendingHandoffUserAgent.reset();
    playback_->setString("force-media-title", pendingHandoffTitle.value_or(""), Level::debug);
    pendingHandoffTitle.reset();
}

void PlayerCore::openURLString(const std::string& text) {
    const auto parsed = url(text);
    if (!parsed) {
        log("Cannot parse URL input characters=" + std::to_string(text.size()), Level::error);
        return;
    }
    if (deferredForPrivacy({*parsed})) return;
    if (parsed->absoluteString.starts_with("stdin:")) {
        openMainWindow("-", *parsed, false);
        return;
    }
    openURL(*parsed, true);
}

std::optional<MediaURL> PlayerCore::url(const std::string& fromOpenString) {
    const std::string text = trimmed(PlatformFiles::stripInvisibleURLJunk(fromOpenString));
    if (text == "-") return MediaURL{"stdin:-"};
    if (text.starts_with("/")) return MediaURL{media_url::fileURL(text)};
    if (!hasScheme(text)) return std::nullopt;
    return MediaURL{percentEncodedBlanks(text)};
}

void PlayerCore::openNetworkMedia(const MediaURL& video, const std::optional<std::string>& audioURL,
                                  const std::optional<std::string>& referer,
                                  const std::optional<std::string>& userAgent,
                                  const std::optional<std::string>& subtitlePath,
                                  const std::optional<std::string>& title) {
    auto& gate = shell().privacyGate();
    const std::string safe = Logger::privacySafeURL(video.absoluteString);
    log("openNetworkMedia begin video=" + safe + " audio=" + Logger::privacySafeURL(audioURL) +
            " referer=" + Logger::privacySafeURL(referer) +
            " deferPrivacy=" + (gate.shouldDeferMediaOpen() ? "true" : "false") +
            " state=" + std::string(name(info_.state())),
        Level::debug);
    if (gate.shouldDeferMediaOpen()) {
        Logger::log("[web] openNetworkMedia deferred for privacy onboarding: " + safe,
                    Level::warning);
        gate.enqueueNetworkHandoff(video.absoluteString, audioURL, referer, userAgent, subtitlePath,
                                   title);
        shell().presentWelcomeForPrivacyIfNeeded();
        return;
    }
    const auto keep = [](const std::optional<std::string>& text) {
        return text && !text->empty() ? text : std::nullopt;
    };
    pendingHandoffReferer = keep(referer);
    pendingHandoffUserAgent = keep(userAgent);
    playback_->engine().applyWebHandoff(pendingHandoffReferer, pendingHandoffUserAgent);
    pendingHandoffAudioURL = keep(audioURL);
    pendingHandoffSubtitlePath = keep(subtitlePath);
    pendingHandoffTitle = keep(title);
    info_.shouldAutoLoadFiles = false;
    switch (info_.state()) {
        case PlayerState::stopping:
            pendingUrl = video;
            pendingAutoLoad = false;
            return;
        case PlayerState::idle:
            openMainWindow(video.absoluteString, video, true);
            return;
        default:
            log("Web handoff: stopping before opening " + safe, Level::debug);
            pendingUrl = video;
            pendingAutoLoad = false;
            stop();
    }
}

}  // namespace mirl

// Live captions of the playing media: when they start and stop, what the
// caption engine reads, and how its cues and status texts reach the screen.
#include <chrono>
#include <cstdio>

#include "engine/av_player_engine.h"
#include "engine/av_player_engine_support.h"
#include "foundation/localization.h"
#include "live-captions/live_caption_debug.h"
#include "live-captions/live_caption_preferences.h"
#include "platform/dispatch/main_queue.h"

namespace mirl {

namespace media = platform::media;
using engine_support::pathOf;
using platform::dispatch::MainQueue;

namespace {

// The gap between two readiness checks of the same item.
constexpr auto kReadinessPause = std::chrono::milliseconds(500);
// About thirty seconds of buffering before captions give up on an item.
constexpr int kReadinessWakeUps = 60;

void captionLog(const std::string& message, Logger::Level level) {
    LiveCaptionDebug::log(message, level);
}

const char* text(bool value) { return value ? "true" : "false"; }

// Characters, not bytes, of UTF-8 text.
std::size_t characterCount(const std::string& utf8) {
    std::size_t count = 0;
    for (const unsigned char byte : utf8) {
        // Bytes of the form 10xxxxxx continue a character and are skipped; any other byte begins
        // one. "wörld" has six bytes, of which one is a continuation, so the count is 5.
        if ((byte & 0xC0) != 0x80) ++count;
    }
    return count;
}

// Without a delegate the text is dropped. Callers pass the raw pointer of a temporary shared
// pointer, which lives until the call returns, so the pointer must not be kept.
void showStatus(AVPlayerEngineDelegate* delegate, const std::string& key,
                const std::string& english) {
    if (delegate) delegate->engineSubtitleStatus(Localization::string(key, english));
}

}  // namespace

// Starts captions on the current media if nothing stands in the way. Each refusal stops captions
// that may still run and returns false. Only an external subtitle and missing media put a text on
// screen; encrypted media and a switched-off preference are just logged. True means that a start
// was requested, not that cues are arriving.
bool AVPlayerEngine::syncLiveCaptionsAfterLoad() {
    // Tested before anything else, so encrypted media is refused whatever the preference says and
    // before a readable asset is built for it.
    if (isEncryptedMediaLoaded()) {
        captionLog("sync blocked: encrypted media does not permit plaintext caption extraction",
                   Logger::Level::warning);
        stopLiveCaptions();
        return false;
    }
    if (!LiveCaptionPreferences::isEnabled()) {
        captionLog("sync skipped: preference disabled", Logger::Level::verbose);
        stopLiveCaptions();
        return false;
    }
    if (hasSupportedExternalSubtitle()) {
        captionLog(std::string("sync blocked: external subtitle active=") +
                       text(activeExternalSubtitlePath_.has_value()) +
                       " paths=" + std::to_string(externalSubtitlePaths_.size()),
                   Logger::Level::warning);
        stopLiveCaptions();
        reportLiveCaptionsBlockedByExternalSubtitle();
        return false;
    }
    const auto asset = liveCaptionReadableAsset();
    if (!asset) {
        captionLog("sync failed: no asset/currentItem", Logger::Level::warning);
        stopLiveCaptions();
        showStatus(delegate().get(), "live_caption.no_media",
                   "Open a video before starting live captions.");
        return false;
    }
    char now[32];
    std::snprintf(now, sizeof now, "%.2f", currentTime());
    captionLog(std::string("sync start subVisible=") + text(subVisible_) + " currentTime=" + now,
               Logger::Level::debug);
    showStatus(delegate().get(), "live_caption.starting", "Starting live captions…");
    // The delegate and the active flag are set before start(), because the cue handler drops cues
    // that arrive while the flag is false.
    liveCaptionEngine_->delegate = weak_from_this();
    liveCaptionActive_ = true;
    // Captions are drawn through the subtitle overlay, so starting them also switches subtitles on
    // if they were hidden.
    subVisible_ = true;
    externalSubtitleOverlay_->liveCaptionMode = true;
    // The clock callback holds the engine weakly, so the caption engine does not keep it alive.
    // Once the engine is gone the callback answers 0.
    liveCaptionEngine_->start(asset, currentItem_, [weak = weak_from_this()] {
        const auto self = weak.lock();
        return self ? self->currentTime() : 0.0;
    });
    refreshExternalSubtitleOverlay(std::nullopt);
    return true;
}

// May be called when no captions run: only the log line depends on the flag, and the session is
// reset either way.
void AVPlayerEngine::stopLiveCaptions() {
    if (liveCaptionActive_) captionLog("stop live captions", Logger::Level::debug);
    // Cleared before the reset, so that cues delivered during or after it are ignored by the cue
    // handler.
    liveCaptionActive_ = false;
    externalSubtitleOverlay_->liveCaptionMode = false;
    liveCaptionEngine_->resetSession(true);
    // A subtitle file on screen stays there; the media's own text track
    // comes back.
    if (!activeExternalSubtitlePath_) externalSubtitleOverlay_->clear();
    loadEmbeddedSubtitleCuesIntoOverlay();
}

// Returns whether the requested change took place. Switching off succeeds even with nothing
// loaded. Switching on fails if the start is refused, and the preference is then off again.
bool AVPlayerEngine::toggleLiveCaptions() {
    const bool wasOn = LiveCaptionPreferences::isEnabled();
    const bool hasExternal = hasSupportedExternalSubtitle();
    // An item status of -1 in this line means that there is no current item.
    captionLog(std::string("toggle requested next=") + text(!wasOn) + " pref=" + text(wasOn) +
                   " active=" + text(liveCaptionActive_) +
                   " currentItem=" + text(currentItem_ != nullptr) + " itemStatus=" +
                   std::to_string(currentItem_ ? static_cast<int>(currentItem_->status()) : -1) +
                   " hasCurrentAssetURL=" + text(currentAssetURL_.has_value()) +
                   " hasExternalSub=" + text(hasExternal) + " isIdle=" + text(isIdle_),
               Logger::Level::debug);
    if (wasOn) {
        setLiveCaptionSwitch(false);
        stopLiveCaptions();
        captionLog("toggle succeeded: live captions disabled", Logger::Level::debug);
        return true;
    }
    // Refused before the switch is touched, so there is nothing to take back.
    if (hasExternal) {
        reportLiveCaptionsBlockedByExternalSubtitle();
        captionLog("toggle rejected: external subtitle is active", Logger::Level::warning);
        return false;
    }
    // The switch must be on before the sync, which reads the preference and would otherwise
    // refuse.
    setLiveCaptionSwitch(true);
    if (syncLiveCaptionsAfterLoad()) {
        captionLog("toggle succeeded: live captions requested", Logger::Level::debug);
        return true;
    }
    // A start that failed has shown its own reason, if it has one.
    setLiveCaptionSwitch(false);
    captionLog("toggle failed: reverted enabled preference", Logger::Level::warning);
    return false;
}

void AVPlayerEngine::setLiveCaptionSwitch(bool enabled) {
    // The switch and the preference store's key are one user default here.
    LiveCaptionPreferences::setEnabled(enabled);
}

void AVPlayerEngine::scheduleLiveCaptionsAfterPlaybackReady(const ItemPtr& item) {
    if (!LiveCaptionPreferences::isEnabled()) {
        stopLiveCaptions();
        return;
    }
    // The first check runs at once, so an item that is already ready gets its captions without a
    // pause.
    checkLiveCaptionReadiness(item, 0);
}

// Checks, and if need be posts itself again after a pause. The wait ends when the switch goes off,
// the item is gone or replaced, a start is attempted, or the wake-ups run out. The item is held
// weakly, so waiting does not keep a replaced one alive.
void AVPlayerEngine::checkLiveCaptionReadiness(std::weak_ptr<media::PlayerItem> weakItem,
                                               int wakeUps) {
    if (!LiveCaptionPreferences::isEnabled()) return;
    const auto item = weakItem.lock();
    // A replaced item ends its own wait here, so an old wait cannot start captions on newer media.
    if (!item || item != currentItem_) return;
    // Waiting for data counts as not keeping up, whatever the item says.
    if (item->status() == media::PlayerItemStatus::readyToPlay &&
        item->isPlaybackLikelyToKeepUp() && !pausedForCache_) {
        (void)syncLiveCaptionsAfterLoad();
        // One attempt ends the wait, even if the sync refused to start.
        return;
    }
    MainQueue::postAfter(kReadinessPause, [weak = weak_from_this(), weakItem, wakeUps] {
        const auto self = weak.lock();
        if (!self) return;
        // Checks run with counts 0 to 59, at 0 to 29.5 seconds. The sixtieth wake-up, at 30
        // seconds, gives up without another check. The preference stays on.
        if (wakeUps + 1 >= kReadinessWakeUps) {
            captionLog("live captions deferred: playback still buffering after timeout",
                       Logger::Level::warning);
            return;
        }
        self->checkLiveCaptionReadiness(weakItem, wakeUps + 1);
    });
}

// Finds the media the caption engine should read, or null if there is none. A composition comes
// first, then a new asset made from the current URL, then the asset of the item itself.
AVPlayerEngine::AssetPtr AVPlayerEngine::liveCaptionReadableAsset() {
    const bool handoff = needsHandoffResourceLoader();
    if (currentItem_) {
        // With separate audio and video the audio source is taken. The video source serves when
        // there is no audio one.
        if (const auto composition = currentItem_->composition()) {
            // Captions listen to the stream the sound comes from.
            const auto& source = composition->audio() ? composition->audio() : composition->video();
            return source ? source->asset : nullptr;
        }
    }
    if (!currentAssetURL_) return currentItem_ ? currentItem_->asset() : nullptr;
    // The plain source, not a custom-scheme asset of the player's own.
    media::AssetOptions options;
    const auto headers = handoffHTTPHeaders();
    // This asset is opened from the source address and not through the hand-off proxy, so it has
    // to carry the page's headers itself.
    if (handoff && !headers.empty()) {
        options.httpHeaders = headers;
        if (const auto ua = options.httpHeaders.find("User-Agent");
            ua != options.httpHeaders.end()) {
            // The user agent moves from the header map to its own option. It is copied before the
            // erase, which invalidates the iterator.
            options.userAgent = ua->second;
            options.httpHeaders.erase(ua);
        }
    } else if (userAgent_) {
        options.userAgent = userAgent_;
    }
    const auto& url = *currentAssetURL_;
    // A file is opened by its plain path, anything else by its full address.
    return media::Asset::make(isFileURL(url) ? pathOf(url) : url.absoluteString(), options);
}

void AVPlayerEngine::reportLiveCaptionsBlockedByExternalSubtitle() {
    showStatus(delegate().get(), "live_caption.external_sub_blocked",
               "Remove or disable external subtitles to use live captions.");
}

// Puts new cues on the overlay. Cues that come after captions have stopped, or while an external
// subtitle is present, are dropped, so they cannot overwrite what is shown then.
void AVPlayerEngine::liveCaptionEngine(LiveCaptionEngine&,
                                       const std::vector<SubtitleSupport::Cue>& cues) {
    const bool hasExternal = hasSupportedExternalSubtitle();
    if (!liveCaptionActive_ || hasExternal) {
        captionLog(std::string("overlay update ignored liveCaptionActive=") +
                       text(liveCaptionActive_) + " hasExternalSub=" + text(hasExternal),
                   Logger::Level::verbose);
        return;
    }
    // Only counts are logged, not the spoken text. With no cues the length is 0, since back()
    // needs at least one.
    captionLog("overlay load cues=" + std::to_string(cues.size()) + " latestCharacters=" +
                   std::to_string(cues.empty() ? 0 : characterCount(cues.back().text)),
               Logger::Level::debug);
    externalSubtitleOverlay_->liveCaptionMode = true;
    externalSubtitleOverlay_->load(cues, "live-caption");
    refreshExternalSubtitleOverlay(std::nullopt);
}

void AVPlayerEngine::liveCaptionEngine(LiveCaptionEngine&,
                                       const std::optional<std::string>& status) {
    // No status means nothing to show; it does not clear a text already on screen.
    if (!status) return;
    captionLog("OSD status changed characters=" + std::to_string(characterCount(*status)),
               Logger::Level::warning);
    if (auto d = delegate()) d->engineSubtitleStatus(*status);
}

// The result belongs to this one seek and goes back through finishLiveCaptionSeek. It may be
// empty, and then captions take no part in the seek.
std::optional<LiveCaptionSeekToken> AVPlayerEngine::beginLiveCaptionSeek(double from, double to) {
    return liveCaptionEngine_->beginSeek(from, to);
}

// Without a token the continuation runs at once, before this returns. With one it is handed to the
// caption engine along with the position to resume from.
void AVPlayerEngine::finishLiveCaptionSeek(const std::optional<LiveCaptionSeekToken>& token,
                                           bool finished, double target,
                                           std::function<void()> then) {
    if (!token) {
        then();
        return;
    }
    // An interrupted seek resumes captions where it actually left the player.
    if (finished) {
        liveCaptionEngine_->completeSeek(*token, target, std::move(then));
    } else {
        liveCaptionEngine_->abortSeek(*token, currentTime(), std::move(then));
    }
}

}  // namespace mirl

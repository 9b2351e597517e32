// Buffering figures in the shape of a demuxer cache, derived from what the
// current item has loaded.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/av_player_engine.h"

namespace mirl {

namespace {

// An assumed byte rate: the media layer measures time buffered, not bytes.
constexpr std::int64_t kBytesPerBufferedSecond = 500000;
// Three seconds ahead count as a full buffer.
constexpr double kFullBufferSeconds = 3.0;

// Whole units of a value, or none when it has no integer form.
std::optional<std::int64_t> truncated(double value) {
    if (!std::isfinite(value) || std::abs(value) >= 9.2e18) return std::nullopt;
    return static_cast<std::int64_t>(value);
}

}  // namespace

void AVPlayerEngine::updateCacheState(const ItemPtr& item) {
    const bool oldPausedForCache = pausedForCache_;
    const std::int64_t oldBufferingState = cacheBufferingState_;
    const double now = currentTime();

    double aheadForPercent = 0;
    const auto ranges = item->loadedTimeRanges();
    if (!ranges.empty()) {
        // The range reaching furthest; of equal ends the first listed.
        const auto* latest = &ranges.front();
        for (const auto& range : ranges) {
            if (latest->end() < range.end()) latest = &range;
        }
        const auto end = latest->end();
        // A range end that is no number counts as no buffer.
        const double ahead = end.isNumeric() ? end.seconds() - now : 0;
        const auto seconds = truncated(ahead).value_or(0);
        cacheTimeSeconds_ = std::max<std::int64_t>(seconds, 0);
        cacheForwardBytes_ =
            cacheTimeSeconds_ > std::numeric_limits<std::int64_t>::max() / kBytesPerBufferedSecond
                ? std::numeric_limits<std::int64_t>::max()
                : cacheTimeSeconds_ * kBytesPerBufferedSecond;
        aheadForPercent = std::isfinite(ahead) ? std::max(ahead, 0.0) : 0;
    }

    const auto log = item->accessLog();
    cacheForwardBytes_ = std::max(cacheForwardBytes_, log.numberOfBytesTransferred);

    const bool likelyToKeepUp = item->isPlaybackLikelyToKeepUp();
    // A paused or idle player is not waiting for data.
    pausedForCache_ = !likelyToKeepUp && !isPausedFlag_ && !isIdle_;
    if (likelyToKeepUp) {
        cacheBufferingState_ = 100;
    } else {
        const auto percent = truncated(aheadForPercent / kFullBufferSeconds * 100).value_or(0);
        // Only the media layer's own judgement makes a full buffer.
        cacheBufferingState_ = std::clamp<std::int64_t>(percent, 0, 99);
    }

    if (pausedForCache_ != oldPausedForCache) announce("paused-for-cache");
    if (cacheBufferingState_ != oldBufferingState) announce("cache-buffering-state");
    announce("demuxer-cache-time");
    announce("demuxer-cache-state");
}

std::map<std::string, std::any> AVPlayerEngine::demuxerCacheState() const {
    return {{"fw-bytes", cacheForwardBytes_},
            {"back-bytes", cacheBackwardBytes_},
            {"raw-input-rate", handoffLoader_ ? handoffLoader_->downloadSpeed() : std::int64_t{0}}};
}

}  // namespace mirl

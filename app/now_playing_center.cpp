/*
 * Stores the media entry and the playback state and calls onChange right after each store, so the
 * callback already reads the new value. Values are not compared: writing an equal one notifies
 * again.
 */
#include "app/now_playing_center.h"

namespace mirl {

NowPlayingCenter& NowPlayingCenter::defaultCenter() {
    static NowPlayingCenter center;
    return center;
}

void NowPlayingCenter::setNowPlayingInfo(std::optional<Info> info) {
    info_ = std::move(info);
    if (onChange) onChange();
}

void NowPlayingCenter::setPlaybackState(PlaybackState state) {
    state_ = state;
    if (onChange) onChange();
}

std::string NowPlayingCenter::description(PlaybackState state) {
    switch (state) {
        case PlaybackState::unknown:
            return "unknown";
        case PlaybackState::playing:
            return "playing";
        case PlaybackState::paused:
            return "paused";
        case PlaybackState::stopped:
            return "stopped";
        case PlaybackState::interrupted:
            return "interrupted";
    }
    // Reached for a value outside the enumerators, so 7 gives "7".
    return std::to_string(static_cast<int>(state));
}

}  // namespace mirl

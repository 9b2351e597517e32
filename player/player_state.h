#pragma once

#include <cstdint>
#include <string_view>

namespace mirl {

// The life of one player, in this order.
enum class PlayerState : std::int32_t {
    loading = 0,
    starting,
    loaded,
    playing,
    paused,
    stopping,
    idle,
    shuttingDown,
    shutDown,
};

// Loading up to paused: a file is open.
constexpr bool isActive(PlayerState state) { return state <= PlayerState::paused; }

// Loaded, playing or paused: the file's facts are known.
constexpr bool isLoaded(PlayerState state) {
    return isActive(state) && state > PlayerState::starting;
}

// The case name, as log lines show it.
constexpr std::string_view name(PlayerState state) {
    switch (state) {
        case PlayerState::loading:
            return "loading";
        case PlayerState::starting:
            return "starting";
        case PlayerState::loaded:
            return "loaded";
        case PlayerState::playing:
            return "playing";
        case PlayerState::paused:
            return "paused";
        case PlayerState::stopping:
            return "stopping";
        case PlayerState::idle:
            return "idle";
        case PlayerState::shuttingDown:
            return "shuttingDown";
        case PlayerState::shutDown:
            return "shutDown";
    }
    return "unknown";
}

}  // namespace mirl

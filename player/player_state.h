#pragma once

#include <cstdint>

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

}  // namespace mirl

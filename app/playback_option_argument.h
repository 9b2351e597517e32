#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirl {

// Names of playback properties given with a prefix: "--playback-volume" on
// the command line, "playback_volume" in a mirl:// URL.
namespace PlaybackOptionArgument {

// The name without the prefix; none when it does not begin with the prefix
// or nothing remains after it.
inline std::optional<std::string> optionName(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix) || name.size() == prefix.size()) return std::nullopt;
    return std::string(name.substr(prefix.size()));
}

}  // namespace PlaybackOptionArgument

}  // namespace mirl

/*
 * Converts between commands and their words by position: the command with value i has the word
 * kRawValues[i].
 */
#include "key-bindings/mirl_command.h"

#include <array>

namespace mirl {
namespace {

// The order must be that of the enum, or a word in a configuration file would name another
// command.
constexpr std::array<std::string_view, kMirlCommandCount> kRawValues = {
    "open-file",
    "open-url",
    "audio-panel",
    "video-panel",
    "sub-panel",
    "bigger-window",
    "smaller-window",
    "fit-to-screen",
    "show-current-file-in-finder",
    "delete-current-file",
    "delete-current-file-hard",
    "toggle-live-captions",
};

}  // namespace

std::string_view rawValue(MirlCommand command) {
    return kRawValues[static_cast<std::size_t>(command)];
}

std::optional<MirlCommand> mirlCommandFromRawValue(std::string_view raw) {
    for (std::size_t i = 0; i < kRawValues.size(); ++i) {
        if (kRawValues[i] == raw) return static_cast<MirlCommand>(i);
    }
    return std::nullopt;
}

}  // namespace mirl

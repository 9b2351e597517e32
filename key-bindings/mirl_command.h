#pragma once

// The application-level command words a binding can name with the "@mirl"
// mark; the player window performs them itself.

#include <optional>
#include <string>
#include <string_view>

namespace mirl {

enum class MirlCommand {
    openFile,
    openURL,
    audioPanel,
    videoPanel,
    subPanel,
    biggerWindow,
    smallerWindow,
    fitToScreen,
    showCurrentFileInFinder,
    deleteCurrentFile,
    deleteCurrentFileHard,
    toggleLiveCaptions,
};

inline constexpr int kMirlCommandCount = 12;

// The command word of a case, as written in configuration files.
std::string_view rawValue(MirlCommand command);

// The case whose word is exactly `raw` (case-sensitive, whole text).
std::optional<MirlCommand> mirlCommandFromRawValue(std::string_view raw);

}  // namespace mirl

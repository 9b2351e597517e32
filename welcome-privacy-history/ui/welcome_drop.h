#pragma once

// What a drag over the welcome window carries, and whether and how its
// player can open it: file names (folders searched for playable or
// subtitle files), a URL, or text that is a URL with a scheme or an
// absolute path. Toolkit-free; the content view fills it from the drag.

#include <optional>
#include <string>
#include <vector>

namespace mirl {

class PlayerCore;

struct WelcomeDrop {
    // Local paths of the dragged files, in order.
    std::vector<std::string> fileNames;
    // Dragged URLs that are not local files.
    std::vector<std::string> urls;
    std::optional<std::string> text;

    // A copy operation would be offered.
    bool isAcceptable() const;
    // Opens it in the player; whether anything was opened or held back for
    // the privacy onboarding.
    bool openIn(PlayerCore& player) const;
};

}  // namespace mirl

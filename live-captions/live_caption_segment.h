#pragma once

#include <optional>
#include <string>

namespace mirl {

// One recognised, maybe translated, caption before it becomes a cue.
struct LiveCaptionSegment {
    double start = 0;
    double duration = 0;
    std::string text;
    // Why translation could not be done, shown as a status; none normally.
    std::optional<std::string> status;
};

}  // namespace mirl

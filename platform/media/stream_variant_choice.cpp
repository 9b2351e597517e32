/*
 * Holds a process-wide height limit in an atomic and picks a variant in one pass over the heights;
 * the choice uses only its arguments, not the stored limit.
 */
#include "platform/media/stream_variant_choice.h"

#include <algorithm>
#include <atomic>

namespace mirl::platform::media {

namespace {

std::atomic<int> highestLines{0};

}  // namespace

void setHighestStreamHeight(int lines) { highestLines = std::max(lines, 0); }

int highestStreamHeight() { return highestLines; }

std::size_t chooseStreamVariant(const std::vector<int>& heights, int highest) {
    std::size_t chosen = 0;
    bool fits = false;
    for (std::size_t index = 0; index < heights.size(); ++index) {
        const int height = heights[index];
        const bool within = highest <= 0 || height <= highest;
        // The first height within the limit replaces any taller fallback. For 1080, 360, 720 and a
        // limit of 800, chosen moves from 0 to 1 to 2.
        if (within && (!fits || height > heights[chosen])) {
            chosen = index;
            fits = true;
        } else if (!within && !fits && height < heights[chosen]) {
            chosen = index;
        }
    }
    return chosen;
}

}  // namespace mirl::platform::media

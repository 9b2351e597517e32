#pragma once
// What every parse of arbitrary input must give: cues with finite times,
// 0 <= start < end, non-empty text, sorted by start. A violation aborts, so
// the fuzz driver keeps the input.
#include <cmath>
#include <vector>

#include "platform/testing/fuzz_require.h"
#include "subtitles/subtitle_support.h"

namespace mirl::fuzz {

inline void checkCues(const std::vector<SubtitleSupport::Cue>& cues) {
    for (std::size_t i = 0; i < cues.size(); ++i) {
        const SubtitleSupport::Cue& cue = cues[i];
        require(std::isfinite(cue.start) && std::isfinite(cue.end), "finite times");
        require(cue.start >= 0 && cue.start < cue.end, "0 <= start < end");
        require(!cue.text.empty(), "non-empty text");
        require(i == 0 || cues[i - 1].start <= cue.start, "sorted by start");
    }
    // The lookups never step outside the list.
    if (!cues.empty()) {
        SubtitleSupport::activeCue(cues, cues.back().start);
        SubtitleSupport::activeLiveCaption(cues, cues.back().start, 5);
        for (const double delay : {-3.5, 2.0}) {
            for (const SubtitleSupport::Cue& cue : SubtitleSupport::applyDelay(cues, delay)) {
                require(cue.start >= 0 && cue.start < cue.end, "delay keeps start < end");
            }
        }
    }
}

}  // namespace mirl::fuzz

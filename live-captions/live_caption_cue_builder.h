#pragma once

#include <vector>

#include "live-captions/live_caption_segment.h"
#include "subtitles/subtitle_support.h"

namespace mirl {

// The engine's cue list: sorted, gap-separated, no cue shorter than a
// quarter second, and only the newest entries.
class LiveCaptionCueBuilder {
  public:
    static std::vector<SubtitleSupport::Cue> merge(
        const std::vector<SubtitleSupport::Cue>& existing, const LiveCaptionSegment& newSegment,
        int maxCueCount);
    // A cue overlapping its predecessor is pushed to `minimumGap` after it,
    // never cut short.
    static std::vector<SubtitleSupport::Cue> cues(const std::vector<LiveCaptionSegment>& segments,
                                                  double minimumGap);
};

}  // namespace mirl

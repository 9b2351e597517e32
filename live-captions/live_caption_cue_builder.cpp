/*
 * Turns caption segments into display cues that follow one another in time. Merging converts the
 * existing cues back to segments, adds the new one and lays out the whole list again, so a late
 * segment can still land between older cues and push the following ones back.
 */
#include "live-captions/live_caption_cue_builder.h"

#include <algorithm>

#include "live-captions/live_caption_text.h"

namespace mirl {

std::vector<SubtitleSupport::Cue> LiveCaptionCueBuilder::merge(
    const std::vector<SubtitleSupport::Cue>& existing, const LiveCaptionSegment& newSegment,
    int maxCueCount) {
    std::vector<LiveCaptionSegment> segments;
    segments.reserve(existing.size() + 1);
    for (const auto& cue : existing) {
        segments.push_back({cue.start, cue.end - cue.start, cue.text, std::nullopt});
    }
    segments.push_back(newSegment);
    auto result = cues(segments, 0.05);
    // A negative count becomes 0, which empties the result; cast directly, it would turn into a
    // huge limit.
    const auto limit = static_cast<std::size_t>(std::max(maxCueCount, 0));
    if (result.size() > limit) result.erase(result.begin(), result.end() - limit);
    return result;
}

std::vector<SubtitleSupport::Cue> LiveCaptionCueBuilder::cues(
    const std::vector<LiveCaptionSegment>& segments, double minimumGap) {
    std::vector<LiveCaptionSegment> kept;
    for (const auto& segment : segments) {
        auto text = live_caption_text::trimmed(segment.text);
        if (!text.empty()) kept.push_back({segment.start, segment.duration, text, std::nullopt});
    }
    // Stability keeps segments with equal starts in input order, so in a merge the new one follows
    // existing cues.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return a.start < b.start; });
    std::vector<SubtitleSupport::Cue> result;
    double previousEnd = 0;
    for (const auto& segment : kept) {
        double start = segment.start;
        // With a gap of 0.05 after a cue ending at 2.0, a segment at 1.5 lasting 1.0 becomes 2.05
        // to 3.05.
        if (start <= previousEnd + minimumGap) start = previousEnd + minimumGap;
        double end = start + std::max(segment.duration, 0.25);
        if (end <= start + 0.25) end = start + 0.25;
        result.push_back({start, end, segment.text});
        previousEnd = end;
    }
    return result;
}

}  // namespace mirl

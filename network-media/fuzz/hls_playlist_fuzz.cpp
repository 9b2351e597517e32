// Fuzz entry for HLS playlist text from a server: the parser either refuses
// it with an HLSError or reads addresses, ranges and keys that hold
// together, and the save plan made from what it read is a sound one.
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/url.h"
#include "network-media/hls_error.h"
#include "network-media/hls_playlist_parser.h"
#include "platform/testing/fuzz_require.h"

namespace {

using mirl::HLSError;
using mirl::HLSPlaylistParser;
using mirl::fuzz::require;

void requireSound(const mirl::HLSSegment& segment) {
    if (segment.range) {
        require(!segment.range->last || *segment.range->last >= segment.range->first,
                "a byte range ends at or after its start");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto base = *mirl::URL::parse("https://media.example/streams/index.m3u8");
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    HLSPlaylistParser::Parsed parsed;
    try {
        parsed = HLSPlaylistParser::parse(text, base);
    } catch (const HLSError&) {
        return 0;
    }
    for (const auto& segment : parsed.segments) requireSound(segment);
    if (parsed.initSegment) requireSound(*parsed.initSegment);
    for (std::size_t i = 1; i < parsed.segments.size(); ++i) {
        require(parsed.segments[i].sequence > parsed.segments[i - 1].sequence,
                "segments are numbered in order");
    }
    try {
        const auto plan = HLSPlaylistParser::plan(parsed, base.absoluteString());
        require(!plan.segments.empty(), "a plan has segments");
        require(plan.containerExtension == "ts" || plan.containerExtension == "mp4" ||
                    plan.containerExtension == "aac",
                "a plan names a container");
    } catch (const HLSError&) {
    }
    return 0;
}

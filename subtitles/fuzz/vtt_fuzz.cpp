// Fuzz entry for WebVTT input and the resume record: decoding and parsing.
#include <cstdint>
#include <string_view>

#include "subtitles/fuzz/subtitle_fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const mirl::SubtitleSupport::DecodedText decoded =
            mirl::SubtitleSupport::decodeSubtitleBytes(bytes);
        mirl::fuzz::checkCues(mirl::SubtitleSupport::parseVTTContent(decoded.text));
    } catch (const mirl::SubtitleFileError&) {
    }
    // The undecoded bytes are parsed outside the try block, so an exception thrown here ends the
    // run instead of being caught.
    mirl::fuzz::checkCues(mirl::SubtitleSupport::parseVTTContent(bytes));
    // An absent result is accepted; a present one must be zero or more, and NaN fails too because
    // it compares false.
    if (const auto seconds = mirl::SubtitleSupport::parseResumeStartSeconds(bytes)) {
        mirl::fuzz::require(*seconds >= 0, "resume seconds are not negative");
    }
    return 0;
}

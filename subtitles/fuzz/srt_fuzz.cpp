// Fuzz entry for SubRip input: decoding, conversion to WebVTT and parsing.
#include <cstdint>
#include <string_view>

#include "subtitles/fuzz/subtitle_fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const mirl::SubtitleSupport::DecodedText decoded =
            mirl::SubtitleSupport::decodeSubtitleBytes(bytes);
        mirl::fuzz::checkCues(mirl::SubtitleSupport::parseVTTContent(
            mirl::SubtitleSupport::convertSRTContentToVTT(decoded.text)));
    } catch (const mirl::SubtitleFileError&) {
    }
    // Raw bytes too, as the converter sees text from any decoder.
    mirl::fuzz::checkCues(mirl::SubtitleSupport::parseVTTContent(
        mirl::SubtitleSupport::convertSRTContentToVTT(bytes)));
    return 0;
}

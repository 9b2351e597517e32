// Fuzz entry for SubRip input: decoding, conversion to WebVTT and parsing,
// and each cue cut to the two lines the overlay shows (a seed with a line
// longer than the overlay ever lays out keeps inputs that long).
#include <QApplication>
#include <QFont>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "subtitles/fuzz/subtitle_fuzz_checks.h"
#include "subtitles/ui/external_subtitle_overlay.h"

namespace {

// Cut to two lines, a cue's text is no higher than two lines.
void checkLayout(const std::vector<mirl::SubtitleSupport::Cue>& cues) {
    static const auto application = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "subtitles_srt_fuzz";
        static char* argv[] = {name, nullptr};
        return std::make_unique<QApplication>(argc, argv);
    }();
    static mirl::ExternalSubtitleOverlay overlay;
    const QFont font = overlay.fontFor(720);
    for (const mirl::SubtitleSupport::Cue& cue : cues) {
        const QString shown =
            overlay.limitedSubtitleText(QString::fromStdString(cue.text), 600, font);
        mirl::fuzz::require(mirl::ExternalSubtitleOverlay::estimatedTextHeight(shown, 600, font) <=
                                mirl::ExternalSubtitleOverlay::maxTwoLineTextHeight(font),
                            "at most two lines shown");
    }
}

}  // namespace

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
    const auto cues = mirl::SubtitleSupport::parseVTTContent(
        mirl::SubtitleSupport::convertSRTContentToVTT(bytes));
    mirl::fuzz::checkCues(cues);
    checkLayout(cues);
    return 0;
}

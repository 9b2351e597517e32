// Feeds arbitrary bytes to the readers of the caption service's replies:
// a transcription (JSON, or plain text when so labelled), a translation,
// and the message of an error reply. The first byte picks the reader. Each
// must give its result or the service error, nothing else; what it gives
// is valid UTF-8 (it is shown and logged), trimmed, and a segment lies
// inside the audio it was asked about.
#include <cstdint>
#include <string>

#include "foundation/string_extensions.h"
#include "live-captions/live_caption_service_error.h"
#include "live-captions/live_caption_service_transport.h"
#include "live-captions/live_caption_text.h"
#include "live-captions/open_ai_compatible_caption_transcriber.h"
#include "live-captions/open_ai_compatible_caption_translator.h"
#include "platform/testing/fuzz_require.h"

namespace {

using namespace mirl;
using fuzz::require;

constexpr double kSegmentBound = 30;
constexpr std::int64_t kBoundMilliseconds = 30000;

bool isTrimmed(const std::string& text) { return live_caption_text::trimmed(text) == text; }

void transcription(const std::string& body, bool plainText) {
    LiveCaptionHTTPResponse response;
    response.status = 200;
    response.body = body;
    if (plainText) response.mimeType = "text/plain";
    try {
        const auto result =
            OpenAICompatibleCaptionTranscriber::decodeTranscription(response, kSegmentBound);
        require(isValidUTF8(result.text), "the text is UTF-8");
        require(isTrimmed(result.text), "the text is trimmed");
        if (result.language) require(isValidUTF8(*result.language), "the language is UTF-8");
        for (const auto& segment : result.segments) {
            require(isValidUTF8(segment.text) && !segment.text.empty(), "a segment has text");
            require(
                segment.startMilliseconds >= 0 && segment.durationMilliseconds >= 0 &&
                    segment.startMilliseconds + segment.durationMilliseconds <= kBoundMilliseconds,
                "a segment lies inside the audio");
        }
    } catch (const LiveCaptionServiceError& error) {
        require(isValidUTF8(error.description()), "the error is UTF-8");
    }
}

void translation(const std::string& body) {
    try {
        const auto text = OpenAICompatibleCaptionTranslator::decodeTranslation(body);
        require(!text.empty() && isTrimmed(text), "a translation is trimmed and not empty");
        require(isValidUTF8(text), "a translation is UTF-8");
    } catch (const LiveCaptionServiceError& error) {
        require(isValidUTF8(error.description()), "the error is UTF-8");
    }
}

void errorReply(const std::string& body) {
    if (const auto message = LiveCaptionServiceTransport::providerErrorMessage(body))
        require(isValidUTF8(*message), "the service's message is UTF-8");
    LiveCaptionHTTPResponse response;
    response.status = 401;
    response.body = body;
    try {
        LiveCaptionServiceTransport::validateHTTPResponse(response);
        require(false, "a refusal is an error");
    } catch (const LiveCaptionServiceError& error) {
        require(isValidUTF8(error.description()), "the error is UTF-8");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0]) {
        case 't':
            transcription(body, false);
            break;
        case 'p':
            transcription(body, true);
            break;
        case 'r':
            translation(body);
            break;
        default:
            errorReply(body);
            break;
    }
    return 0;
}

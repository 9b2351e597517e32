/*
 * Builds the session and request records, throwing before a bad one can exist, and maps audio
 * formats to their raw names and upload labels. IDs and language codes go through
 * LiveCaptionRequestValidation::metadataValue with a field name and a length limit. Numbers, audio
 * and text are tested in the constructor bodies, which run after the session ID has been checked.
 */
#include "live-captions/live_caption_provider.h"

#include "live-captions/live_caption_endpoint_policy.h"
#include "live-captions/live_caption_service_error.h"
#include "live-captions/live_caption_text.h"

namespace mirl {

namespace {

// One limit for the session and both request types, so an ID accepted for a session is not refused
// later by a request.
std::string checkedSessionID(const std::string& id) {
    return LiveCaptionRequestValidation::metadataValue(id, "session ID", 128);
}

// None passes through, as it asks for language detection; a code that is present, even an empty
// one, has to pass the check.
std::optional<std::string> checkedLanguage(const std::optional<std::string>& code,
                                           const std::string& field) {
    if (!code) return std::nullopt;
    return LiveCaptionRequestValidation::metadataValue(*code, field, 64);
}

}  // namespace

LiveCaptionProviderSession::LiveCaptionProviderSession(
    const std::string& id, const std::optional<std::string>& sourceLanguageCode)
    : id(checkedSessionID(id)),
      sourceLanguageCode(checkedLanguage(sourceLanguageCode, "source language")) {}

// Must stay the inverse of liveCaptionAudioFormat. Whatever is not wav is named as PCM, so a new
// format needs its own branch here and in the two upload functions.
std::string rawValue(LiveCaptionAudioFormat format) {
    return format == LiveCaptionAudioFormat::wav ? "wav" : "pcm_s16le";
}

// Matches exactly: "WAV" in capitals gives none.
std::optional<LiveCaptionAudioFormat> liveCaptionAudioFormat(const std::string& raw) {
    if (raw == "wav") return LiveCaptionAudioFormat::wav;
    if (raw == "pcm_s16le") return LiveCaptionAudioFormat::pcmS16LE;
    return std::nullopt;
}

std::string uploadFileName(LiveCaptionAudioFormat format) {
    return format == LiveCaptionAudioFormat::wav ? "caption.wav" : "caption.pcm";
}

std::string uploadContentType(LiveCaptionAudioFormat format) {
    return format == LiveCaptionAudioFormat::wav ? "audio/wav" : "application/octet-stream";
}

LiveCaptionAudioRequest::LiveCaptionAudioRequest(
    const std::string& sessionID, std::int64_t sequence, std::int64_t mediaStartMilliseconds,
    std::string audioData, LiveCaptionAudioFormat format, std::int64_t sampleRate,
    std::int64_t channelCount, const std::optional<std::string>& sourceLanguageCode)
    : sessionID(checkedSessionID(sessionID)),
      sequence(sequence),
      mediaStartMilliseconds(mediaStartMilliseconds),
      audioData(std::move(audioData)),
      format(format),
      sampleRate(sampleRate),
      channelCount(channelCount) {
    // Zero is valid for the sequence and for the media start. A bad session ID is reported before
    // either, since the initialisers run first.
    if (sequence < 0) {
        throw LiveCaptionServiceError::invalidRequest("Caption sequence must not be negative.");
    }
    if (mediaStartMilliseconds < 0) {
        throw LiveCaptionServiceError::invalidRequest("Caption media start must not be negative.");
    }
    // The parameter of the same name has been moved from, so the test must read the member through
    // this->.
    if (this->audioData.empty()) {
        throw LiveCaptionServiceError::invalidRequest("Caption audio is empty.");
    }
    this->sourceLanguageCode = checkedLanguage(sourceLanguageCode, "source language");
}

LiveCaptionTranslationRequest::LiveCaptionTranslationRequest(
    const std::string& sessionID, std::int64_t sequence, std::int64_t mediaStartMilliseconds,
    const std::string& text, const std::optional<std::string>& sourceLanguageCode,
    const std::string& targetLanguageCode)
    : sessionID(checkedSessionID(sessionID)),
      sequence(sequence),
      mediaStartMilliseconds(mediaStartMilliseconds) {
    if (sequence < 0) {
        throw LiveCaptionServiceError::invalidRequest("Translation sequence must not be negative.");
    }
    if (mediaStartMilliseconds < 0) {
        throw LiveCaptionServiceError::invalidRequest(
            "Translation media start must not be negative.");
    }
    // Trimmed before the test, so text of blanks alone is refused. The trimmed text is what is
    // kept, so requests made from " hi " and "hi" compare equal if the rest matches.
    this->text = live_caption_text::trimmed(text);
    if (this->text.empty()) {
        throw LiveCaptionServiceError::invalidRequest("Translation text is empty.");
    }
    this->sourceLanguageCode = checkedLanguage(sourceLanguageCode, "source language");
    // Unlike the source language, the target is not optional: a translation request always has its
    // code checked.
    this->targetLanguageCode =
        LiveCaptionRequestValidation::metadataValue(targetLanguageCode, "target language", 64);
}

}  // namespace mirl

#pragma once

// What crosses between the caption engine and its providers: the session,
// the capability records, the requests and results, and the two provider
// interfaces. Every record is made only through its checking constructor,
// which throws LiveCaptionServiceError invalidRequest.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/dispatch/outcome.h"

namespace mirl {

struct LiveCaptionProviderSession {
    // Trimmed, 1 to 128 characters, no line break.
    std::string id;
    // Trimmed, 1 to 64 characters; none: the service detects the language.
    std::optional<std::string> sourceLanguageCode;

    LiveCaptionProviderSession(const std::string& id,
                               const std::optional<std::string>& sourceLanguageCode);
};

enum class LiveCaptionAudioFormat { wav, pcmS16LE };

std::string rawValue(LiveCaptionAudioFormat format);
std::optional<LiveCaptionAudioFormat> liveCaptionAudioFormat(const std::string& rawValue);
// "caption.wav" / "caption.pcm".
std::string uploadFileName(LiveCaptionAudioFormat format);
// "audio/wav" / "application/octet-stream".
std::string uploadContentType(LiveCaptionAudioFormat format);

struct LiveCaptionProviderCapabilities {
    std::vector<LiveCaptionAudioFormat> acceptedAudioFormats;
    std::int64_t maximumAudioBytes = 0;
    bool supportsSourceLanguageHint = false;
    bool supportsLanguageDetection = false;
    bool supportsSegments = false;
};

struct LiveCaptionTranslationCapabilities {
    // Empty: every target language is accepted.
    std::vector<std::string> supportedTargetLanguageCodes;
};

struct LiveCaptionAudioRequest {
    std::string sessionID;
    std::int64_t sequence = 0;
    std::int64_t mediaStartMilliseconds = 0;
    // A whole WAV file, or bare little-endian 16-bit samples.
    std::string audioData;
    LiveCaptionAudioFormat format = LiveCaptionAudioFormat::wav;
    std::int64_t sampleRate = 16000;
    std::int64_t channelCount = 1;
    std::optional<std::string> sourceLanguageCode;

    LiveCaptionAudioRequest(const std::string& sessionID, std::int64_t sequence,
                            std::int64_t mediaStartMilliseconds, std::string audioData,
                            LiveCaptionAudioFormat format, std::int64_t sampleRate,
                            std::int64_t channelCount,
                            const std::optional<std::string>& sourceLanguageCode);
    bool operator==(const LiveCaptionAudioRequest&) const = default;
};

struct LiveCaptionTranscriptionSegment {
    std::int64_t startMilliseconds = 0;
    std::int64_t durationMilliseconds = 0;
    std::string text;
    bool operator==(const LiveCaptionTranscriptionSegment&) const = default;
};

struct LiveCaptionTranscription {
    std::string text;
    std::optional<std::string> language;
    std::vector<LiveCaptionTranscriptionSegment> segments;
    bool isFinal = false;
};

struct LiveCaptionTranslationRequest {
    std::string sessionID;
    std::int64_t sequence = 0;
    std::int64_t mediaStartMilliseconds = 0;
    std::string text;
    std::optional<std::string> sourceLanguageCode;
    std::string targetLanguageCode;

    LiveCaptionTranslationRequest(const std::string& sessionID, std::int64_t sequence,
                                  std::int64_t mediaStartMilliseconds, const std::string& text,
                                  const std::optional<std::string>& sourceLanguageCode,
                                  const std::string& targetLanguageCode);
    bool operator==(const LiveCaptionTranslationRequest&) const = default;
};

// Every completion runs once, on the main queue; a failure arrives as an
// Outcome holding the error (a CancellationError for a cancelled request).
template <typename T>
using LiveCaptionCompletion = std::function<void(platform::dispatch::Outcome<T>)>;
using LiveCaptionDone = std::function<void()>;

class LiveCaptionTranscribing {
  public:
    virtual ~LiveCaptionTranscribing() = default;
    virtual void capabilities(LiveCaptionCompletion<LiveCaptionProviderCapabilities> done) = 0;
    virtual void prepare(const LiveCaptionProviderSession& session,
                         LiveCaptionCompletion<std::monostate> done) = 0;
    virtual void transcribe(const LiveCaptionAudioRequest& request,
                            LiveCaptionCompletion<LiveCaptionTranscription> done) = 0;
    // Ends the session's requests in flight; never fails.
    virtual void cancel(const std::string& sessionID, LiveCaptionDone done) = 0;
    // Ends the session and what it holds; never fails.
    virtual void finish(const std::string& sessionID, LiveCaptionDone done) = 0;
};

class LiveCaptionTranslating {
  public:
    virtual ~LiveCaptionTranslating() = default;
    virtual void capabilities(LiveCaptionCompletion<LiveCaptionTranslationCapabilities> done) = 0;
    virtual void prepare(const LiveCaptionProviderSession& session,
                         LiveCaptionCompletion<std::monostate> done) = 0;
    virtual void translate(const LiveCaptionTranslationRequest& request,
                           LiveCaptionCompletion<std::string> done) = 0;
    virtual void cancel(const std::string& sessionID, LiveCaptionDone done) = 0;
    virtual void finish(const std::string& sessionID, LiveCaptionDone done) = 0;
};

}  // namespace mirl

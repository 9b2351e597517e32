/*
 * Turns an audio window into a multipart upload and the service's reply into caption text with
 * timed segments. A session must be prepared before `transcribe`, which looks it up in
 * `sessions_`, builds the request on the calling thread and hands the transfer and decoding to a
 * background task. `cancel` and `finish` act on that same table by session id. The request
 * builder, the segment bound and the decoder are static and depend only on their arguments.
 */
#include "live-captions/open_ai_compatible_caption_transcriber.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "foundation/string_extensions.h"
#include "live-captions/live_caption_async.h"
#include "live-captions/live_caption_endpoint_policy.h"
#include "live-captions/live_caption_service_error.h"
#include "live-captions/live_caption_text.h"
#include "platform/dispatch/background_tasks.h"
#include "platform/files/random_uuid.h"

namespace mirl {

namespace {

using live_caption_text::trimmed;
using Kind = LiveCaptionServiceError::Kind;

constexpr const char* kCRLF = "\r\n";

void appendField(std::string& body, const std::string& name, const std::string& value,
                 const std::string& boundary) {
    // Each part opens with two dashes and the boundary; the Content-Type header names the boundary
    // without those dashes.
    body += "--" + boundary + kCRLF;
    body += "Content-Disposition: form-data; name=\"" + name + "\"" + kCRLF;
    // The empty line ends the part's headers; without it the value would be read as a header.
    body += kCRLF;
    body += value + kCRLF;
}

void appendFile(std::string& body, const std::string& name, const std::string& fileName,
                const std::string& mimeType, const std::string& data, const std::string& boundary) {
    body += "--" + boundary + kCRLF;
    body += "Content-Disposition: form-data; name=\"" + name + "\"; filename=\"" + fileName + "\"" +
            kCRLF;
    body += "Content-Type: " + mimeType + kCRLF;
    body += kCRLF;
    // The audio is appended by its full length, so zero bytes in it are kept.
    body += data;
    body += kCRLF;
}

// Accepts integers and floating-point values alike. A number written as a string, such as "1.5",
// counts as absent.
std::optional<double> number(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number()) return std::nullopt;
    return found->get<double>();
}

// Drops unusable segments one by one instead of failing the reply, so the full text survives bad
// timing data. `bound` is in seconds; the results are a start and a duration in milliseconds.
std::vector<LiveCaptionTranscriptionSegment> segmentsOf(const nlohmann::json& payload,
                                                        double bound) {
    std::vector<LiveCaptionTranscriptionSegment> segments;
    const auto list = payload.find("segments");
    if (list == payload.end() || !list->is_array()) return segments;
    for (const auto& item : *list) {
        if (!item.is_object()) continue;
        const auto start = number(item, "start");
        const auto end = number(item, "end");
        const auto text = item.find("text");
        if (!start || !end || text == item.end() || !text->is_string()) continue;
        const auto cleaned = trimmed(text->get<std::string>());
        // Non-finite values must go before the casts below, as converting them to an integer is
        // undefined.
        if (cleaned.empty() || !std::isfinite(*start) || !std::isfinite(*end)) continue;
        // Both limits are inclusive and an empty span is kept. With a bound of 5, a segment from 4
        // to 6 is dropped whole, not shortened.
        if (*start < 0 || *start > *end || *start > bound || *end > bound) continue;
        // A segment from 0.5 to 1.25 becomes start 500 and duration 750.
        segments.push_back({static_cast<std::int64_t>(*start * 1000),
                            static_cast<std::int64_t>((*end - *start) * 1000), cleaned});
    }
    return segments;
}

// The reply's shape: "text" a string, "language" and "segments" optional.
bool isPayload(const nlohmann::json& json) {
    if (!json.is_object()) return false;
    const auto text = json.find("text");
    if (text == json.end() || !text->is_string()) return false;
    const auto language = json.find("language");
    // A null "language" or "segments" counts as absent; any other wrong type makes the whole reply
    // malformed.
    if (language != json.end() && !language->is_null() && !language->is_string()) return false;
    const auto segments = json.find("segments");
    return segments == json.end() || segments->is_null() || segments->is_array();
}

}  // namespace

OpenAICompatibleCaptionTranscriber::OpenAICompatibleCaptionTranscriber(
    OpenAICompatibleCaptionConfiguration configuration)
    : configuration_(std::move(configuration)) {}

void OpenAICompatibleCaptionTranscriber::capabilities(
    LiveCaptionCompletion<LiveCaptionProviderCapabilities> done) {
    live_caption_async::answer<LiveCaptionProviderCapabilities>(std::move(done), [this] {
        LiveCaptionEndpointPolicy::validate(configuration_.baseURL);
        return LiveCaptionProviderCapabilities{
            {LiveCaptionAudioFormat::wav, LiveCaptionAudioFormat::pcmS16LE},
            configuration_.maximumAudioBytes,
            true,
            true,
            true};
    });
}

void OpenAICompatibleCaptionTranscriber::prepare(const LiveCaptionProviderSession& session,
                                                 LiveCaptionCompletion<std::monostate> done) {
    // The lambda refers to `session` without copying it, so it may run only while the caller's
    // object still exists.
    live_caption_async::answer<std::monostate>(std::move(done), [this, &session] {
        LiveCaptionEndpointPolicy::validate(configuration_.baseURL);
        sessions_.prepare(session.id);
        return std::monostate{};
    });
}

// Failures found before the transfer, such as too much audio or an unprepared session, are
// delivered through `done` and not thrown, so callers handle a single error path.
void OpenAICompatibleCaptionTranscriber::transcribe(
    const LiveCaptionAudioRequest& request, LiveCaptionCompletion<LiveCaptionTranscription> done) {
    std::shared_ptr<LiveCaptionNetworkSession> session;
    LiveCaptionHTTPRequest http;
    try {
        // Too much audio is refused before anything reaches the network.
        if (static_cast<std::int64_t>(request.audioData.size()) >
            configuration_.maximumAudioBytes) {
            throw LiveCaptionServiceError::audioTooLarge(configuration_.maximumAudioBytes);
        }
        // The shared pointer goes along with the task, which keeps the network session alive
        // through the transfer even if the table drops its entry meanwhile.
        session = sessions_.find(request.sessionID);
        if (!session) throw LiveCaptionServiceError(Kind::sessionNotPrepared);
        http = makeTranscriptionRequest(configuration_, request);
    } catch (...) {
        live_caption_async::fail<LiveCaptionTranscription>(std::move(done),
                                                           std::current_exception());
        return;
    }
    // The limit and the bound are copied out so that the task does not use `this` and does not
    // depend on the client's lifetime.
    const auto limit = configuration_.maximumResponseBytes;
    const auto bound = maximumSegmentSeconds(request);
    platform::dispatch::BackgroundTasks::run(
        [http = std::move(http), session, limit, bound] {
            const auto response = LiveCaptionServiceTransport::exchange(http, *session, limit);
            return decodeTranscription(response, bound);
        },
        std::move(done));
}

void OpenAICompatibleCaptionTranscriber::cancel(const std::string& sessionID,
                                                LiveCaptionDone done) {
    sessions_.cancel(sessionID);
    live_caption_async::finished(std::move(done));
}

void OpenAICompatibleCaptionTranscriber::finish(const std::string& sessionID,
                                                LiveCaptionDone done) {
    sessions_.finish(sessionID);
    live_caption_async::finished(std::move(done));
}

LiveCaptionHTTPRequest OpenAICompatibleCaptionTranscriber::makeTranscriptionRequest(
    const OpenAICompatibleCaptionConfiguration& configuration,
    const LiveCaptionAudioRequest& request) {
    LiveCaptionHTTPRequest http;
    http.url = url(LiveCaptionOpenAIEndpoint::transcriptions, configuration.baseURL);
    LiveCaptionEndpointPolicy::validated(http.url);
    // The boundary must not occur in the audio, or the body would be split there; a random UUID
    // makes that practically impossible.
    const std::string boundary = "MirlCaptionBoundary-" + platform::files::randomUuidText(true);
    appendField(http.body, "model", configuration.model, boundary);
    appendField(http.body, "response_format", "verbose_json", boundary);
    // "auto" in any case leaves the field out, as does a missing code. Other codes are sent as
    // stored, so "pt-BR" keeps its capitals.
    if (request.sourceLanguageCode && lowercased(*request.sourceLanguageCode) != "auto") {
        appendField(http.body, "language", *request.sourceLanguageCode, boundary);
    }
    appendFile(http.body, "file", uploadFileName(request.format), uploadContentType(request.format),
               request.audioData, boundary);
    // The closing delimiter has two more dashes at its end, which tells the service that no
    // further part follows.
    http.body += "--" + boundary + "--" + kCRLF;
    http.timeout = configuration.timeout();
    LiveCaptionHTTPPrivacy::apply(http);
    http.setHeader("Content-Type", "multipart/form-data; boundary=" + boundary);
    http.setHeader("Accept", "application/json");
    LiveCaptionServiceTransport::applyMetadataHeaders(http, request.sessionID, request.sequence,
                                                      request.mediaStartMilliseconds);
    http.setHeader("X-Mirl-Audio-Sample-Rate", std::to_string(request.sampleRate));
    http.setHeader("X-Mirl-Audio-Channels", std::to_string(request.channelCount));
    LiveCaptionServiceTransport::applyAuthorization(http, configuration.apiKey);
    return http;
}

double OpenAICompatibleCaptionTranscriber::maximumSegmentSeconds(
    const LiveCaptionAudioRequest& request) {
    const auto bytes = static_cast<std::int64_t>(request.audioData.size());
    // A WAV shorter than 44 bytes counts as all header, so its payload is zero and the bound is
    // 1.0.
    const std::int64_t header =
        request.format == LiveCaptionAudioFormat::wav ? std::min<std::int64_t>(bytes, 44) : 0;
    const std::int64_t payload = std::max<std::int64_t>(bytes - header, 0);
    // Two bytes for each 16-bit sample. At 16 kHz mono that is 32000 bytes a second, so a WAV of
    // 128044 bytes holds 4 s and gives a bound of 5.0.
    const std::int64_t perSecond = request.sampleRate * request.channelCount * 2;
    // Keeps a zero sample rate or channel count from causing a division by zero.
    if (perSecond <= 0) return 1.0;
    return std::max(static_cast<double>(payload) / static_cast<double>(perSecond) + 1.0, 1.0);
}

LiveCaptionTranscription OpenAICompatibleCaptionTranscriber::decodeTranscription(
    const LiveCaptionHTTPResponse& response, double maximumSegmentSeconds) {
    // With exceptions switched off, bad JSON comes back as a discarded value and can still be
    // tried as plain text below.
    const auto json = nlohmann::json::parse(response.body, nullptr, false);
    if (json.is_discarded() || !isPayload(json)) {
        // Only a plain-text reply is taken as the caption text itself.
        if (response.mimeType == "text/plain" && isValidUTF8(response.body)) {
            return {trimmed(response.body), std::nullopt, {}, true};
        }
        throw LiveCaptionServiceError(Kind::malformedResponse);
    }
    LiveCaptionTranscription result;
    result.text = trimmed(json.at("text").get<std::string>());
    if (const auto language = json.find("language");
        language != json.end() && language->is_string()) {
        result.language = language->get<std::string>();
    }
    result.segments = segmentsOf(json, maximumSegmentSeconds);
    result.isFinal = true;
    return result;
}

}  // namespace mirl

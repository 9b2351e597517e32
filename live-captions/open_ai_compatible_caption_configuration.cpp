/*
 * Checks and normalises the settings of a caption client while they are being constructed, so a
 * configuration with a refused base URL or a blank model never comes into being. The limits and
 * the timeout are stored as given.
 */
#include "live-captions/open_ai_compatible_caption_configuration.h"

#include "live-captions/live_caption_endpoint_policy.h"
#include "live-captions/live_caption_service_error.h"
#include "live-captions/live_caption_text.h"

namespace mirl {

namespace {

URL checkedBase(URL url) {
    LiveCaptionEndpointPolicy::validate(url);
    return url;
}

// " whisper-1 " becomes "whisper-1"; a model of white space alone throws.
std::string checkedModel(const std::string& model) {
    auto trimmed = live_caption_text::trimmed(model);
    if (trimmed.empty()) throw LiveCaptionServiceError(LiveCaptionServiceError::Kind::missingModel);
    return trimmed;
}

}  // namespace

OpenAICompatibleCaptionConfiguration::OpenAICompatibleCaptionConfiguration(
    URL baseURL, const std::string& model, std::optional<std::string> apiKey, double requestTimeout,
    std::int64_t maximumAudioBytes, std::int64_t maximumResponseBytes)
    : baseURL(checkedBase(std::move(baseURL))),
      model(checkedModel(model)),
      apiKey(std::move(apiKey)),
      requestTimeout(requestTimeout),
      maximumAudioBytes(maximumAudioBytes),
      maximumResponseBytes(maximumResponseBytes) {}

std::chrono::milliseconds OpenAICompatibleCaptionConfiguration::timeout() const {
    // Fractions of a millisecond are cut off: 1.5 gives 1500 ms, 0.0004 gives 0.
    return std::chrono::milliseconds(static_cast<std::int64_t>(requestTimeout * 1000));
}

}  // namespace mirl

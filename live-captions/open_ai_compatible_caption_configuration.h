#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "foundation/url.h"

namespace mirl {

// How a caption client reaches its service.
struct OpenAICompatibleCaptionConfiguration {
    URL baseURL;
    // Trimmed, never empty.
    std::string model;
    // Sent as a bearer token when present and not empty.
    std::optional<std::string> apiKey;
    double requestTimeout = 15.0;
    std::int64_t maximumAudioBytes = 4 * 1024 * 1024;
    std::int64_t maximumResponseBytes = 1024 * 1024;

    // Throws LiveCaptionServiceError: the endpoint policy's refusal of the
    // base, or missingModel.
    OpenAICompatibleCaptionConfiguration(URL baseURL, const std::string& model,
                                         std::optional<std::string> apiKey = std::nullopt,
                                         double requestTimeout = 15.0,
                                         std::int64_t maximumAudioBytes = 4 * 1024 * 1024,
                                         std::int64_t maximumResponseBytes = 1024 * 1024);

    std::chrono::milliseconds timeout() const;
    bool operator==(const OpenAICompatibleCaptionConfiguration&) const = default;
};

}  // namespace mirl

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/url.h"

namespace mirl {

// The caption service is reached over HTTPS, or over plain HTTP only on this
// machine, at a plain address (no user, password, query or fragment).
class LiveCaptionEndpointPolicy {
  public:
    // Throws LiveCaptionServiceError invalidBaseURL or insecureEndpoint.
    static void validate(const URL& url);
    // Throws as validate(); also refuses text that is no URL at all.
    static URL validated(const std::string& text);
    static bool isLoopbackHost(std::string_view host);

  private:
    static bool isIPv4LoopbackAddress(std::string_view text);
};

// The two endpoints of the service and their URLs under a base the user
// entered.
enum class LiveCaptionOpenAIEndpoint { transcriptions, chatCompletions };

std::vector<std::string> pathComponents(LiveCaptionOpenAIEndpoint endpoint);
// The base unchanged when it already ends in the endpoint's path; otherwise
// the base with "v1" (unless it ends in it) and the endpoint's path.
std::string url(LiveCaptionOpenAIEndpoint endpoint, const URL& base);

// Values that travel in request headers: trimmed, not empty, not longer than
// the limit, no line break. Throws invalidRequest "Caption <field> is
// invalid.".
class LiveCaptionRequestValidation {
  public:
    static std::string metadataValue(std::string_view value, const std::string& field,
                                     std::size_t maximumLength);
};

}  // namespace mirl

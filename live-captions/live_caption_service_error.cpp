/*
 * Builds caption-service errors whose user text is fixed at construction, and flattens any
 * exception into one record for logs and status texts. The named factories and the kind-only
 * constructor all end in the private constructor, which stores the details and asks describe() for
 * the localized text. LiveCaptionErrorInfo::of() works from the other end: it rethrows a captured
 * exception and reads domain, code and text from whichever type catches it.
 */
#include "live-captions/live_caption_service_error.h"

#include "foundation/localization.h"
#include "platform/dispatch/cancellation_error.h"
#include "platform/http/http_error.h"
#include "platform/media/media_error.h"

namespace mirl {

namespace {

std::string localized(const char* key, const char* english) {
    return Localization::string(key, std::string(english));
}

// Picks the user text from the kind alone, except for invalidRequest, whose text is already
// finished, and httpStatus, which also uses the status code and the service's message. A refused
// URL or a byte limit stays available through the accessors but does not appear in the sentence.
std::string describe(LiveCaptionServiceError::Kind kind, const std::optional<std::string>& text,
                     int statusCode) {
    using Kind = LiveCaptionServiceError::Kind;
    switch (kind) {
        case Kind::invalidBaseURL:
            return localized("live_caption.service_url_invalid",
                             "The live-caption service URL is invalid.");
        case Kind::insecureEndpoint:
            return localized(
                "live_caption.service_url_insecure",
                "Live-caption services must use HTTPS, except for services on this device.");
        // Passed through without localization, so whoever raises the error supplies wording fit
        // for the user; absent text gives an empty description.
        case Kind::invalidRequest:
            return text.value_or(std::string());
        case Kind::audioTooLarge:
            return localized("live_caption.audio_too_large",
                             "The captured caption audio window is too large.");
        case Kind::responseTooLarge:
            return localized("live_caption.response_too_large",
                             "The live-caption service returned too much data.");
        case Kind::httpStatus:
            // An empty message counts as absent, otherwise the sentence would end in a bare colon.
            // Status 503 with "busy" takes the detailed form; 503 with no message or "" takes the
            // short one.
            if (text && !text->empty()) {
                return Localization::format(
                    localized("live_caption.service_http_error_detail",
                              "The live-caption service returned HTTP %d: %@"),
                    {std::to_string(statusCode), *text});
            }
            return Localization::format(localized("live_caption.service_http_error",
                                                  "The live-caption service returned HTTP %d."),
                                        {std::to_string(statusCode)});
        case Kind::serviceNotConfigured:
            return localized("live_caption.service_not_configured",
                             "Configure a caption service before enabling live captions.");
        case Kind::missingModel:
            return localized("live_caption.service_model_missing",
                             "Configure a transcription model for the live-caption service.");
        case Kind::sessionNotPrepared:
            return localized("live_caption.service_not_ready",
                             "The live-caption service is not ready.");
        case Kind::timedOut:
            return localized("live_caption.service_timeout", "The live-caption service timed out.");
        case Kind::malformedResponse:
            return localized("live_caption.service_response_invalid",
                             "The live-caption service returned an invalid response.");
    }
    // Reached only by a value outside the enumeration, since each enumerator returns above. A new
    // kind needs its own case or its description will be empty.
    return {};
}

}  // namespace

// The description is built from the members, not the parameters, because text has been moved from
// by then. This relies on description_ being declared last in the class: members are initialised
// in declaration order, so kind_, text_ and statusCode_ are ready. Storing the string also lets
// what() hand out a pointer that lasts as long as the error object.
LiveCaptionServiceError::LiveCaptionServiceError(Kind kind, std::optional<std::string> text,
                                                 std::int64_t maximumBytes, int statusCode)
    : kind_(kind),
      text_(std::move(text)),
      maximumBytes_(maximumBytes),
      statusCode_(statusCode),
      description_(describe(kind_, text_, statusCode_)) {}

LiveCaptionServiceError::LiveCaptionServiceError(Kind kind)
    : LiveCaptionServiceError(kind, std::nullopt, 0, 0) {}

LiveCaptionServiceError LiveCaptionServiceError::invalidBaseURL(std::string url) {
    return {Kind::invalidBaseURL, std::move(url), 0, 0};
}

LiveCaptionServiceError LiveCaptionServiceError::insecureEndpoint(std::string url) {
    return {Kind::insecureEndpoint, std::move(url), 0, 0};
}

LiveCaptionServiceError LiveCaptionServiceError::invalidRequest(std::string message) {
    return {Kind::invalidRequest, std::move(message), 0, 0};
}

LiveCaptionServiceError LiveCaptionServiceError::audioTooLarge(std::int64_t maximumBytes) {
    return {Kind::audioTooLarge, std::nullopt, maximumBytes, 0};
}

LiveCaptionServiceError LiveCaptionServiceError::responseTooLarge(std::int64_t maximumBytes) {
    return {Kind::responseTooLarge, std::nullopt, maximumBytes, 0};
}

LiveCaptionServiceError LiveCaptionServiceError::httpStatus(int statusCode,
                                                            std::optional<std::string> message) {
    return {Kind::httpStatus, std::move(message), 0, statusCode};
}

std::string LiveCaptionServiceError::description() const { return description_; }

// Rethrowing is the way to get at the type behind an exception_ptr. The specific types must stay
// ahead of std::exception, because the first matching handler wins and LiveCaptionServiceError
// derives from it.
LiveCaptionErrorInfo LiveCaptionErrorInfo::of(const std::exception_ptr& error) {
    try {
        // A null pointer must not reach rethrow_exception, so it is reported as domain "none" with
        // code 0.
        if (error) std::rethrow_exception(error);
        return {"none", 0, {}, false};
    } catch (const LiveCaptionServiceError& e) {
        // The code is the position in the Kind enumeration, for example 5 for httpStatus and 9 for
        // timedOut, so reordering the enumerators changes the logged numbers.
        return {LiveCaptionServiceError::domain, e.code(), e.description(), false};
    } catch (const platform::dispatch::CancellationError& e) {
        return {"CancellationError", 0, e.description(), true};
    } catch (const platform::http::HttpError& e) {
        // A cancelled transfer that was not normalised earlier still counts as a cancellation
        // here, so callers can test the one flag for both exception types.
        return {"HttpError", static_cast<int>(e.kind()), e.description(),
                e.kind() == platform::http::HttpError::Kind::cancelled};
    } catch (const platform::media::MediaError& e) {
        return {"MediaError", static_cast<int>(e.kind()), e.description(), false};
    } catch (const std::exception& e) {
        return {"std::exception", 0, e.what(), false};
    } catch (...) {
        return {"unknown", 0, {}, false};
    }
}

}  // namespace mirl

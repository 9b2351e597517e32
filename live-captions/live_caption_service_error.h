#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace mirl {

// What went wrong between live captions and the caption service; every
// case has a text for the user.
class LiveCaptionServiceError : public std::exception {
  public:
    enum class Kind {
        invalidBaseURL,    // text: the refused URL
        insecureEndpoint,  // text: the refused URL
        invalidRequest,    // text: the finished message
        audioTooLarge,     // maximumBytes
        responseTooLarge,  // maximumBytes
        httpStatus,        // statusCode, text: the service's own message (may be absent)
        serviceNotConfigured,
        missingModel,
        sessionNotPrepared,
        timedOut,
        malformedResponse,
    };

    static LiveCaptionServiceError invalidBaseURL(std::string url);
    static LiveCaptionServiceError insecureEndpoint(std::string url);
    static LiveCaptionServiceError invalidRequest(std::string message);
    static LiveCaptionServiceError audioTooLarge(std::int64_t maximumBytes);
    static LiveCaptionServiceError responseTooLarge(std::int64_t maximumBytes);
    static LiveCaptionServiceError httpStatus(int statusCode, std::optional<std::string> message);
    explicit LiveCaptionServiceError(Kind kind);

    Kind kind() const { return kind_; }
    const std::optional<std::string>& text() const { return text_; }
    std::int64_t maximumBytes() const { return maximumBytes_; }
    int statusCode() const { return statusCode_; }

    std::string description() const;
    const char* what() const noexcept override { return description_.c_str(); }
    static constexpr const char* domain = "LiveCaptionServiceError";
    int code() const { return static_cast<int>(kind_); }

    bool operator==(const LiveCaptionServiceError& other) const {
        return kind_ == other.kind_ && text_ == other.text_ &&
               maximumBytes_ == other.maximumBytes_ && statusCode_ == other.statusCode_;
    }

  private:
    LiveCaptionServiceError(Kind kind, std::optional<std::string> text, std::int64_t maximumBytes,
                            int statusCode);

    Kind kind_;
    std::optional<std::string> text_;
    std::int64_t maximumBytes_ = 0;
    int statusCode_ = 0;
    std::string description_;
};

// The domain, code and user text of any failure live captions meet, for
// their log lines and status texts.
struct LiveCaptionErrorInfo {
    std::string domain;
    std::int64_t code = 0;
    std::string description;
    bool isCancellation = false;

    static LiveCaptionErrorInfo of(const std::exception_ptr& error);
};

}  // namespace mirl

#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace mirl::platform::http {

// Why a fetch gave no response. The texts name no URL, so they may be logged
// or shown as they are.
class HttpError : public std::exception {
  public:
    enum class Kind {
        unreachable,  // detail: the transport's reason
        timedOut,
        httpStatus,  // status: the server's status code (400 and above)
        tooLarge,    // limit: the body-size cap in bytes
        cancelled,
        refusedScheme,  // a URL, or a redirect, to something other than http(s)
        tooManyRedirects,
        failed,  // detail: the transport's reason
    };

    explicit HttpError(Kind kind, std::string detail = {}, long status = 0, std::size_t limit = 0);

    Kind kind() const { return kind_; }
    const std::string& detail() const { return detail_; }
    long status() const { return status_; }
    std::size_t limit() const { return limit_; }

    std::string description() const;
    const char* what() const noexcept override { return message_.c_str(); }

    bool operator==(const HttpError& other) const {
        return kind_ == other.kind_ && detail_ == other.detail_ && status_ == other.status_ &&
               limit_ == other.limit_;
    }

  private:
    Kind kind_;
    std::string detail_;
    long status_;
    std::size_t limit_;
    std::string message_;
};

}  // namespace mirl::platform::http

#pragma once

#include <stdexcept>
#include <string>

namespace mirl {

// Why a save of a network stream ended without a file.
class StreamDownloadError : public std::exception {
  public:
    enum class Kind {
        // status: the server's HTTP status, 0 when the connection failed or
        // ended early.
        serverError,
        insufficientDiskSpace,
        notHTTP,
        lengthUnknownForEncryption,
        cancelled,
    };

    explicit StreamDownloadError(Kind kind, long status = 0);

    Kind kind() const { return kind_; }
    long status() const { return status_; }
    std::string description() const;
    const char* what() const noexcept override { return message_.c_str(); }
    bool operator==(const StreamDownloadError& other) const {
        return kind_ == other.kind_ && status_ == other.status_;
    }

  private:
    Kind kind_;
    long status_;
    std::string message_;
};

}  // namespace mirl

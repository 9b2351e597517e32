#pragma once

#include <exception>
#include <string>

namespace mirl::platform::crypto {

// The one error every crypto operation throws. A failed authentication of
// a sealed box is not an error: ChaChaPoly::open reports it by its result.
class CryptoError : public std::exception {
  public:
    enum class Code {
        invalidKeySize,
        invalidNonceSize,
        invalidTagSize,
        invalidLength,
        invalidPadding,
        randomGenerationFailed,
        backendFailed,
    };

    // `detail` carries the library's own message, where there is one.
    explicit CryptoError(Code code, std::string detail = {});

    Code code() const { return code_; }
    const std::string& detail() const { return detail_; }
    std::string description() const;
    const char* what() const noexcept override { return text_.c_str(); }

    bool operator==(const CryptoError& other) const {
        return code_ == other.code_ && detail_ == other.detail_;
    }

    // Throws backendFailed carrying OpenSSL's queued error text (and clears
    // the queue so the next failure starts clean).
    [[noreturn]] static void throwBackendFailure(const char* operation);

  private:
    Code code_;
    std::string detail_;
    std::string text_;
};

}  // namespace mirl::platform::crypto

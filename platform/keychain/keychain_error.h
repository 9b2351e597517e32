#pragma once

#include <exception>
#include <string>

namespace mirl::platform::keychain {

// The failure of a keychain operation. Not finding an item is no error
// (the operations report it by their result). Messages come from the
// Secret Service and D-Bus and never hold a password.
class KeychainError : public std::exception {
  public:
    enum class Code {
        serviceUnavailable,  // no session bus, or no Secret Service on it
        timedOut,            // the service did not answer in time
        duplicateItem,       // add found an item with exactly these attributes
        unexpectedData,      // an item without an account or without text as its secret
        failed,              // any other refusal (locked keyring, dismissed prompt, ...)
    };

    explicit KeychainError(Code code, std::string message = {});

    Code code() const { return code_; }
    const std::string& message() const { return message_; }
    std::string description() const;
    const char* what() const noexcept override { return text_.c_str(); }

    bool operator==(const KeychainError& other) const {
        return code_ == other.code_ && message_ == other.message_;
    }

  private:
    Code code_;
    std::string message_;
    std::string text_;
};

}  // namespace mirl::platform::keychain

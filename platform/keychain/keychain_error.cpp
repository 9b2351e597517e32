/*
 * Composes the text of a keychain error once, at construction, so that what() can return a pointer
 * that lives as long as the error.
 */
#include "platform/keychain/keychain_error.h"

namespace mirl::platform::keychain {

namespace {

const char* baseText(KeychainError::Code code) {
    switch (code) {
        case KeychainError::Code::serviceUnavailable:
            return "No Secret Service is available to store passwords.";
        case KeychainError::Code::timedOut:
            return "The Secret Service did not answer in time.";
        case KeychainError::Code::duplicateItem:
            return "The keychain already holds this item.";
        case KeychainError::Code::unexpectedData:
            return "The keychain item holds unexpected data.";
        case KeychainError::Code::failed:
            return "The keychain refused the operation.";
    }
    // Reached just for a value outside the enumerators.
    return "Unknown keychain error.";
}

}  // namespace

// text_ is declared last in the class, so code_ and message_ are already set when description()
// reads them.
KeychainError::KeychainError(Code code, std::string message)
    : code_(code), message_(std::move(message)), text_(description()) {}

std::string KeychainError::description() const {
    std::string text = baseText(code_);
    if (!message_.empty()) {
        // For example "The keychain item holds unexpected data. (no account)".
        text += " (" + message_ + ")";
    }
    return text;
}

}  // namespace mirl::platform::keychain

/*
 * Builds the texts of CryptoError and turns OpenSSL's queued errors into exceptions of that type.
 */
#include "platform/crypto/crypto_error.h"

#include <openssl/err.h>

namespace mirl::platform::crypto {

namespace {

const char* baseText(CryptoError::Code code) {
    switch (code) {
        case CryptoError::Code::invalidKeySize:
            return "The key has the wrong size.";
        case CryptoError::Code::invalidNonceSize:
            return "The nonce has the wrong size.";
        case CryptoError::Code::invalidTagSize:
            return "The authentication tag has the wrong size.";
        case CryptoError::Code::invalidLength:
            return "The data has an invalid length.";
        case CryptoError::Code::invalidPadding:
            return "The decrypted data has invalid padding.";
        case CryptoError::Code::randomGenerationFailed:
            return "The system could not generate secure random bytes.";
        case CryptoError::Code::backendFailed:
            return "The cryptography library failed.";
    }
    // Reached only by a value outside the enumeration. With no default case in the switch, a
    // compiler can warn when a new code lacks its text.
    return "Unknown cryptography error.";
}

}  // namespace

// description() reads code_ and detail_, so text_ must stay declared after both: members are
// initialised in declaration order. Storing the text lets what() return a pointer that lives as
// long as the exception.
CryptoError::CryptoError(Code code, std::string detail)
    : code_(code), detail_(std::move(detail)), text_(description()) {}

std::string CryptoError::description() const {
    std::string text = baseText(code_);
    if (!detail_.empty()) {
        text += " (" + detail_ + ")";
    }
    return text;
}

void CryptoError::throwBackendFailure(const char* operation) {
    std::string detail = operation;
    // Takes the oldest queued error, and zero means the queue is empty; then the detail is the
    // operation's name alone.
    unsigned long error = ERR_get_error();
    if (error != 0) {
        char buffer[256];
        ERR_error_string_n(error, buffer, sizeof buffer);
        detail += ": ";
        detail += buffer;
    }
    ERR_clear_error();
    throw CryptoError(Code::backendFailed, std::move(detail));
}

}  // namespace mirl::platform::crypto

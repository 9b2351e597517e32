/*
 * Turns each failure kind into the message a user sees and keeps that message inside the
 * exception, so what() can hand out a pointer without building a string. The constructor composes
 * the text from the kind alone. The static factories then store the carried value and, where the
 * message quotes it, compose the text again. fixedText holds the constant wording and
 * description() adds the path or status to it.
 */
#include "encrypted-media/encrypted_media_error.h"

#include <utility>

namespace mirl {

namespace {

// Two kinds return only the opening of a sentence, with the bracket left open after "status".
// description() appends the number and closes it, so the two must be edited together.
const char* fixedText(EncryptedMediaError::Case kind) {
    using Case = EncryptedMediaError::Case;
    switch (kind) {
        case Case::chunkAuthenticationFailed:
        case Case::wrongPasswordOrCorruptHeader:
            return "The password is incorrect or the encrypted file is damaged.";
        case Case::temporaryOutputRecoveryRequired:
            return "A temporary output file could not be cleaned automatically. Recover or "
                   "remove it from: ";
        case Case::randomGenerationFailed:
            return "Secure random generation failed (status ";
        case Case::keyDerivationFailed:
            return "Password key derivation failed (status ";
        case Case::notEncryptedFile:
            return "The file is not a Mirl encrypted media file.";
        case Case::unsupportedVersion:
            return "This encrypted media version is not supported.";
        case Case::unsupportedCipher:
            return "This encrypted media cipher is not supported.";
        case Case::unsupportedKDF:
            return "This encrypted media password format is not supported.";
        case Case::invalidHeader:
            return "The encrypted media header is invalid.";
        case Case::unsafeKDFParameters:
            return "The encrypted media password parameters are outside the safe range.";
        case Case::invalidPassword:
            return "Use a password containing at least 12 UTF-8 bytes.";
        case Case::truncatedFile:
            return "The encrypted file is truncated.";
        case Case::unexpectedTrailingData:
            return "The encrypted file contains unexpected trailing data.";
        case Case::invalidRange:
            return "The requested plaintext range is invalid.";
        case Case::inputAndOutputAreSame:
            return "Input and output must be different files.";
        case Case::outputAlreadyExists:
            return "The output file already exists.";
        case Case::invalidOutputTarget:
            return "The output path must be a regular file, not a directory, symbolic link, or "
                   "special file.";
        case Case::outputChangedDuringWrite:
            return "The output path changed while the file was being written. Nothing was "
                   "replaced.";
    }
    // Reached only when kind holds a number that matches no enumerator, since each listed case
    // returns above.
    return "";
}

}  // namespace

// text_ is declared last in the class, so index_, path_ and status_ already hold their defaults
// when description() reads them here. Moving text_ ahead of them would make it read members not
// yet constructed.
EncryptedMediaError::EncryptedMediaError(Case kind) : kind_(kind), text_(description()) {}

EncryptedMediaError EncryptedMediaError::chunkAuthenticationFailed(std::uint32_t index) {
    EncryptedMediaError error(Case::chunkAuthenticationFailed);
    // No rebuild of text_ is needed, because the message for this kind does not mention the index.
    error.index_ = index;
    return error;
}

EncryptedMediaError EncryptedMediaError::temporaryOutputRecoveryRequired(std::string path) {
    EncryptedMediaError error(Case::temporaryOutputRecoveryRequired);
    error.path_ = std::move(path);
    // The constructor composed the text while path_ was still empty, so it must be composed again
    // once the path is stored.
    error.text_ = error.description();
    return error;
}

EncryptedMediaError EncryptedMediaError::randomGenerationFailed(std::int32_t status) {
    EncryptedMediaError error(Case::randomGenerationFailed);
    error.status_ = status;
    error.text_ = error.description();
    return error;
}

EncryptedMediaError EncryptedMediaError::keyDerivationFailed(std::int32_t status) {
    EncryptedMediaError error(Case::keyDerivationFailed);
    error.status_ = status;
    error.text_ = error.description();
    return error;
}

std::string EncryptedMediaError::description() const {
    std::string text = fixedText(kind_);
    switch (kind_) {
        case Case::temporaryOutputRecoveryRequired:
            return text + path_;
        case Case::randomGenerationFailed:
        case Case::keyDerivationFailed:
            // A status of -1 gives "Secure random generation failed (status -1).".
            return text + std::to_string(status_) + ").";
        default:
            return text;
    }
}

}  // namespace mirl

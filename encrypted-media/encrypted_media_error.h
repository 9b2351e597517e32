#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace mirl {

// Every way a container can be refused or an operation on one can fail. The
// texts are what the player and mirl-cli show the user; a wrong password and a
// damaged file share one text on purpose, since the format cannot tell them
// apart.
class EncryptedMediaError : public std::exception {
  public:
    enum class Case {
        chunkAuthenticationFailed,
        temporaryOutputRecoveryRequired,
        randomGenerationFailed,
        keyDerivationFailed,
        notEncryptedFile,
        unsupportedVersion,
        unsupportedCipher,
        unsupportedKDF,
        invalidHeader,
        unsafeKDFParameters,
        invalidPassword,
        wrongPasswordOrCorruptHeader,
        truncatedFile,
        unexpectedTrailingData,
        invalidRange,
        inputAndOutputAreSame,
        outputAlreadyExists,
        invalidOutputTarget,
        outputChangedDuringWrite,
    };

    explicit EncryptedMediaError(Case kind);

    static EncryptedMediaError chunkAuthenticationFailed(std::uint32_t index);
    static EncryptedMediaError temporaryOutputRecoveryRequired(std::string path);
    static EncryptedMediaError randomGenerationFailed(std::int32_t status);
    static EncryptedMediaError keyDerivationFailed(std::int32_t status);

    Case kind() const { return kind_; }
    // Carried values; meaningful only for the cases that carry them.
    std::uint32_t index() const { return index_; }
    const std::string& path() const { return path_; }
    std::int32_t status() const { return status_; }

    std::string description() const;
    const char* what() const noexcept override { return text_.c_str(); }

    friend bool operator==(const EncryptedMediaError& a, const EncryptedMediaError& b) {
        return a.kind_ == b.kind_ && a.index_ == b.index_ && a.path_ == b.path_ &&
               a.status_ == b.status_;
    }

  private:
    Case kind_;
    std::uint32_t index_ = 0;
    std::string path_;
    std::int32_t status_ = 0;
    std::string text_;
};

}  // namespace mirl

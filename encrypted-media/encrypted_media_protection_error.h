#pragma once

#include <exception>
#include <string>

namespace mirl {

// Why protecting the playing file failed or was refused, with the text the
// player shows. Where a case carries a path, the plain source lies there and
// must be moved back by hand.
class EncryptedMediaProtectionError : public std::exception {
  public:
    enum class Case {
        sourceRecoveryRequired,
        playbackValidationFailed,
        invalidSource,
        sourceHasMultipleLinks,
        sourceChanged,
        sourceRemovalFailed,
        passwordTooShort,
        passwordsDoNotMatch,
        invalidDestination,
        outputAlreadyExists,
        mediaIsOpenInAnotherWindow,
        currentMediaChanged,
        playbackAdoptionFailed,
    };

    explicit EncryptedMediaProtectionError(Case kind, std::string text = {});

    static EncryptedMediaProtectionError sourceRecoveryRequired(std::string path) {
        return EncryptedMediaProtectionError(Case::sourceRecoveryRequired, std::move(path));
    }
    static EncryptedMediaProtectionError playbackValidationFailed(std::string message) {
        return EncryptedMediaProtectionError(Case::playbackValidationFailed, std::move(message));
    }

    Case kind() const { return kind_; }
    // The path or message the case carries; empty for the others.
    const std::string& text() const { return text_; }

    std::string errorDescription() const;
    const char* what() const noexcept override { return description_.c_str(); }

    friend bool operator==(const EncryptedMediaProtectionError& a,
                           const EncryptedMediaProtectionError& b) {
        return a.kind_ == b.kind_ && a.text_ == b.text_;
    }

  private:
    Case kind_;
    std::string text_;
    std::string description_;
};

}  // namespace mirl

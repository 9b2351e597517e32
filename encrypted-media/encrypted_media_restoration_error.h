#pragma once

#include <exception>
#include <string>

namespace mirl {

// Why restoring the playing encrypted file failed or was refused, with the
// text the player shows. Where a case carries a path, a file lies there and
// must be dealt with by hand.
class EncryptedMediaRestorationError : public std::exception {
  public:
    enum class Case {
        sourceRecoveryRequired,
        plaintextRecoveryRequired,
        playbackValidationFailed,
        invalidSource,
        invalidDestination,
        outputAlreadyExists,
        readerUnavailable,
        mediaIsOpenInAnotherWindow,
        currentMediaChanged,
        sourceChanged,
        sourceRemovalFailed,
        playbackAdoptionFailed,
        seekValidationFailed,
    };

    explicit EncryptedMediaRestorationError(Case kind, std::string text = {});

    static EncryptedMediaRestorationError sourceRecoveryRequired(std::string path) {
        return EncryptedMediaRestorationError(Case::sourceRecoveryRequired, std::move(path));
    }
    static EncryptedMediaRestorationError plaintextRecoveryRequired(std::string path) {
        return EncryptedMediaRestorationError(Case::plaintextRecoveryRequired, std::move(path));
    }
    static EncryptedMediaRestorationError playbackValidationFailed(std::string message) {
        return EncryptedMediaRestorationError(Case::playbackValidationFailed, std::move(message));
    }

    Case kind() const { return kind_; }
    // The path or message the case carries; empty for the others.
    const std::string& text() const { return text_; }

    std::string errorDescription() const;
    const char* what() const noexcept override { return description_.c_str(); }

    friend bool operator==(const EncryptedMediaRestorationError& a,
                           const EncryptedMediaRestorationError& b) {
        return a.kind_ == b.kind_ && a.text_ == b.text_;
    }

  private:
    Case kind_;
    std::string text_;
    std::string description_;
};

}  // namespace mirl

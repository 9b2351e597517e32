#pragma once

#include <string>

#include "encrypted-media/encrypted_media_workflow_error.h"

namespace mirl {

// Why restoring the playing encrypted file failed or was refused, with the
// text the player shows. Where a case carries a path, a file lies there and
// must be dealt with by hand.
class EncryptedMediaRestorationError : public EncryptedMediaWorkflowError {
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

    friend bool operator==(const EncryptedMediaRestorationError& a,
                           const EncryptedMediaRestorationError& b) {
        return a.kind_ == b.kind_ && a.text() == b.text();
    }

  private:
    Case kind_;
};

}  // namespace mirl

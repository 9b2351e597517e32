#pragma once

#include <string>

#include "encrypted-media/encrypted_media_workflow_error.h"

namespace mirl {

// Why protecting the playing file failed or was refused, with the text the
// player shows. Where a case carries a path, the plain source lies there and
// must be moved back by hand.
class EncryptedMediaProtectionError : public EncryptedMediaWorkflowError {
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

    friend bool operator==(const EncryptedMediaProtectionError& a,
                           const EncryptedMediaProtectionError& b) {
        return a.kind_ == b.kind_ && a.text() == b.text();
    }

  private:
    Case kind_;
};

}  // namespace mirl

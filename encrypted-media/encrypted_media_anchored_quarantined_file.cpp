/*
 * Follows a file that sits under a quarantine name in a held folder until it is either deleted or
 * renamed back. Both operations hold the lock from the check to the change of state, and the state
 * changes only after success, so a failed unlink can be tried again.
 */
#include "encrypted-media/encrypted_media_anchored_quarantined_file.h"

#include "encrypted-media/encrypted_media_restoration_error.h"

namespace mirl {

using Case = EncryptedMediaRestorationError::Case;

EncryptedMediaAnchoredQuarantinedFile::EncryptedMediaAnchoredQuarantinedFile(
    std::filesystem::path originalURL, std::shared_ptr<EncryptedMediaAnchoredDirectory> directory,
    std::string sourceName, std::string quarantineName, EncryptedMediaAnchoredFileIdentity identity)
    : originalURL_(std::move(originalURL)),
      quarantineURL_(directory->url(quarantineName)),
      directory_(std::move(directory)),
      sourceName_(std::move(sourceName)),
      quarantineName_(std::move(quarantineName)),
      identity_(identity) {}

EncryptedMediaAnchoredQuarantinedFile::State EncryptedMediaAnchoredQuarantinedFile::state() const {
    std::lock_guard lock(stateLock_);
    return state_;
}

void EncryptedMediaAnchoredQuarantinedFile::checkQuarantined() const {
    // A missing file compares unequal to the stored identity, so it fails like a replaced one. The
    // original name must also be free.
    if (directory_->regularSingleLinkIdentity(quarantineName_) != identity_ ||
        directory_->entryIdentity(sourceName_) || !directory_->pathStillMatches()) {
        throw EncryptedMediaRestorationError(Case::sourceChanged);
    }
}

void EncryptedMediaAnchoredQuarantinedFile::remove() {
    std::lock_guard lock(stateLock_);
    // Repeating the same operation does nothing; asking for the opposite one afterwards throws.
    if (state_ == State::removed) return;
    if (state_ == State::restored) throw EncryptedMediaRestorationError(Case::sourceChanged);
    checkQuarantined();
    directory_->unlink(quarantineName_);
    state_ = State::removed;
}

void EncryptedMediaAnchoredQuarantinedFile::restore() {
    std::lock_guard lock(stateLock_);
    if (state_ == State::restored) return;
    if (state_ == State::removed) throw EncryptedMediaRestorationError(Case::sourceChanged);
    checkQuarantined();
    directory_->renameExclusively(quarantineName_, sourceName_);
    // The rename has already happened here, so a mismatch is reported as needing recovery, and the
    // state is not set to restored.
    if (directory_->regularSingleLinkIdentity(sourceName_) != identity_) {
        throw EncryptedMediaRestorationError::sourceRecoveryRequired(originalURL_.string());
    }
    state_ = State::restored;
}

}  // namespace mirl

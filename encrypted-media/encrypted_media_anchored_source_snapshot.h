#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "encrypted-media/encrypted_media_anchored_directory.h"

namespace mirl {

class EncryptedMediaAnchoredQuarantinedFile;
class EncryptedMediaReader;

// The identity of an encrypted source when its restoration started, with
// its folder held open, so that what is finally deleted is the container
// the player has open, unchanged, in the folder where it was found. Failures
// are EncryptedMediaRestorationError, CancellationError passed on from an
// after-rename step, or std::system_error.
class EncryptedMediaAnchoredSourceSnapshot {
  public:
    // invalidSource unless a single-link regular ".mirl" file in a folder
    // that can be held.
    static std::shared_ptr<EncryptedMediaAnchoredSourceSnapshot> capture(
        const std::filesystem::path& url);

    const std::filesystem::path& sourceURL() const { return sourceURL_; }
    const EncryptedMediaAnchoredFileIdentity& identity() const { return identity_; }

    bool matches(const EncryptedMediaReader& reader) const;
    // sourceChanged unless the folder and the entry are still the same.
    void validateUnchanged() const;
    // Moves the source aside under a hidden name, runs `afterRename` and
    // checks again; a failure after the move puts it back.
    std::shared_ptr<EncryptedMediaAnchoredQuarantinedFile> quarantineIfUnchanged(
        const std::function<void()>& afterRename = {}) const;

  private:
    EncryptedMediaAnchoredSourceSnapshot(std::filesystem::path sourceURL,
                                         std::shared_ptr<EncryptedMediaAnchoredDirectory> directory,
                                         std::string sourceName,
                                         EncryptedMediaAnchoredFileIdentity identity);
    void restoreRenamedSourceAfterFailedValidation(const std::string& quarantineName) const;

    std::filesystem::path sourceURL_;
    std::shared_ptr<EncryptedMediaAnchoredDirectory> directory_;
    std::string sourceName_;
    EncryptedMediaAnchoredFileIdentity identity_;
};

}  // namespace mirl

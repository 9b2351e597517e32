#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "encrypted-media/encrypted_media_anchored_directory.h"

namespace mirl {

// An encrypted source moved aside in its held folder while its restoration
// finishes. It ends removed or restored, once: remove() after remove() and
// restore() after restore() do nothing, the other order is sourceChanged.
// Both check first that the quarantined entry is unchanged, that the
// source's name is still free and that the folder is still at its path.
class EncryptedMediaAnchoredQuarantinedFile {
  public:
    enum class State { quarantined, restored, removed };

    EncryptedMediaAnchoredQuarantinedFile(
        std::filesystem::path originalURL,
        std::shared_ptr<EncryptedMediaAnchoredDirectory> directory, std::string sourceName,
        std::string quarantineName, EncryptedMediaAnchoredFileIdentity identity);

    const std::filesystem::path& originalURL() const { return originalURL_; }
    const std::filesystem::path& quarantineURL() const { return quarantineURL_; }
    State state() const;

    void remove();
    void restore();

  private:
    void checkQuarantined() const;

    std::filesystem::path originalURL_;
    std::filesystem::path quarantineURL_;
    std::shared_ptr<EncryptedMediaAnchoredDirectory> directory_;
    std::string sourceName_;
    std::string quarantineName_;
    EncryptedMediaAnchoredFileIdentity identity_;
    mutable std::mutex stateLock_;
    State state_ = State::quarantined;
};

}  // namespace mirl

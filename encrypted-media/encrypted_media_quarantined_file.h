#pragma once

#include <filesystem>

#include "encrypted-media/encrypted_media_source_snapshot.h"

namespace mirl {

// A plain source moved aside while its protection finishes: deleted for
// good once the container has been proven, or put back under its name.
// Both re-check that it is still the file that was snapshotted.
struct EncryptedMediaQuarantinedFile {
    std::filesystem::path originalURL;
    std::filesystem::path quarantineURL;
    EncryptedMediaSourceSnapshot snapshot;

    // sourceChanged when the file changed; sourceRemovalFailed when the
    // unlink fails.
    void remove() const;
    // sourceChanged when the file changed or its name has been taken.
    void restore() const;
};

}  // namespace mirl

/*
 * Ends a quarantine by unlinking the moved file or renaming it back; validateUnchanged runs first
 * and throws on a mismatch, so a changed file is neither deleted nor moved.
 */
#include "encrypted-media/encrypted_media_quarantined_file.h"

#include <unistd.h>

#include "encrypted-media/encrypted_media_protection_error.h"

namespace mirl {

using Case = EncryptedMediaProtectionError::Case;

void EncryptedMediaQuarantinedFile::remove() const {
    snapshot.validateUnchanged(quarantineURL);
    if (::unlink(quarantineURL.c_str()) != 0) {
        throw EncryptedMediaProtectionError(Case::sourceRemovalFailed);
    }
}

void EncryptedMediaQuarantinedFile::restore() const {
    snapshot.validateUnchanged(quarantineURL);
    EncryptedMediaSourceSnapshot::renameExclusively(quarantineURL, originalURL);
}

}  // namespace mirl

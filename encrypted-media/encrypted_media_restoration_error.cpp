/*
 * Gives each way a restoration can fail its message and hands it to the shared workflow error.
 * textOf picks the pair of strings for a kind, and the constructor passes that pair on with the
 * caller's text, then keeps the kind.
 */
#include "encrypted-media/encrypted_media_restoration_error.h"

namespace mirl {

namespace {

using Text = EncryptedMediaWorkflowError::Text;

// Each pair is a message key and an English wording. Three wordings contain %@, the place meant
// for the caller's text: the two recovery cases, where it is a location, and the playback
// validation case. The others are complete sentences, so a text given with them has no place in
// the wording.
Text textOf(EncryptedMediaRestorationError::Case kind) {
    using Case = EncryptedMediaRestorationError::Case;
    // There is no default label, so a compiler that checks enum switches can point out a kind
    // added without its message.
    switch (kind) {
        case Case::sourceRecoveryRequired:
            return {"player.restore_error.source_recovery_required",
                    "The encrypted source was preserved but could not be restored to its "
                    "original path automatically. Recover it from: %@"};
        case Case::plaintextRecoveryRequired:
            return {"player.restore_error.plaintext_recovery_required",
                    "The plaintext recovery file could not be cleaned up automatically. Handle "
                    "it at: %@"};
        case Case::playbackValidationFailed:
            // With no key and a bare %@, the caller's text is the entire message.
            return {nullptr, "%@"};
        case Case::invalidSource:
            return {"player.restore_error.invalid_source",
                    "The encrypted source must be a regular .mirl file."};
        case Case::invalidDestination:
            return {"player.restore_error.invalid_destination",
                    "Choose a new output filename using the original video extension and not "
                    "ending in .mirl."};
        case Case::outputAlreadyExists:
            return {"player.restore_error.output_already_exists",
                    "The restored output already exists. Choose a new filename."};
        case Case::readerUnavailable:
            return {"player.restore_error.reader_unavailable",
                    "This encrypted video is no longer authenticated for the current playback. "
                    "Reopen it and enter the password before restoring it."};
        case Case::mediaIsOpenInAnotherWindow:
            return {"player.restore_error.media_open_elsewhere",
                    "Close the other window playing this encrypted file before restoring it."};
        case Case::currentMediaChanged:
            return {"player.restore_error.current_media_changed",
                    "The current video changed before restoration finished. The encrypted file "
                    "was kept."};
        case Case::sourceChanged:
            return {"player.restore_error.source_changed",
                    "The encrypted source changed while it was being restored and was not "
                    "removed."};
        case Case::sourceRemovalFailed:
            return {"player.restore_error.source_removal_failed",
                    "The encrypted source could not be removed safely."};
        case Case::playbackAdoptionFailed:
            return {"player.restore_error.playback_adoption_failed",
                    "The video was restored, but the current player could not adopt the "
                    "ordinary video file."};
        case Case::seekValidationFailed:
            return {"player.restore_error.seek_validation",
                    "The restored video opened but failed its seek verification."};
    }
    // Reached only by a value that matches none of the cases above.
    return {nullptr, ""};
}

}  // namespace

// The base is built before kind_ is set, so textOf has to use the parameter and not the member.
EncryptedMediaRestorationError::EncryptedMediaRestorationError(Case kind, std::string text)
    : EncryptedMediaWorkflowError(textOf(kind), std::move(text)), kind_(kind) {}

}  // namespace mirl

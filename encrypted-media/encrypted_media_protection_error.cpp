/*
 * Gives each protection failure its user text, as a pair of lookup key and English fallback. The
 * constructor picks the pair by case and passes it to the base class with an optional detail
 * string; %@ marks where that detail belongs. Only the source recovery and playback validation
 * texts have the mark.
 */
#include "encrypted-media/encrypted_media_protection_error.h"

namespace mirl {

namespace {

using Text = EncryptedMediaWorkflowError::Text;

Text textOf(EncryptedMediaProtectionError::Case kind) {
    using Case = EncryptedMediaProtectionError::Case;
    switch (kind) {
        // The detail is the path where the protection job left the plain file when it could not
        // put it back.
        case Case::sourceRecoveryRequired:
            return {"player.encrypt_error.source_recovery_required",
                    "The plaintext source was preserved but could not be restored "
                    "automatically. Recover it from: %@"};
        // No key, since the whole message arrives as the detail, already localized by the playback
        // validator or taken from the player item.
        case Case::playbackValidationFailed:
            return {nullptr, "%@"};
        case Case::invalidSource:
            return {"player.encrypt_error.invalid_source",
                    "The source must be a regular file, not a symbolic link or special file."};
        case Case::sourceHasMultipleLinks:
            return {"player.encrypt_error.source_multiple_links",
                    "The source has multiple hard links and cannot be safely removed."};
        case Case::sourceChanged:
            return {"player.encrypt_error.source_changed",
                    "The source changed while it was being protected and was not removed."};
        case Case::sourceRemovalFailed:
            return {"player.encrypt_error.source_removal_failed",
                    "The protected source could not be removed safely."};
        // The wording speaks of bytes, not characters: six two-byte letters already make 12.
        case Case::passwordTooShort:
            return {"player.encrypt_error.password_too_short",
                    "Use a password containing at least 12 UTF-8 bytes."};
        case Case::passwordsDoNotMatch:
            return {"player.encrypt_error.passwords_do_not_match", "The passwords do not match."};
        case Case::invalidDestination:
            return {"player.encrypt_error.invalid_destination",
                    "Choose a new output filename ending in .mirl."};
        case Case::outputAlreadyExists:
            return {"player.encrypt_error.output_already_exists",
                    "The encrypted output already exists. Choose a new filename."};
        case Case::mediaIsOpenInAnotherWindow:
            return {"player.encrypt_error.media_open_elsewhere",
                    "Close the other window playing this file before encrypting it."};
        case Case::currentMediaChanged:
            return {"player.encrypt_error.current_media_changed",
                    "The current video changed before encryption finished. The original file "
                    "was kept."};
        case Case::playbackAdoptionFailed:
            return {"player.encrypt_error.playback_adoption_failed",
                    "The video was encrypted, but the current player could not adopt the "
                    "protected file."};
    }
    // The switch has no default, so a compiler can warn about a case added without a text; this
    // line serves values outside the enum.
    return {nullptr, ""};
}

}  // namespace

// textOf reads the parameter, not kind_, because the base is built before the member.
EncryptedMediaProtectionError::EncryptedMediaProtectionError(Case kind, std::string text)
    : EncryptedMediaWorkflowError(textOf(kind), std::move(text)), kind_(kind) {}

}  // namespace mirl

/*
 * Checks a password pair and then a destination, throwing at the first rule broken, so one call
 * reports one problem and a plain return means every check passed. Both passwords go through
 * normalized() first.
 */
#include "encrypted-media/encrypted_media_protection_panel_validator.h"

#include "encrypted-media/encrypted_media_format.h"
#include "encrypted-media/encrypted_media_format_internal.h"
#include "encrypted-media/encrypted_media_protection_error.h"
#include "encrypted-media/encrypted_media_same_file.h"

namespace mirl {

using Error = EncryptedMediaProtectionError;

std::string EncryptedMediaProtectionPanelValidator::normalized(const std::string& password) {
    return EncryptedMediaFormat::normalizedPassword(password);
}

void EncryptedMediaProtectionPanelValidator::validate(const std::filesystem::path& url,
                                                      const std::string& password,
                                                      const std::string& confirmation) const {
    EncryptedMediaFormat::SecretText chosen{normalized(password)};
    EncryptedMediaFormat::SecretText confirmed{normalized(confirmation)};
    // Length counts bytes of the normalized text, not characters: in UTF-8 a composed "é" counts
    // as two.
    if (static_cast<std::int64_t>(chosen.text.size()) <
        EncryptedMediaFormat::minimumPasswordByteCount)
        throw Error(Error::Case::passwordTooShort);
    if (chosen.text != confirmed.text) throw Error(Error::Case::passwordsDoNotMatch);
    if (!EncryptedMediaFormat::isEncryptedFileURL(url))
        throw Error(Error::Case::invalidDestination);
    // Must come before the existence test, which would otherwise report an existing source as
    // outputAlreadyExists.
    if (namesSameFile(url, sourceURL_)) throw Error(Error::Case::invalidDestination);
    if (entryExists(url)) throw Error(Error::Case::outputAlreadyExists);
}

}  // namespace mirl

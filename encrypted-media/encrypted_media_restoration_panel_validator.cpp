/*
 * Checks a destination chosen for the restored video against the stored source path and the
 * lowercased extension, throwing at the first broken rule and returning silently when the path is
 * acceptable.
 */
#include "encrypted-media/encrypted_media_restoration_panel_validator.h"

#include <algorithm>
#include <cctype>

#include "encrypted-media/encrypted_media_format.h"
#include "encrypted-media/encrypted_media_format_internal.h"
#include "encrypted-media/encrypted_media_restoration_error.h"
#include "encrypted-media/encrypted_media_same_file.h"
#include "foundation/string_extensions.h"

namespace mirl {

namespace {

using Error = EncryptedMediaRestorationError;

}  // namespace

EncryptedMediaRestorationPanelValidator::EncryptedMediaRestorationPanelValidator(
    std::filesystem::path sourceURL, std::string originalExtension)
    : sourceURL_(std::move(sourceURL)),
      originalExtension_(lowercased(std::move(originalExtension))) {}

void EncryptedMediaRestorationPanelValidator::validate(const std::filesystem::path& url) const {
    if (namesSameFile(url, sourceURL_) || EncryptedMediaFormat::isEncryptedFileURL(url))
        throw Error(Error::Case::invalidDestination);
    // An empty recorded extension turns this rule off. With "MP4" recorded, "a.mp4" and "a.Mp4"
    // pass while "a.mov" is refused.
    if (!originalExtension_.empty() &&
        lowercased(EncryptedMediaFormat::pathExtension(url)) != originalExtension_)
        throw Error(Error::Case::invalidDestination);
    // Checked last, so an unsuitable name is reported as such even when something already lies
    // there.
    if (entryExists(url)) throw Error(Error::Case::outputAlreadyExists);
}

}  // namespace mirl

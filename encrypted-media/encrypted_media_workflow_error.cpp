/*
 * Builds an error's shown text once, at construction, from a localized format or the carried text.
 */
#include "encrypted-media/encrypted_media_workflow_error.h"

#include "foundation/localization.h"

namespace mirl {

// description_ is declared last, so errorDescription() finds the other two members already set.
EncryptedMediaWorkflowError::EncryptedMediaWorkflowError(Text text, std::string carried)
    : localized_(text), text_(std::move(carried)), description_(errorDescription()) {}

std::string EncryptedMediaWorkflowError::errorDescription() const {
    if (!localized_.key) return text_;
    const std::string format =
        Localization::string(localized_.key, std::string(localized_.english));
    if (format.find("%@") == std::string::npos) return format;
    return Localization::format(format, {text_});
}

}  // namespace mirl

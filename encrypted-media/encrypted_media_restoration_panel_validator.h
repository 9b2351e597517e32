#pragma once

#include <filesystem>
#include <string>

namespace mirl {

// The rules of the "Restore Video" panel, in order; a refusal is an
// EncryptedMediaRestorationError the panel shows while it stays open.
class EncryptedMediaRestorationPanelValidator {
  public:
    EncryptedMediaRestorationPanelValidator(std::filesystem::path sourceURL,
                                            std::string originalExtension);

    // invalidDestination (the source itself, ".mirl", or another extension
    // than the recorded one), outputAlreadyExists.
    void validate(const std::filesystem::path& url) const;

    const std::string& originalExtension() const { return originalExtension_; }

  private:
    std::filesystem::path sourceURL_;
    std::string originalExtension_;
};

}  // namespace mirl

#pragma once

#include <filesystem>
#include <string>

namespace mirl {

// The rules of the "Encrypt Current Video" panel, applied in order to the
// destination the user confirmed; a refusal is an
// EncryptedMediaProtectionError whose text the panel shows while it stays
// open.
class EncryptedMediaProtectionPanelValidator {
  public:
    explicit EncryptedMediaProtectionPanelValidator(std::filesystem::path sourceURL)
        : sourceURL_(std::move(sourceURL)) {}

    // passwordTooShort, passwordsDoNotMatch (both compared in NFC),
    // invalidDestination (not ".mirl", or the source itself),
    // outputAlreadyExists.
    void validate(const std::filesystem::path& url, const std::string& password,
                  const std::string& confirmation) const;

    // The password as the request carries it: in NFC.
    static std::string normalized(const std::string& password);

  private:
    std::filesystem::path sourceURL_;
};

}  // namespace mirl

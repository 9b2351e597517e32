#pragma once
// The protect and restore dialogs on Qt: non-native save dialogs whose
// accept is checked against the panel's rules (a refusal is shown and the
// dialog stays open), masked password fields, window-modal message boxes.

#include "window/media_protection_panels.h"

namespace mirl {

class QtMediaProtectionPanels final : public MediaProtectionPanels {
  public:
    void requestProtection(const std::filesystem::path& sourceURL, QWidget* window,
                           std::function<void(std::optional<ProtectionRequest>)> done) override;
    void confirmRestoration(const std::filesystem::path& sourceURL, QWidget* window,
                            std::function<void(bool)> done) override;
    void requestRestorationOutput(
        const std::filesystem::path& sourceURL, const std::string& originalExtension,
        QWidget* window, std::function<void(std::optional<std::filesystem::path>)> done) override;
    void showProtectionError(const std::string& description, QWidget* window) override;
    void showRestorationError(const std::string& description, QWidget* window) override;
};

}  // namespace mirl

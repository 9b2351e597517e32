#pragma once
// The dialogs of protecting and restoring the playing file: the save panel
// that asks where to write the container and for its password twice, the
// "Restore This Video?" question and the save panel of the plain copy, and
// the two failure alerts. Each runs as a sheet on the window when that is
// visible, else application-modal; answers arrive later, never inside the
// call. Main thread only.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace mirl {

class MediaProtectionPanels {
  public:
    struct ProtectionRequest {
        std::filesystem::path outputURL;
        // In NFC, at least 12 UTF-8 bytes; the receiver wipes it.
        std::string password;
    };

    virtual ~MediaProtectionPanels() = default;

    // None when the user cancelled.
    virtual void requestProtection(const std::filesystem::path& sourceURL, QWidget* window,
                                   std::function<void(std::optional<ProtectionRequest>)> done) = 0;
    // True when the user chose "Restore".
    virtual void confirmRestoration(const std::filesystem::path& sourceURL, QWidget* window,
                                    std::function<void(bool)> done) = 0;
    // None when the user cancelled.
    virtual void requestRestorationOutput(
        const std::filesystem::path& sourceURL, const std::string& originalExtension,
        QWidget* window, std::function<void(std::optional<std::filesystem::path>)> done) = 0;
    // "Could Not Encrypt Video" / "Could Not Restore Video" with the text.
    virtual void showProtectionError(const std::string& description, QWidget* window) = 0;
    virtual void showRestorationError(const std::string& description, QWidget* window) = 0;
};

}  // namespace mirl

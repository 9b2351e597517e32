#pragma once
// The two questions the unlock of an encrypted file asks the user: its
// password, and whether to try again after it failed to open. Shown as a
// sheet on the window when one is given and visible, else application-modal.
// Main thread only; each answer arrives later, never inside the call.

#include <functional>
#include <optional>
#include <string>

namespace mirl {

class PlayerWindow;

class EncryptedMediaUnlockPrompts {
  public:
    virtual ~EncryptedMediaUnlockPrompts() = default;

    // The text typed into the masked field (also an empty one) when the user
    // chose "Play"; none on "Cancel". The receiver wipes the text after use.
    virtual void requestPassword(const std::string& filename, PlayerWindow* sheetWindow,
                                 std::function<void(std::optional<std::string>)> done) = 0;
    // True when the user chose "Try Again".
    virtual void showPlaybackError(const std::string& message, PlayerWindow* sheetWindow,
                                   std::function<void(bool)> done) = 0;
};

}  // namespace mirl

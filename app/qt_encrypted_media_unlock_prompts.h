#pragma once
// The unlock's questions as Qt dialogs: the password prompt with a masked
// field that has the focus at once, and the warning that offers another
// try. Window-modal on a visible player window, else application-modal;
// neither runs a nested event loop.

#include "app/encrypted_media_unlock_prompts.h"

namespace mirl {

class QtEncryptedMediaUnlockPrompts final : public EncryptedMediaUnlockPrompts {
  public:
    void requestPassword(const std::string& filename, PlayerWindow* sheetWindow,
                         std::function<void(std::optional<std::string>)> done) override;
    void showPlaybackError(const std::string& message, PlayerWindow* sheetWindow,
                           std::function<void(bool)> done) override;
};

}  // namespace mirl

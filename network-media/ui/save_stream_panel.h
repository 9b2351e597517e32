#pragma once

#include <functional>
#include <optional>
#include <string>

#include "network-media/save_stream_destination.h"

class QWidget;

namespace mirl {

// The "Save Video" panel of a stream save: a file name in a folder and,
// when the save may be encrypted, the "Encrypt this download" choice with a
// password typed twice. Main thread.
class SaveStreamPanel {
  public:
    // None when the user cancelled.
    using Completion = std::function<void(std::optional<SaveStreamDestination>)>;

    // Shows the panel (window-modal over sheetWindow when given) and returns
    // at once; completion runs once, when the panel closes. An encrypted
    // destination always ends in ".mirl".
    static void request(const std::string& suggestedName, bool allowEncryption,
                        QWidget* sheetWindow, Completion completion);

    // Why the password and its confirmation cannot seal a save (too short
    // after NFC, or different); none when they can.
    static std::optional<std::string> passwordProblem(const std::string& password,
                                                      const std::string& confirmation);

    static constexpr const char* objectName = "mirlSaveStreamPanel";
};

}  // namespace mirl

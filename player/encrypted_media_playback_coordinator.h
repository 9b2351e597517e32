#pragma once
// The unlock step of an encrypted file before it plays: asks for its
// password (as a sheet on the given window, else as a modal dialog), opens
// a reader with it and offers another try after a wrong password. The
// password never leaves the coordinator. Implemented with the password
// dialog; tests use a recording fake. Main thread only.

#include <functional>
#include <memory>

#include "engine/playback_engine.h"

namespace mirl {

class EncryptedMediaReader;
class PlayerWindow;

class EncryptedMediaPlaybackCoordinator {
  public:
    // The unlocked reader, or null when the user cancelled or gave up.
    using Completion = std::function<void(std::shared_ptr<EncryptedMediaReader>)>;

    virtual ~EncryptedMediaPlaybackCoordinator() = default;

    // The completion runs once, on the main queue, never inside this call.
    virtual void prepareForPlayback(const MediaURL& url, PlayerWindow* sheetWindow,
                                    Completion completion) = 0;
};

}  // namespace mirl

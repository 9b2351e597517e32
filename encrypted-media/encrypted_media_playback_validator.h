#pragma once

#include <exception>
#include <functional>
#include <memory>

namespace mirl {

class EncryptedMediaPlaybackProbe;
class EncryptedMediaReader;

// Proves that a freshly written container plays, through a decrypting
// resource loader in a hidden player, before its plain source is removed.
// Never deletes or moves anything. Main thread only.
class EncryptedMediaPlaybackValidator {
  public:
    // `done` runs once on the main queue with nothing when the file played
    // and sought, EncryptedMediaProtectionError::playbackValidationFailed,
    // or CancellationError after cancel() of the returned probe.
    static std::shared_ptr<EncryptedMediaPlaybackProbe> validate(
        std::shared_ptr<EncryptedMediaReader> reader, double probeTime, double timeout,
        std::function<void(std::exception_ptr)> done);
};

}  // namespace mirl

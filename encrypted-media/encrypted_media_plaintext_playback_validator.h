#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>

namespace mirl {

class EncryptedMediaPlaybackProbe;

// Proves that a restored plain file plays in a hidden player before the
// container it came from is removed. Never deletes or moves anything. Main
// thread only.
class EncryptedMediaPlaintextPlaybackValidator {
  public:
    // `asTransportStream`: the file is a transport stream under another
    // video extension and is read through the transport-stream loader, as
    // the player would. `done` runs once on the main queue with nothing when
    // the file played and sought, EncryptedMediaRestorationError
    // (playbackValidationFailed or seekValidationFailed), or
    // CancellationError after cancel() of the returned probe.
    static std::shared_ptr<EncryptedMediaPlaybackProbe> validate(
        const std::filesystem::path& url, bool asTransportStream, double probeTime, double timeout,
        std::function<void(std::exception_ptr)> done);
};

}  // namespace mirl

#pragma once

#include <optional>
#include <string>

namespace mirl {

// One audio output device as the engine lists it. Its name may begin with
// a driver prefix ("avfoundation/" or "coreaudio/").
class PlaybackAudioDevice {
  public:
    PlaybackAudioDevice(std::string desc, std::string name, bool isMissing);
    // The same device under another driver: "<driver>/" and the name
    // without its own driver; present.
    PlaybackAudioDevice(const PlaybackAudioDevice& device, const std::string& driver);

    const std::string& desc() const { return desc_; }
    bool isMissing() const { return isMissing_; }
    const std::string& name() const { return name_; }

    // "[desc] name", or "[desc (missing)] name" for a configured device the
    // engine does not list.
    std::string description() const;
    std::optional<std::string> driver() const;

    bool operator==(const PlaybackAudioDevice&) const = default;

  private:
    std::string nameWithoutDriver() const;

    std::string desc_;
    bool isMissing_;
    std::string name_;
};

}  // namespace mirl

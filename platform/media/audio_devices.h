#pragma once
// The sound server's playback devices, for the choice of where a player's
// audio goes (Player::setAudioOutputDevice).
#include <string>
#include <vector>

namespace mirl::platform::media {

struct AudioDevice {
    // The server's name of the device, as Player::setAudioOutputDevice takes it.
    std::string name;
    // What the user reads.
    std::string description;
    bool operator==(const AudioDevice&) const = default;
};

// The devices in the server's order; empty when no sound server answers
// within a second, or when MIRL_AUDIO_OUTPUT=null keeps audio off it.
// Blocks the caller while it asks.
std::vector<AudioDevice> audioOutputDevices();

}  // namespace mirl::platform::media

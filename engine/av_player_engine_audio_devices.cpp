// Where the audio plays: the sound server's devices, listed once when the
// engine is made, and the move to the one the user chose.
#include "engine/av_player_engine.h"
#include "engine/av_player_engine_support.h"
#include "platform/media/audio_devices.h"

namespace mirl {

namespace media = platform::media;
using engine_support::engineLog;

namespace {

// Device names carry the sound server's prefix, like a driver's.
const std::string kPulsePrefix = "pulse/";

std::map<std::string, std::any> deviceEntry(const std::string& name,
                                            const std::string& description) {
    return {{"name", name}, {"description", description}};
}

}  // namespace

std::vector<std::map<std::string, std::any>> AVPlayerEngine::listAudioDevices(
    media::PlayerAudio audio) {
    std::vector<std::map<std::string, std::any>> devices{deviceEntry("auto", "Auto")};
    if (audio == media::PlayerAudio::null) return devices;
    for (const auto& device : media::audioOutputDevices()) {
        devices.push_back(deviceEntry(kPulsePrefix + device.name, device.description));
    }
    return devices;
}

void AVPlayerEngine::setAudioDevice(const std::string& name) {
    const std::string device =
        name.starts_with(kPulsePrefix) ? name.substr(kPulsePrefix.size()) : "";
    engineLog("audio device " + (device.empty() ? std::string("auto") : device),
              Logger::Level::debug);
    avPlayer_->setAudioOutputDevice(device);
}

}  // namespace mirl

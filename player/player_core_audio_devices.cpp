// The audio output devices the engine lists, and the choice among them.
#include <algorithm>

#include "player/player_core.h"
#include "preferences/preference.h"

namespace mirl {

namespace {

using Level = Logger::Level;
using DeviceMap = std::map<std::string, std::any>;

// A map's text entry; none when it is missing or not text.
std::optional<std::string> textEntry(const DeviceMap& map, const std::string& key) {
    const auto found = map.find(key);
    if (found == map.end()) return std::nullopt;
    // The pointer form of any_cast yields null for another type instead of throwing, so a number
    // stored under the key reads as missing.
    if (const auto* text = std::any_cast<std::string>(&found->second)) return *text;
    return std::nullopt;
}

// An empty map passes too; its device then gets an empty name and description.
bool isTextMap(const DeviceMap& map) {
    return std::all_of(map.begin(), map.end(), [](const auto& entry) {
        return std::any_cast<std::string>(&entry.second) != nullptr;
    });
}

}  // namespace

std::vector<PlaybackAudioDevice> PlayerCore::getAudioDevices() const {
    const std::any node = playback_->getNode("audio-device-list");
    // This points into node, so node has to outlive the loop below.
    const auto* maps = std::any_cast<std::vector<DeviceMap>>(&node);
    // One entry that is not text, in whichever map, empties the whole result rather than dropping
    // just that device.
    if (!maps || !std::all_of(maps->begin(), maps->end(), isTextMap)) return {};
    // With the preference on, "coreaudio" devices are left out; with it off, "avfoundation" ones
    // are.
    const std::string switchedOff =
        Preference::boolValue(Preference::Key::audioDriverEnableAVFoundation) ? "coreaudio"
                                                                              : "avfoundation";
    std::vector<PlaybackAudioDevice> devices;
    for (const auto& map : *maps) {
        PlaybackAudioDevice device(textEntry(map, "description").value_or(""),
                                   textEntry(map, "name").value_or(""), false);
        if (device.driver() == switchedOff) {
            log("Ignored audio device due to audio driver setting:\n " + device.description(),
                Level::verbose);
            continue;
        }
        devices.push_back(std::move(device));
    }
    return devices;
}

void PlayerCore::setAudioDevice(const std::string& name) {
    playback_->setString("audio-device", name, Level::debug);
}

void PlayerCore::applyConfiguredAudioDevice() {
    const std::string configured =
        Preference::string(Preference::Key::audioDevice).value_or("auto");
    // The search runs over the filtered list, so a configured device of the switched-off driver
    // counts as not found and ends in the fallback below.
    for (const auto& device : getAudioDevices()) {
        if (device.name() != configured) continue;
        // The engine starts on the server's default; a listed device the
        // user chose has to be asked for.
        if (configured != "auto") setAudioDevice(configured);
        return;
    }
    log("Audio device configured in settings not found, will default to auto:\n  " + configured,
        Level::debug);
    // Only the engine property changes; the preference keeps its value, so a later call finds the
    // device if it is listed again.
    setAudioDevice("auto");
}

}  // namespace mirl

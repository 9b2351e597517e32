/*
 * Describes an audio device as text and splits a known driver prefix from its name. The
 * constructor that takes another device uses that split to move it to a new driver.
 */
#include "player/playback_audio_device.h"

#include <utility>

namespace mirl {

namespace {

constexpr const char* drivers[] = {"avfoundation", "coreaudio"};

}  // namespace

PlaybackAudioDevice::PlaybackAudioDevice(std::string desc, std::string name, bool isMissing)
    : desc_(std::move(desc)), isMissing_(isMissing), name_(std::move(name)) {}

// "coreaudio/X" with driver "avfoundation" becomes "avfoundation/X"; a name without a known driver
// only gains the prefix.
PlaybackAudioDevice::PlaybackAudioDevice(const PlaybackAudioDevice& device,
                                         const std::string& driver)
    : desc_(device.desc_), isMissing_(false), name_(driver + "/" + device.nameWithoutDriver()) {}

std::string PlaybackAudioDevice::description() const {
    return "[" + desc_ + (isMissing_ ? " (missing)] " : "] ") + name_;
}

std::optional<std::string> PlaybackAudioDevice::driver() const {
    for (const std::string driver : drivers) {
        // The slash is part of the match, so "coreaudioX" has no driver.
        if (name_.starts_with(driver + "/")) return driver;
    }
    return std::nullopt;
}

std::string PlaybackAudioDevice::nameWithoutDriver() const {
    const auto prefix = driver();
    return prefix ? name_.substr(prefix->size() + 1) : name_;
}

}  // namespace mirl

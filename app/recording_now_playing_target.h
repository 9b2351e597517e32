/*
 * Stands in for a player in tests: queries are answered from public fields the test fills in, and
 * commands are appended to `calls` in the order they arrive, so a test can compare the whole
 * sequence. Reading the snapshot or looking up a binding leaves no line. A helper gives a test its
 * own settings store.
 */
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/now_playing_target.h"
#include "platform/defaults/user_defaults.h"
#include "preferences/preference.h"

namespace mirl {

// A player that answers a set snapshot and bindings and records every
// command as a line ("seekRelative -15", "binding FORWARD").
class RecordingNowPlayingTarget final : public NowPlayingTarget {
  public:
    Snapshot current;
    std::map<std::string, KeyMapping> bindings;
    std::vector<std::string> calls;

    // Binding the same key again replaces the earlier mapping.
    void bind(const std::string& key, const std::string& action, bool isMirlCommand = false) {
        bindings.insert_or_assign(key, KeyMapping(key, action, isMirlCommand, std::nullopt));
    }

    std::optional<QImage> thumbnail;

    Snapshot snapshot() override { return current; }
    std::optional<QImage> seekBarThumbnail(double second) override {
        // Seconds are cut towards zero in the recorded lines: 12.9 is written as 12 and -15.7 as
        // -15.
        calls.push_back("seekBarThumbnail " + std::to_string(static_cast<int>(second)));
        return thumbnail;
    }
    void resume() override { calls.push_back("resume"); }
    void pause() override { calls.push_back("pause"); }
    void togglePause() override { calls.push_back("togglePause"); }
    void stop() override { calls.push_back("stop"); }
    void seekRelative(double seconds) override {
        calls.push_back("seekRelative " + std::to_string(static_cast<int>(seconds)));
    }
    void seekAbsolute(double seconds) override {
        calls.push_back("seekAbsolute " + std::to_string(static_cast<int>(seconds)));
    }
    // std::to_string writes six decimals, so a rate of 1.5 is recorded as "setSpeed 1.500000".
    void setSpeed(double rate) override { calls.push_back("setSpeed " + std::to_string(rate)); }
    void nextLoopMode() override { calls.push_back("nextLoopMode"); }
    void setLoopsFile(bool loops) override {
        calls.push_back(std::string("setLoopsFile ") + (loops ? "true" : "false"));
    }
    std::optional<KeyMapping> binding(const std::string& keyName) const override {
        const auto found = bindings.find(keyName);
        if (found == bindings.end()) return std::nullopt;
        return found->second;
    }
    void runBinding(const KeyMapping& binding) override {
        // Records the key and not its action: a binding on FORWARD gives "binding FORWARD"
        // whatever it does.
        calls.push_back("binding " + binding.rawKey());
    }
};

// Every test starts with the registered settings in a store of its own.
inline void useFreshPreferences(bool useMediaKeys = true) {
    // The store is replaced first so that the defaults and the value below land in it.
    // RemoteCommandController keeps the first useMediaKeys it reads, so a test of it also needs
    // resetForTesting to see a new value.
    platform::defaults::UserDefaults::replaceStandardForTesting(
        std::make_shared<platform::defaults::UserDefaults>(std::nullopt));
    Preference::registerDefaults();
    Preference::set(platform::defaults::Value(useMediaKeys), Preference::Key::useMediaKeys);
}

}  // namespace mirl

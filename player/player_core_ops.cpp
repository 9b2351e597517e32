// What is heard and shown besides transport: tracks, external files,
// delays, subtitle style and visibility, live captions and the aspect.
#include <chrono>
#include <cmath>

#include "engine/media_url_text.h"
#include "foundation/localization.h"
#include "foundation/media_url.h"
#include "foundation/regex.h"
#include "platform/dispatch/main_queue.h"
#include "player/player_core.h"
#include "subtitles/directory_listing.h"

namespace mirl {

namespace {

using platform::dispatch::MainQueue;
using Level = Logger::Level;

// Built on the first call and shared afterwards, so the log lines before and after a live caption
// toggle carry the same subsystem.
const Logger::Subsystem& liveCaptionSubsystem() {
    static const Logger::Subsystem subsystem =
        Logger::makeSubsystem("live-caption", {"captions.bubble.fill"});
    return subsystem;
}

const char* boolText(bool value) { return value ? "true" : "false"; }

// What an external track records as its file: the path of a local file,
// the whole text of any other URL.
std::string externalFileName(const MediaURL& url) {
    if (!isFileURL(url)) return url.absoluteString();
    // "file:~/x" keeps its tilde in the path; the track holds the expanded
    // one.
    return DirectoryListing::expandTilde(url.path(), DirectoryListing::homeFolder());
}

std::string decimal(std::int64_t value) { return std::to_string(value); }

}  // namespace

// Writes the choice to the engine's property, then lets getSelectedTracks copy the selections back
// into the state model, so info_ follows what the engine holds rather than what was asked for. The
// switch has no default; a new track type needs its own case here.
void PlayerCore::setTrack(std::int64_t index, PlaybackTrack::TrackType forType) {
    switch (forType) {
        case PlaybackTrack::TrackType::audio:
            playback_->setInt("aid", index, Level::debug);
            break;
        case PlaybackTrack::TrackType::sub:
            playback_->setInt("sid", index, Level::debug);
            break;
        case PlaybackTrack::TrackType::secondSub:
            playback_->setInt("secondary-sid", index, Level::debug);
            break;
        case PlaybackTrack::TrackType::video:
            log("Video track switching is not supported with AVPlayer", Level::verbose);
            // Returns rather than breaks: nothing was written, so there is no selection to read
            // back.
            return;
    }
    getSelectedTracks();
}

// Only the id leaves the locked block; setTrack runs once the lock is released. With video 1,
// audio 2 and subtitles 3 and 4 listed, the call selects 3. Without subtitles nothing is written
// and the present selection stays.
void PlayerCore::selectFirstSubtitleTrack() {
    // Track ids count across every kind of track, so the first subtitle is
    // not id 1: once the media's own tracks are listed that is the video's.
    getTrackInfo();
    const auto first =
        info_.subTracks.withLock([](const auto& tracks) -> std::optional<std::int64_t> {
            if (tracks.empty()) return std::nullopt;
            return tracks.front().id();
        });
    if (first) setTrack(*first, PlaybackTrack::TrackType::sub);
}

void PlayerCore::loadExternalAudioFile(const MediaURL& url) {
    // A negative result means the engine refused the file. The url is captured by value because
    // the callback may run after this call has returned.
    playback_->command(PlaybackCommand::audioAdd(), {url.path()}, false, Level::debug,
                       [this, url](std::int32_t result) {
                           if (result >= 0) return;
                           log("Unsupported audio: " + Logger::privacySafeURL(url.absoluteString()),
                               Level::error);
                           // Never from inside the command's own callback.
                           MainQueue::post([] { shell().showAlert("unsupported_audio"); });
                       });
}

// Takes one of two ways. A file already in the track list is reloaded and selected under its
// existing id; any other is added as a new track. Subtitles are made visible in both. The delay
// flag affects only when the alert for a refused file appears.
void PlayerCore::loadExternalSubFile(const MediaURL& url, bool delay) {
    // Must have the same form as the track's externalFilename, since the lookup below compares
    // plain text. A different spelling of the path would miss the loaded track and add the file a
    // second time.
    const std::string fileName = externalFileName(url);
    // The id is copied out, so the commands that follow run without holding the list's lock.
    const auto loaded = info_.subTracks.withLock([&](const auto& tracks) {
        std::optional<std::int64_t> id;
        for (const auto& track : tracks) {
            if (track.externalFilename() == fileName) {
                id = track.id();
                break;
            }
        }
        return id;
    });
    if (loaded) {
        playback_->command(PlaybackCommand::subReload(), {decimal(*loaded)}, false, Level::debug);
        setTrack(*loaded, PlaybackTrack::TrackType::sub);
        // Passing true sets the flag instead of flipping it, and the check avoids a needless
        // property write when subtitles already show.
        if (!info_.isSubVisible) toggleSubVisibility(true);
        return;
    }
    // Switched on before the engine has answered, and left on if it then refuses the file.
    if (!info_.isSubVisible) toggleSubVisibility(true);
    playback_->command(PlaybackCommand::subAdd(), {fileName}, false, Level::verbose,
                       [this, url, delay](std::int32_t result) {
                           if (result >= 0) return;
                           log("Unsupported sub: " + Logger::privacySafeURL(url.absoluteString()),
                               Level::error);
                           const auto alert = [] { shell().showAlert("unsupported_sub"); };
                           // With delay set the alert waits 500 ms; otherwise it comes on the next
                           // turn of the main queue. Neither runs inside this callback.
                           if (delay) {
                               MainQueue::postAfter(std::chrono::milliseconds(500), alert);
                           } else {
                               MainQueue::post(alert);
                           }
                       });
}

// Asks the engine to read each listed subtitle track again, refreshes the list and selects the
// earlier track once more. The selection is remembered by file name, not by id, so it can be found
// again in the refreshed list even under another id.
void PlayerCore::reloadAllSubs() {
    std::optional<std::string> currentFile;
    // Stays nullopt both when nothing is selected and when the selected track has no file of its
    // own. Further down, nullopt equals nullopt, so either case matches the first track without a
    // file.
    if (const auto current = info_.currentTrack(PlaybackTrack::TrackType::sub)) {
        currentFile = current->externalFilename();
    }
    info_.subTracks.withLock([&](const auto& tracks) {
        for (const auto& track : tracks) {
            playback_->command(
                PlaybackCommand::subReload(), {decimal(track.id())}, false, Level::debug,
                [this](std::int32_t result) {
                    // A failure is only logged; the loop still goes on to the remaining tracks.
                    if (result >= 0) return;
                    log("Failed reloading subtitles: error code " + std::to_string(result),
                        Level::error);
                });
        }
    });
    // Refills subTracks, so it has to stand between the two locked passes and not inside either.
    getTrackInfo();
    // The selection does not touch the subtitle list, so it may run under
    // the list's lock.
    info_.subTracks.withLock([&](const auto& tracks) {
        for (const auto& track : tracks) {
            if (track.externalFilename() == currentFile) {
                setTrack(track.id(), PlaybackTrack::TrackType::sub);
                // The first match ends the search, so at most one track is selected. If none
                // matches, no selection is written.
                break;
            }
        }
    });
    if (mainWindow_->loaded()) mainWindow_->reloadQuickSettingsView();
}

// The sign is kept, so -1.25 is written as -1.25. The state model is not touched here:
// audioDelayChanged stores the value when the engine reports it.
void PlayerCore::setAudioDelay(double seconds) {
    playback_->setDouble("audio-delay", seconds, Level::debug);
}

void PlayerCore::setSubDelay(double seconds, bool forPrimary) {
    playback_->setDouble(forPrimary ? "sub-delay" : "secondary-sub-delay", seconds, Level::debug);
}

void PlayerCore::setSubScale(double scale) {
    // Callers hand in a factor; a non-positive one counts by its size.
    playback_->setDouble("sub-scale", std::fabs(scale), Level::verbose);
}

void PlayerCore::setSubPos(std::int64_t position, bool forPrimary) {
    playback_->setInt(forPrimary ? "sub-pos" : "secondary-sub-pos", position, Level::verbose);
}

void PlayerCore::setSubTextColor(const std::string& color) {
    // The colour goes on as unparsed text, for example "1/1/1/1"; nothing here checks its form.
    playback_->setString("options/sub-color", color, Level::debug);
}

void PlayerCore::setSubTextBorderColor(const std::string& color) {
    playback_->setString("options/sub-border-color", color, Level::debug);
}

void PlayerCore::setSubTextBgColor(const std::string& color) {
    playback_->setString("options/sub-back-color", color, Level::debug);
}

void PlayerCore::setSubTextSize(double size) {
    playback_->setDouble("options/sub-font-size", size, Level::debug);
}

void PlayerCore::setSubTextBorderSize(double size) {
    playback_->setDouble("options/sub-border-size", size, Level::debug);
}

void PlayerCore::setSubFont(const std::string& name) {
    playback_->setString("sub-font", name, Level::debug);
}

// Reads the current font at once but opens the picker through postToSelf, on a later turn. Does
// nothing unless a file is open.
void PlayerCore::chooseSubFont() {
    if (!isActive(info_.state())) return;
    const auto current = playback_->getString("sub-font");
    postToSelf([current](PlayerCore& player) {
        // The picker may stay open for long, so its callback keeps the player's number and not a
        // reference to the player. The number is looked up among the players when a font is
        // chosen; if that player has gone, the choice has no effect.
        shell().quickFontPickerWindow(
            current, [number = player.playerNumber()](std::optional<std::string> chosen) {
                // No value means the picker closed without a choice, so the font stays.
                if (!chosen) return;
                for (PlayerCore* candidate : playerCores()) {
                    if (candidate->playerNumber() == number) candidate->setSubFont(*chosen);
                }
            });
    });
}

void PlayerCore::setSubEncoding(const std::string& code) {
    playback_->setString("sub-codepage", code, Level::debug);
    info_.subEncoding = code;
}

// Without a value the flag flips; with one it is set to that value, and the property is written
// even when nothing changes. The model is updated here at once, and subVisibilityChanged later
// stores the same field when the engine reports it.
void PlayerCore::toggleSubVisibility(std::optional<bool> set) {
    const bool visible = set.value_or(!info_.isSubVisible);
    playback_->setFlag("sub-visibility", visible, Level::debug);
    info_.isSubVisible = visible;
}

void PlayerCore::toggleSecondSubVisibility(std::optional<bool> set) {
    const bool visible = set.value_or(!info_.isSecondSubVisible);
    playback_->setFlag("secondary-sub-visibility", visible, Level::debug);
    info_.isSecondSubVisible = visible;
}

// The engine does the toggling. Its answer tells whether the toggle took place, not whether
// captions are now on; that is read from the preference. A true answer with the preference now
// false therefore shows the "off" message.
void PlayerCore::toggleLiveCaptions() {
    const auto state = info_.state();
    Logger::log(std::string("PlayerCore.toggleLiveCaptions before pref=") +
                    boolText(shell().liveCaptionsEnabled()) + " state=" + std::string(name(state)) +
                    " active=" + boolText(isActive(state)) + " url=" +
                    Logger::privacySafeURL(info_.currentURL()
                                               ? std::optional(info_.currentURL()->absoluteString())
                                               : std::nullopt) +
                    " network=" + boolText(info_.isNetworkResource),
                Level::debug, liveCaptionSubsystem());
    const bool toggled = playback_->engine().toggleLiveCaptions();
    // Read again after the toggle, because the value logged above may be out of date by now.
    const bool enabled = shell().liveCaptionsEnabled();
    Logger::log(std::string("PlayerCore.toggleLiveCaptions after toggled=") + boolText(toggled) +
                    " pref=" + boolText(enabled),
                toggled ? Level::debug : Level::warning, liveCaptionSubsystem());
    if (!toggled) return;
    const std::string text =
        enabled ? Localization::string("live_caption.enabled", "Live captions on")
                : Localization::string("live_caption.disabled", "Live captions off");
    sendOSD(OSDMessage::custom(text));
}

// Only a text the ratio pattern matches is passed on. "16:9" is written and stored as it is;
// "16/9" or "Default" writes "-1", which drops the override, and stores "Default".
void PlayerCore::setVideoAspect(const std::string& aspect) {
    if (Regex::aspect().matches(aspect)) {
        playback_->setString("video-aspect-override", aspect, Level::debug);
        info_.unsureAspect = aspect;
    } else {
        playback_->setString("video-aspect-override", "-1", Level::debug);
        info_.unsureAspect = "Default";
    }
}

void PlayerCore::videoAspectChanged(const std::string& aspect) {
    // The menu stores its choice and shows it itself; a command (a key
    // binding's cycle-values) reaches only the property.
    const std::string shown = Regex::aspect().matches(aspect) ? aspect : "Default";
    // Suppresses the echo of setVideoAspect: after it has stored "4:3", the engine's report of
    // "4:3" stops here without a message. A key binding that moves the property on to "16:9" gets
    // past and is shown.
    if (shown == info_.unsureAspect) return;
    info_.unsureAspect = shown;
    sendOSD(OSDMessage::aspect(shown));
}

std::optional<GeometryDef> PlayerCore::getGeometry() const {
    // A missing property and one that does not parse both end as nullopt. "1280x720+10-20" gives
    // width "1280", height "720" and the vertical sign "-".
    return GeometryDef::parse(playback_->getString("geometry").value_or(""));
}

}  // namespace mirl

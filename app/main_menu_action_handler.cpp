/*
 * Carries out menu commands on the player. A handler takes what it needs from the operand, either
 * its tag or the value it represents, and turns that into calls on player_. Relative changes start
 * from the value the player reports at that moment, so repeating a command adds up. Questions for
 * the user, such as a file, a time or a removal, go through the callbacks in prompts_; one that is
 * not set makes its command do nothing.
 */
#include "app/main_menu_action_handler.h"

#include <cmath>

#include "foundation/logger.h"
#include "foundation/url.h"
#include "foundation/utility_file_types.h"
#include "foundation/video_time.h"
#include "player/osd_message.h"
#include "player/player_core.h"

namespace mirl {

namespace {

using Level = Logger::Level;

// A number of either kind: amounts from key bindings need not be whole.
std::optional<double> numberOf(const std::any& value) {
    // The pointer form of any_cast gives null on a mismatch instead of throwing, and it matches
    // the exact type only. A float or a long therefore yields nullopt, just as an empty value
    // does.
    if (const auto* number = std::any_cast<double>(&value)) return *number;
    if (const auto* number = std::any_cast<int>(&value)) return *number;
    return std::nullopt;
}

// An empty string stands for no folder to suggest: nothing is open, the URL did not parse, or it
// does not name a file.
std::string folderOf(const std::optional<MediaURL>& url) {
    if (!url) return "";
    const auto& parsed = url->url();
    if (!parsed || !parsed->isFileURL()) return "";
    return parsed->deletingLastPathComponent().path();
}

}  // namespace

// The callers act on the file itself, so a path comes back only for a parsed file URL that the
// player does not count as a network resource.
std::optional<std::string> MainMenuActionHandler::currentLocalFile() const {
    const auto& url = player_.info().currentURL();
    if (!url || player_.info().isNetworkResource) return std::nullopt;
    const auto& parsed = url->url();
    if (!parsed || !parsed->isFileURL()) return std::nullopt;
    return parsed->path();
}

void MainMenuActionHandler::menuShowCurrentFileInFinder() {
    if (const auto path = currentLocalFile(); path && prompts_.showInFileManager)
        prompts_.showInFileManager(*path);
}

void MainMenuActionHandler::menuDeleteCurrentFile(bool hard) {
    const auto path = currentLocalFile();
    if (!path || !prompts_.remove) return;
    // The flag is the inverse of hard: true asks for a move to the Trash, false for outright
    // deletion.
    const FileRemoval removal = prompts_.remove(*path, !hard);
    switch (removal.outcome) {
        case FileRemoval::Outcome::removed:
            // Playback stops only once the file is gone. A declined or failed removal leaves the
            // player as it was.
            player_.stop();
            return;
        case FileRemoval::Outcome::declined:
            return;
        case FileRemoval::Outcome::failed:
            Logger::log((hard ? "Unable to delete the current file: "
                              : "Unable to move the current file to the Trash: ") +
                            removal.error,
                        Level::error);
            if (prompts_.alert) prompts_.alert("error_deleting_file");
            return;
    }
}

void MainMenuActionHandler::endFastForward() {
    PlayerWindow& window = player_.mainWindow();
    // Without this check every pause or stop would reset a speed the user had chosen. When fast
    // forward does end, the speed becomes 1.0, not the one in use before it.
    if (!window.isFastforwarding()) return;
    player_.setSpeed(1.0);
    window.setFastforwarding(false);
}

void MainMenuActionHandler::menuTogglePause() {
    player_.togglePause();
    endFastForward();
}

void MainMenuActionHandler::menuStop() {
    endFastForward();
    player_.sendOSD(OSDMessage::plain(OSDMessage::Kind::stop));
    player_.stop();
}

void MainMenuActionHandler::menuStep(const MenuOperand& sender) {
    // A MenuSeekAmount brings its own sign and seek option, so the tag is not consulted for it.
    if (const auto* seek = std::any_cast<MenuSeekAmount>(&sender.represented)) {
        player_.seekRelative(seek->seconds, seek->option);
        return;
    }
    // The tag alone decides the direction, so the sign of the amount is dropped: -10 tagged
    // backward seeks by -10, not +10. Without a number the step is 5 seconds.
    const double magnitude = std::fabs(numberOf(sender.represented).value_or(5));
    if (sender.is(menu_tag::Step::forward)) {
        player_.seekRelative(magnitude, Preference::SeekOption::relative);
    } else if (sender.is(menu_tag::Step::backward)) {
        player_.seekRelative(-magnitude, Preference::SeekOption::relative);
    }
}

void MainMenuActionHandler::menuStepFrame(const MenuOperand& sender) {
    if (player_.info().state() == PlayerState::playing) player_.pause();
    if (sender.is(menu_tag::Step::forward) || sender.is(menu_tag::Step::backward))
        player_.frameStep(sender.is(menu_tag::Step::backward));
}

void MainMenuActionHandler::menuChangeSpeed(const MenuOperand& sender) {
    if (sender.is(menu_tag::Speed::reset)) {
        player_.setSpeed(1.0);
    } else if (const auto factor = numberOf(sender.represented)) {
        // The amount is a factor on the present speed, not a new speed: 2 at a speed of 1.5 gives
        // 3.
        player_.setSpeed(*factor * player_.info().playSpeed);
    }
}

void MainMenuActionHandler::menuJumpToBegin() { player_.seekAbsolute(0); }

void MainMenuActionHandler::menuJumpTo() {
    if (!prompts_.jumpTo) return;
    // The position is brought up to date first, because the prompt is filled with it.
    player_.syncPositionIfNeeded();
    const auto& position = player_.info().videoPosition;
    const auto answer =
        prompts_.jumpTo(position ? position->stringRepresentationWithPrecision(3) : "");
    if (!answer) return;
    // Text that does not parse as a time leaves the position alone, as does a dismissed prompt.
    if (const auto time = VideoTime::parse(*answer)) player_.seekAbsolute(time->second);
}

void MainMenuActionHandler::menuABLoop() { player_.abLoop(); }
void MainMenuActionHandler::menuFileLoop() { player_.toggleFileLoop(); }

void MainMenuActionHandler::menuChangeTrack(const MenuOperand& sender) {
    if (const auto* choice = std::any_cast<MenuTrackChoice>(&sender.represented)) {
        // The type comes from the choice, not from the track, so a track can be set in a role
        // other than its own type.
        player_.setTrack(choice->track.id(), choice->type);
    } else if (const auto* track = std::any_cast<PlaybackTrack>(&sender.represented)) {
        player_.setTrack(track->id(), track->type());
    }
}

void MainMenuActionHandler::menuChangeAspect(const MenuOperand& sender) {
    const auto* aspect = std::any_cast<std::string>(&sender.represented);
    // Only a std::string matches; a string literal stored in the operand would end up here too.
    if (!aspect) {
        Logger::log("Unknown aspect in menuChangeAspect(): nil", Level::error);
        return;
    }
    player_.setVideoAspect(*aspect);
    player_.sendOSD(OSDMessage::aspect(*aspect));
}

std::optional<std::string> MainMenuActionHandler::chooseFile(
    const std::string& title, const std::vector<std::string>& extensions) {
    if (!prompts_.openFile) return std::nullopt;
    return prompts_.openFile(title, folderOf(player_.info().currentURL()), extensions);
}

void MainMenuActionHandler::menuLoadExternalAudio() {
    // The chosen path is turned into a file URL first, since MediaURL is given URL text here.
    if (const auto path = chooseFile("Load external audio file",
                                     {"m4a", "mp3", "wav", "aiff", "aif", "caf", "aac"}))
        player_.loadExternalAudioFile(MediaURL{URL::fileURL(*path).absoluteString()});
}

void MainMenuActionHandler::menuChangeVolume(const MenuOperand& sender) {
    const auto step = numberOf(sender.represented);
    if (!step) {
        Logger::log("sender.representedObject is not int in menuChangeVolume()", Level::error);
        return;
    }
    // The step is signed: -5 at volume 50 asks for 45.
    player_.setVolume(player_.info().volume + *step, true);
}

void MainMenuActionHandler::menuToggleMute() { player_.toggleMute(); }

void MainMenuActionHandler::menuChangeAudioDelay(const MenuOperand& sender) {
    const auto step = numberOf(sender.represented);
    if (!step) {
        Logger::log("sender.representedObject is not Double in menuChangeAudioDelay()",
                    Level::error);
        return;
    }
    player_.setAudioDelay(player_.info().audioDelay + *step);
}

void MainMenuActionHandler::menuResetAudioDelay() { player_.setAudioDelay(0); }

void MainMenuActionHandler::menuLoadExternalSub() {
    if (const auto path =
            chooseFile("Load external subtitle", Utility::externalSubtitlePanelExtensions()))
        player_.loadExternalSubFile(MediaURL{URL::fileURL(*path).absoluteString()}, true);
}

void MainMenuActionHandler::menuToggleSubVisibility() { player_.toggleSubVisibility(); }
void MainMenuActionHandler::menuToggleSecondSubVisibility() { player_.toggleSecondSubVisibility(); }

void MainMenuActionHandler::menuChangeSubDelay(const MenuOperand& sender) {
    const auto step = numberOf(sender.represented);
    if (!step) {
        Logger::log("sender.representedObject is not Double in menuChangeSubDelay()", Level::error);
        return;
    }
    player_.setSubDelay(player_.info().subDelay + *step, true);
}

double MainMenuActionHandler::steppedSubScale(double current, menu_tag::TextSize direction) {
    const double step = direction == menu_tag::TextSize::bigger ? 0.1 : -0.1;
    // Zero and NaN count as 100 percent; a NaN would otherwise pass through the clamp unchanged.
    // The sign of a negative scale is dropped.
    const double percent = current == 0 || std::isnan(current) ? 100 : std::fabs(current) * 100;
    // Rounding to a whole percent keeps odd fractions from piling up: 1.234 made bigger becomes
    // 1.23 + 0.1 = 1.33. At the lower end, 0.15 made smaller would be 0.05 and is held at 0.1.
    return std::clamp(step + std::round(percent) / 100, 0.1, 10.0);
}

void MainMenuActionHandler::menuChangeSubScale(const MenuOperand& sender) {
    // Reset has to be handled before the step, which takes any direction other than bigger as
    // smaller.
    if (sender.is(menu_tag::TextSize::reset)) {
        player_.setSubScale(1.0);
        return;
    }
    player_.setSubScale(steppedSubScale(player_.playback().getDouble("sub-scale"),
                                        static_cast<menu_tag::TextSize>(sender.tag)));
}

void MainMenuActionHandler::menuResetSubDelay() { player_.setSubDelay(0, true); }

void MainMenuActionHandler::menuSetSubEncoding(const MenuOperand& sender) {
    const auto* code = std::any_cast<std::string>(&sender.represented);
    // An operand without a string selects "auto". The encoding is set before the reload, so that
    // the subtitles are read again under the new one.
    player_.setSubEncoding(code ? *code : "auto");
    player_.reloadAllSubs();
}

void MainMenuActionHandler::menuSubFont() { player_.chooseSubFont(); }
void MainMenuActionHandler::menuToggleLiveCaptions() { player_.toggleLiveCaptions(); }

void MainMenuActionHandler::menuCycleTrack(const MenuOperand& sender) {
    const bool audio = sender.is(menu_tag::CycleTrack::audio);
    // The command below chooses between two names only, so an unknown tag would cycle the
    // subtitles if it were let through.
    if (!audio && !sender.is(menu_tag::CycleTrack::subtitles)) return;
    player_.playback().command(PlaybackCommand("cycle"), {audio ? "audio" : "sub"}, true,
                               Level::debug);
}

}  // namespace mirl

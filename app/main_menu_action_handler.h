#pragma once

#include <any>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/menu_tag.h"
#include "player/playback_track.h"
#include "preferences/preference.h"

namespace mirl {

class PlayerCore;

// The operand a menu item carries: its tag and its represented value.
struct MenuOperand {
    int tag = 0;
    std::any represented;

    // Whether the item is the one of its group that `value` names.
    template <typename Tag>
    bool is(Tag value) const {
        return tag == menu_tag::value(value);
    }
};

// A seek amount with its option, as a key binding's amount gives it.
struct MenuSeekAmount {
    double seconds = 0;
    Preference::SeekOption option = Preference::SeekOption::relative;
};

// How removing a file ended: done, declined by the user when asked, or
// failed with the error's text.
struct FileRemoval {
    enum class Outcome { removed, declined, failed };
    Outcome outcome = Outcome::removed;
    std::string error;
};

// A track with the type of the submenu it is offered in.
struct MenuTrackChoice {
    PlaybackTrack track;
    PlaybackTrack::TrackType type;
};

// The main menu's player commands, each a thin translation from the item's
// tag and represented value to the player of the window in front. Amounts
// act with their value, whole or not. Main thread.
class MainMenuActionHandler {
  public:
    // The prompts and panels some actions need; unset ones make the action
    // do nothing.
    struct Prompts {
        // The jump-to prompt with its initial text; none when cancelled.
        std::function<std::optional<std::string>(const std::string& initial)> jumpTo;
        // An open panel: title, start folder, allowed extensions.
        std::function<std::optional<std::string>(const std::string& title,
                                                 const std::string& folder,
                                                 const std::vector<std::string>& extensions)>
            openFile;
        // Moves the file to the Trash (true) or removes it for good
        // (false), which asks the user first.
        std::function<FileRemoval(const std::string& path, bool toTrash)> remove;
        std::function<void(const std::string& path)> showInFileManager;
        std::function<void(const std::string& key)> alert;
    };

    MainMenuActionHandler(PlayerCore& player, Prompts prompts)
        : player_(player), prompts_(std::move(prompts)) {}

    // The path of the current file when it is a local file.
    std::optional<std::string> currentLocalFile() const;
    // Enabled state of the items whose actions need a local file.
    bool hasCurrentLocalFile() const { return currentLocalFile().has_value(); }

    void menuShowCurrentFileInFinder();
    void menuDeleteCurrentFile(bool hard);
    void menuTogglePause();
    void menuStop();
    void menuStep(const MenuOperand& sender);
    void menuStepFrame(const MenuOperand& sender);
    void menuChangeSpeed(const MenuOperand& sender);
    void menuJumpToBegin();
    void menuJumpTo();
    void menuABLoop();
    void menuFileLoop();
    void menuChangeTrack(const MenuOperand& sender);
    void menuChangeAspect(const MenuOperand& sender);
    void menuLoadExternalAudio();
    void menuChangeVolume(const MenuOperand& sender);
    void menuToggleMute();
    void menuChangeAudioDelay(const MenuOperand& sender);
    void menuResetAudioDelay();
    void menuLoadExternalSub();
    void menuToggleSubVisibility();
    void menuToggleSecondSubVisibility();
    void menuChangeSubDelay(const MenuOperand& sender);
    void menuChangeSubScale(const MenuOperand& sender);
    void menuResetSubDelay();
    void menuSetSubEncoding(const MenuOperand& sender);
    void menuSubFont();
    void menuToggleLiveCaptions();
    void menuCycleTrack(const MenuOperand& sender);

    // One step of the subtitle scale from `current`, up or down.
    static double steppedSubScale(double current, menu_tag::TextSize direction);

  private:
    std::optional<std::string> chooseFile(const std::string& title,
                                          const std::vector<std::string>& extensions);
    void endFastForward();

    PlayerCore& player_;
    Prompts prompts_;
};

}  // namespace mirl

/*
 * Stands in for the shell, windows and playback controller around a player, so a test can drive
 * the player and compare what it asked for, in order, as plain text. The shell owns the transcript
 * and lends it by reference to the controllers and windows it makes, so lines of several players
 * interleave in call order. The caller owns what is made, while the shell keeps bare pointers by
 * player number through which a test sets answers and reads state. Work that finishes later, such
 * as thumbnails, pop-up alerts and font choices, is parked as callbacks for the test to run. The
 * shell has to outlive the objects that hold its transcript.
 */
#pragma once
// A shell, windows and playback controllers that write one shared
// transcript of what the players send them, as "player N: call args".

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/media_url_text.h"
#include "foundation/double_extensions.h"
#include "player/encrypted_media_playback_coordinator.h"
#include "player/player_core.h"
#include "player/player_shell.h"
#include "player/testing/fake_playback_engine.h"
#include "welcome-privacy-history/privacy_launch_coordinator.h"

namespace mirl::testing {

using Transcript = std::vector<std::string>;

// Setters and getters share the maps below, so a value the player writes is read back at once, and
// a test can seed a property without leaving a line. The maps are separate by type: a name stored
// through setInt is not found by getDouble, which then answers 0.
class RecordingPlayback : public PlayerPlayback {
  public:
    // The transcript is held by reference and must outlive this object. Number 2 gives the prefix
    // "player 2: ", the same text RecordingPlayerShell::linesOf looks for.
    RecordingPlayback(Transcript& transcript, int number)
        : transcript_(transcript), prefix_("player " + std::to_string(number) + ": ") {}

    FakePlaybackEngine fakeEngine;
    std::map<std::string, bool> flags;
    std::map<std::string, double> doubles;
    std::map<std::string, std::string> strings;
    std::map<std::string, std::int64_t> ints;
    std::map<std::string, std::any> nodes;
    // Command text -> the result it answers (0 when not listed).
    std::map<std::string, std::int32_t> commandResults;

    PlaybackEngine& engine() override { return fakeEngine; }
    void playbackInit() override { record("playbackInit"); }
    void playbackQuit() override { record("playbackQuit"); }
    void playbackInitRendering() override { record("playbackInitRendering"); }
    void removeOptionObservers() override { record("removeOptionObservers"); }
    std::int32_t command(const PlaybackCommand& command, const Args& args, bool, Level) override {
        std::string line = "command " + command.rawValue;
        for (const auto& arg : args) line += " " + arg.value_or("<none>");
        record(line);
        // The lookup uses the command text alone, so one listed result answers that command
        // whatever its arguments. The line is already written by now, so a command set to fail is
        // recorded like one that succeeds.
        const auto result = commandResults.find(command.rawValue);
        return result == commandResults.end() ? 0 : result->second;
    }
    // Goes through the overload above, so the call is recorded once and takes its result from
    // commandResults too. The callback runs before this returns, so the player has its answer
    // synchronously.
    std::int32_t command(const PlaybackCommand& command, const Args& args, bool checkError,
                         Level level,
                         const std::function<void(std::int32_t)>& returnValueCallback) override {
        const std::int32_t result = this->command(command, args, checkError, level);
        if (returnValueCallback) returnValueCallback(result);
        return result;
    }
    // A file by its path, anything else by its URL.
    std::int32_t loadFile(const MediaURL& url, Level) override {
        // Written directly rather than through command(), so an entry in commandResults cannot
        // make a load fail: the answer is 0 in every case.
        record("loadFile " + (isFileURL(url) ? url.path() : url.absoluteString()));
        return 0;
    }
    void setInt(const std::string& name, std::int64_t value, Level) override {
        ints[name] = value;
        record("setInt " + name + " " + std::to_string(value));
    }
    void setFlag(const std::string& name, bool value, Level) override {
        flags[name] = value;
        record("setFlag " + name + " " + (value ? "true" : "false"));
    }
    void setDouble(const std::string& name, double value, Level) override {
        doubles[name] = value;
        // The number takes the form doubleDescription gives it, so expected lines should be built
        // with the same function.
        record("setDouble " + name + " " + doubleDescription(value));
    }
    std::int32_t setString(const std::string& name, const std::string& value, Level) override {
        strings[name] = value;
        // The quotes keep an empty value visible: setting "sid" to an empty string reads setString
        // sid "".
        record("setString " + name + " \"" + value + "\"");
        return 0;
    }
    // Empty until the player registers a listener, and calling it before then throws
    // std::bad_function_call. A second registration replaces the first.
    std::function<void(double)> seekTimeListener;
    void recordSeekTime(std::function<void(double)> listener) override {
        seekTimeListener = std::move(listener);
        record("recordSeekTime");
    }
    // An unset flag reads as false. Using find instead of the index operator adds no entry, which
    // is also what lets this be const.
    bool getFlag(const std::string& name) const override {
        const auto found = flags.find(name);
        return found != flags.end() && found->second;
    }
    std::int64_t getInt(const std::string& name) const override {
        const auto found = ints.find(name);
        return found == ints.end() ? 0 : found->second;
    }
    double getDouble(const std::string& name) const override {
        const auto found = doubles.find(name);
        return found == doubles.end() ? 0 : found->second;
    }
    // Unlike the numeric getters, this tells a property that was never set (nullopt) from one set
    // to an empty string.
    std::optional<std::string> getString(const std::string& name) const override {
        const auto found = strings.find(name);
        if (found == strings.end()) return std::nullopt;
        return found->second;
    }
    // No setter of this class fills nodes: entries come from the test or from makePlayback, which
    // seeds the device list. An unlisted name gives an any without a value, on which a by-value
    // any_cast throws.
    std::any getNode(const std::string& name) const override {
        const auto found = nodes.find(name);
        return found == nodes.end() ? std::any() : found->second;
    }

  private:
    void record(const std::string& line) { transcript_.push_back(prefix_ + line); }
    Transcript& transcript_;
    std::string prefix_;
};

// The window that makes the view passes the whole prefix, so its lines read "player 1: window
// video active" and still count as lines of player 1.
class RecordingVideoView : public PlaybackVideoView {
  public:
    RecordingVideoView(Transcript& transcript, std::string prefix)
        : transcript_(transcript), prefix_(std::move(prefix)) {}
    std::shared_ptr<PlaybackRenderSurface> playerRenderSurface() override { return nullptr; }
    void hostSubtitleOverlay() override { transcript_.push_back(prefix_ + "host overlay"); }
    void displayActive() override { transcript_.push_back(prefix_ + "active"); }
    void displayIdle() override { transcript_.push_back(prefix_ + "idle"); }

  private:
    Transcript& transcript_;
    std::string prefix_;
};

// The public fields are the window's answers, changed by the test or by the calls below. Commands
// go to the shared transcript and display updates to ui, so a check has to look in the right list.
// A few calls, such as setFastforwarding and syncSlider, write to neither and show only in their
// fields.
class RecordingWindow : public PlayerWindow {
  public:
    RecordingWindow(Transcript& transcript, int number)
        : transcript_(transcript), prefix_("player " + std::to_string(number) + ": window ") {}
    bool isLoaded = false;
    bool pending = false;
    bool visible = false;
    bool loaded() const override { return isLoaded; }
    bool pendingShow() const override { return pending; }
    bool isVisible() const override { return visible; }
    // Only visibility is dropped. isLoaded keeps its value, so a loaded window still answers
    // loaded() with true after it is closed.
    void close() override {
        visible = false;
        transcript_.push_back(prefix_ + "close");
    }
    void loadWindow() override {
        isLoaded = true;
        transcript_.push_back(prefix_ + "load");
    }
    void setPendingShow(bool pendingShow) override {
        pending = pendingShow;
        transcript_.push_back(prefix_ + "pendingShow " + (pendingShow ? "true" : "false"));
    }
    // Neither this nor makeKeyAndOrderFront sets visible. A test that needs isVisible() to be true
    // after a show has to set the field itself.
    void showWindow() override { transcript_.push_back(prefix_ + "show"); }
    void makeKeyAndOrderFront() override { transcript_.push_back(prefix_ + "front"); }
    // None until a test gives the window one.
    std::unique_ptr<RecordingVideoView> view;
    // Until this is called videoView() answers null. Calling it again destroys the earlier view,
    // so pointers obtained from videoView() before that dangle.
    void addVideoView() {
        view = std::make_unique<RecordingVideoView>(transcript_, prefix_ + "video ");
    }
    PlaybackVideoView* videoView() override { return view.get(); }
    bool videoLoaded = false;
    bool isVideoLoaded() const override { return videoLoaded; }
    bool fullScreen = false;
    bool isFullScreen() const override { return fullScreen; }
    bool onTop = false, enhancedPinned = false;
    bool isOntop() const override { return onTop; }
    bool isEnhancedPinned() const override { return enhancedPinned; }
    bool fastforwarding = false;
    bool isFastforwarding() const override { return fastforwarding; }
    void setFastforwarding(bool value) override { fastforwarding = value; }
    int syncSliderCalls = 0;
    void syncSlider() override { ++syncSliderCalls; }

    // The window's display updates and on-screen messages go to their own
    // list, so transcripts of commands stay readable.
    Transcript ui;
    bool uiTimerNeeded = false;
    bool timeAndBattery = false;
    bool additionalInfoVisible = false;
    void displayOSD(const OSDMessage& message, bool autoHide, std::optional<float>, const std::any&,
                    const std::any&) override {
        // The kind is written as its enum number, so reordering that enum can change expected
        // lines. Kind 2 with the text Hi and autoHide false gives osd 2 "Hi" sticky. The arguments
        // after autoHide are dropped.
        ui.push_back("osd " + std::to_string(static_cast<int>(message.kind)) + " \"" +
                     message.text + "\"" + (autoHide ? "" : " sticky"));
        osdMessages.push_back(message);
    }
    // The messages shown, whole.
    std::vector<OSDMessage> osdMessages;
    bool isUITimerNeeded() const override { return uiTimerNeeded; }
    void updatePlayTime(bool withDuration, bool andProgressBar) override {
        ui.push_back(std::string("updatePlayTime ") + (withDuration ? "true" : "false") + " " +
                     (andProgressBar ? "true" : "false"));
    }
    void updatePlayButtonState(bool paused) override {
        ui.push_back(std::string("updatePlayButtonState ") + (paused ? "paused" : "playing"));
    }
    void updateVolume() override { ui.push_back("updateVolume"); }
    void setMuteButtonAndVolumeSliderHidden(bool hidden) override {
        transcript_.push_back(prefix_ + "mute and volume hidden " + (hidden ? "true" : "false"));
    }
    // The UI timer's periodic refresh goes with the other display updates.
    void refreshLiquidControlsFromPlayback(const std::string& source) override {
        // The match is exact: "core-sync-time" lands in ui, while another source, say "pause",
        // adds "window refresh controls pause" under the player's prefix in the shared transcript.
        if (source == "core-sync-time") {
            ui.push_back("refreshLiquidControls " + source);
        } else {
            transcript_.push_back(prefix_ + "refresh controls " + source);
        }
    }
    void updateSpeedLabel(double speed) override {
        transcript_.push_back(prefix_ + "speed label " + doubleDescription(speed));
    }
    void updateNetworkState() override { ui.push_back("updateNetworkState"); }
    bool displayTimeAndBatteryInFullScreen() const override { return timeAndBattery; }
    bool isAdditionalInfoVisible() const override { return additionalInfoVisible; }
    void updateAdditionalInfo() override { ui.push_back("updateAdditionalInfo"); }
    void forceDraw(const std::string& reason, bool always) override {
        ui.push_back("forceDraw " + reason + (always ? " always" : ""));
    }
    void reloadQuickSettingsView() override {
        transcript_.push_back(prefix_ + "reload quick settings");
    }
    void refreshEdrMode() override { transcript_.push_back(prefix_ + "refresh EDR"); }
    void handleVideoSizeChange() override { transcript_.push_back(prefix_ + "video size change"); }
    void toggleWindowFullScreen() override {
        // The state flips at once, with no transition to wait for. The line does not tell which
        // way it went, so a test reads fullScreen for that.
        fullScreen = !fullScreen;
        transcript_.push_back(prefix_ + "toggle full screen");
    }
    // Changes onTop alone and leaves enhancedPinned as it was. Floating with a status update reads
    // "float on top true update".
    void setWindowFloatingOnTop(bool floating, bool updateOnTopStatus) override {
        onTop = floating;
        transcript_.push_back(prefix_ + "float on top " + (floating ? "true" : "false") +
                              (updateOnTopStatus ? " update" : ""));
    }

  private:
    Transcript& transcript_;
    std::string prefix_;
};

// Its lines lack the "window " part, so "player 1: welcome close" cannot be mistaken for the main
// window's "player 1: window close". It counts as loaded from the start, so player code that
// depends on loaded() takes its loaded branch.
class RecordingWelcomeWindow : public PlayerWelcomeWindow {
  public:
    RecordingWelcomeWindow(Transcript& transcript, int number)
        : transcript_(transcript), prefix_("player " + std::to_string(number) + ": ") {}
    bool loaded() const override { return true; }
    void showWindow() override { transcript_.push_back(prefix_ + "welcome show"); }
    void close() override { transcript_.push_back(prefix_ + "welcome close"); }
    void reloadData() override { transcript_.push_back(prefix_ + "welcome reload"); }
    void loadLastPlaybackInfo() override {
        transcript_.push_back(prefix_ + "welcome last playback");
    }

  private:
    Transcript& transcript_;
    std::string prefix_;
};

// Thumbnail work that waits until the test answers it.
class ManualThumbnails : public PlayerThumbnails {
  public:
    // One generate call with all its arguments. The stop token shares its state with the caller's
    // stop source, so a test can query it to see whether the player cancelled. Nothing here reacts
    // to a stop, and the completion stays callable after one.
    struct Generation {
        std::string url;
        int width = 0;
        std::function<void(double)> onProgress;
        std::function<void(std::optional<Strip>)> completion;
        std::stop_token stop;
    };
    // Only the test changes this set. write and remove record what was asked but neither add nor
    // erase a name, so fileIsCached repeats its answer until the test alters the set.
    std::set<std::string> cachedNames;
    std::vector<std::function<void(std::optional<Strip>)>> reads;
    std::vector<Generation> generations;
    std::vector<std::string> writes;
    // Besides true and false a test can set nullopt, so a player can be run through the case where
    // the volume question has no answer.
    std::optional<bool> localVolume = true;

    std::optional<bool> volumeIsLocal(const std::string&) override { return localVolume; }
    bool fileIsCached(const std::string& name, const std::string&) override {
        return cachedNames.contains(name);
    }
    void read(const std::string&, std::function<void(std::optional<Strip>)> completion) override {
        // Only the completion is kept, not the name asked for. Reads are stored in call order, but
        // the test may answer them in another order, or with nullopt for no strip.
        reads.push_back(std::move(completion));
    }
    void generate(const std::string& url, int width, std::function<void(double)> onProgress,
                  std::function<void(std::optional<Strip>)> completion,
                  std::stop_token stop) override {
        generations.push_back({url, width, std::move(onProgress), std::move(completion), stop});
    }
    void write(const Strip& strip, const std::string& name, const std::string& videoPath) override {
        // Keeps the strip's size and not its contents: a strip of size 3 named "a" for "/v.mkv"
        // gives "a /v.mkv 3".
        writes.push_back(name + " " + videoPath + " " + std::to_string(strip.size()));
    }
    std::vector<std::string> removals;
    void remove(const std::string& name) override { removals.push_back(name); }
};

// Starts with onboarding done and with no main player, key window, browser or coordinator. A test
// assigns the parts it needs before the player asks for them; until then those getters answer
// null.
class RecordingPlayerShell : public PlayerShell {
  public:
    Transcript transcript;
    // The informative texts of the alerts that carry one, in order.
    std::vector<std::string> alertDetails;
    // These pointers own nothing and dangle once the player destroys the object. The player number
    // is the key, so a second player with a number already used replaces the first one's entry.
    std::map<int, RecordingPlayback*> playbacks;
    std::map<int, RecordingWindow*> windows;
    PlayerCore* mainPlayer = nullptr;
    bool browserHandoff = false;
    bool onboardingDone = true;
    // The first function reads onboardingDone whenever it is called, so a test may flip the flag
    // later; the second does nothing. Because the lambda captures this, the shell must stay at the
    // address where it was built.
    PrivacyLaunchCoordinator gate{{[this] { return onboardingDone; }, [] {}}};
    // Folder URL -> the playable files inside it.
    std::map<std::string, std::vector<MediaURL>> folders;
    std::set<std::string> blurayFolders;

    // The "audio-device-list" of the next players' controllers, as an
    // engine starts: "auto" alone.
    std::any nextDevices = std::vector<std::map<std::string, std::any>>{
        {{"name", std::string("auto")}, {"description", std::string("Auto")}}};
    std::unique_ptr<PlayerPlayback> makePlayback(PlayerCore& player) override {
        auto playback = std::make_unique<RecordingPlayback>(transcript, player.playerNumber());
        // The list is copied into the controller as it is made, so changing nextDevices affects
        // only players made afterwards. With nextDevices reset to hold no value the node is left
        // out, and getNode answers an empty any.
        if (nextDevices.has_value()) playback->nodes["audio-device-list"] = nextDevices;
        // The pointer has to be taken before the return moves ownership to the caller.
        playbacks[player.playerNumber()] = playback.get();
        return playback;
    }
    std::unique_ptr<PlayerWindow> makeMainWindow(PlayerCore& player) override {
        auto window = std::make_unique<RecordingWindow>(transcript, player.playerNumber());
        windows[player.playerNumber()] = window.get();
        return window;
    }
    std::map<int, ManualThumbnails*> thumbnailSources;
    std::unique_ptr<PlayerThumbnails> makeThumbnails(PlayerCore& player) override {
        auto source = std::make_unique<ManualThumbnails>();
        thumbnailSources[player.playerNumber()] = source.get();
        return source;
    }
    // Unlike the main window, this one is not kept in a map, so a test follows it through its
    // "welcome" lines.
    std::unique_ptr<PlayerWelcomeWindow> makeInitialWindow(PlayerCore& player) override {
        return std::make_unique<RecordingWelcomeWindow>(transcript, player.playerNumber());
    }
    PlayerCore* mainWindowPlayer() override { return mainPlayer; }
    PrivacyLaunchCoordinator& privacyGate() override { return gate; }
    void presentWelcomeForPrivacyIfNeeded() override {
        transcript.push_back("shell: present welcome");
    }
    void showLoadingScreen(PlayerCore& player) override {
        transcript.push_back("shell: loading screen for player " +
                             std::to_string(player.playerNumber()));
    }
    void updateNowPlayingInfo(bool withTitle) override {
        transcript.push_back(std::string("shell: now playing ") + (withTitle ? "true" : "false"));
    }
    bool hasPendingBrowserHandoff() const override { return browserHandoff; }
    // Clears the flag as well, so hasPendingBrowserHandoff() answers false afterwards until a test
    // sets browserHandoff again.
    void pausePendingHandoffBrowser() override {
        browserHandoff = false;
        transcript.push_back("shell: pause handoff browser");
    }
    // The duration is written with std::to_string, while replacePlaybackHistory uses
    // doubleDescription. The same number may therefore read differently in the two lines.
    void addPlaybackHistory(const MediaURL& url, double duration) override {
        transcript.push_back("shell: history " + url.absoluteString() + " " +
                             std::to_string(duration));
    }
    bool liveCaptions = false;
    bool liveCaptionsEnabled() const override { return liveCaptions; }
    bool openURLPanelVisible = false;
    std::vector<std::string> panelFailureDetails;
    bool isOpenURLPanelVisible() const override { return openURLPanelVisible; }
    // The detail is kept apart in panelFailureDetails, so comparing the transcript does not depend
    // on its wording.
    void openURLPanelFailedToLoad(const std::string& detail) override {
        panelFailureDetails.push_back(detail);
        transcript.push_back("shell: panel failed to load");
    }
    // The hand-off stops being pending at once, before the alert is answered. The callback is only
    // stored, so what the player left for after the alert waits until a test calls it.
    void reportPlaybackHandoffFailed(std::function<void()> answered) override {
        browserHandoff = false;
        transcript.push_back("shell: browser handoff failed");
        handoffAlertAnswers.push_back(std::move(answered));
    }
    // What runs when the browser's alert of each failed hand-off is
    // answered.
    std::vector<std::function<void()>> handoffAlertAnswers;
    void showAlert(const std::string& key) override { transcript.push_back("shell: alert " + key); }
    // Writes the same line as the overload without a detail, so the transcript cannot tell the two
    // apart; only alertDetails grows here.
    void showAlert(const std::string& key, const std::string& detail) override {
        transcript.push_back("shell: alert " + key);
        alertDetails.push_back(detail);
    }
    // Holds the latest picker's callback. Opening another picker before answering drops the
    // earlier callback without running it.
    std::function<void(std::optional<std::string>)> fontPickerCallback;
    void quickFontPickerWindow(const std::optional<std::string>& selecting,
                               std::function<void(std::optional<std::string>)> callback) override {
        transcript.push_back("shell: font picker " + selecting.value_or("<none>"));
        fontPickerCallback = std::move(callback);
    }
    // One entry for each update, the newest last. Updates add no transcript line.
    std::vector<std::vector<KeyMapping>> menuKeyEquivalents;
    void updateKeyEquivalentsFrom(const std::vector<KeyMapping>& bindings) override {
        menuKeyEquivalents.push_back(bindings);
    }
    void terminateApplication() override { transcript.push_back("shell: terminate"); }
    // A listed folder is replaced in place by its files, and a URL without an entry passes
    // through. With folder d holding x and y, the input a, d, b gives a, x, y, b. Nothing is
    // sorted or filtered for duplicates, a folder with an empty list vanishes, and a folder inside
    // a folder is not expanded.
    std::vector<MediaURL> getPlayableFiles(const std::vector<MediaURL>& urls) override {
        std::vector<MediaURL> files;
        for (const auto& url : urls) {
            const auto folder = folders.find(url.absoluteString());
            if (folder == folders.end()) {
                files.push_back(url);
            } else {
                files.insert(files.end(), folder->second.begin(), folder->second.end());
            }
        }
        return files;
    }
    bool isBDFolder(const MediaURL& url) override {
        return blurayFolders.contains(url.absoluteString());
    }

    PlayerWebBrowser* browser = nullptr;
    PlayerWebBrowser* webBrowser() override { return browser; }
    EncryptedMediaPlaybackCoordinator* coordinator = nullptr;
    EncryptedMediaPlaybackCoordinator* encryptedMediaPlaybackCoordinator() override {
        return coordinator;
    }
    PlayerWindow* keyWindowValue = nullptr;
    PlayerWindow* keyWindow() override { return keyWindowValue; }
    // The alerts shown, each answered later by the test.
    std::vector<std::pair<PopUpAlert, PopUpAlertCompletion>> popUpAlerts;
    // An alert with the key "ask" and the titles "Yes" and "No" is written as "shell: pop-up ask
    // [Yes] [No]". The call returns without an answer; the alert is stored beside its completion
    // for the test to run.
    void presentPopUpAlert(const PopUpAlert& alert, PopUpAlertCompletion completion) override {
        std::string line = "shell: pop-up " + alert.messageKey;
        for (const auto& title : alert.itemTitles) line += " [" + title + "]";
        transcript.push_back(line);
        popUpAlerts.emplace_back(alert, std::move(completion));
    }
    void replacePlaybackHistory(const MediaURL& oldURL, const MediaURL& newURL,
                                double duration) override {
        transcript.push_back("shell: history replace " + oldURL.absoluteString() + " -> " +
                             newURL.absoluteString() + " " + doubleDescription(duration));
    }
    void noteNewRecentDocumentURL(const MediaURL& url) override {
        transcript.push_back("shell: recent " + url.absoluteString());
    }
    void closeOpenURLWindow() override { transcript.push_back("shell: close open URL window"); }

    // The lines of one player, without the prefix.
    std::vector<std::string> linesOf(int number) const {
        // The colon and space close the number, so asking for player 1 does not also match lines
        // of player 10.
        const std::string prefix = "player " + std::to_string(number) + ": ";
        std::vector<std::string> lines;
        for (const auto& line : transcript) {
            // Window, video view and welcome lines match too: "player 1: window load" comes back
            // as "window load". Shell lines that merely mention a player, such as the loading
            // screen's, begin differently and are left out.
            if (line.starts_with(prefix)) lines.push_back(line.substr(prefix.size()));
        }
        return lines;
    }
};

}  // namespace mirl::testing

/*
 * Runs the players of the process: it makes and finds them, opens media in them, passes transport
 * commands to the engine and follows the engine's file events. A process-wide registry owns the
 * players, and work queued for a player carries its number instead of a pointer. An ordinary open
 * passes the scheme filter, the privacy gate and the web page routing, readies the window, sets
 * the state to loading and loads the file on a later main-queue turn. The engine's callbacks then
 * move the state to loaded, to playing or paused, and at last to idle, where a waiting open
 * starts. setShell must come before the first player.
 */
#include "player/player_core.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/media_url_text.h"
#include "foundation/double_extensions.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/media_url.h"
#include "foundation/memory_usage.h"
#include "foundation/notification_center.h"
#include "foundation/notification_names.h"
#include "foundation/platform_files.h"
#include "foundation/url.h"
#include "foundation/url_character_set.h"
#include "network-media/http_proxy_address.h"
#include "platform/dispatch/main_queue.h"
#include "platform/files/extended_attributes.h"
#include "platform/text/unicode_properties.h"
#include "player/media_url_credentials.h"
#include "player/playback_property_table.h"
#include "preferences/preference.h"
#include "welcome-privacy-history/privacy_launch_coordinator.h"

namespace mirl {

namespace {

using platform::dispatch::MainQueue;

// The plain pointers in lastActive and playersByURL point at objects owned by players, so code
// that empties players has to empty those two as well.
struct Registry {
    std::shared_ptr<PlayerShell> shell;
    // Creation order; players are never removed.
    std::vector<std::unique_ptr<PlayerCore>> players;
    // Not owned. Null until setLastActive is called, and null again after destroyPlayers.
    PlayerCore* lastActive = nullptr;
    // One mapping per normalized key, shared by all players.
    std::map<std::string, KeyMapping> keyBindings;
    // Number and label of the next player. destroyPlayers leaves it as it is, so work queued for a
    // destroyed player does not reach one made later.
    int counter = 0;
    // The players by the URL they show, each list in creation order: the
    // duplicate check of every URL of a long list is one lookup.
    std::unordered_map<std::string, std::vector<PlayerCore*>> playersByURL;
    // Advanced to drop the questions and paced opens still on their way.
    std::uint64_t openTicket = 0;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

// Queued work finds its player again by number, and does nothing when the
// registry no longer holds it.
void withPlayer(int number, const std::function<void(PlayerCore&)>& block) {
    for (const auto& player : registry().players) {
        if (player->playerNumber() == number) block(*player);
    }
}

// The registered player of that number; numbers follow creation order.
PlayerCore* playerNumbered(int number) {
    // The number doubles as the index, which makes this one lookup where withPlayer scans the
    // list.
    const auto& players = registry().players;
    if (number < 0 || static_cast<std::size_t>(number) >= players.size()) return nullptr;
    PlayerCore* player = players[static_cast<std::size_t>(number)].get();
    // A number that does not fit its place counts as not found, so a caller gets null rather than
    // some other player.
    return player->playerNumber() == number ? player : nullptr;
}

// As written; empty for text that is no URL.
std::string pathExtension(const MediaURL& url) {
    return url.url() ? url.url()->pathExtension() : std::string();
}

// Typed or pasted text may hold blanks and non-ASCII letters, which a URL
// holds escaped.
std::string percentEncodedBlanksAndNonASCII(const std::string& text) {
    // The percent sign passes unchanged, so text that is already escaped is not escaped twice: "a
    // b%20c" becomes "a%20b%20c".
    return URLCharacterSet::percentEncode(text,
                                          [](unsigned char c) { return c != ' ' && c < 0x80; });
}

// Sums counts the way the open flows report them: none until a player
// answers with a number.
void addCount(std::optional<int>& total, std::optional<int> count) {
    // An absent count leaves the total alone: two absent counts stay absent, while absent, 1 and 0
    // add up to 1.
    if (count) total = total.value_or(0) + *count;
}

// The scheme of a URL the media layer cannot play (it reads files and
// http and https streams; "stdin" is standard input); none for one it
// plays.
std::optional<std::string> unplayableScheme(const MediaURL& url) {
    const auto& parsed = url.url();
    // Text that does not parse has no scheme to refuse, so it passes as playable here and is left
    // to the later steps.
    if (!parsed) return std::nullopt;
    const std::string& scheme = parsed->scheme();
    if (scheme == "file" || scheme == "http" || scheme == "https" || scheme == "stdin") {
        return std::nullopt;
    }
    return scheme;
}

// "10,000": the decimal digits in groups of three.
std::string groupedDecimal(std::size_t number) {
    std::string digits = std::to_string(number);
    // Goes from right to left, so the places still to come are not shifted by an insert: "1234567"
    // gets a comma at 4 and then at 1, which gives "1,234,567". Three digits or fewer are left
    // alone.
    for (auto at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

// "scheme://host" of a URL with both, without port, user or path.
std::optional<std::string> originOf(const std::string& url) {
    const auto parsed = URL::parse(url);
    // Empty both for text that does not parse and for a URL without an origin.
    return parsed ? parsed->origin() : std::nullopt;
}

}  // namespace

void PlayerCore::setShell(std::shared_ptr<PlayerShell> shell) {
    registry().shell = std::move(shell);
}

// Dereferences without a check, so a non-null shell has to be set before a player is made or an
// open flow runs.
PlayerShell& PlayerCore::shell() { return *registry().shell; }

void PlayerCore::resetForTesting() {
    // What an earlier case left on its way finds its ticket stale.
    const std::uint64_t ticket = registry().openTicket + 1;
    // The shell, the key bindings and the counter go together with the players, so a test case has
    // to set a shell again before it makes a player.
    registry() = Registry{};
    // A fresh registry starts at ticket 0, and an old ticket could then match again; the raised
    // value is carried over for that reason.
    registry().openTicket = ticket;
}

// Drops the players but keeps the shell, the key bindings and the counter. The members that hold
// plain pointers are emptied before the objects behind them are destroyed.
void PlayerCore::destroyPlayers() {
    auto& reg = registry();
    reg.lastActive = nullptr;
    ++reg.openTicket;
    reg.playersByURL.clear();
    // Out of the registry first: work queued for a player finds none.
    auto players = std::move(reg.players);
    reg.players.clear();
    players.clear();
}

// The shell gets a reference to a player that is still being built. While it makes the playback
// part neither window exists yet, and the thumbnails come last, so it must not reach for those
// parts through the reference.
PlayerCore::PlayerCore(int number)
    : playerNumber_(number),
      info_(*this),
      cacheWriteQueue_("MirlPlayerCoreCacheWrite" + std::to_string(number)),
      thumbnailQueue_("MirlPlayerCoreThumbnailTask" + std::to_string(number)) {
    // The registry and the players are used without locks, which holds only as long as they stay
    // on the main thread.
    MainQueue::assertMainThread("PlayerCore");
    playback_ = shell().makePlayback(*this);
    mainWindow_ = shell().makeMainWindow(*this);
    initialWindow_ = shell().makeInitialWindow(*this);
    thumbnails_ = shell().makeThumbnails(*this);
}

// The thumbnail queue joins its thread when it goes; a strip still being
// made must not hold that up.
PlayerCore::~PlayerCore() { cancelThumbnailGeneration(); }

// Registers the player before its engine starts, so work queued under its number during the start
// finds it. The returned reference stays valid when the vector grows, because the vector holds
// pointers and the player itself does not move.
PlayerCore& PlayerCore::createPlayerCore() {
    auto& reg = registry();
    std::unique_ptr<PlayerCore> player(new PlayerCore(reg.counter));
    player->label_ = std::to_string(reg.counter);
    PlayerCore& created = *player;
    reg.players.push_back(std::move(player));
    created.startPlaybackEngine();
    ++reg.counter;
    return created;
}

// Gives the first free player in creation order, or null. A player with a background task in use
// counts as busy even when its state is idle.
PlayerCore* PlayerCore::findIdlePlayerCore() {
    for (const auto& player : registry().players) {
        // A player asking for a password has a file to play: handing it on
        // would make that request stale and the file would never open.
        if (player->info_.state() == PlayerState::idle && !player->backgroundTaskInUse() &&
            !player->isUnlockingEncryptedMedia()) {
            return player.get();
        }
    }
    return nullptr;
}

// Makes a player when there is none, so active() and the other callers can start an engine as a
// side effect.
PlayerCore& PlayerCore::firstPlayer() {
    auto& reg = registry();
    if (reg.players.empty()) return createPlayerCore();
    return *reg.players.front();
}

PlayerCore& PlayerCore::active() {
    if (PlayerCore* player = shell().mainWindowPlayer()) return *player;
    return firstPlayer();
}

// Falls back in steps: the player last marked, then the player of the main window, then the first
// player.
PlayerCore& PlayerCore::lastActive() {
    if (PlayerCore* player = registry().lastActive) return *player;
    return active();
}

void PlayerCore::setLastActive(PlayerCore& player) { registry().lastActive = &player; }

// With no players yet the first one is made whatever the preference says. After that the
// preference chooses between an idle or new player and the active one.
PlayerCore& PlayerCore::activeOrNew() {
    if (registry().players.empty()) return firstPlayer();
    return Preference::boolValue(Preference::Key::alwaysOpenInNewWindow) ? newPlayerCore()
                                                                         : active();
}

PlayerCore& PlayerCore::activeOrNewForMenuAction(bool isAlternative) {
    const bool newWindow = Preference::boolValue(Preference::Key::alwaysOpenInNewWindow);
    // The alternative turns the preference round. With both true or both false the active player
    // is used; with just one of them true it is an idle or new player.
    return newWindow == isAlternative ? active() : newPlayerCore();
}

// Reuses an idle player before making another, so a caller must not expect a fresh object with
// default state.
PlayerCore& PlayerCore::newPlayerCore() {
    if (PlayerCore* idle = findIdlePlayerCore()) return *idle;
    return createPlayerCore();
}

std::vector<PlayerCore*> PlayerCore::playerCores() {
    std::vector<PlayerCore*> result;
    for (const auto& player : registry().players) result.push_back(player.get());
    return result;
}

// Keeps playersByURL in step with the shown URL by moving this player from the old URL's list to
// the new one's. The argument has to be the URL held before the change; with another one the old
// entry would stay, and playerShowing could return this player for a URL it no longer shows.
void PlayerCore::currentURLChanged(const std::optional<MediaURL>& previous) {
    auto& index = registry().playersByURL;
    if (previous) {
        const auto found = index.find(previous->absoluteString());
        if (found != index.end()) {
            std::erase(found->second, this);
            // Dropping empty lists keeps the map from growing with URLs that no player shows.
            if (found->second.empty()) index.erase(found);
        }
    }
    if (const auto& url = info_.currentURL()) {
        auto& players = index[url->absoluteString()];
        // Finds the first higher number and inserts before it, which keeps creation order even
        // when an older player arrives later: with players 1 and 4 listed, player 2 goes between
        // them.
        const auto later = std::find_if(players.begin(), players.end(), [this](PlayerCore* other) {
            return other->playerNumber_ > playerNumber_;
        });
        players.insert(later, this);
    }
}

PlayerCore* PlayerCore::playerShowing(const MediaURL& url) {
    const auto& index = registry().playersByURL;
    const auto found = index.find(url.absoluteString());
    if (found == index.end()) return nullptr;
    // An idle player can still be listed under its last URL, so the state decides whether it
    // counts as showing it.
    for (PlayerCore* player : found->second) {
        if (player->info_.state() != PlayerState::idle) return player;
    }
    return nullptr;
}

std::vector<PlayerCore*> PlayerCore::nonIdle() {
    std::vector<PlayerCore*> result;
    for (const auto& player : registry().players) {
        if (player->info_.state() != PlayerState::idle) result.push_back(player.get());
    }
    return result;
}

// The name is fixed by the first call. With the label "2" it is "player2"; a line logged before
// the label is set would fix it as plain "player".
const Logger::Subsystem& PlayerCore::subsystem() {
    if (!subsystem_) subsystem_ = Logger::makeSubsystem("player" + label_.value_or(""));
    return *subsystem_;
}

void PlayerCore::log(const std::string& message, Level level) const {
    // The subsystem is made on first use; logging is const for callers.
    Logger::log(message, level, const_cast<PlayerCore*>(this)->subsystem());
}

// Also true for the player that lastActive() falls back to while none has been marked.
bool PlayerCore::isLastActive() const { return &lastActive() == this; }

void PlayerCore::refreshNowPlaying() { shell().updateNowPlayingInfo(false); }

// A value of 0 stands for a point that is not set; isABLoopActive and syncAbLoop rely on that.
double PlayerCore::abLoopA() const { return playback_->getDouble("ab-loop-a"); }

double PlayerCore::abLoopB() const { return playback_->getDouble("ab-loop-b"); }

void PlayerCore::setAbLoopA(double seconds) {
    if (info_.abLoopStatus == PlaybackInfo::LoopStatus::cleared) return;
    playback_->setDouble("ab-loop-a", std::max(seconds, 0.000001), Level::debug);
}

// Stricter than the A point: B can be moved only once both points are set.
void PlayerCore::setAbLoopB(double seconds) {
    if (info_.abLoopStatus != PlaybackInfo::LoopStatus::bSet) return;
    playback_->setDouble("ab-loop-b", std::max(seconds, 0.000001), Level::debug);
}

// Needs both points and a count other than "0". A count that cannot be read is taken as active.
bool PlayerCore::isABLoopActive() const {
    if (abLoopA() == 0 || abLoopB() == 0) return false;
    const auto count = playback_->getString("ab-loop-count");
    return !count || *count != "0";
}

// MARK: Key bindings

void PlayerCore::loadKeyBindings(const InputConfigRegistry& configs) {
    Logger::log("Loading key bindings", Level::debug);
    const std::string builtIn = configs.defaultConfigs().at(InputConfigRegistry::defaultConfigName);
    std::string path = builtIn;
    if (const auto name = Preference::string(Preference::Key::currentInputConfigName)) {
        // Built-in names first, then the user's; no alert when neither has it.
        path = configs.filePath(*name).value_or(builtIn);
    }
    auto bindings = KeyMapping::parseInputConf(path);
    // A chosen file that yields no bindings falls back to the built-in one. If that fails too, an
    // empty list is installed, which removes the bindings in force.
    if (!bindings) bindings = KeyMapping::parseInputConf(builtIn);
    setKeyBindings(bindings.value_or(std::vector<KeyMapping>{}));
}

// A binding without a section passes unchanged, one of the section "default" is rebuilt without
// its first action word, and one of another section is dropped, which the empty result tells the
// caller.
std::optional<KeyMapping> PlayerCore::filterSectionBindings(const KeyMapping& binding) {
    const auto section = binding.section();
    if (!section) return binding;
    if (*section == "default") {
        std::string rawAction;
        // Starts at 1 to leave out word 0 and joins the others with single blanks: if words 1 and
        // 2 are "seek" and "5", the result is "seek 5".
        for (std::size_t i = 1; i < binding.action().size(); ++i) {
            rawAction += (i > 1 ? " " : "") + binding.action()[i];
        }
        return KeyMapping(binding.rawKey(), rawAction, binding.isMirlCommand(), binding.comment());
    }
    Logger::log("Skipping binding from section \"" + *section + "\": " + binding.rawKey(),
                Level::verbose);
    return std::nullopt;
}

// Replaces the whole table. For one normalized key the last line wins, but the key keeps the place
// of its first line in the list given to the menus: a=1, b=2, a=3 ends as a=3, b=2.
void PlayerCore::setKeyBindings(const std::vector<KeyMapping>& keyMappings) {
    Logger::log("Set key bindings (" + std::to_string(keyMappings.size()) + " mappings)",
                Level::debug);
    std::map<std::string, KeyMapping> table;
    std::vector<std::string> keys;
    for (const auto& binding : keyMappings) {
        // This line is a directive and not a key to press, so it must not end up in the table.
        if (binding.rawKey() == "default-bindings" &&
            binding.action() == std::vector<std::string>{"start"}) {
            Logger::log("Skipping line: \"default-bindings start\"", Level::verbose);
            continue;
        }
        const auto installed = filterSectionBindings(binding);
        if (!installed) continue;
        const std::string& key = installed->normalizedPlaybackKey();
        if (!table.contains(key)) keys.push_back(key);
        // Assigning over an existing entry is what lets the later line win; a plain insert would
        // keep the first.
        table.insert_or_assign(key, *installed);
    }
    std::vector<KeyMapping> list;
    for (const auto& key : keys) list.push_back(table.at(key));
    // Moved only after the list has been copied out of it, and before the menus and observers are
    // told, so whoever calls keyBindings() in response already gets the new table.
    registry().keyBindings = std::move(table);
    shell().updateKeyEquivalentsFrom(list);
    NotificationCenter::defaultCenter()->post(notification_names::mirlGlobalKeyBindingsChanged(),
                                              list);
}

const std::map<std::string, KeyMapping>& PlayerCore::keyBindings() {
    return registry().keyBindings;
}

// MARK: Engine lifecycle

namespace {

void keepLoopbackOffTheProxy() {
    // The media layer reaches the hand-off proxy at 127.0.0.1; without an
    // exception its requests would go to the user's proxy, which cannot
    // reach this machine's loopback (or reaches its own).
    const char* current = std::getenv("no_proxy");
    // getenv gives null for an unset variable, and a string must not be built from null.
    std::string list = current ? current : "";
    std::vector<std::string> entries;
    // Cuts the list at its commas. For "a,b" the cuts are at 1 and 3, after which start is 4 and
    // the loop ends; an empty list yields one empty entry and ends as well.
    for (std::size_t start = 0; start <= list.size();) {
        const auto comma = std::min(list.find(',', start), list.size());
        entries.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    for (const char* host : {"127.0.0.1", "localhost", "::1"}) {
        // Entries are compared whole, blanks included. A host written with a blank before it is
        // not recognized and is added once more, which just makes the list longer.
        if (std::find(entries.begin(), entries.end(), host) != entries.end()) continue;
        if (!list.empty()) list += ",";
        list += host;
    }
    ::setenv("no_proxy", list.c_str(), 1);
}

}  // namespace

void PlayerCore::configureHTTPProxy() {
    // Without a setting of our own, the proxy the desktop set in the
    // environment is the one to use.
    const auto setting = Preference::string(Preference::Key::httpProxy).value_or("");
    if (setting.find_first_not_of(" \t\r\n") == std::string::npos) return;
    std::string reason;
    const auto proxy = HttpProxyAddress::environmentValue(setting, &reason);
    // A setting that gives no usable address leaves the environment as it was, so a proxy set
    // there stays in force.
    if (!proxy) {
        Logger::log("The HTTP proxy setting is not used: " + reason, Level::warning);
        return;
    }
    ::setenv("http_proxy", proxy->c_str(), 1);
    // Reached only when our own setting is used; a proxy that came from the environment keeps the
    // exceptions it came with.
    keepLoopbackOffTheProxy();
    Logger::log("Configured HTTP proxy", Level::debug);
}

void PlayerCore::startPlaybackEngine() {
    // Comes first, because the encoding and the audio device below are set on an engine that has
    // to be up.
    playback_->playbackInit();
    // The Subtitles pane's encoding is every player's from its start, not
    // only the one that was active when it was chosen.
    setSubEncoding(Preference::string(Preference::Key::defaultEncoding).value_or("auto"));
    events_.emit(EventController::Name::playbackInitialized());
    applyConfiguredAudioDevice();
}

// Writes two stores: the engine's own watch-later file, and our preferences together with the
// cached progress. Incognito mode or a switched-off engine option skips both.
void PlayerCore::savePlaybackPosition() {
    if (Preference::boolValue(Preference::Key::incognitoMode)) return;
    if (!playback_->getFlag("save-position-on-quit")) return;
    // Before its file has loaded a player has played none of it, and the
    // engine's time is 0: written, that would replace the position an
    // earlier launch stored.
    if (isLoaded(info_.state())) {
        log("Write watch later config", Level::debug);
        playback_->command(PlaybackCommand::writeWatchLaterConfig(), {}, true, Level::verbose);
    }
    const auto& position = info_.videoPosition;
    if (const auto& url = info_.currentURL()) {
        Preference::set(platform::defaults::Value(url->absoluteString()),
                        Preference::Key::mirlLastPlayedFilePath);
        // An unknown time stays unknown in the cache instead of turning into 0, which would read
        // as a real position.
        const auto seconds = [](const std::optional<VideoTime>& time) {
            return time ? std::optional(time->second) : std::nullopt;
        };
        info_.setCachedVideoDurationAndProgress(url->path(),
                                                {seconds(info_.videoDuration), seconds(position)});
    }
    if (position) {
        Preference::set(platform::defaults::Value(position->second),
                        Preference::Key::mirlLastPlayedFilePosition);
    }
}

// A stop takes more than one turn: the command goes out here, and idleActiveChanged sets the idle
// state once the engine reports it. An idle player gets the resets below but no command.
void PlayerCore::stop() {
    if (info_.state() == PlayerState::shutDown) return;
    // What waited for a first picture that is not coming is done now.
    runWorkAfterFirstPicture();
    // Has to run before the state changes to stopping, because savePlaybackPosition looks at the
    // state to decide whether the engine's position is worth writing.
    savePlaybackPosition();
    endFastforwarding();
    playback_->setString("force-media-title", "", Level::debug);
    if (info_.state() != PlayerState::idle) {
        info_.setState(PlayerState::stopping);
        // When a background task holds back the stop command, this pause is what halts playback in
        // the meantime.
        if (!playback_->getFlag("pause")) {
            log("Pausing playback before sending stop command", Level::debug);
            playback_->setFlag("pause", true, Level::verbose);
        }
    }
    // The background task finishes the stop when it ends.
    if (backgroundTaskInUse()) {
        stopBackgroundTask();
        return;
    }
    if (info_.state() != PlayerState::idle) log("Stopping playback", Level::debug);
    if (PlaybackVideoView* view = mainWindow_->videoView()) view->stopDisplayLink();
    info_.matchedSubs.clear();
    syncUITimer.reset();
    refreshSyncUITimer();
    // An idle player has no file to stop, so the resets above were all there was to do.
    if (info_.state() == PlayerState::idle) return;
    playback_->command(PlaybackCommand::stop(), {}, true, Level::verbose);
}

void PlayerCore::shutdown() {
    // Set before the engine is told to quit: playbackHasShutdown reads this state to tell a
    // shutdown asked for here from one the engine began.
    info_.setState(PlayerState::shuttingDown);
    runWorkAfterFirstPicture();
    cancelThumbnailGeneration();
    // The background task shuts down again when it finishes.
    if (backgroundTaskInUse()) return;
    log("Shutting down", Level::debug);
    // Reads the position from the engine, so it has to come before the quit command.
    savePlaybackPosition();
    refreshSyncUITimer();
    playback_->playbackQuit();
}

// Acts once per player, since the shutDown state turns later calls away. When the engine went down
// by itself, the steps that shutdown() would have taken are made up for here, and the application
// is asked to end.
void PlayerCore::playbackHasShutdown() {
    if (info_.state() == PlayerState::shutDown) return;
    const bool askedFor = info_.state() == PlayerState::shuttingDown;
    log(std::string("Player has shutdown") + (askedFor ? "" : " (initiated by playback)"),
        Level::debug);
    info_.setState(PlayerState::shutDown);
    if (!askedFor) {
        if (backgroundTaskInUse()) stopBackgroundTask();
        playback_->removeOptionObservers();
        savePlaybackPosition();
        refreshSyncUITimer();
    }
    uninitVideo();
    NotificationCenter::defaultCenter()->post(notification_names::mirlPlayerShutdown(), this);
    // Posted instead of called, so that termination begins after this callback has returned.
    if (!askedFor) MainQueue::post([] { shell().terminateApplication(); });
}

bool PlayerCore::hasPendingBrowserHandoff() const { return shell().hasPendingBrowserHandoff(); }

bool PlayerCore::isFileLoopMode() const { return getLoopMode() == LoopMode::file; }

// The mode is read back from the engine, so the message is right even when the change did not come
// from setLoopMode.
void PlayerCore::loopFileChanged() {
    sendOSD(PlaybackOSDMessage{
        isFileLoopMode() ? PlaybackOSDMessage::Kind::fileLoop : PlaybackOSDMessage::Kind::noLoop,
        {}});
    if (isLastActive()) refreshNowPlaying();
}

void PlayerCore::stopBackgroundTask() {
    log("Stopping background task", Level::debug);
    // Advancing the gate makes the ticket of the running task stale, and checkTicket throws for it
    // from then on. Nothing is waited for here; the task ends in its own time.
    backgroundFileTaskGate.advance();
    if (backgroundFileTask) backgroundFileTask->cancel();
}

// MARK: Transport

void PlayerCore::togglePause(std::optional<bool> set) {
    // Without a value only the playing state leads to a pause; paused, loaded and the other states
    // lead to a resume.
    if (!set) {
        info_.state() == PlayerState::playing ? pause() : resume();
    } else {
        *set ? pause() : resume();
    }
}

// Writes the engine's flag and leaves the state in info_ as it is. Outside the active states it
// does nothing.
void PlayerCore::pause() {
    if (!isActive(info_.state())) return;
    log("Pausing playback", Level::debug);
    playback_->setFlag("pause", true, Level::verbose);
}

void PlayerCore::resume() {
    log("Resuming playback", Level::debug);
    if (PlaybackVideoView* view = mainWindow_->videoView()) view->displayActive();
    // From the end of the file, playing again starts at the beginning.
    if (playback_->getFlag("eof-reached")) seekAbsolute(0);
    playback_->setFlag("pause", false, Level::verbose);
}

void PlayerCore::toggleMute(std::optional<bool> set) {
    playback_->setFlag("mute", set.value_or(!playback_->getFlag("mute")), Level::debug);
}

// Takes a percentage and sends seconds when the length is known: 50 with a duration of 120 becomes
// 60. Without a usable length the percentage itself is sent and the engine works out the place.
void PlayerCore::seek(double percent, bool forceExact) {
    const double clamped = std::clamp(percent, 0.0, 100.0);
    // Every preference other than relative counts as exact here, automatic included. The measuring
    // that automatic implies is done in seekRelative alone.
    const bool exact =
        forceExact || Preference::enumValue<Preference::SeekOption>(
                          Preference::Key::useExactSeek) != Preference::SeekOption::relative;
    const auto& duration = info_.videoDuration;
    // Written as a negated comparison so that a duration that is not a number also takes this
    // branch, as well as 0 and negative ones.
    if (!duration || !(duration->second > 0)) {
        playback_->command(
            PlaybackCommand::seek(),
            {doubleDescription(clamped), exact ? "absolute-percent+exact" : "absolute-percent"},
            false, Level::verbose);
        return;
    }
    playback_->command(PlaybackCommand::seek(),
                       {doubleDescription(clamped * duration->second / 100),
                        exact ? "absolute+exact" : "absolute"},
                       false, Level::verbose);
}

// Two of the options fix the kind of seek and return from the switch. Automatic leaves it and uses
// the result measured for the current file.
void PlayerCore::seekRelative(double seconds, Preference::SeekOption option) {
    const std::string value = doubleDescription(seconds);
    switch (option) {
        case Preference::SeekOption::relative:
            playback_->command(PlaybackCommand::seek(), {value, "relative"}, false, Level::verbose);
            return;
        case Preference::SeekOption::exact:
            playback_->command(PlaybackCommand::seek(), {value, "relative+exact"}, false,
                               Level::debug);
            return;
        case Preference::SeekOption::automatic:
            break;
    }
    if (!triedUsingExactSeekForCurrentFile) {
        // The first seek of a file measures whether exact seeks are quick.
        playback_->recordSeekTime([number = playerNumber_](double elapsed) {
            withPlayer(number, [&](PlayerCore& player) {
                player.useExactSeekForCurrentFile = elapsed < 0.05;
            });
        });
        triedUsingExactSeekForCurrentFile = true;
    }
    // The seek being measured still uses the value from before, because its own result is not in
    // yet.
    playback_->command(PlaybackCommand::seek(),
                       {value, useExactSeekForCurrentFile ? "relative+exact" : "relative"}, false,
                       Level::debug);
}

// Exact whatever the preference says, so resume() lands on the true beginning when it seeks to 0.
void PlayerCore::seekAbsolute(double seconds) {
    playback_->command(PlaybackCommand::seek(), {doubleDescription(seconds), "absolute+exact"},
                       true, Level::debug);
}

void PlayerCore::frameStep(bool backwards) {
    if (PlaybackVideoView* view = mainWindow_->videoView()) view->displayActive();
    playback_->command(backwards ? PlaybackCommand::frameBackStep() : PlaybackCommand::frameStep(),
                       {}, true, Level::debug);
}

void PlayerCore::abLoop() {
    // The engine chooses the next step of the loop itself. The points are read back afterwards, so
    // the message shows what the engine did and not what was expected.
    playback_->command(PlaybackCommand::abLoop(), {}, true, Level::debug);
    syncAbLoop();
    sendOSD(OSDMessage::abLoop(info_.abLoopStatus));
}

// Derives the status from the two points: both 0 means cleared, A alone means aSet, and both set
// means bSet. With A at 12.5 and B at 0 the result is aSet. A B point without an A point is logged
// as an error and also kept as aSet.
void PlayerCore::syncAbLoop() {
    const double a = abLoopA();
    const double b = abLoopB();
    using Status = PlaybackInfo::LoopStatus;
    Status status = Status::bSet;
    if (a == 0 && b == 0) {
        status = Status::cleared;
    } else if (a == 0) {
        log("Unexpected A-B loop state, ab-loop-a is " + doubleDescription(a) + " ab-loop-b is " +
                doubleDescription(b),
            Level::error);
        status = Status::aSet;
    } else if (b == 0) {
        status = Status::aSet;
    }
    info_.abLoopStatus = status;
    // Indexed by the numeric value of the status, so the order has to match the enumeration.
    static constexpr const char* names[] = {"cleared", "aSet", "bSet"};
    log(std::string("Synchronized info.abLoopStatus ") + names[static_cast<int>(status)],
        Level::debug);
    if (mainWindow_->loaded() && isActive(info_.state())) mainWindow_->syncSlider();
}

// Reads the option as text. "inf" and whole numbers other than zero, such as "3" or "-1", count as
// looping; "no", "0", an empty text and a lone sign count as off.
PlayerCore::LoopMode PlayerCore::getLoopMode() const {
    const auto text = playback_->getString("loop-file");
    if (!text) return LoopMode::off;
    if (*text == "inf") return LoopMode::file;
    // A repeat count: an optional sign, then digits only.
    std::size_t start = (!text->empty() && ((*text)[0] == '+' || (*text)[0] == '-')) ? 1 : 0;
    if (start == text->size()) return LoopMode::off;
    bool nonZero = false;
    for (std::size_t i = start; i < text->size(); ++i) {
        const char c = (*text)[i];
        if (c < '0' || c > '9') return LoopMode::off;
        nonZero = nonZero || c != '0';
    }
    // Overflowing counts do not parse.
    if (text->size() - start > 18) {
        try {
            (void)std::stoll(*text);
        } catch (const std::exception&) {
            return LoopMode::off;
        }
    }
    return nonZero ? LoopMode::file : LoopMode::off;
}

void PlayerCore::setLoopMode(LoopMode mode) {
    playback_->setString("loop-file", mode == LoopMode::file ? "inf" : "no", Level::debug);
}

void PlayerCore::nextLoopMode() {
    setLoopMode(getLoopMode() == LoopMode::file ? LoopMode::off : LoopMode::file);
}

void PlayerCore::toggleFileLoop() { nextLoopMode(); }

// The engine gets the volume as asked unless constrain is set, but the stored preference stays
// within 0 and the maximum: with a maximum of 100, an unconstrained 150 plays at 150 and is stored
// as 100.
void PlayerCore::setVolume(double volume, bool constrain) {
    // Clamping is undefined when the upper bound lies below the lower one, so a negative
    // preference is raised to 0 first.
    const double maximum = static_cast<double>(
        std::max<std::int64_t>(Preference::integer(Preference::Key::maxVolume), 0));
    const double clamped = std::clamp(volume, 0.0, maximum);
    const double applied = constrain ? clamped : volume;
    // A volume above 0 ends muting, while setting it to 0 leaves the mute flag as it is.
    if (applied > 0 && playback_->getFlag("mute")) toggleMute(false);
    info_.volume = applied;
    playback_->setDouble("volume", applied, Level::verbose);
    Preference::set(platform::defaults::Value(clamped), Preference::Key::softVolume);
}

// The floor keeps zero and negative rates away from the engine: 0 becomes 0.01.
void PlayerCore::setSpeed(double rate) {
    playback_->setDouble("speed", std::max(rate, 0.01), Level::debug);
}

// The block receives the player found when it runs. It should use that reference and not capture
// this, since the player can be gone by then.
void PlayerCore::postToSelf(std::function<void(PlayerCore&)> block) {
    MainQueue::post(
        [number = playerNumber_, block = std::move(block)] { withPlayer(number, block); });
}

// Runs the work at once when no picture is awaited. Otherwise the work waits for the first
// picture, for a stop, a shutdown or the end of the file, or for the time limit, whichever comes
// first.
void PlayerCore::afterFirstPicture(std::function<void()> work) {
    if (!awaitingFirstPicture_) {
        work();
        return;
    }
    afterFirstPicture_.push_back(std::move(work));
    // Only the entry that finds the list empty starts the timer, so the limit counts from that
    // entry and covers those added after it.
    if (afterFirstPicture_.size() > 1) return;
    MainQueue::postAfter(firstPictureWaitLimit,
                         [number = playerNumber_, wait = firstPictureWait_.current()] {
                             withPlayer(number, [wait](PlayerCore& player) {
                                 // A timer of an earlier wait finds its mark out of date and
                                 // leaves the work of the present wait alone.
                                 if (player.firstPictureWait_.isCurrent(wait)) {
                                     player.runWorkAfterFirstPicture();
                                 }
                             });
                         });
}

void PlayerCore::firstPictureShown() {
    log("First picture shown", Level::debug);
    runWorkAfterFirstPicture();
}

void PlayerCore::runWorkAfterFirstPicture() {
    // Cleared before the work runs, so that work which itself calls afterFirstPicture runs
    // straight away instead of waiting for a picture again.
    awaitingFirstPicture_ = false;
    firstPictureWait_.invalidate();
    // The member is emptied first and the loop walks its own list, so a piece of work that changes
    // the member does not disturb the loop.
    for (auto& work : std::exchange(afterFirstPicture_, {})) work();
}

// MARK: File lifecycle

void PlayerCore::checkTicket(std::int64_t ticket) const {
    // A ticket is good until the gate advances again, which fileStarted and stopBackgroundTask
    // both do.
    if (!backgroundFileTaskGate.isCurrent(ticket)) throw TicketExpiredError();
}

void PlayerCore::writeLastUsedDate(const std::string& filePath) {
    // Privacy mode leaves no trace of what was played on the file either.
    if (Preference::boolValue(Preference::Key::incognitoMode)) return;
    const auto since1970 = std::chrono::system_clock::now().time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since1970);
    // What remains after the whole seconds are taken off: a time of 12.5 seconds is split into 12
    // and 500000000.
    const auto nanoseconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(since1970 - seconds);
    // Two 64-bit numbers of eight bytes each, the seconds first and the nanoseconds after them.
    std::string bytes(16, '\0');
    // Writes the lowest byte first whatever the byte order of the machine: 258 becomes the bytes 2
    // and 1 followed by six zeros.
    const auto put = [&](std::size_t offset, std::uint64_t value) {
        for (int i = 0; i < 8; ++i)
            bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xff);
    };
    put(0, static_cast<std::uint64_t>(seconds.count()));
    put(8, static_cast<std::uint64_t>(nanoseconds.count()));
    try {
        platform::files::ExtendedAttributes::set(filePath, "com.apple.lastuseddate#PS", bytes);
    } catch (const std::exception&) {
        // A file system without user attributes simply keeps no date.
    }
}

// Sets up what is known from the path alone and hands the rest to the background task. The file's
// length, size and tracks are not read until fileLoaded.
void PlayerCore::fileStarted(const std::string& path) {
    if (!isActive(info_.state())) return;
    // Work still waiting for an earlier start's picture waits for this one's.
    awaitingFirstPicture_ = true;
    cancelSubtitleAutoLoad();
    log("File started", Level::debug);
    MemoryUsage::shared().logUsage("after file started", false);
    info_.justStartedFile = true;
    info_.disableOSDForFileLoading = true;
    currentMediaIsAudio = CurrentMediaIsAudioStatus::unknown;
    // The engine reports local paths and URLs in the same argument. Text with "://" is taken as a
    // URL and gets its disallowed characters escaped; anything else is taken as a path and made
    // into a file URL.
    const MediaURL url{path.find("://") != std::string::npos
                           ? URLCharacterSet::percentEncode(path, URLCharacterSet::isURLAllowed)
                           : media_url::fileURL(path)};
    info_.setCurrentURL(url);
    // Set from what the engine reports, which replaces the assumption made by open(): a local .m3u
    // file counts as network there but not here.
    info_.isNetworkResource = !isFileURL(url);
    // Encrypted files get no folder matching.
    if (isEncryptedFile(url)) info_.shouldAutoLoadFiles = false;
    if (isFileURL(url)) writeLastUsedDate(url.path());
    shell().updateNowPlayingInfo(true);

    // Advancing gives the new task its ticket and at the same moment makes the ticket of the
    // previous file's task stale, so the two cannot both be current.
    const std::int64_t ticket = backgroundFileTaskGate.advance();
    startBackgroundFileTask(path, ticket);
    events_.emit(EventController::Name::fileStarted());
}

// Reads the file's figures from the engine and brings the window, the tracks and the history up to
// date. The state becomes loaded here and changes to playing or paused only in a later main-queue
// turn, after this work is done.
void PlayerCore::fileLoaded() {
    if (!isActive(info_.state())) return;
    log("File loaded", Level::debug);
    info_.setState(PlayerState::loaded);

    if (pendingHandoffAudioURL_) {
        // Taken out and reset before use, so the next file does not get this file's sound.
        const std::string audio = *pendingHandoffAudioURL_;
        pendingHandoffAudioURL_.reset();
        // The engine may have opened the sound together with the picture; adding it again would
        // attach the same stream twice.
        if (playback_->engine().attachedAudioURL() == audio) {
            log("Handoff audio stream already attached", Level::debug);
        } else {
            log("Attaching handoff audio stream (late)", Level::debug);
            playback_->command(PlaybackCommand::audioAdd(), {audio}, false, Level::debug);
        }
    }
    if (pendingHandoffSubtitlePath) {
        const MediaURL subtitle{media_url::fileURL(*pendingHandoffSubtitlePath)};
        pendingHandoffSubtitlePath.reset();
        log("Attaching handoff subtitle: " + Logger::privacySafeURL(subtitle.absoluteString()),
            Level::debug);
        loadExternalSubFile(subtitle, false);
    }
    mainWindow_->forceDraw("file loaded", true);

    const auto width = playback_->getInt("width");
    const auto height = playback_->getInt("height");
    const double duration = playback_->getDouble("duration");
    const double position = playback_->getDouble("time-pos");
    const double remaining = playback_->getDouble(
        Preference::boolValue(Preference::Key::scaleRemainingTime) ? "playtime-remaining/full"
                                                                   : "time-remaining/full");
    info_.videoHeight = height;
    info_.videoWidth = width;
    info_.displayWidth = 0;
    info_.displayHeight = 0;
    // A duration of 0 means the length is unknown. It is kept as empty, which makes seek() send
    // percentages instead of seconds.
    if (duration > 0) {
        info_.videoDuration = VideoTime(duration);
        if (const auto currentPath = playback_->getString("path")) {
            info_.setCachedVideoDuration(*currentPath, duration);
        }
    } else {
        info_.videoDuration.reset();
    }
    info_.videoPosition = VideoTime(position);
    info_.videoRemaining = VideoTime(remaining);
    // The measured seek speed belongs to one file, so the first automatic seek in this one
    // measures again.
    triedUsingExactSeekForCurrentFile = false;
    checkUnsyncedWindowOptions();
    // The first file of a window is left to the window's first video size.
    if (mainWindow_->isVideoLoaded()) generateThumbnails();
    trackListChanged();
    syncAbLoop();
    refreshSyncUITimer();
    // An audio track number of 0 stands for no audio, which leaves the volume controls nothing to
    // act on. An unknown number does not hide them.
    if (const auto aid = info_.aid.get(); aid && *aid == 0) {
        mainWindow_->setMuteButtonAndVolumeSliderHidden(true);
    }
    onVideoReconfig();
    // Without a video size to wait for, the window shows itself now.
    const auto vid = info_.vid.get();
    if (mainWindow_->pendingShow() || info_.isNetworkResource || (vid && *vid == 0)) {
        notifyWindowVideoSizeChanged();
    }

    if (const auto& url = info_.currentURL()) {
        // The URL and the duration are captured as copies, because the work may run later, when
        // info_ could already describe another file.
        afterFirstPicture(
            [url = *url, duration = info_.videoDuration ? info_.videoDuration->second : 0] {
                shell().addPlaybackHistory(url, duration);
                if (Preference::boolValue(Preference::Key::recordRecentFiles) &&
                    Preference::boolValue(Preference::Key::trackAllFilesInRecentOpenMenu)) {
                    MainQueue::post([url] { shell().noteNewRecentDocumentURL(url); });
                }
            });
    }
    NotificationCenter::defaultCenter()->post(notification_names::mirlFileLoaded());
    events_.emit(EventController::Name::fileLoaded(),
                 {std::any(info_.currentURL() ? info_.currentURL()->absoluteString() : "")});
    postToSelf([](PlayerCore& player) {
        player.mainWindow_->refreshLiquidControlsFromPlayback("core-file-loaded");
    });
    scheduleSubtitleAutoLoad();
    if (shell().hasPendingBrowserHandoff()) shell().pausePendingHandoffBrowser();
    // Posted last, so the notification, the event and the refresh posted above come before
    // playback starts.
    postToSelf([](PlayerCore& player) { player.resumePlaybackAfterLoadIfNeeded(); });
}

void PlayerCore::resumePlaybackAfterLoadIfNeeded() {
    // A stop or another open may have come in since this was posted; then the state is no longer
    // loaded and this file must not be started.
    if (info_.state() != PlayerState::loaded) return;
    // Files are normally paused at this point, because openMainWindow sets the pause flag before
    // the load. A browser hand-off is loaded unpaused and goes straight to playing.
    bool plays = !playback_->getFlag("pause");
    // A file asked to start paused (a launch option, a link's) stays so, as
    // one that files open paused by the preference.
    if (!plays && !Preference::boolValue(Preference::Key::pauseWhenOpen) &&
        playback_->engine().userWantsPlayback()) {
        log("Resuming playback now that file has been loaded", Level::debug);
        if (PlaybackVideoView* view = mainWindow_->videoView()) view->displayActive();
        playback_->setFlag("pause", false, Level::debug);
        plays = true;
    }
    if (plays) {
        info_.setState(PlayerState::playing);
        playback_->engine().ensurePlaybackIfNeeded();
    } else {
        info_.setState(PlayerState::paused);
    }
    syncUI(SyncUIOption::playButton);
}

void PlayerCore::playbackRestarted() {
    log("Playback restarted", Level::debug);
    syncUI(SyncUIOption::time);
    info_.justOpenedFile = false;
    info_.justStartedFile = false;
    shell().updateNowPlayingInfo(false);
    // The flag set in fileStarted is lifted 200 milliseconds after the restart and not at once,
    // which still holds back messages that trail the load.
    MainQueue::postAfter(std::chrono::milliseconds(200), [number = playerNumber_] {
        withPlayer(number,
                   [](PlayerCore& player) { player.info_.disableOSDForFileLoading = false; });
    });
}

void PlayerCore::fileEnded(bool dueToStop) {
    // A file that ended or failed by itself shows no first picture any more;
    // a stop has already let its work go.
    if (!dueToStop && awaitingFirstPicture_) runWorkAfterFirstPicture();
    // An end that comes while loading or starting, and not through a stop, means the open failed.
    // It is only noted here; idleActiveChanged deals with it when the engine goes idle.
    const auto state = info_.state();
    if (state == PlayerState::loading || state == PlayerState::starting) {
        if (!dueToStop) receivedEndFileWhileLoading = true;
    } else {
        info_.shouldAutoLoadFiles = false;
    }
    MemoryUsage::shared().logUsage("after file ended", false);
}

// Finishes both a failed open and a stop. The order counts: the failure is taken up first, then
// the window is decided on by the old state, then the state becomes idle, and last a waiting open
// starts.
void PlayerCore::idleActiveChanged() {
    if (receivedEndFileWhileLoading) {
        const auto state = info_.state();
        if (state == PlayerState::loading || state == PlayerState::starting) {
            // The file's name is taken now: the URL is cleared below.
            postToSelf([detail = openFailureDetail()](PlayerCore& player) {
                player.handleFailedOpen(detail);
            });
            info_.setCurrentURL(std::nullopt);
            info_.isNetworkResource = false;
        }
        // Reset even when the state had moved on, so an old failure is not reported against a
        // later file.
        receivedEndFileWhileLoading = false;
    }
    // Has to be asked before the state becomes idle, because the answer depends on whether the
    // player was stopping or still active.
    if (shouldClosePlayerWindowOnIdle()) {
        postToSelf([](PlayerCore& player) { player.mainWindow_->close(); });
    }
    // The loading state is left standing: the block posted by openMainWindow loads its file only
    // if it still finds this state.
    if (info_.state() == PlayerState::loading) return;
    if (info_.state() == PlayerState::shuttingDown || info_.state() == PlayerState::shutDown) {
        // The engine goes idle on its way down at every quit; the player is
        // leaving, not stopping, so there is nothing to report or open.
        log("Engine idle while shutting down", Level::debug);
        return;
    }
    log("Playback has stopped", Level::debug);
    info_.setState(PlayerState::idle);
    NotificationCenter::defaultCenter()->post(notification_names::mirlPlayerStopped(), this);
    if (pendingUrl) {
        // Copied and reset before the call, because open() writes the same member when it has to
        // wait.
        const MediaURL next = *pendingUrl;
        pendingUrl.reset();
        log("Processing pending open", Level::debug);
        open(next, pendingAutoLoad);
    }
}

// Joins the file's name and the engine's reason with a blank line between them. Either can be
// absent, and then no blank line is added. When both are absent the text is empty, and
// handleFailedOpen shows its alert without details.
std::string PlayerCore::openFailureDetail() const {
    std::string detail;
    if (const auto& url = info_.currentURL()) detail = url->lastPathComponent();
    if (const auto reason = playback_->engine().loadFailureReason()) {
        detail += (detail.empty() ? "" : "\n\n") + *reason;
    }
    return detail;
}

// Reports the failure in one place: in the open panel if it is showing, else to the browser the
// video came from, else in an alert.
void PlayerCore::handleFailedOpen(const std::string& detail) {
    // Takes back the request openMainWindow made, since no picture is coming for the window to
    // show.
    mainWindow_->setPendingShow(false);
    const bool browserHandoff = shell().hasPendingBrowserHandoff();
    if (shell().isOpenURLPanelVisible()) {
        shell().openURLPanelFailedToLoad(detail);
    } else if (browserHandoff) {
        // The browser says why; the window that was to show the video goes
        // once that is answered, unless another file has come into it.
        shell().reportPlaybackHandoffFailed([number = playerNumber_] {
            withPlayer(number, [](PlayerCore& player) {
                if (!player.info_.currentURL() && player.mainWindow_->isVisible()) {
                    player.mainWindow_->close();
                }
            });
        });
    } else if (detail.empty()) {
        shell().showAlert("error_open");
    } else {
        shell().showAlert("error_open", detail);
    }
    // With a hand-off the window stays up for now; the callback given above closes it once the
    // report has been answered.
    const bool keepOpen =
        browserHandoff || shell().liveCaptionsEnabled() || info_.isNetworkResource;
    if (!keepOpen && mainWindow_->isVisible()) mainWindow_->close();
}

bool PlayerCore::shouldClosePlayerWindowOnIdle() const {
    // The waiting open is going to use this window, so it must stay.
    if (pendingUrl) return false;
    const auto state = info_.state();
    // After a stop a visible window closes whatever the keep-open preference says; that preference
    // is looked at only further down, for files that ended by themselves.
    if (state == PlayerState::stopping && mainWindow_->isVisible()) return true;
    // A window whose file has not loaded yet is left to handleFailedOpen, which decides after the
    // failure has been reported.
    if (!isActive(state) || state == PlayerState::loading || state == PlayerState::starting) {
        return false;
    }
    if (Preference::boolValue(Preference::Key::keepOpenOnFileEnd)) return false;
    return !(info_.isNetworkResource || shell().liveCaptionsEnabled());
}

// MARK: Thumbnails

void PlayerCore::generateThumbnails() {
    log("Getting thumbnails", Level::debug);
    // Each run cancels the one before and takes a new generation number. The callbacks compare
    // that number, so results of an earlier run are dropped even if they arrive after the
    // cancellation.
    cancelThumbnailGeneration();
    // Unsigned, so the counter wraps instead of overflowing.
    const std::uint64_t generation =
        thumbnailGeneration.withLock([](std::uint64_t& value) { return ++value; });
    // Emptied before the checks below, so a file that gets no thumbnails does not go on showing
    // those of the file before it.
    info_.thumbnailsReady.set(false);
    info_.thumbnails.withLock([](auto& strip) { strip.clear(); });
    info_.thumbnailsProgress.set(0);

    const auto& url = info_.currentURL();
    if (info_.isNetworkResource || !url) {
        log("...stopped because cannot get file path", Level::warning);
        return;
    }
    const std::string path = url->path();
    if (isEncryptedFile(*url)) {
        log("...stopped because encrypted media thumbnails are disabled", Level::verbose);
        return;
    }
    if (!Preference::boolValue(Preference::Key::enableThumbnailForRemoteFiles) &&
        thumbnails_->volumeIsLocal(path) == false) {
        log("...stopped because file is on a mounted remote drive", Level::warning);
        return;
    }
    if (!Preference::boolValue(Preference::Key::enableThumbnailPreview)) return;

    // Without a cache name the cache is neither read here nor written later, and the thumbnails
    // are made anew.
    const auto& cacheName = info_.resumeStateMd5();
    if (cacheName && thumbnails_->fileIsCached(*cacheName, path)) {
        log("Found thumbnail cache", Level::debug);
        thumbnails_->read(*cacheName, [number = playerNumber_, generation, path,
                                       url = *url](std::optional<PlayerThumbnails::Strip> strip) {
            withPlayer(number, [&](PlayerCore& player) {
                // The answer comes through a callback, and by then another run or another file may
                // be current.
                if (!player.isCurrentThumbnailRun(generation, path)) return;
                if (!strip) {
                    player.log("Thumbnail cache was invalid; regenerating", Level::warning);
                    // Keeps the same generation: it is still the same run, now going on without
                    // the cache.
                    player.requestNewThumbnails(url, generation, path);
                    return;
                }
                // A cache hit announces nothing: the strip was there all along.
                player.info_.thumbnails.set(std::move(*strip));
                player.info_.thumbnailsReady.set(true);
                player.info_.thumbnailsProgress.set(1);
                shell().updateNowPlayingInfo(false);
            });
        });
        return;
    }
    requestNewThumbnails(*url, generation, path);
}

// Only asks for the stop and waits for nothing. Resetting the member gives up one share of the
// stop state; the callback of the running task holds another and still sees the request.
void PlayerCore::cancelThumbnailGeneration() {
    if (thumbnailTask_) thumbnailTask_->request_stop();
    thumbnailTask_.reset();
}

// Both checks are needed. The generation tells runs apart, and the path catches a file that has
// taken over without having begun a run of its own.
bool PlayerCore::isCurrentThumbnailRun(std::uint64_t generation,
                                       const std::string& filePath) const {
    if (thumbnailGeneration.get() != generation) return false;
    const auto& url = info_.currentURL();
    return url && url->path() == filePath;
}

void PlayerCore::requestNewThumbnails(const MediaURL& url, std::uint64_t generation,
                                      const std::string& filePath) {
    log("Request new thumbnails", Level::debug);
    const int width = static_cast<int>(Preference::integer(Preference::Key::thumbnailWidth)) * 2;
    std::stop_source task;
    // The copy shares one stop state with the local, so a stop asked for through the member
    // reaches both the callback and the token handed over below.
    thumbnailTask_ = task;
    const int number = playerNumber_;
    thumbnails_->generate(
        isFileURL(url) ? filePath : url.absoluteString(), width,
        [number, generation](double fraction) {
            withPlayer(number, [&](PlayerCore& player) {
                if (player.thumbnailGeneration.get() != generation) return;
                // Reports may overtake each other; progress never goes back.
                player.info_.thumbnailsProgress.withLock(
                    [&](double& progress) { progress = std::max(progress, fraction); });
            });
        },
        [number, generation, filePath, url, task](std::optional<PlayerThumbnails::Strip> strip) {
            // Needed besides the generation check, because a cancellation on its own, as in
            // shutdown(), does not raise the generation.
            if (task.stop_requested()) return;
            withPlayer(number, [&](PlayerCore& player) {
                if (player.thumbnailGeneration.get() != generation) return;
                // This run is over, so its task is dropped before the path is checked; otherwise
                // it would stay behind when the strip is discarded.
                player.thumbnailTask_.reset();
                if (!player.isCurrentThumbnailRun(generation, filePath)) return;
                if (!strip) {
                    player.log("Cannot get video duration for thumbnails", Level::warning);
                    return;
                }
                player.applyGeneratedThumbnails(*strip, player.info_.resumeStateMd5(), url);
            });
        },
        task.get_token());
}

// The strip is stored before ready is set, so whoever sees ready finds the pictures. The event is
// sent for new strips only; a strip from the cache does not come through here.
void PlayerCore::applyGeneratedThumbnails(const PlayerThumbnails::Strip& strip,
                                          const std::optional<std::string>& cacheName,
                                          const MediaURL& videoURL) {
    info_.thumbnails.set(strip);
    info_.thumbnailsReady.set(true);
    info_.thumbnailsProgress.set(1);
    shell().updateNowPlayingInfo(false);
    if (cacheName) thumbnails_->write(strip, *cacheName, videoURL.path());
    events_.emit(EventController::Name::thumbnailsReady());
}

// MARK: Open flows

bool PlayerCore::deferredForPrivacy(const std::vector<MediaURL>& urls) {
    auto& gate = shell().privacyGate();
    // A true result means the gate now holds the URLs and the caller has to return at once. Going
    // on would open the very media the gate is holding back.
    if (!gate.shouldDeferMediaOpen()) return false;
    std::vector<std::string> texts;
    for (const auto& url : urls) texts.push_back(url.absoluteString());
    gate.enqueue(texts);
    shell().presentWelcomeForPrivacyIfNeeded();
    return true;
}

// Keeps the order of the playable URLs and shows one alert per refused scheme, not per URL: two
// ftp addresses and one rtsp address give two alerts.
std::vector<MediaURL> PlayerCore::withoutUnplayableSchemes(const std::vector<MediaURL>& urls) {
    std::vector<MediaURL> playable;
    std::vector<std::string> refused;
    for (const MediaURL& url : urls) {
        const auto scheme = unplayableScheme(url);
        if (!scheme) {
            playable.push_back(url);
        } else if (std::find(refused.begin(), refused.end(), *scheme) == refused.end()) {
            refused.push_back(*scheme);
        }
    }
    for (const std::string& scheme : refused) {
        Logger::log("Refusing to open a URL of scheme " + scheme, Level::warning);
        const std::string text = Localization::string(
            "alert.unsupported_url.scheme", "Addresses beginning “%@:” cannot be played.");
        shell().showAlert("unsupported_url", Localization::format(text, {scheme}));
    }
    return playable;
}

// Opens URLs for a caller that names no player. A number tells how many files were opened; an
// empty result means there is no count to give, for instance because the list was refused, held by
// the gate or put to the user as a question.
std::optional<int> PlayerCore::openURLs(const std::vector<MediaURL>& given) {
    const std::vector<MediaURL> urls =
        withoutUnplayableSchemes(MediaURLCredentials::takenOut(given));
    // Each refused scheme was named in an alert; nothing more to say.
    if (urls.empty() && !given.empty()) return std::nullopt;
    if (deferredForPrivacy(urls)) return std::nullopt;
    // The given list was empty too at this point, so this is a plain zero and not a refusal.
    if (urls.empty()) return 0;
    const bool newWindow = Preference::boolValue(Preference::Key::alwaysOpenInNewWindow);
    // What the launch asked of the list's first player it asked of every
    // file; the first is known only once it is made.
    auto listPlayer = std::make_shared<std::optional<int>>();
    return openInSeparatePlayers(
        urls, [newWindow, listPlayer](std::size_t i, const MediaURL& url) -> std::optional<int> {
            // Looked up at each URL's own turn and not once for the list, so players opened for
            // earlier entries are taken into account.
            if (!Preference::boolValue(Preference::Key::allowDuplicatePlayers)) {
                if (PlayerCore* showing = playerShowing(url)) {
                    showing->mainWindow_->makeKeyAndOrderFront();
                    return std::nullopt;
                }
            }
            // Only the first URL may go to the active player. A later one sent there would replace
            // what the list has just opened.
            PlayerCore& player = (i > 0 || newWindow) ? newPlayerCore() : activeOrNew();
            // The number lives in a shared object because paced opens call this again in later
            // turns, after the enclosing method has returned.
            if (!*listPlayer) {
                *listPlayer = player.playerNumber_;
            } else if (const PlayerCore* first = playerNumbered(**listPlayer)) {
                first->shareLaunchProperties(player);
            }
            return player.openURLs({url}, true);
        });
}

// Opens a list for one chosen player. Fewer than two URLs stay in this player; with more, the
// first stays here and the others go to idle or new players.
std::optional<int> PlayerCore::openURLs(const std::vector<MediaURL>& given, bool shouldAutoLoad) {
    const std::vector<MediaURL> urls =
        withoutUnplayableSchemes(MediaURLCredentials::takenOut(given));
    // Each refused scheme was named in an alert; nothing more to say.
    if (urls.empty() && !given.empty()) return std::nullopt;
    if (urls.size() < 2) return openURLs(urls, shouldAutoLoad, false);
    // Like any request it makes this player's older ones stale, and the gate
    // holds it whole before it is split, so a held list leaves no idle
    // players behind.
    webPageResolveRequests.begin();
    if (deferredForPrivacy(urls)) return std::nullopt;
    return openEachFromHere(urls, shouldAutoLoad);
}

std::optional<int> PlayerCore::openEachFromHere(const std::vector<MediaURL>& urls,
                                                bool shouldAutoLoad) {
    // Only the number is captured, because the question may be answered after this player is gone.
    const int number = playerNumber_;
    // The request this list belongs to; a newer one of this player makes
    // an answer given later open nothing.
    const std::uint64_t generation = webPageResolveRequests.current;
    return openInSeparatePlayers(
        urls,
        [number, shouldAutoLoad](std::size_t i, const MediaURL& url) -> std::optional<int> {
            // The first entry belongs to this player and opens nothing if it no longer exists. The
            // others do not depend on it, apart from the launch properties they take over.
            PlayerCore* player = i == 0 ? playerNumbered(number) : &newPlayerCore();
            if (!player) return std::nullopt;
            // What the launch asked of this player it asked of every file.
            if (const PlayerCore* first = playerNumbered(number); i > 0 && first) {
                first->shareLaunchProperties(*player);
            }
            return player->openURLs({url}, shouldAutoLoad);
        },
        [number, generation] {
            const PlayerCore* player = playerNumbered(number);
            return player && player->webPageResolveRequests.isCurrent(generation);
        });
}

// A short list is opened at once and counted. A longer one is put to the user first and returns no
// count, since the answer comes after this method has returned.
std::optional<int> PlayerCore::openInSeparatePlayers(std::vector<MediaURL> urls, OpenOne openOne,
                                                     std::function<bool()> stillWanted) {
    if (urls.size() <= separatePlayersWithoutAsking) {
        std::optional<int> total;
        for (std::size_t i = 0; i < urls.size(); ++i) addCount(total, openOne(i, urls[i]));
        return total;
    }
    // Read before the question is asked. If the registry's ticket has moved on by the time of the
    // answer, the answer opens nothing.
    const std::uint64_t ticket = registry().openTicket;
    // Shared and constant, so the question and the paced turns pass one list along instead of
    // copying it.
    auto list = std::make_shared<const std::vector<MediaURL>>(std::move(urls));
    askBeforeOpeningMany(
        list->size(), [list, openOne = std::move(openOne), stillWanted = std::move(stillWanted),
                       ticket](ManyFilesAnswer answer) {
            // stillWanted is asked once, at the answer, and must not be asked again between files:
            // opening the first URL in its own player begins a new request there, which would make
            // the check false for the rest.
            if (registry().openTicket != ticket || (stillWanted && !stillWanted())) return;
            switch (answer) {
                case ManyFilesAnswer::openAll:
                    openPaced(list, 0, openOne, ticket);
                    return;
                case ManyFilesAnswer::openFirst:
                    openOne(0, list->front());
                    return;
                case ManyFilesAnswer::cancel:
                    Logger::log("Opening " + std::to_string(list->size()) + " files was cancelled",
                                Level::debug);
                    return;
            }
        });
    return std::nullopt;
}

void PlayerCore::askBeforeOpeningMany(std::size_t count,
                                      std::function<void(ManyFilesAnswer)> answered) {
    Logger::log("Asking before opening " + std::to_string(count) + " files in separate players",
                Level::debug);
    PlayerShell::PopUpAlert alert;
    alert.messageKey = "alert.open_many.message";
    alert.messageDefault = "Open %@ files in separate windows?";
    alert.messageArguments = {groupedDecimal(count)};
    alert.informativeKey = "alert.open_many.informative";
    alert.informativeDefault = "Each file opens in a window of its own and starts playing.";
    alert.buttons = {{"alert.open_many.all", "Open All"},
                     {"alert.open_many.first", "Open Only the First"},
                     {"general.cancel", "Cancel"}};
    shell().presentPopUpAlert(
        alert, [answered = std::move(answered)](int response, std::optional<std::int64_t>) {
            // Responses count up from 1000 in the order of alert.buttons, so 1001 is the second
            // button and the two orders have to agree. Any other response counts as cancel.
            constexpr int firstButton = 1000;
            answered(response == firstButton       ? ManyFilesAnswer::openAll
                     : response == firstButton + 1 ? ManyFilesAnswer::openFirst
                                                   : ManyFilesAnswer::cancel);
        });
}

// Opens one batch and posts the rest to the main queue, which lets other queued work run in
// between. If a batch were 4, ten files would be opened as 4, 4 and 2; the minimum below keeps the
// last batch inside the list.
void PlayerCore::openPaced(std::shared_ptr<const std::vector<MediaURL>> urls, std::size_t next,
                           OpenOne openOne, std::uint64_t ticket) {
    const std::size_t end = std::min(urls->size(), next + playersPerTurn);
    for (; next < end; ++next) {
        openOne(next, (*urls)[next]);
        // What it opened may have ended the run.
        if (registry().openTicket != ticket) return;
    }
    if (next == urls->size()) return;
    MainQueue::post([urls = std::move(urls), next, openOne = std::move(openOne), ticket] {
        // The ticket can have moved on while this turn was queued, so it is compared before the
        // next file is opened.
        if (registry().openTicket == ticket) openPaced(urls, next, openOne, ticket);
    });
}

// Raising the number is enough, because questions and paced turns hold the ticket they began with
// and compare it before they act.
void PlayerCore::cancelPendingOpens() { ++registry().openTicket; }

void PlayerCore::openURL(const MediaURL& url, bool shouldAutoLoad) {
    openURLs({url}, shouldAutoLoad);
}

// Takes a request for this player through its stages: web pages, the folder check, the playable
// files, encrypted media and then the plain open. A single opened file gives 1, nothing playable
// gives 0, and a request passed on gives the count of the flow that took it, or none.
std::optional<int> PlayerCore::openURLs(const std::vector<MediaURL>& urls, bool shouldAutoLoad,
                                        bool allowPreparedEncryptedMedia) {
    // Even a deferred request makes older resolutions and prompts stale.
    const std::uint64_t generation = webPageResolveRequests.begin();
    if (deferredForPrivacy(urls)) return std::nullopt;
    if (urls.empty()) return 0;
    // Readers prepared for an earlier request must not serve this one. They stay only when the
    // caller says that they belong to it.
    if (!allowPreparedEncryptedMedia) playback_->engine().clearPreparedEncryptedMediaReaders();
    // Linux has no alias files to resolve: the URLs are used as given.
    bool routed = false;
    // When nothing is left afterwards, routed tells URLs that went to page resolution, which give
    // no count, from a list that came to nothing, which gives 0.
    const auto remaining = routeWebPages(urls, generation, routed);
    // Asked before getPlayableFiles, so the folder itself is opened and not the files the shell
    // would find for it.
    if (remaining.size() == 1 && shell().isBDFolder(remaining[0])) {
        info_.shouldAutoLoadFiles = false;
        open(remaining[0], false);
        return std::nullopt;
    }
    if (remaining.empty()) return routed ? std::nullopt : std::optional(0);
    const auto files = shell().getPlayableFiles(remaining);
    // However many URLs were asked for, two or more files are shared out among players here. Each
    // one opened then comes back through this method by itself, with this player taking the first.
    if (files.size() >= 2) return openEachFromHere(files, shouldAutoLoad);
    if (unlockEncryptedMediaBeforeOpening(files, remaining, shouldAutoLoad,
                                          allowPreparedEncryptedMedia, generation)) {
        return std::nullopt;
    }
    if (files.empty()) return 0;
    // Assigned here because open() can only switch auto-loading on; given false, it leaves
    // whatever an earlier file had set.
    info_.shouldAutoLoadFiles = shouldAutoLoad;
    open(files[0], false);
    return 1;
}

// Either goes ahead or parks the URL. A stopping player, and a busy player given a network URL,
// keep it in pendingUrl until idleActiveChanged opens it. A local file takes over from a playing
// one without a stop in between.
void PlayerCore::open(const std::optional<MediaURL>& url, bool shouldAutoLoad) {
    if (!url) {
        log("empty file path or url", Level::error);
        return;
    }
    const std::string safe = Logger::privacySafeURL(url->absoluteString());
    if (info_.state() == PlayerState::stopping) {
        log("Waiting for stop command to finish before opening: " + safe, Level::debug);
        pendingAutoLoad = shouldAutoLoad;
        pendingUrl = url;
        return;
    }
    const bool isFile = isFileURL(*url);
    // Only the lower-case extension: playlists named ".M3U" open as files.
    const bool isNetwork = !isFile || pathExtension(*url) == "m3u";
    if (isNetwork && info_.state() != PlayerState::idle) {
        log("Stopping active playback before opening network URL: " + safe, Level::debug);
        pendingAutoLoad = shouldAutoLoad;
        // Has to be in place before stop(): when the engine goes idle, this member keeps the
        // window open and tells what to open next.
        pendingUrl = url;
        stop();
        return;
    }
    log("Open URL: " + safe, Level::debug);
    if (shouldAutoLoad) info_.shouldAutoLoadFiles = true;
    info_.hdrEnabled = Preference::boolValue(Preference::Key::enableHdrSupport);
    openMainWindow(*url, isNetwork);
}

// Forgets what was known of the last file, readies the window and the engine options, sets the
// state to loading and leaves the load itself to the next turn. It does not check for a stop still
// under way; open() and openNetworkMedia() do that before they call it.
void PlayerCore::openMainWindow(const MediaURL& url, bool isNetwork) {
    log("Opening " + Logger::privacySafeURL(url.absoluteString()) + " in main window",
        Level::debug);
    info_.setCurrentURL(url);
    info_.isNetworkResource = isNetwork;
    info_.audioTracks.clear();
    info_.subTracks.set({});
    info_.thumbnails.set({});
    info_.videoTracks.clear();
    info_.thumbnailsReady.set(false);
    info_.videoDuration.reset();
    info_.videoHeight.reset();
    info_.videoPosition.reset();
    info_.videoRemaining.reset();
    info_.videoWidth.reset();

    const bool browserHandoff = shell().hasPendingBrowserHandoff();
    if (isNetwork && !browserHandoff) {
        postToSelf([](PlayerCore& player) { shell().showLoadingScreen(player); });
    }
    mainWindow_->loadWindow();
    mainWindow_->setPendingShow(true);
    if (!shell().privacyGate().shouldKeepWelcomeWindowOpen()) initialWindow_->close();
    if (browserHandoff) mainWindow_->showWindow();

    // The request headers and the title have to be set before the posted block hands the URL to
    // the engine.
    applyHandoffContext(isNetwork);

    // A hand-off is loaded unpaused. Other files are loaded paused and started by
    // resumePlaybackAfterLoadIfNeeded once their figures are known.
    if (browserHandoff) {
        playback_->setFlag("pause", false, Level::debug);
    } else if (!playback_->getFlag("pause")) {
        log("Pausing playback before running load command", Level::debug);
        playback_->setFlag("pause", true, Level::debug);
    }
    playback_->setFlag("icc-profile-auto", false, Level::debug);
    info_.justOpenedFile = true;
    info_.setState(PlayerState::loading);

    // After the state and window are ready, on the next main-queue turn.
    postToSelf([url](PlayerCore& player) {
        // Stopped before the file was handed over (a quit closing every
        // player): the engine must not start it after the stop.
        if (player.info_.state() != PlayerState::loading) {
            player.log("Not loading a file whose open was stopped", Level::debug);
            return;
        }
        player.playback_->loadFile(url, Level::debug);
        if (Preference::boolValue(Preference::Key::autoRepeat)) player.setLoopMode(LoopMode::file);
    });
}

// Uses up the pending hand-off values: they are applied to this one open and then reset, so the
// next file does not go out with this page's headers or title.
void PlayerCore::applyHandoffContext(bool isNetwork) {
    auto& engine = playback_->engine();
    if (pendingHandoffReferer) {
        engine.applyWebHandoff(pendingHandoffReferer, pendingHandoffUserAgent);
        playback_->setString("referrer", *pendingHandoffReferer, Level::debug);
        // Only the scheme and host of the referer go into the header; its path and query stay out.
        if (const auto origin = originOf(*pendingHandoffReferer)) {
            playback_->setString("http-header-fields", "Origin: " + *origin, Level::debug);
            log("Computed and set Origin header", Level::debug);
        }
    } else {
        engine.clearWebHandoffContext();
        // Without a hand-off both options are set back to what the launch asked for, or emptied,
        // so headers of an earlier hand-off are not sent with this stream.
        if (isNetwork) {
            for (const char* name : {"referrer", "http-header-fields"}) {
                const auto kept = keptRequestProperties_.find(name);
                playback_->setString(name, kept == keptRequestProperties_.end() ? "" : kept->second,
                                     Level::debug);
            }
        }
    }
    if (pendingHandoffUserAgent) {
        playback_->setString("user-agent", *pendingHandoffUserAgent, Level::debug);
    }
    pendingHandoffReferer.reset();
    pendingHandoffUserAgent.reset();
    // A title the launch gave holds for every file it opens, unless the
    // browser names the page this one came from.
    const auto keptTitle = keptRequestProperties_.find("force-media-title");
    // Written even when empty, because the option would otherwise keep the title of the file
    // before. The title from the browser comes first, then the one from the launch, then none.
    playback_->setString(
        "force-media-title",
        pendingHandoffTitle.value_or(keptTitle == keptRequestProperties_.end() ? std::string()
                                                                               : keptTitle->second),
        Level::debug);
    pendingHandoffTitle.reset();
}

void PlayerCore::shareLaunchProperties(PlayerCore& other) const {
    // Sharing with itself would add to launchProperties_ while the loop below walks over it, which
    // invalidates the loop.
    if (&other == this) return;
    // Goes through them in the order they were given, so for a repeated name the last value wins
    // here as well.
    for (const auto& [name, value] : launchProperties_) {
        other.playback_->setString(name, value, Level::debug);
        // Remembered as well as set, so the other player can pass them on in turn and restore them
        // in applyHandoffContext.
        other.keepRequestProperty(name, value);
    }
}

// Every property goes into the list that is shared with other players. Only those the table marks
// as kept by opens are also stored by name, where a later value replaces an earlier one.
void PlayerCore::keepRequestProperty(const std::string& name, const std::string& value) {
    launchProperties_.emplace_back(name, value);
    if (const auto* row = PlaybackPropertyTable::lookup(name); row && row->keptByOpens) {
        keptRequestProperties_[name] = value;
    }
}

void PlayerCore::openURLString(const std::string& text) {
    auto parsed = url(text);
    if (!parsed) {
        // Only the length goes into the log, because the text itself can hold a private address or
        // a password.
        log("Cannot parse URL input characters=" +
                std::to_string(platform::text::graphemeCount(text)),
            Level::error);
        return;
    }
    parsed = MediaURLCredentials::takenOut(*parsed);
    // Checked here although openURL checks again, because standard input goes straight to the
    // window below and would otherwise pass neither the scheme filter nor the gate.
    if (withoutUnplayableSchemes({*parsed}).empty()) return;
    if (deferredForPrivacy({*parsed})) return;
    if (parsed->absoluteString().starts_with("stdin:")) {
        // Passed as not being a network resource, so no loading screen is shown for it.
        openMainWindow(*parsed, false);
        return;
    }
    openURL(*parsed, true);
}

// A lone dash means standard input and a leading slash a local path. Everything else is read as a
// URL after its blanks and non-ASCII letters are escaped, and the result is empty if that fails.
// Paths skip that step and go to fileURL as they are.
std::optional<MediaURL> PlayerCore::url(const std::string& fromOpenString) {
    const std::string text = PlatformFiles::compactOpenString(fromOpenString);
    if (text == "-") return MediaURL{"stdin:-"};
    if (text.starts_with("/")) return MediaURL{media_url::fileURL(text)};
    return urlFromString(percentEncodedBlanksAndNonASCII(text));
}

void PlayerCore::openNetworkMedia(const MediaURL& video, const std::optional<std::string>& audioURL,
                                  const std::optional<std::string>& referer,
                                  const std::optional<std::string>& userAgent,
                                  const std::optional<std::string>& subtitlePath,
                                  const std::optional<std::string>& title) {
    auto& gate = shell().privacyGate();
    const std::string safe = Logger::privacySafeURL(video.absoluteString());
    log("openNetworkMedia begin video=" + safe + " audio=" + Logger::privacySafeURL(audioURL) +
            " referer=" + Logger::privacySafeURL(referer) +
            " deferPrivacy=" + (gate.shouldDeferMediaOpen() ? "true" : "false") +
            " state=" + std::string(name(info_.state())),
        Level::debug);
    // The gate is handed the sound, headers, subtitle and title along with the video, so no part
    // of the hand-off is lost while it waits.
    if (gate.shouldDeferMediaOpen()) {
        Logger::log("[web] openNetworkMedia deferred for privacy onboarding: " + safe,
                    Level::warning);
        gate.enqueueNetworkHandoff(video.absoluteString(), audioURL, referer, userAgent,
                                   subtitlePath, title);
        shell().presentWelcomeForPrivacyIfNeeded();
        return;
    }
    // An empty text counts as not given, so it cannot later be taken for a referer, a stream or a
    // file name.
    const auto keep = [](const std::optional<std::string>& text) {
        return text && !text->empty() ? text : std::nullopt;
    };
    // Stored before the state is looked at. If a stop has to finish first, the values wait in
    // these members until openMainWindow and fileLoaded pick them up.
    pendingHandoffReferer = keep(referer);
    pendingHandoffUserAgent = keep(userAgent);
    playback_->engine().applyWebHandoff(pendingHandoffReferer, pendingHandoffUserAgent);
    pendingHandoffAudioURL_ = keep(audioURL);
    pendingHandoffSubtitlePath = keep(subtitlePath);
    pendingHandoffTitle = keep(title);
    info_.shouldAutoLoadFiles = false;
    // Decides by the state alone, without the file or network test of open(): an idle player opens
    // at once, a stopping one waits, and any other is stopped first.
    switch (info_.state()) {
        case PlayerState::stopping:
            pendingUrl = video;
            pendingAutoLoad = false;
            return;
        case PlayerState::idle:
            openMainWindow(video, true);
            return;
        default:
            log("Web handoff: stopping before opening " + safe, Level::debug);
            // As in open(), the URL has to be stored before stop(), so the idle report that
            // follows finds it.
            pendingUrl = video;
            pendingAutoLoad = false;
            stop();
    }
}

}  // namespace mirl

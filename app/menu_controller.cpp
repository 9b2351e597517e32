/*
 * Owns the main menu's items and keeps their titles, marks, enabled states and shortcuts in step
 * with the active player. Menus and items are found by outlet name, and each item's operand is
 * stored beside its QAction, so a trigger reads the operand and passes it to a player, window or
 * application command. bindMenuItems must run first, since the refresh code uses the items without
 * checking that they exist. Opening a menu refreshes it, and new key bindings rewrite shortcuts
 * and amounts. The isDisabled_ flag stops commands and refreshes while the menus are off.
 */
#include "app/menu_controller.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include "controls/player_controls_model.h"
#include "foundation/double_extensions.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/subtitle_encodings.h"
#include "foundation/url.h"
#include "network-media/stream_save_state.h"
#include "platform/dispatch/main_queue.h"
#include "player/player_core.h"
#include "preferences/preference.h"
#include "window/main_window_controller.h"
#include "window/media_protection_controller.h"
#include "window/osd_message_text.h"

namespace mirl {

namespace {

using Level = Logger::Level;
using TrackType = PlaybackTrack::TrackType;

// Each text serves as the item's title and as its represented value, and it is compared literally
// with the player's aspect to set the check mark. A different spelling, such as "2.4:1", would
// match nothing.
const std::vector<std::string> aspectList = {"4:3", "5:4",    "16:9",   "16:10", "1:1",
                                             "3:2", "2.21:1", "2.35:1", "2.39:1"};

QString text(const std::string& value) { return QString::fromStdString(value); }

// Looked up with the English meaning as the fallback.
std::string localized(const std::string& key, const std::string& english) {
    return Localization::string(key, english);
}

std::string formatted(const std::string& key, const std::string& english, double value) {
    return Localization::format(localized(key, english), {groupedStringUpTo6Decimals(value)});
}

// The text of a key equivalent as Qt names keys.
std::optional<QKeySequence> keySequence(const std::string& key, KeyModifierFlags modifiers) {
    // The modifiers are collected as bits and joined with the key code at the end. Command becomes
    // Meta and stays apart from control, which becomes Ctrl.
    int qtModifiers = 0;
    if (modifiers.contains(KeyModifierFlags::command)) qtModifiers |= Qt::META;
    if (modifiers.contains(KeyModifierFlags::control)) qtModifiers |= Qt::CTRL;
    if (modifiers.contains(KeyModifierFlags::option)) qtModifiers |= Qt::ALT;
    if (modifiers.contains(KeyModifierFlags::shift)) qtModifiers |= Qt::SHIFT;
    // Keys without a printable character, and some that have one, are looked up by their text. The
    // private-use characters from U+F700 on are the function-key codes of AppKit. The table is
    // built once, on the first call.
    static const std::map<std::string, int> special = {
        {"\uF700", Qt::Key_Up},    {"\uF701", Qt::Key_Down},    {"\uF702", Qt::Key_Left},
        {"\uF703", Qt::Key_Right}, {"\uF727", Qt::Key_Insert},  {"\uF729", Qt::Key_Home},
        {"\uF72B", Qt::Key_End},   {"\uF72C", Qt::Key_PageUp},  {"\uF72D", Qt::Key_PageDown},
        {"\uF738", Qt::Key_Print}, {"\x08", Qt::Key_Backspace}, {"\t", Qt::Key_Tab},
        {"\x7F", Qt::Key_Delete},  {" ", Qt::Key_Space},        {"\r", Qt::Key_Return},
        {"\x1B", Qt::Key_Escape},
    };
    int qtKey = 0;
    if (const auto found = special.find(key); found != special.end()) {
        qtKey = found->second;
    } else {
        const QString character = QString::fromStdString(key);
        // The size counts UTF-16 units, so longer key names and characters outside the basic plane
        // are refused as well as empty text. The caller then leaves the item without a shortcut.
        if (character.size() != 1) {
            // F1 to F12 are U+F704 to U+F70F.
            return std::nullopt;
        }
        const QChar c = character.front();
        if (c.unicode() >= 0xF704 && c.unicode() <= 0xF70F) {
            // Relies on Qt's function-key codes being consecutive: U+F708 is 4 past U+F704, so it
            // gives F1 + 4, which is F5.
            qtKey = Qt::Key_F1 + (c.unicode() - 0xF704);
        } else {
            // An upper-case letter is typed with Shift.
            if (c.isLetter() && c.isUpper()) qtModifiers |= Qt::SHIFT;
            // Qt's codes for letters are those of the capitals. So "s" gives S alone, while "S"
            // gives Shift+S through the line above.
            qtKey = c.toUpper().unicode();
        }
    }
    return QKeySequence(qtModifiers | qtKey);
}

// The window's side bar shows the quick settings on the tab.
bool showsQuickSettings(MainWindowController* window, MainWindowController::TabViewType tab) {
    // The null test comes first because a player need not have a window. The side bar also has to
    // show the settings and not another view.
    return window && window->sideBarStatus() == MainWindowController::SideBarViewType::settings &&
           window->quickSettingView() && window->quickSettingView()->currentTab() == tab;
}

}  // namespace

// The bar has no parent and serves as the container of all menus. The windows get bars of their
// own from makeMenuBar.
MenuController::MenuController(Application application) : app_(std::move(application)) {
    menuBar_ = new QMenuBar(nullptr);
}

// With no parent, nothing else deletes the bar. The menus are its children and go with it, along
// with the items they own.
MenuController::~MenuController() { delete menuBar_; }

// The player of the key window comes first, and PlayerCore's own notion of the active one is the
// fallback. Commands ask again at each trigger, so they follow the window in front.
PlayerCore& MenuController::activePlayer() const {
    if (app_.keyPlayer) {
        if (PlayerCore* player = app_.keyPlayer()) return *player;
    }
    return PlayerCore::active();
}

// Makes a menu in the bar, or a submenu when a parent is given, and registers it under its outlet
// name. A name used twice would replace the earlier entry.
QMenu* MenuController::addMenu(const std::string& outlet, const std::string& title, QMenu* parent) {
    QMenu* menu = parent ? parent->addMenu(text(title)) : menuBar_->addMenu(text(title));
    menus_[outlet] = menu;
    // aboutToShow comes before the menu is drawn, so the refresh is done by the time the user sees
    // it.
    QObject::connect(menu, &QMenu::aboutToShow, this, [this, menu] { menuWillOpen(menu); });
    return menu;
}

// Registers the item under its outlet name, by which actions are bound later, and gives it an
// operand with the tag and no represented value. applyAssignment can fill in that value.
QAction* MenuController::addItem(QMenu* menu, const std::string& outlet, const std::string& title,
                                 int tag, const std::string& shortcut) {
    QAction* action = menu->addAction(text(title));
    items_[outlet] = action;
    operands_[action] = MenuOperand{tag, {}};
    if (!shortcut.empty()) action->setShortcut(QKeySequence(text(shortcut)));
    return action;
}

// An unknown name gives null. The functions that bind actions rely on this and skip such an item.
QAction* MenuController::item(const std::string& outlet) const {
    const auto found = items_.find(outlet);
    return found == items_.end() ? nullptr : found->second;
}

QMenu* MenuController::menu(const std::string& outlet) const {
    const auto found = menus_.find(outlet);
    return found == menus_.end() ? nullptr : found->second;
}

// Gives null for actions that were never registered, such as separators. The pointer leads into
// operands_, so it must not be kept beyond the life of that entry.
const MenuOperand* MenuController::operand(const QAction* action) const {
    const auto found = operands_.find(action);
    return found == operands_.end() ? nullptr : &found->second;
}

std::vector<QAction*> MenuController::otherKeyBindingItems() const {
    std::vector<QAction*> result;
    // Until the menus are built there is no such submenu, and the list stays empty.
    if (QMenu* other = menu("otherKeyBindingsMenu")) {
        for (QAction* action : other->actions()) result.push_back(action);
    }
    return result;
}

// Connects an item to a command. The operand is looked up when the item is triggered, not when it
// is connected, so an amount changed by new key bindings takes effect without connecting again.
void MenuController::onTrigger(QAction* action, std::function<void(const MenuOperand&)> run) {
    QObject::connect(action, &QAction::triggered, this, [this, action, run = std::move(run)] {
        if (isDisabled_) return;
        const MenuOperand* found = operand(action);
        // The conditional makes a copy of the operand. A command that leads to a rebuild of the
        // menus therefore still holds a valid one.
        run(found ? *found : MenuOperand{});
    });
}

// Picks the player at the moment of the command and builds a short-lived handler around it. No
// player is stored between commands, so none can go stale here.
void MenuController::perform(const MenuOperand& operand, const Handler& handler) {
    PlayerCore& player = activePlayer();
    MainMenuActionHandler actions(player, app_.prompts);
    handler(actions, operand);
}

void MenuController::setPlayerAction(const std::string& outlet, Handler handler) {
    QAction* action = item(outlet);
    if (!action) return;
    // Kept by name as well, so that a copy of the item in the submenu of extra key bindings can
    // run the same handler with its own amount.
    playerActions_[outlet] = handler;
    onTrigger(action, [this, handler](const MenuOperand& operand) { perform(operand, handler); });
}

// For commands of the window and not of the player. They are not entered in playerActions_, so a
// copy among the extra key bindings triggers the original item instead.
void MenuController::setWindowAction(const std::string& outlet, WindowHandler handler) {
    QAction* action = item(outlet);
    if (!action) return;
    onTrigger(action, [this, handler](const MenuOperand& operand) {
        PlayerCore& player = activePlayer();
        // With no lookup function, or a player without a window, the command does nothing.
        if (MainWindowController* window = app_.windowOf ? app_.windowOf(player) : nullptr)
            handler(*window, operand);
    });
}

// For commands that need neither player nor operand. An unset function leaves the item in place
// but without effect.
void MenuController::setAppAction(const std::string& outlet, std::function<void()> run) {
    QAction* action = item(outlet);
    if (!action) return;
    onTrigger(action, [run](const MenuOperand&) {
        if (run) run();
    });
}

// Fills a menu with checkable items that share one handler and differ in their represented value.
// The check function is kept for the menu and is asked about each item when the menu opens.
void MenuController::bind(QMenu* menu, const std::vector<std::string>& titles,
                          const std::vector<std::any>& objects, Handler handler,
                          std::function<bool(const MenuOperand&)> checkState) {
    // Titles and objects are paired by index, so unequal counts would give items the wrong value
    // or read past the end. The menu then stays unfilled. An empty object list is allowed.
    if (!objects.empty() && objects.size() != titles.size()) {
        Logger::log("different object count when binding menu", Level::error);
        return;
    }
    for (std::size_t i = 0; i < titles.size(); ++i) {
        QAction* action = menu->addAction(text(titles[i]));
        action->setCheckable(true);
        // Without objects the title itself becomes the represented value, as a std::string.
        operands_[action] = MenuOperand{0, objects.empty() ? std::any(titles[i]) : objects[i]};
        onTrigger(action,
                  [this, handler](const MenuOperand& operand) { perform(operand, handler); });
    }
    menuBindingList_[menu] = std::move(checkState);
}

// Creates the menus and items first and connects the commands afterwards. The order is needed
// because binding looks items up by name and silently skips those that do not exist yet.
void MenuController::bindMenuItems() {
    using namespace menu_tag;
    // The application menu.
    QMenu* appMenu = addMenu("applicationMenu", "MirlPlay");
    addItem(appMenu, "about", "About MirlPlay");
    addItem(appMenu, "preferences", "Settings…", 0, "Ctrl+,");
    appMenu->addSeparator();
    QAction* privacy = addItem(appMenu, "incognitoMode", "Privacy Mode");
    // The mark is set when the application menu opens, from the preference.
    privacy->setCheckable(true);
    addItem(appMenu, "privacyCenter", "Privacy Center…");
    addItem(appMenu, "history", "Playback History…", 0, "Ctrl+Y");
    appMenu->addSeparator();
    addItem(appMenu, "quit", "Quit MirlPlay", 0, "Ctrl+Q");

    QMenu* file = addMenu("fileMenu", "File");
    // The tag after the title becomes part of the operand. Items without one get tag 0.
    addItem(file, "open", "Open…", Open::thisWindow, "Ctrl+O");
    addItem(file, "openAlternative", "Open in New Window…", Open::newWindow, "Ctrl+Alt+O");
    addItem(file, "openURL", "Open URL…", Open::thisWindow, "Ctrl+Shift+O");
    addItem(file, "openURLAlternative", "Open URL in New Window…", Open::newWindow,
            "Ctrl+Alt+Shift+O");
    addMenu("recentMenu", "Open Recent", file);
    menus_["newWindowSeparator"] = nullptr;
    file->addSeparator();
    addItem(file, "newWindow", "New Window", 0, "Ctrl+N");
    file->addSeparator();
    addItem(file, "showCurrentFileInFinder", "Show in File Manager");
    addItem(file, "deleteCurrentFile", "Move to Trash");
    file->addSeparator();
    addItem(file, "protectCurrentMedia", "Encrypt Current Video…");
    addItem(file, "restoreCurrentMedia", "Restore Video…");
    addItem(file, "saveStream", "Save Video…");

    QMenu* playback = addMenu("playbackMenu", "Playback");
    // This title is only the first one. Items whose wording depends on the player are renamed when
    // their menu opens.
    addItem(playback, "pause", localized("menu.pause", "Pause"));
    addItem(playback, "stop", "Stop");
    playback->addSeparator();
    // Forward and backward share a handler and differ in their tag. The 5s is the wording before
    // key bindings arrive, and applyAssignment can replace both title and amount.
    addItem(playback, "forward", "Step Forward 5s", Step::forward);
    addItem(playback, "backward", "Step Backward 5s", Step::backward);
    addItem(playback, "nextFrame", "Next Frame", Step::forward);
    addItem(playback, "previousFrame", "Previous Frame", Step::backward);
    addItem(playback, "jumpToBegin", "Jump to Beginning");
    addItem(playback, "jumpTo", "Jump to…");
    playback->addSeparator();
    // The indicators only show a value, so they are off from the start. enableAllMenus has to
    // switch them off again after it has switched everything on.
    addItem(playback, "speedIndicator", "Speed: 1")->setEnabled(false);
    addItem(playback, "speedUp", "Speed Up", Speed::change);
    addItem(playback, "speedUpSlightly", "Speed Up Slightly", Speed::change);
    addItem(playback, "speedDown", "Speed Down", Speed::change);
    addItem(playback, "speedDownSlightly", "Speed Down Slightly", Speed::change);
    addItem(playback, "speedReset", "Normal Speed", Speed::reset);
    playback->addSeparator();
    addItem(playback, "abLoop", "A-B Loop")->setCheckable(true);
    addItem(playback, "fileLoop", "Loop File")->setCheckable(true);
    playback->addSeparator();
    // Empty for now. updateKeyEquivalentsFrom fills it with the bindings that found no place on
    // the items above.
    addMenu("otherKeyBindingsMenu", "Other Key Bindings", playback);

    QMenu* video = addMenu("videoMenu", "Video");
    addItem(video, "quickSettingsVideo", localized("menu.video", "Show Video Panel"));
    video->addSeparator();
    addItem(video, "halfSize", "Half Size", WindowSize::half);
    addItem(video, "normalSize", "Normal Size", WindowSize::normal);
    addItem(video, "normalSizeRetina", "Normal Size (Pixels)", WindowSize::normalInPixels);
    addItem(video, "doubleSize", "Double Size", WindowSize::doubleSize);
    addItem(video, "biggerSize", "Bigger", WindowSize::bigger);
    addItem(video, "smallerSize", "Smaller", WindowSize::smaller);
    addItem(video, "fitToScreen", "Fit to Screen", WindowSize::fitToScreen);
    video->addSeparator();
    addItem(video, "fullScreen", localized("menu.fullscreen", "Fullscreen"));
    addItem(video, "alwaysOnTop", "Always on Top")->setCheckable(true);
    addMenu("aspectMenu", "Aspect Ratio", video);

    QMenu* audio = addMenu("audioMenu", "Audio");
    addItem(audio, "quickSettingsAudio", localized("menu.audio", "Show Audio Panel"));
    // The tag tells menuCycleTrack which kind of track to move on, as the subtitle item shares
    // that handler.
    addItem(audio, "cycleAudioTracks", "Next Audio Track", CycleTrack::audio);
    addMenu("audioTrackMenu", "Audio Track", audio);
    addItem(audio, "loadExternalAudio", "Load External Audio File…");
    audio->addSeparator();
    addItem(audio, "volumeIndicator", "Volume:")->setEnabled(false);
    // The volume and delay items carry no tag. What sets them apart is the represented amount that
    // a key binding gives them.
    addItem(audio, "increaseVolume", "Volume Up");
    addItem(audio, "increaseVolumeSlightly", "Volume Up Slightly");
    addItem(audio, "decreaseVolume", "Volume Down");
    addItem(audio, "decreaseVolumeSlightly", "Volume Down Slightly");
    addItem(audio, "mute", "Mute")->setCheckable(true);
    audio->addSeparator();
    addItem(audio, "audioDelayIndicator", "Audio Delay:")->setEnabled(false);
    addItem(audio, "increaseAudioDelay", "Audio Delay +0.5s");
    addItem(audio, "increaseAudioDelaySlightly", "Audio Delay +0.1s");
    addItem(audio, "decreaseAudioDelay", "Audio Delay -0.5s");
    addItem(audio, "decreaseAudioDelaySlightly", "Audio Delay -0.1s");
    addItem(audio, "resetAudioDelay", "Reset Audio Delay");
    audio->addSeparator();
    addMenu("audioDeviceMenu", "Audio Device", audio);

    QMenu* sub = addMenu("subMenu", "Subtitles");
    addItem(sub, "quickSettingsSub", localized("menu.subtitles", "Show Subtitles Panel"));
    addItem(sub, "hideSubtitles", localized("menu.sub_hide", "Hide Subtitles"));
    addItem(sub, "hideSecondSubtitles", localized("menu.sub_second_hide", "Hide Second Subtitles"));
    addItem(sub, "cycleSubtitles", "Next Subtitle Track", CycleTrack::subtitles);
    addMenu("subTrackMenu", "Subtitle Track", sub);
    addMenu("secondSubTrackMenu", "Second Subtitle Track", sub);
    addItem(sub, "loadExternalSub", "Load External Subtitle…");
    addItem(sub, "toggleLiveCaptionsMenuItem", "Live Captions");
    sub->addSeparator();
    addItem(sub, "increaseTextSize", "Bigger Text", TextSize::bigger);
    addItem(sub, "decreaseTextSize", "Smaller Text", TextSize::smaller);
    addItem(sub, "resetTextSize", "Reset Text Size", TextSize::reset);
    sub->addSeparator();
    addItem(sub, "subDelayIndicator", "Subtitle Delay:")->setEnabled(false);
    addItem(sub, "increaseSubDelay", "Subtitle Delay +0.5s");
    addItem(sub, "increaseSubDelaySlightly", "Subtitle Delay +0.1s");
    addItem(sub, "decreaseSubDelay", "Subtitle Delay -0.5s");
    addItem(sub, "decreaseSubDelaySlightly", "Subtitle Delay -0.1s");
    addItem(sub, "resetSubDelay", "Reset Subtitle Delay");
    sub->addSeparator();
    addMenu("encodingMenu", "Encoding", sub);
    addItem(sub, "subFont", "Font…");

    QMenu* help = addMenu("helpMenu", "Help");
    addItem(help, "highlights", localized("guide.highlights", "Highlights") + "…");
    help->addSeparator();
    addItem(help, "help", "MirlPlay Help");
    addItem(help, "github", "Source Code");
    addItem(help, "website", "MirlPlay Website");
    help->addSeparator();
    // An item of its own: Qt menus have no alternate item that a held
    // modifier key reveals.
    addItem(help, "debugDump", "Dump Debug Info");

    // The four titles are saved while they are in their first state, because updateOpenMenuItems
    // exchanges them between the items and needs the originals each time.
    stringForOpen_ = item("open")->text().toStdString();
    stringForOpenAlternative_ = item("openAlternative")->text().toStdString();
    stringForOpenURL_ = item("openURL")->text().toStdString();
    stringForOpenURLAlternative_ = item("openURLAlternative")->text().toStdString();
    // Without "enableCmdN" the new-window item has no shortcut.
    if (!Preference::boolValue(Preference::Key::enableCmdN)) item("newWindow")->setShortcut({});

    // setAppAction takes the function by value, so the commands have to be in app_ before this
    // runs. Changing app_ afterwards would not reach these items.
    setAppAction("about", app_.showAbout);
    setAppAction("preferences", app_.showPreferences);
    setAppAction("incognitoMode", app_.toggleIncognitoMode);
    setAppAction("privacyCenter", app_.showPrivacyCenter);
    setAppAction("history", app_.showHistory);
    setAppAction("quit", app_.quit);
    // The flag belongs to the item and stays the same when updateOpenMenuItems swaps the titles:
    // this item passes false and the alternative one passes true.
    setAppAction("open", [this] {
        if (app_.openFile) app_.openFile(false);
    });
    setAppAction("openAlternative", [this] {
        if (app_.openFile) app_.openFile(true);
    });
    setAppAction("openURL", [this] {
        if (app_.openURL) app_.openURL(false);
    });
    setAppAction("openURLAlternative", [this] {
        if (app_.openURL) app_.openURL(true);
    });
    setAppAction("newWindow", app_.newWindow);
    // Hides an item whose command was not supplied, instead of showing one that does nothing. A
    // std::function converts to true when it holds a target.
    const auto shownWhenGiven = [this](const char* outlet, const std::function<void()>& command) {
        setAppAction(outlet, command);
        item(outlet)->setVisible(bool(command));
    };
    shownWhenGiven("highlights", app_.showHighlights);
    // The three links share one command, so they are shown or hidden together.
    for (const char* link : {"help", "github", "website"}) shownWhenGiven(link, app_.openWebsite);
    shownWhenGiven("debugDump", app_.dumpDebugInfo);

    using H = MainMenuActionHandler;
    // Turns a method without parameters into the common handler form by dropping the operand. The
    // counterpart below passes the operand on, and both keep the member pointer by value.
    const auto plain = [](void (H::*method)()) {
        return [method](H& handler, const MenuOperand&) { (handler.*method)(); };
    };
    const auto withOperand = [](void (H::*method)(const MenuOperand&)) {
        return [method](H& handler, const MenuOperand& operand) { (handler.*method)(operand); };
    };
    setPlayerAction("showCurrentFileInFinder", plain(&H::menuShowCurrentFileInFinder));
    // This method takes a bool, which neither adapter provides, so it has a lambda of its own.
    // False is the soft kind of removal that the item's title names.
    setPlayerAction("deleteCurrentFile",
                    [](H& handler, const MenuOperand&) { handler.menuDeleteCurrentFile(false); });
    setPlayerAction("pause", plain(&H::menuTogglePause));
    setPlayerAction("stop", plain(&H::menuStop));
    // One method serves both directions, because the operand carries the tag given to addItem.
    for (const char* outlet : {"forward", "backward"})
        setPlayerAction(outlet, withOperand(&H::menuStep));
    for (const char* outlet : {"nextFrame", "previousFrame"})
        setPlayerAction(outlet, withOperand(&H::menuStepFrame));
    setPlayerAction("jumpToBegin", plain(&H::menuJumpToBegin));
    setPlayerAction("jumpTo", plain(&H::menuJumpTo));
    for (const char* outlet :
         {"speedUp", "speedDown", "speedUpSlightly", "speedDownSlightly", "speedReset"})
        setPlayerAction(outlet, withOperand(&H::menuChangeSpeed));
    setPlayerAction("abLoop", plain(&H::menuABLoop));
    setPlayerAction("fileLoop", plain(&H::menuFileLoop));
    setPlayerAction("cycleAudioTracks", withOperand(&H::menuCycleTrack));
    setPlayerAction("cycleSubtitles", withOperand(&H::menuCycleTrack));
    setPlayerAction("loadExternalAudio", plain(&H::menuLoadExternalAudio));
    for (const char* outlet :
         {"increaseVolume", "decreaseVolume", "increaseVolumeSlightly", "decreaseVolumeSlightly"})
        setPlayerAction(outlet, withOperand(&H::menuChangeVolume));
    setPlayerAction("mute", plain(&H::menuToggleMute));
    for (const char* outlet : {"increaseAudioDelay", "decreaseAudioDelay",
                               "increaseAudioDelaySlightly", "decreaseAudioDelaySlightly"})
        setPlayerAction(outlet, withOperand(&H::menuChangeAudioDelay));
    setPlayerAction("resetAudioDelay", plain(&H::menuResetAudioDelay));
    setPlayerAction("loadExternalSub", plain(&H::menuLoadExternalSub));
    setPlayerAction("toggleLiveCaptionsMenuItem", plain(&H::menuToggleLiveCaptions));
    setPlayerAction("hideSubtitles", plain(&H::menuToggleSubVisibility));
    setPlayerAction("hideSecondSubtitles", plain(&H::menuToggleSecondSubVisibility));
    for (const char* outlet : {"increaseTextSize", "decreaseTextSize", "resetTextSize"})
        setPlayerAction(outlet, withOperand(&H::menuChangeSubScale));
    for (const char* outlet : {"increaseSubDelay", "decreaseSubDelay", "increaseSubDelaySlightly",
                               "decreaseSubDelaySlightly"})
        setPlayerAction(outlet, withOperand(&H::menuChangeSubDelay));
    setPlayerAction("resetSubDelay", plain(&H::menuResetSubDelay));
    setPlayerAction("subFont", plain(&H::menuSubFont));

    using W = MainWindowController;
    // These commands need the player's window, so they go through setWindowAction and do nothing
    // when there is none.
    setWindowAction("quickSettingsVideo", [](W& window, const MenuOperand&) {
        window.showSettingsSidebar(W::TabViewType::video);
    });
    setWindowAction("quickSettingsAudio", [](W& window, const MenuOperand&) {
        window.showSettingsSidebar(W::TabViewType::audio);
    });
    setWindowAction("quickSettingsSub", [](W& window, const MenuOperand&) {
        window.showSettingsSidebar(W::TabViewType::sub);
    });
    for (const char* outlet : {"halfSize", "normalSize", "normalSizeRetina", "doubleSize",
                               "fitToScreen", "biggerSize", "smallerSize"})
        setWindowAction(outlet, [](W& window, const MenuOperand& operand) {
            // The tag is turned back into the enumeration it came from, so these items must be
            // created with WindowSize tags. An item with the default tag 0 would be read as
            // whatever size has that value.
            window.menuChangeWindowSize(static_cast<menu_tag::WindowSize>(operand.tag));
        });
    setWindowAction("protectCurrentMedia", [](W& window, const MenuOperand&) {
        window.mediaProtection().startCurrentMediaProtection();
    });
    setWindowAction("restoreCurrentMedia", [](W& window, const MenuOperand&) {
        window.mediaProtection().startCurrentMediaRestoration();
    });
    setWindowAction("saveStream", [](W& window, const MenuOperand&) { window.toggleStreamSave(); });
    setWindowAction("fullScreen",
                    [](W& window, const MenuOperand&) { window.toggleWindowFullScreen(); });
    setWindowAction("alwaysOnTop", [](W& window, const MenuOperand&) {
        // The new state is the opposite of the window's present one and not of the item's check
        // mark, which is refreshed only when the video menu opens.
        window.setWindowFloatingOnTop(!window.isOntop(), true);
    });

    // The aspect submenu: "Default" and the list.
    std::vector<std::string> aspectTitles = {localized("quicksetting.item_default", "Default")};
    // The title is translated but the value is not, so the comparison with the player's aspect
    // works in any language. It is a std::string on purpose: a plain literal would be stored as
    // const char* and the cast below would fail.
    std::vector<std::any> aspectObjects = {std::string("Default")};
    for (const auto& aspect : aspectList) {
        aspectTitles.push_back(aspect);
        aspectObjects.push_back(aspect);
    }
    bind(menu("aspectMenu"), aspectTitles, aspectObjects, withOperand(&H::menuChangeAspect),
         [this](const MenuOperand& operand) {
             // The pointer form of any_cast gives null for a value of another type instead of
             // throwing, and the item is then left unmarked.
             const auto* aspect = std::any_cast<std::string>(&operand.represented);
             return aspect && *aspect == activePlayer().info().unsureAspect;
         });
    // Titles and codes are built in the same loop, which keeps the two lists equal in length as
    // bind requires.
    std::vector<std::string> encodingTitles;
    std::vector<std::any> encodingCodes;
    for (const auto& encoding : subtitleEncodings()) {
        encodingTitles.push_back(encoding.title);
        encodingCodes.push_back(encoding.codePage);
    }
    bind(menu("encodingMenu"), encodingTitles, encodingCodes, withOperand(&H::menuSetSubEncoding),
         [this](const MenuOperand& operand) {
             const auto* code = std::any_cast<std::string>(&operand.represented);
             const auto& current = activePlayer().info().subEncoding;
             // Reads as two cases. An item with a code is marked when the player has an encoding
             // and it equals that code. An item whose value is not a string is marked when no
             // encoding is set.
             return code ? current && *current == *code : !current;
         });
    QMenu* encodings = menu("encodingMenu");
    // Separates the first entry from the rest by inserting before index 1. A list of one entry
    // gets no separator. The separator has no operand, so the marking code passes over it.
    if (encodings->actions().size() > 1) encodings->insertSeparator(encodings->actions().at(1));
    // Refreshed from the open (privacy) state whenever a menu opens.
    updateEnabledState();
}

// Adds the menu items to a window as actions, which lets their shortcuts act while that window is
// active, even with the menus closed.
void MenuController::attachTo(QWidget* window) {
    // A window is shown many times in its life, and this check makes the repeated calls harmless.
    for (const auto& attached : attached_) {
        if (attached == window) return;
    }
    // Entries of destroyed windows have turned null and are dropped here, so the list does not
    // grow with each window opened.
    std::erase_if(attached_, [](const QPointer<QWidget>& widget) { return widget.isNull(); });
    attached_.emplace_back(window);
    // This goes one level deep: of a nested submenu it adds the entry and not the contents. That
    // is why the extra key bindings are added separately below.
    for (QAction* action : menuBar_->actions()) {
        if (QMenu* submenu = action->menu()) window->addActions(submenu->actions());
    }
    window->addActions(menu("playbackMenu")->actions());
    if (QMenu* other = menu("otherKeyBindingsMenu")) window->addActions(other->actions());
}

// A welcome window has no player of its own, so it gets the items of three menus and no playback
// shortcuts. It is not entered in attached_, the list through which new copies of extra bindings
// are handed out.
void MenuController::attachCommandsTo(QWidget* window) {
    for (const char* name : {"applicationMenu", "fileMenu", "helpMenu"}) {
        if (QMenu* commands = menu(name)) window->addActions(commands->actions());
    }
}

// The new bar belongs to the window but holds the same actions as the hidden bar, so the menus
// behind them exist once and are refreshed once for all windows.
QMenuBar* MenuController::makeMenuBar(QWidget& window) {
    auto* bar = new QMenuBar(&window);
    bar->addActions(menuBar_->actions());
    return bar;
}

// MARK: - Refresh

void MenuController::menuWillOpen(QMenu* opening) {
    // A refresh would switch some items by the player's state, so it is skipped while the menus
    // are off.
    if (isDisabled_) return;
    if (opening == menu("fileMenu")) {
        updateOpenMenuItems();
    } else if (opening == menu("recentMenu")) {
        updateRecentMenu();
    } else if (opening == menu("playbackMenu")) {
        updatePlaybackMenu();
    } else if (opening == menu("videoMenu")) {
        updateVideoMenu();
    } else if (opening == menu("audioMenu")) {
        updateAudioMenu();
    } else if (opening == menu("audioTrackMenu")) {
        // The track lists are rebuilt at each opening, since the tracks change with the file.
        updateTracks(opening, TrackType::audio);
    } else if (opening == menu("audioDeviceMenu")) {
        updateAudioDevice();
    } else if (opening == menu("subMenu")) {
        updateSubMenu();
    } else if (opening == menu("subTrackMenu")) {
        updateTracks(opening, TrackType::sub);
    } else if (opening == menu("secondSubTrackMenu")) {
        updateTracks(opening, TrackType::secondSub);
    } else if (opening == menu("applicationMenu")) {
        // The preference can be changed elsewhere, so the mark is read from it and not left to the
        // toggling of the click.
        item("incognitoMode")->setChecked(Preference::boolValue(Preference::Key::incognitoMode));
    }
    // Handles the menus filled by bind. Their items are not in an exclusive group, so each mark is
    // set or cleared here, one by one.
    if (const auto found = menuBindingList_.find(opening); found != menuBindingList_.end()) {
        for (QAction* action : opening->actions()) {
            if (const MenuOperand* operand = this->operand(action))
                action->setChecked(found->second(*operand));
        }
    }
    // Runs for whichever menu opened, because the items it switches also have shortcuts and should
    // not wait for the file menu.
    updateEnabledState();
}

// Switches the items that depend on the current media. Each condition includes isDisabled_, so a
// call while the menus are off cannot turn an item on.
void MenuController::updateEnabledState() {
    // Only a local file can be shown or moved to the trash.
    PlayerCore& player = activePlayer();
    MainMenuActionHandler handler(player, app_.prompts);
    const bool local = handler.hasCurrentLocalFile();
    item("showCurrentFileInFinder")->setEnabled(!isDisabled_ && local);
    item("deleteCurrentFile")->setEnabled(!isDisabled_ && local);
    // A protection or restoration already under way takes no second one.
    MainWindowController* window = app_.windowOf ? app_.windowOf(player) : nullptr;
    // Both jobs need a window with a control bar and no operation in progress. The window test
    // comes first and guards the calls after it.
    const bool idleJobs = window && window->controlBar() &&
                          !window->mediaProtection().isJobRunning() &&
                          !window->mediaProtection().operationKind();
    item("protectCurrentMedia")
        ->setEnabled(!isDisabled_ && idleJobs && player.canProtectCurrentMedia());
    item("restoreCurrentMedia")
        ->setEnabled(!isDisabled_ && idleJobs && player.canRestoreCurrentMedia());
    // Saving a stream does not depend on the protection jobs. Any state other than unavailable
    // leaves the item on, so that it can also act on a save in progress.
    item("saveStream")
        ->setEnabled(!isDisabled_ && window && window->controlBar() &&
                     window->controlBar()->model().saveState().kind() !=
                         StreamSaveState::Kind::unavailable);
}

// Names the two open commands by what they will do. With all players idle both items of a pair
// read "Open…". With a busy player they read "Open…" and "Open in New Window…", and the preference
// for new windows exchanges the two.
void MenuController::updateOpenMenuItems() {
    const bool busy = !PlayerCore::nonIdle().empty();
    // The preference matters only while some player is busy, because an idle one can take the file
    // without a second window.
    const bool swap = busy && Preference::boolValue(Preference::Key::alwaysOpenInNewWindow);
    item("open")->setText(text(swap ? stringForOpenAlternative_ : stringForOpen_));
    item("openAlternative")
        ->setText(text(!busy  ? stringForOpen_
                       : swap ? stringForOpen_
                              : stringForOpenAlternative_));
    item("openURL")->setText(text(swap ? stringForOpenURLAlternative_ : stringForOpenURL_));
    item("openURLAlternative")
        ->setText(text(!busy  ? stringForOpenURL_
                       : swap ? stringForOpenURL_
                              : stringForOpenURLAlternative_));
}

// Rebuilds the submenu from the list as it is now. Clearing deletes the earlier entries and their
// connections, because the menu owns them.
void MenuController::updateRecentMenu() {
    QMenu* recent = menu("recentMenu");
    recent->clear();
    const auto urls = app_.recentDocuments ? app_.recentDocuments() : std::vector<std::string>{};
    for (const auto& url : urls) {
        const auto parsed = URL::parse(url);
        const std::string title = parsed && parsed->isFileURL() ? parsed->lastPathComponent() : url;
        QAction* action = recent->addAction(text(title));
        // The URL is captured by value, as the list it comes from is gone when the entry is
        // clicked.
        QObject::connect(action, &QAction::triggered, this, [this, url] {
            if (app_.openRecentDocument) app_.openRecentDocument(url);
        });
    }
    recent->addSeparator();
    QAction* clear = recent->addAction("Clear Menu");
    // With no entries the command stays visible but is off.
    clear->setEnabled(!urls.empty());
    QObject::connect(clear, &QAction::triggered, this, [this] {
        if (app_.clearRecentDocuments) app_.clearRecentDocuments();
    });
}

void MenuController::updatePlaybackMenu() {
    PlayerCore& player = activePlayer();
    // The title names what a click will do. It reads "Resume" only in the paused state, and
    // "Pause" in the others.
    item("pause")->setText(text(player.info().state() == PlayerState::paused
                                    ? localized("menu.resume", "Resume")
                                    : localized("menu.pause", "Pause")));
    item("abLoop")->setChecked(player.isABLoopActive());
    item("fileLoop")->setChecked(player.getLoopMode() == PlayerCore::LoopMode::file);
    // The number is put into the text again at each opening: a speed of 2 gives "Speed: 2".
    item("speedIndicator")
        ->setText(text(formatted("menu.speed", "Speed: %@", player.info().playSpeed)));
}

void MenuController::updateVideoMenu() {
    PlayerCore& player = activePlayer();
    // The window may be null. The panel then counts as hidden, the window as neither on top nor
    // full screen, and the titles fall back to their first wording.
    MainWindowController* window = app_.windowOf ? app_.windowOf(player) : nullptr;
    const bool videoPanel = showsQuickSettings(window, MainWindowController::TabViewType::video);
    item("quickSettingsVideo")
        ->setText(text(videoPanel ? localized("menu.hide_video", "Hide Video Panel")
                                  : localized("menu.video", "Show Video Panel")));
    item("alwaysOnTop")->setChecked(window && window->isOntop());
    item("fullScreen")
        ->setText(text(window && window->isFullScreen()
                           ? localized("menu.exit_fullscreen", "Exit Fullscreen")
                           : localized("menu.fullscreen", "Fullscreen")));
}

void MenuController::updateAudioMenu() {
    PlayerCore& player = activePlayer();
    MainWindowController* window = app_.windowOf ? app_.windowOf(player) : nullptr;
    const bool audioPanel = showsQuickSettings(window, MainWindowController::TabViewType::audio);
    item("quickSettingsAudio")
        ->setText(text(audioPanel ? localized("menu.hide_audio", "Hide Audio Panel")
                                  : localized("menu.audio", "Show Audio Panel")));
    const PlaybackInfo& info = player.info();
    item("mute")->setChecked(info.isMuted);
    // The muted state selects the whole sentence and not an added word, so translations can place
    // the number freely. The volume is shown in both.
    const std::string format = info.isMuted ? localized("menu.volume_muted", "Volume: %@ (Muted)")
                                            : localized("menu.volume", "Volume: %@");
    item("volumeIndicator")
        ->setText(text(Localization::format(format, {OSDMessageText::volumeText(info.volume)})));
    item("audioDelayIndicator")
        ->setText(text(formatted("menu.audio_delay", "Audio Delay: %@s", info.audioDelay)));
}

void MenuController::updateSubMenu() {
    PlayerCore& player = activePlayer();
    MainWindowController* window = app_.windowOf ? app_.windowOf(player) : nullptr;
    const bool subPanel = showsQuickSettings(window, MainWindowController::TabViewType::sub);
    item("quickSettingsSub")
        ->setText(text(subPanel ? localized("menu.hide_subtitles", "Hide Subtitles Panel")
                                : localized("menu.subtitles", "Show Subtitles Panel")));
    const PlaybackInfo& info = player.info();
    // The title is the opposite of the state: visible subtitles offer to hide them, hidden ones to
    // show them.
    item("hideSubtitles")
        ->setText(text(info.isSubVisible ? localized("menu.sub_hide", "Hide Subtitles")
                                         : localized("menu.sub_show", "Show Subtitles")));
    item("hideSecondSubtitles")
        ->setText(text(info.isSecondSubVisible
                           ? localized("menu.sub_second_hide", "Hide Second Subtitles")
                           : localized("menu.sub_second_show", "Show Second Subtitles")));
    item("subDelayIndicator")
        ->setText(text(formatted("menu.sub_delay", "Subtitle Delay: %@s", info.subDelay)));
    // With no encoding set, the entry whose code is "auto" is the one looked for.
    const std::string current = info.subEncoding.value_or("auto");
    for (QAction* action : menu("encodingMenu")->actions()) {
        const MenuOperand* operand = this->operand(action);
        // The separator has no operand and other entries may hold no string. Both end as null and
        // are passed over.
        const auto* code = operand ? std::any_cast<std::string>(&operand->represented) : nullptr;
        if (code && *code == current) action->setChecked(true);
    }
}

// Rebuilds one track submenu. It serves audio, subtitle and second subtitle tracks, and the type
// travels in each item's value so that menuChangeTrack knows which slot to change.
void MenuController::updateTracks(QMenu* submenu, TrackType type) {
    // The operands go first, while the pointers that serve as keys are still valid. After clear a
    // new action could get an old address and find a stale entry there.
    for (QAction* action : submenu->actions()) operands_.erase(action);
    submenu->clear();
    PlayerCore& player = activePlayer();
    // The id can be missing, and then nothing is marked, not even the entry for no track.
    const auto selected = player.info().trackId(type);
    const Handler handler = [](MainMenuActionHandler& actions, const MenuOperand& operand) {
        actions.menuChangeTrack(operand);
    };
    // Makes one entry and its operand. The mark needs no upkeep after a click, since the list is
    // built afresh at the next opening.
    const auto add = [&](const std::string& title, std::any represented, bool on) {
        QAction* action = submenu->addAction(text(title));
        action->setCheckable(true);
        action->setChecked(on);
        operands_[action] = MenuOperand{-1, std::move(represented)};
        onTrigger(action,
                  [this, handler](const MenuOperand& operand) { perform(operand, handler); });
    };
    // Track id 0 stands for no track, so this entry is marked when the selected id is 0.
    add(localized("track.none", "<None>"), MenuTrackChoice{PlaybackTrack::emptyTrack(type), type},
        selected && *selected == 0);
    // The second subtitle is picked from the ordinary subtitle tracks. The list is read as sub
    // while the choice keeps the type secondSub: picking track 2 here gives track 2 with
    // secondSub.
    const TrackType listed = type == TrackType::secondSub ? TrackType::sub : type;
    for (const PlaybackTrack& track : player.info().trackList(listed)) {
        add(track.readableTitle(), MenuTrackChoice{track, type},
            selected && *selected == track.id());
    }
}

// Rebuilds the device list. The entries have no operands and are connected directly, so there is
// nothing to erase from operands_ before clearing.
void MenuController::updateAudioDevice() {
    QMenu* devices = menu("audioDeviceMenu");
    devices->clear();
    PlayerCore& player = activePlayer();
    const std::string current = player.playback().getString("audio-device").value_or("");
    for (const PlaybackAudioDevice& device : player.getAudioDevices()) {
        QAction* action = devices->addAction(text(device.description()));
        action->setCheckable(true);
        // When the property cannot be read, current is empty. The first test then keeps a device
        // without a name from being marked by accident.
        action->setChecked(!current.empty() && current == device.name());
        // A copy for the closure, because the device object does not outlive this loop.
        const std::string name = device.name();
        QObject::connect(action, &QAction::triggered, this, [this, name] {
            // This connection does not go through onTrigger, so it checks the flag itself. The
            // player is looked up again, as another one may be active by then.
            if (!isDisabled_) activePlayer().setAudioDevice(name);
        });
    }
}

// MARK: - Enabling

void MenuController::setEnabledInAllMenuItems(QMenu* menu, bool enabled) {
    // Goes down into nested submenus first and then switches the entry that opens them, so the
    // whole tree gets one state.
    for (QAction* action : menu->actions()) {
        if (QMenu* submenu = action->menu()) setEnabledInAllMenuItems(submenu, enabled);
        action->setEnabled(enabled);
    }
}

// The flag and the switched-off items work together: the items look and act disabled, and the flag
// stops refreshes and commands from items created in the meantime.
void MenuController::disableAllMenus() {
    isDisabled_ = true;
    setEnabledInMenuBar(false);
}

void MenuController::enableAllMenus() {
    // Cleared before the refresh at the end, which would otherwise keep its items off.
    isDisabled_ = false;
    // Switches on everything, including items that should stay off. The indicators and the items
    // that depend on the media are therefore corrected afterwards.
    setEnabledInMenuBar(true);
    for (const char* indicator :
         {"speedIndicator", "volumeIndicator", "audioDelayIndicator", "subDelayIndicator"})
        item(indicator)->setEnabled(false);
    updateEnabledState();
}

// Handles the top level, where the actions belong to the bar and not to a menu, and leaves the
// levels below to the recursive function.
void MenuController::setEnabledInMenuBar(bool enabled) {
    for (QAction* action : menuBar_->actions()) {
        if (QMenu* submenu = action->menu()) setEnabledInAllMenuItems(submenu, enabled);
        action->setEnabled(enabled);
    }
}

// MARK: - Key equivalents

void MenuController::applyAssignment(QAction* action,
                                     const MenuKeyEquivalents::Assignment& assignment) {
    // No key, or a key that Qt cannot express, gives no sequence. The item's shortcut is then
    // cleared and not left at its earlier value.
    const auto sequence =
        assignment.key.empty() ? std::nullopt : keySequence(assignment.key, assignment.modifiers);
    action->setShortcut(sequence.value_or(QKeySequence()));
    MenuOperand& operand = operands_[action];
    // A binding without an amount or a title suffix sets the shortcut only. An amount from an
    // earlier binding is dropped, so that it is not applied with the new one.
    if (!assignment.amount || !assignment.titleSuffix) {
        operand.represented = {};
        return;
    }
    // The sign is kept in the operand and left out of the title. A value of -5 with
    // "seek_backward" reads "Step Backward 5s", while the handler receives -5.
    const double value = assignment.amount->value;
    static const std::map<std::string, std::string> english = {
        {"seek_forward", "Step Forward %@s"},
        {"seek_backward", "Step Backward %@s"},
        {"speed_up", "Speed Up ×%@"},
        {"speed_down", "Speed Down ×%@"},
        {"volume_up", "Volume +%@"},
        {"volume_down", "Volume -%@"},
        {"audio_delay_up", "Audio Delay +%@s"},
        {"audio_delay_down", "Audio Delay -%@s"},
        {"sub_delay_up", "Subtitle Delay +%@s"},
        {"sub_delay_down", "Subtitle Delay -%@s"},
    };
    // A suffix missing from the table falls back to the bare number, unless the localization has a
    // text for it.
    const auto found = english.find(*assignment.titleSuffix);
    action->setText(
        text(formatted("menu." + *assignment.titleSuffix,
                       found == english.end() ? "%@" : found->second, std::fabs(value))));
    // The type stored here is part of the contract with the handler: seeks carry a MenuSeekAmount,
    // the others a plain double. any_cast needs the exact type, so storing an int or a float would
    // not be recognised.
    if (assignment.amount->seekOption) {
        operand.represented = MenuSeekAmount{value, *assignment.amount->seekOption};
    } else {
        operand.represented = value;
    }
}

// Applies a new set of bindings in three steps: the items' own shortcuts, the extra bindings as
// copies in a submenu, and the copies' entry into the attached windows. The items come first
// because the copies take their titles from them.
void MenuController::updateKeyEquivalentsFrom(const std::vector<KeyMapping>& bindings) {
    const auto result = MenuKeyEquivalents::compute(bindings);
    for (const auto& assignment : result.items) {
        if (QAction* action = item(assignment.item)) applyAssignment(action, assignment);
    }
    QMenu* other = menu("otherKeyBindingsMenu");
    // The operands are keyed by the action, so they are erased while the submenu still lists its
    // actions.
    for (QAction* action : other->actions()) operands_.erase(action);
    other->clear();
    for (const auto& assignment : result.others) {
        QAction* original = item(assignment.item);
        if (!original) continue;
        QAction* copy = other->addAction(original->text());
        // The copy keeps the tag, which holds the direction or kind of the command, and starts
        // without an amount. applyAssignment then gives it the amount of its own binding.
        operands_[copy] = MenuOperand{operands_[original].tag, {}};
        applyAssignment(copy, assignment);
        // The original item is the context object, so the connection ends with it.
        QObject::connect(copy, &QAction::triggered, original,
                         [this, copy, outlet = assignment.item] {
                             // A copy can be created while the menus are off and would then be
                             // enabled, so the flag is what holds it back.
                             if (isDisabled_) return;
                             const auto handler = playerActions_.find(outlet);
                             if (handler != playerActions_.end()) {
                                 // Runs the original's handler with the copy's operand. With 5
                                 // seconds on the item and 60 on an extra key, that key seeks by
                                 // 60.
                                 perform(*operand(copy), handler->second);
                             } else if (QAction* target = item(outlet)) {
                                 // Window and application commands have no stored handler. The
                                 // original item is triggered in their place, with its own
                                 // operand, and does nothing if it is disabled.
                                 target->trigger();
                             }
                         });
    }
    // The copies are new actions that the windows do not know yet, so each attached window gets
    // them here. Windows destroyed since then are null and are skipped.
    for (const auto& window : attached_) {
        if (window) window->addActions(other->actions());
    }
}

}  // namespace mirl

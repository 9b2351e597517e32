// The main menu over the recording player shell, on the offscreen
// platform: every item is there, items are enabled by state, the key
// bindings give the shortcuts and amounts, and the player commands act on
// the active player with those amounts.
#include "app/menu_controller.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <memory>

#include "key-bindings/window_commands.h"
#include "player/testing/engine_player_shell.h"
#include "player/testing/player_core_test_support.h"

namespace mirl {
namespace {

// Each test gets its own controller over the base fixture's player, whose shell writes what it is
// sent into a transcript. Tests change the player's info directly, refresh or trigger an item,
// then read the item or the transcript. A changed state shows in the menu only after a refresh.
class MenuControllerTest : public testing::FirstPlayerTest {
  protected:
    // The base set-up runs first because it provides the player that keyPlayer hands out. The
    // callback captures the fixture, not the pointer, so it reads the member afresh at each call.
    void SetUp() override {
        FirstPlayerTest::SetUp();
        static int argc = 1;
        static char name[] = "menu_controller_test";
        static char* argv[] = {name, nullptr};
        // Widgets need a QApplication, and a process may hold only one, so the first test to run
        // creates it and later ones find it. It keeps references to argc and argv for its whole
        // life, which is why those are static and not locals of one set-up.
        if (!QApplication::instance()) new QApplication(argc, argv);
        // Only two callbacks are given. The others stay empty, and calling an empty std::function
        // throws, so these tests also require the controller to work without them.
        MenuController::Application application;
        application.keyPlayer = [this] { return player; };
        application.quit = [this] { ++quits; };
        // The callbacks are moved into the controller here, so they must all be set before this
        // point. Items can be looked up only after bindMenuItems() has built them.
        menus = std::make_unique<MenuController>(std::move(application));
        menus->bindMenuItems();
    }
    // The controller goes first, while the player its callback returns is still there; the base
    // tear-down follows.
    void TearDown() override {
        menus.reset();
        FirstPlayerTest::TearDown();
    }

    // A missing item is reported by its outlet name, but the test goes on and gets the null
    // pointer back. A caller that dereferences the result without its own check would then crash.
    QAction* item(const std::string& outlet) {
        QAction* action = menus->item(outlet);
        EXPECT_NE(action, nullptr) << outlet;
        return action;
    }
    // Picks out the lines that reach the engine as commands or property changes. The whole
    // transcript is then emptied, including lines the filter passed over, so a second call returns
    // only what came after the first. Keep the result if several checks need it.
    std::vector<std::string> commands() {
        std::vector<std::string> result;
        for (const auto& line : shell->linesOf(0)) {
            if (line.starts_with("command ") || line.starts_with("setDouble ") ||
                line.starts_with("setFlag "))
                result.push_back(line);
        }
        shell->transcript.clear();
        return result;
    }

    std::unique_ptr<MenuController> menus;
    int quits = 0;
};

// Lookups go by outlet name, the key the rest of the program uses for an item. Since a failed
// lookup does not stop the loop, one run names every missing outlet.
TEST_F(MenuControllerTest, EveryItemIsThere) {
    for (const char* outlet : {"open",
                               "openAlternative",
                               "openURL",
                               "openURLAlternative",
                               "showCurrentFileInFinder",
                               "deleteCurrentFile",
                               "newWindow",
                               "pause",
                               "stop",
                               "forward",
                               "nextFrame",
                               "backward",
                               "previousFrame",
                               "jumpToBegin",
                               "jumpTo",
                               "speedIndicator",
                               "speedUp",
                               "speedUpSlightly",
                               "speedDown",
                               "speedDownSlightly",
                               "speedReset",
                               "abLoop",
                               "fileLoop",
                               "quickSettingsVideo",
                               "halfSize",
                               "normalSize",
                               "normalSizeRetina",
                               "doubleSize",
                               "biggerSize",
                               "smallerSize",
                               "fitToScreen",
                               "fullScreen",
                               "alwaysOnTop",
                               "quickSettingsAudio",
                               "cycleAudioTracks",
                               "loadExternalAudio",
                               "volumeIndicator",
                               "increaseVolume",
                               "increaseVolumeSlightly",
                               "decreaseVolume",
                               "decreaseVolumeSlightly",
                               "mute",
                               "audioDelayIndicator",
                               "increaseAudioDelay",
                               "increaseAudioDelaySlightly",
                               "decreaseAudioDelay",
                               "decreaseAudioDelaySlightly",
                               "resetAudioDelay",
                               "quickSettingsSub",
                               "hideSubtitles",
                               "hideSecondSubtitles",
                               "cycleSubtitles",
                               "loadExternalSub",
                               "toggleLiveCaptionsMenuItem",
                               "increaseTextSize",
                               "decreaseTextSize",
                               "resetTextSize",
                               "subDelayIndicator",
                               "increaseSubDelay",
                               "increaseSubDelaySlightly",
                               "decreaseSubDelay",
                               "decreaseSubDelaySlightly",
                               "resetSubDelay",
                               "subFont",
                               "incognitoMode",
                               "quit"})
        item(outlet);
    for (const char* outlet :
         {"fileMenu", "playbackMenu", "videoMenu", "audioMenu", "subMenu", "aspectMenu",
          "audioTrackMenu", "audioDeviceMenu", "subTrackMenu", "secondSubTrackMenu", "encodingMenu",
          "otherKeyBindingsMenu", "recentMenu"})
        EXPECT_NE(menus->menu(outlet), nullptr) << outlet;
    EXPECT_EQ(item("halfSize")->text(), "Half Size");
    // Items that share one action are told apart by their tag alone, so these numbers must stay in
    // step with what the action expects.
    EXPECT_EQ(menus->operand(item("normalSizeRetina"))->tag, -1);
    EXPECT_EQ(menus->operand(item("biggerSize"))->tag, 11);
    EXPECT_EQ(menus->operand(item("smallerSize"))->tag, 10);
    // Ten aspect items, "Default" first; the 44 encodings with a separator
    // after "Auto detect".
    const auto aspects = menus->menu("aspectMenu")->actions();
    // The counts are asserted, not just expected, because the next lines index into the lists.
    ASSERT_EQ(aspects.size(), 10);
    // The cast throws unless the represented value is held as exactly std::string; a string
    // literal stored as const char* would fail here even with the same text.
    EXPECT_EQ(std::any_cast<std::string>(menus->operand(aspects[0])->represented), "Default");
    const auto encodings = menus->menu("encodingMenu")->actions();
    // 44 encodings, "Auto detect" among them at index 0, plus the separator at index 1 make 45
    // actions.
    ASSERT_EQ(encodings.size(), 45);
    EXPECT_TRUE(encodings[1]->isSeparator());
    // Without "enableCmdN" the new-window item has no shortcut.
    EXPECT_TRUE(item("newWindow")->shortcut().isEmpty());
}

// A player window's own bar shows the same menus: opening one refreshes
// it, and a shortcut reachable through the bar and the window acts once.
TEST_F(MenuControllerTest, AWindowsBarSharesTheMenusAndEachShortcutActsOnce) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QWidget(&window));
    // The quit item now reaches the window in two ways: through this bar's menus and through the
    // window's own action list, filled by attachTo(). That double route is what the key press
    // further down tries out.
    QMenuBar* bar = menus->makeMenuBar(window);
    layout->setMenuBar(bar);
    menus->attachTo(&window);
    // The very menus of the application's own bar, in its order.
    EXPECT_EQ(bar->actions(), menus->menuBar()->actions());
    ASSERT_GE(bar->actions().size(), 6);
    EXPECT_EQ(bar->actions()[1]->text(), "File");
    EXPECT_EQ(bar->actions()[2]->menu(), menus->menu("playbackMenu"));

    player->info().setState(PlayerState::paused);
    // Emitting the signal stands in for opening the menu, without a popup on screen. It works only
    // if the controller listens to the menu itself, so that the refresh happens whichever bar
    // opens it.
    Q_EMIT bar->actions()[2]->menu()->aboutToShow();
    EXPECT_EQ(item("pause")->text(), "Resume");

    window.show();
    QApplication::setActiveWindow(&window);
    // Qt matches shortcuts against the active window, so the key press means something only once
    // the window is active; otherwise the test stops here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    // Exactly one catches both ways to go wrong: 2 if each route fired, 0 if Qt took the two
    // routes for an ambiguous shortcut.
    EXPECT_EQ(quits, 1);
}

// A window without a player (the welcome window) answers the commands'
// shortcuts, but leaves a player's keys to its own buttons.
TEST_F(MenuControllerTest, AWindowWithoutAPlayerGetsTheCommandShortcutsOnly) {
    QWidget window;
    menus->attachCommandsTo(&window);
    // Membership in the window's action list is what makes a shortcut act there. This window has
    // no menu bar, so the key press below can reach quit only through that list.
    EXPECT_TRUE(window.actions().contains(item("openURL")));
    EXPECT_TRUE(window.actions().contains(item("quit")));
    EXPECT_FALSE(window.actions().contains(item("pause")));
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1);
}

TEST_F(MenuControllerTest, ItemsFollowThePlayersState) {
    // No local file: nothing to show or move to the trash.
    menus->menuWillOpen(menus->menu("fileMenu"));
    // The enabled state is worked out when the menu opens, from a player that has not been given a
    // file.
    EXPECT_FALSE(item("showCurrentFileInFinder")->isEnabled());
    EXPECT_FALSE(item("deleteCurrentFile")->isEnabled());
    // No player window: nothing to protect, restore or save.
    EXPECT_FALSE(item("protectCurrentMedia")->isEnabled());
    // The windowOf callback is empty in this fixture, so the refresh has to treat that as having
    // no window and must not call it.
    EXPECT_FALSE(item("saveStream")->isEnabled());

    // These four values are set together, but each shows only once the menu that displays it is
    // refreshed below.
    player->info().setState(PlayerState::paused);
    player->info().isMuted = true;
    player->info().volume = 30;
    player->info().unsureAspect = "16:9";
    menus->menuWillOpen(menus->menu("playbackMenu"));
    EXPECT_EQ(item("pause")->text(), "Resume");
    menus->menuWillOpen(menus->menu("audioMenu"));
    EXPECT_TRUE(item("mute")->isChecked());
    EXPECT_EQ(item("volumeIndicator")->text(), "Volume: 30 (Muted)");
    menus->menuWillOpen(menus->menu("aspectMenu"));
    const auto aspects = menus->menu("aspectMenu")->actions();
    // The check mark follows the item whose represented value equals the player's aspect: "16:9"
    // is at index 3, so "Default" at index 0 loses it.
    EXPECT_FALSE(aspects[0]->isChecked());
    EXPECT_TRUE(aspects[3]->isChecked());

    // Switched off, nothing refreshes and nothing acts.
    menus->disableAllMenus();
    // The state is changed on purpose while the menus are off. A refresh would replace "Resume",
    // so the old title proves that none ran.
    player->info().setState(PlayerState::playing);
    menus->menuWillOpen(menus->menu("playbackMenu"));
    EXPECT_EQ(item("pause")->text(), "Resume");
    EXPECT_FALSE(item("pause")->isEnabled());
    item("quit")->trigger();
    EXPECT_EQ(quits, 0);
    menus->enableAllMenus();
    EXPECT_TRUE(item("pause")->isEnabled());
    // Switching the menus back on is not a blanket enable: a line that only displays a value, such
    // as the speed, stays disabled.
    EXPECT_FALSE(item("speedIndicator")->isEnabled());
    item("quit")->trigger();
    EXPECT_EQ(quits, 1);
}

TEST_F(MenuControllerTest, KeyBindingsGiveShortcutsTitlesAndAmounts) {
    // The third argument is false for a playback binding and true for a window command, as the
    // window command test below shows.
    const auto binding = [](const std::string& key, const std::string& action) {
        return KeyMapping(key, action, false, std::nullopt);
    };
    // Five of the seven bindings land on items of their own. Step Forward already has its key from
    // RIGHT, so the two "seek 5" bindings become extra items, kept in binding order.
    menus->updateKeyEquivalentsFrom(
        {binding("RIGHT", "seek 10 exact"), binding("Shift+LEFT", "seek -30"),
         binding("]", "multiply speed 1.5"), binding("0", "add volume 2"), binding("l", "seek 5"),
         binding("Ctrl+l", "seek 5"), binding("SPACE", "cycle pause")});
    EXPECT_EQ(item("forward")->shortcut(), QKeySequence(Qt::Key_Right));
    EXPECT_EQ(item("forward")->text(), "Step Forward 10s");
    EXPECT_EQ(item("backward")->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_Left));
    // The sign of the amount picks the item and is dropped from the title: "seek -30" becomes Step
    // Backward with 30s.
    EXPECT_EQ(item("backward")->text(), "Step Backward 30s");
    EXPECT_EQ(item("speedUp")->shortcut(), QKeySequence(Qt::Key_BracketRight));
    EXPECT_EQ(item("pause")->shortcut(), QKeySequence(Qt::Key_Space));
    EXPECT_TRUE(item("stop")->shortcut().isEmpty());
    const auto others = menus->otherKeyBindingItems();
    ASSERT_EQ(others.size(), 2u);
    EXPECT_EQ(others[0]->shortcut(), QKeySequence(Qt::Key_L));
    EXPECT_EQ(others[1]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));

    // Anything sent during set-up is dropped, so only the triggers below are judged.
    shell->transcript.clear();
    item("forward")->trigger();
    item("backward")->trigger();
    // Speed and volume commands are computed from the player's value at the moment of the trigger,
    // so each value is set just before: 2 × 1.5 gives speed 3, and 50 + 2 gives volume 52.
    player->info().playSpeed = 2;
    item("speedUp")->trigger();
    player->info().volume = 50;
    item("increaseVolumeSlightly")->trigger();
    others[1]->trigger();
    const auto sent = commands();
    // Matching part of a line leaves room for the decimals and flags that follow the number.
    const auto has = [&](const std::string& text) {
        return std::any_of(sent.begin(), sent.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    };
    EXPECT_TRUE(has("seek 10.0 relative+exact")) << ::testing::PrintToString(sent);
    EXPECT_TRUE(has("seek -30")) << ::testing::PrintToString(sent);
    EXPECT_TRUE(has("seek 5")) << ::testing::PrintToString(sent);
    EXPECT_TRUE(has("speed 3")) << ::testing::PrintToString(sent);
    EXPECT_TRUE(has("volume 52")) << ::testing::PrintToString(sent);

    // A binding taken away takes its shortcut and copies along.
    menus->updateKeyEquivalentsFrom({});
    // Each update replaces the previous bindings and does not add to them, so an empty list clears
    // the keys and puts the default 5 s back in the title.
    EXPECT_TRUE(item("forward")->shortcut().isEmpty());
    EXPECT_EQ(item("forward")->text(), "Step Forward 5s");
    EXPECT_TRUE(menus->otherKeyBindingItems().empty());
}

// Each window command's row names an item of the menu, and a binding of the
// command gives that item the binding's key.
TEST_F(MenuControllerTest, WindowCommandBindingsGiveTheirItemsTheKey) {
    std::vector<KeyMapping> bindings;
    std::vector<std::pair<std::string, QKeySequence>> expected;
    for (const WindowCommand& command : windowCommands()) {
        if (command.menuItem.empty()) continue;
        // The letter comes from the number of rows kept so far, so skipped rows leave no gap: the
        // nine items get Ctrl+a to Ctrl+i. Qt's letter key codes are consecutive too, so the same
        // index gives the expected key.
        const int index = static_cast<int>(expected.size());
        bindings.emplace_back("Ctrl+" + std::string(1, static_cast<char>('a' + index)),
                              std::string(command.word), true, std::nullopt);
        expected.emplace_back(std::string(command.menuItem),
                              QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_A + index)));
    }
    // The fixed count keeps the test from passing with nothing checked if the table loses its item
    // names. It has to change when a command gains or loses a menu item.
    ASSERT_EQ(expected.size(), 9u);
    // All bindings go in with one call, since a call per binding would leave only the last one in
    // force.
    menus->updateKeyEquivalentsFrom(bindings);
    for (const auto& [outlet, key] : expected) {
        QAction* action = item(outlet);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->shortcut(), key) << outlet;
    }
    // A playback binding of the same word is not the window's command.
    menus->updateKeyEquivalentsFrom({KeyMapping("Ctrl+a", "bigger-window", false, std::nullopt)});
    // The word is the same as a window command's, but the flag is false, so the item gets no key.
    EXPECT_TRUE(item("biggerSize")->shortcut().isEmpty());
}

// Amounts have to stay fractional all the way from the binding to the command; cut to whole
// numbers they would give 7 and 57 in place of 7.5 and 57.5. The size of a volume step also picks
// its item: 7.5 goes to the plain increase, while 2 went to the slight one in the test above.
TEST_F(MenuControllerTest, AmountsThatAreNotWholeActWithTheirValue) {
    menus->updateKeyEquivalentsFrom({KeyMapping("x", "seek 7.5", false, std::nullopt),
                                     KeyMapping("y", "add volume 7.5", false, std::nullopt)});
    EXPECT_EQ(item("forward")->text(), "Step Forward 7.5s");
    shell->transcript.clear();
    item("forward")->trigger();
    player->info().volume = 50;
    item("increaseVolume")->trigger();
    const auto sent = commands();
    EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [](const std::string& line) {
        return line.find("seek 7.5") != std::string::npos;
    })) << ::testing::PrintToString(sent);
    EXPECT_TRUE(std::any_of(sent.begin(), sent.end(), [](const std::string& line) {
        return line.find("volume 57.5") != std::string::npos;
    })) << ::testing::PrintToString(sent);
}

TEST_F(MenuControllerTest, HelpItemsShowOnlyWithTheirCommands) {
    // Without the maker's page, the guide and the web links are hidden.
    for (const char* outlet : {"highlights", "help", "github", "website", "debugDump"})
        EXPECT_FALSE(item(outlet)->isVisible()) << outlet;

    // The callbacks hold references to these counters, so the counters are declared before the
    // controller and outlive it.
    int highlights = 0, website = 0, dumps = 0;
    MenuController::Application application;
    application.keyPlayer = [this] { return player; };
    application.showHighlights = [&] { ++highlights; };
    application.openWebsite = [&] { ++website; };
    application.dumpDebugInfo = [&] { ++dumps; };
    MenuController withCommands(std::move(application));
    withCommands.bindMenuItems();
    ASSERT_NE(withCommands.menu("helpMenu"), nullptr);
    for (const char* outlet : {"highlights", "help", "github", "website", "debugDump"}) {
        ASSERT_NE(withCommands.item(outlet), nullptr) << outlet;
        EXPECT_TRUE(withCommands.item(outlet)->isVisible()) << outlet;
        // Each of the five items is triggered once, which the counts below add up: three page
        // links, one highlights, one dump.
        withCommands.item(outlet)->trigger();
    }
    EXPECT_EQ(withCommands.item("highlights")->text(), "Highlights…");
    // The three links open the same page.
    EXPECT_EQ(website, 3);
    EXPECT_EQ(highlights, 1);
    EXPECT_EQ(dumps, 1);
    withCommands.disableAllMenus();
    withCommands.item("debugDump")->trigger();
    // Still 1, so the disabled item did not act on the second trigger.
    EXPECT_EQ(dumps, 1);
}

// The menu over a player with its real controller and engine.
class MenuOverARealPlayerTest : public testing::PlayerCoreTest {
  protected:
    // The engine's shell is installed before the controller is made, so the menu never works with
    // a player on the base fixture's shell. The null audio output lets the engine run without a
    // sound device.
    void SetUp() override {
        PlayerCoreTest::SetUp();
        shell = std::make_shared<testing::EnginePlayerShell>(platform::media::PlayerAudio::null);
        PlayerCore::setShell(shell);
        static int argc = 1;
        static char name[] = "menu_controller_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
        MenuController::Application application;
        application.keyPlayer = [] { return &PlayerCore::firstPlayer(); };
        menus = std::make_unique<MenuController>(std::move(application));
        menus->bindMenuItems();
    }
    void TearDown() override {
        menus.reset();
        PlayerCoreTest::TearDown();
    }
    std::unique_ptr<MenuController> menus;
};

// The engine keeps a volume as a single-precision fraction: 90 comes back
// as 89.99999761…, which the Audio menu shows rounded, as the on-screen
// message does.
TEST_F(MenuOverARealPlayerTest, TheVolumeLineShowsTheVolumeAsTheMessageDoes) {
    PlayerCore& player = PlayerCore::firstPlayer();
    // The cases tell rounding from truncation: 90, kept slightly below itself, would read 89 if
    // cut off, while 57.4 must still go down to 57.
    for (const auto& [volume, line] : std::vector<std::pair<double, std::string>>{
             {90, "Volume: 90"}, {33, "Volume: 33"}, {57.4, "Volume: 57"}, {100, "Volume: 100"}}) {
        player.setVolume(volume, true);
        // The menu shows the volume held in the player's info, so a turn passes first to let the
        // engine's own figure come back; without it the line might show the number just passed in.
        nextTurn();
        menus->menuWillOpen(menus->menu("audioMenu"));
        EXPECT_EQ(menus->item("volumeIndicator")->text().toStdString(), line)
            << volume << " is kept as " << player.info().volume;
    }
}

}  // namespace
}  // namespace mirl

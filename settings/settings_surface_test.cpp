// The real settings window beside the real player window over a real
// player, controller and engine, on Qt's offscreen platform: a change in a
// pane reaches what it names where the user sees it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "controls/liquid_icon_button.h"
#include "controls/player_controls_model.h"
#include "controls/player_controls_view.h"
#include "controls/player_title_bar_view.h"
#include "controls/seek_slider_view.h"
#include "platform/qt/qt_main_queue_driver.h"
#include "player/testing/player_core_test_support.h"
#include "settings/pref_osc_toolbar_settings_sheet_controller.h"
#include "settings/pref_ui_view_controller.h"
#include "settings/settings_surface_test_support.h"
#include "settings/settings_window_factory.h"
#include "window/testing/window_test_shell.h"

namespace mirl::testing {
namespace {

using Button = preference::ToolBarButton;

class SettingsSurfaceTest : public SettingsSurfaceFixture {};

// Names come back in the order toolbarButtons() gives, so comparing the result with a list checks
// the order of the buttons as well as which ones are there.
std::vector<std::string> toolbarNames(const PlayerControlsView& bar) {
    std::vector<std::string> names;
    for (const LiquidIconButton* button : bar.toolbarButtons())
        names.push_back(button->objectName().toStdString());
    return names;
}

TEST_F(SettingsSurfaceTest, ShowRemainingTimeTurnsTheBarsDurationIntoTheTimeLeft) {
    MainWindowController& window = open();
    // open() reports trouble with EXPECT, because it has to return a reference and ASSERT needs a
    // void function. The test therefore stops here itself instead of going on with a window that
    // never got ready.
    ASSERT_FALSE(HasFailure());
    auto* label = window.controlBar()->controlsView()->findChild<QLabel*>("timeLabel");
    ASSERT_TRUE(label);
    // The label fills in as events are processed, so the test waits for the clip's full length, 30
    // seconds shown as 00:30, before it changes anything.
    ASSERT_TRUE(waitFor([&] { return label->text().endsWith(" / 00:30"); }));

    auto* box = interfacePane().view()->findChild<QCheckBox*>("showRemainingTime");
    ASSERT_TRUE(box);
    box->click();
    // Read straight after the click with no events processed in between, so the check box has to
    // store its value within the click itself.
    EXPECT_TRUE(Preference::boolValue(Preference::Key::showRemainingTime));
    // Paused at the start: all thirty seconds are left.
    window.player().pause();
    // Only the minus sign and the minutes are matched. The clip may have run a little before
    // pause() took hold, so both -00:30 and -00:29 pass.
    ASSERT_TRUE(waitFor([&] { return label->text().contains(" / -00:"); }))
        << label->text().toStdString();

    // The second click clears the box again, and the same label has to return to the plain
    // duration without the window being reopened.
    box->click();
    ASSERT_TRUE(waitFor([&] { return label->text().endsWith(" / 00:30"); }))
        << label->text().toStdString();
}

TEST_F(SettingsSurfaceTest, TheToolbarSheetChoosesTheBarsToolbarButtonsAndTheyAct) {
    MainWindowController& window = open();
    ASSERT_FALSE(HasFailure());
    auto& bar = *static_cast<PlayerControlsView*>(window.controlBar()->controlsView());
    // The registered default: the settings button alone.
    EXPECT_EQ(toolbarNames(bar), (std::vector<std::string>{"toolbar.settings"}));

    PrefUIViewController& pane = interfacePane();
    PrefOSCToolbarSettingsSheetController& sheet = pane.toolbarSettingsSheet();
    pane.customizeOSCToolbarAction();
    // The list starts with the single default button, so removing index 0 empties it. Both drops
    // then go in at index 0: subTrack first, then fullScreen, which pushes subTrack to index 1.
    // That gives the order fullScreen, subTrack expected below.
    sheet.currentItemsView().removeItem(0);
    ASSERT_TRUE(sheet.currentItemsView().dropNew(static_cast<std::int64_t>(Button::subTrack), 0));
    ASSERT_TRUE(sheet.currentItemsView().dropNew(static_cast<std::int64_t>(Button::fullScreen), 0));
    sheet.accept();
    settle();
    EXPECT_EQ(toolbarNames(bar),
              (std::vector<std::string>{"toolbar.fullScreen", "toolbar.subTrack"}));
    // The pane's preview shows the same two.
    EXPECT_EQ(pane.toolbarPreview().size(), 2u);

    // This pointer serves only until the click. The later steps ask the bar for its first button
    // again, so they don't rely on the same button object outliving the change to full screen and
    // back.
    LiquidIconButton* fullScreen = bar.toolbarButtons()[0];
    EXPECT_FALSE(fullScreen->isSelectedStyle());
    fullScreen->click();
    ASSERT_TRUE(waitFor([&] { return window.fsState().isFullscreen(); }));
    EXPECT_TRUE(bar.toolbarButtons()[0]->isSelectedStyle());
    bar.toolbarButtons()[0]->click();
    // The state is compared with windowed() as a whole, so the highlight is checked only once the
    // window has arrived back at exactly that state.
    ASSERT_TRUE(waitFor([&] { return window.fsState() == FullScreenState::windowed(); }));
    EXPECT_FALSE(bar.toolbarButtons()[0]->isSelectedStyle());

    // Cancelled, the sheet changes nothing.
    pane.customizeOSCToolbarAction();
    // Item 0 is taken out of the sheet's list and then the sheet is rejected. If the edit leaked
    // through, the bar would be left with one button instead of the two checked below.
    sheet.currentItemsView().removeItem(0);
    sheet.reject();
    settle();
    EXPECT_EQ(toolbarNames(bar),
              (std::vector<std::string>{"toolbar.fullScreen", "toolbar.subTrack"}));
}

TEST_F(SettingsSurfaceTest, TheToolbarsSettingsButtonOpensTheQuickSettingsAndLightsWhileOpen) {
    MainWindowController& window = open();
    ASSERT_FALSE(HasFailure());
    // Wide enough that the bar beside the open side bar keeps its toolbar
    // (the narrow layouts have no room for one).
    window.widget()->resize(1280, 720);
    auto& bar = *static_cast<PlayerControlsView*>(window.controlBar()->controlsView());
    // The new size reaches the bar through the event loop. Waiting for the full 1280 makes sure
    // the wide layout is in place before its toolbar is counted and clicked.
    ASSERT_TRUE(waitFor([&] { return bar.width() == 1280; }));
    ASSERT_EQ(bar.toolbarButtons().size(), 1u);
    bar.toolbarButtons()[0]->click();
    ASSERT_TRUE(waitFor(
        [&] { return window.sideBarStatus() == MainWindowController::SideBarViewType::settings; }));
    // Opening or closing the side bar can lay the bar out anew, so the count is asserted again
    // after each wait. It also guards the [0] that follows, which would be undefined on an empty
    // list.
    ASSERT_EQ(bar.toolbarButtons().size(), 1u);
    EXPECT_TRUE(bar.toolbarButtons()[0]->isSelectedStyle());
    bar.toolbarButtons()[0]->click();
    ASSERT_TRUE(waitFor(
        [&] { return window.sideBarStatus() == MainWindowController::SideBarViewType::hidden; }));
    ASSERT_EQ(bar.toolbarButtons().size(), 1u);
    EXPECT_FALSE(bar.toolbarButtons()[0]->isSelectedStyle());
}

TEST_F(SettingsSurfaceTest, ThePositionPopUpDocksTheBarAtTheTopOrBottomOrFloatsIt) {
    MainWindowController& window = open();
    ASSERT_FALSE(HasFailure());
    auto& bar = *static_cast<PlayerControlsView*>(window.controlBar()->controlsView());
    // A widget's geometry() is in its parent's coordinates, so the bar's edges can be compared
    // directly with the size of this area.
    QWidget& area = *bar.parentWidget();
    auto* popUp = interfacePane().view()->findChild<QComboBox*>("oscPosition");
    ASSERT_TRUE(popUp);
    // The tag is the value stored in the preference and attached to the pop-up's item; the two
    // flags say where the bar must end up for it. A floating bar has both flags false.
    struct Case {
        int tag;
        bool docked;
        bool atTop;
    };
    for (const Case& c : {Case{1, true, true}, Case{2, true, false}, Case{0, false, false}}) {
        SCOPED_TRACE(c.tag);
        choose(*popUp, c.tag);
        EXPECT_EQ(Preference::integer(Preference::Key::oscPosition), c.tag);
        // Going from tag 1 to tag 2 the bar stays docked, so this condition already holds. The
        // position checks for that step rest on the events choose() processed before it returned.
        ASSERT_TRUE(waitFor([&] { return bar.isDocked() == c.docked; }));
        EXPECT_EQ(bar.width(), area.width());
        if (c.atTop) {
            // Docked at the top, the bar starts right below the title bar's height and covers
            // nothing at the bottom edge.
            EXPECT_EQ(bar.geometry().top(), PlayerTitleBarView::preferredHeight);
            EXPECT_EQ(window.controlBar()->bottomCover(), 0);
        } else {
            // QRect::bottom() is top + height - 1, so a bar flush with the end of an area 360 high
            // has its bottom at 359. The floating bar goes through this branch too: its widget
            // also spans the full width and reaches the bottom edge.
            EXPECT_EQ(bar.geometry().bottom(), area.height() - 1);
            EXPECT_EQ(window.controlBar()->bottomCover(), bar.height());
        }
        // A docked bar has no padding around its panel.
        EXPECT_EQ(bar.height(), PlayerControlsView::heightFor(bar.tier(), c.docked));
    }
}

TEST_F(SettingsSurfaceTest, AWindowOpenedLaterTakesThePositionToolbarAndTimeFromTheSettings) {
    // The three preferences are set before any window exists, so no change notice can carry them
    // to the bar. The window has to read them while it is being set up. The value 2 is the docked,
    // bottom position from the test above.
    Preference::set(Preference::Value(std::int64_t{2}), Preference::Key::oscPosition);
    Preference::set(Preference::Value::integerArray({4}),
                    Preference::Key::controlBarToolbarButtons);
    Preference::set(Preference::Value(true), Preference::Key::showRemainingTime);
    MainWindowController& window = open();
    ASSERT_FALSE(HasFailure());
    auto& bar = *static_cast<PlayerControlsView*>(window.controlBar()->controlsView());
    EXPECT_TRUE(bar.isDocked());
    EXPECT_EQ(toolbarNames(bar), (std::vector<std::string>{"toolbar.subTrack"}));
    EXPECT_TRUE(window.controlBar()->model().showsRemainingTime());
}

}  // namespace
}  // namespace mirl::testing

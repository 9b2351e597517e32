/*
 * Drives the real settings window as a user would, by clicks, key events and calls to the panes'
 * actions, and checks what comes out at the far end: the preference store, the recording player,
 * the configuration files, the shell commands and the pixels drawn. The fixture points the XDG
 * folders at a scratch directory, then starts the player, then makes the window, and takes them
 * down in reverse. Panes are reached by their index in the factory's order. Questions, prompts and
 * dialogs are answered by replacing the panes' callback members, and work delivered later is
 * brought in by settling the event loop before the checks.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <thread>

#include "foundation/application_commands.h"
#include "foundation/ui/foundation_ui_test_support.h"
#include "foundation/ui/help_text_label.h"
#include "player/testing/player_core_test_support.h"
#include "settings/default_application_registrar.h"
#include "settings/key_record_view.h"
#include "settings/key_record_view_controller.h"
#include "settings/liquid_settings_sidebar.h"
#include "settings/pref_codec_view_controller.h"
#include "settings/pref_general_view_controller.h"
#include "settings/pref_key_binding_view_controller.h"
#include "settings/pref_osc_toolbar_settings_sheet_controller.h"
#include "settings/pref_sub_view_controller.h"
#include "settings/pref_ui_view_controller.h"
#include "settings/pref_utils_view_controller.h"
#include "settings/rule_editor_row.h"
#include "settings/settings_window_factory.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;
using platform::dispatch::MainQueue;

// Binary mode keeps the bytes as written, line ends included, for exact comparison. A file that
// cannot be opened gives an empty string, so a missing file shows up as a failed comparison and
// not as an error here.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each case runs in a process of its own (one ctest test per case), with
// its own data, cache and configuration folders and a recording player.
class SettingsWindowTest : public testing::FirstPlayerTest {
  protected:
    // The order matters: the application object has to exist before any widget, and the folders
    // and XDG variables must be in place before the player and the window look for their files.
    // Otherwise a case would read and write the user's own settings.
    void SetUp() override {
        testing::application();
        // The process id keeps cases that run at the same time apart. Ids are reused, so whatever
        // an earlier process left under the same name is removed first.
        scratch_ = fs::temp_directory_path() / ("mirl-settings-test-" + std::to_string(::getpid()));
        fs::remove_all(scratch_);
        for (const char* name : {"data", "cache", "config"})
            fs::create_directories(scratch_ / name);
        ::setenv("XDG_DATA_HOME", (scratch_ / "data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (scratch_ / "cache").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (scratch_ / "config").c_str(), 1);
        FirstPlayerTest::SetUp();
        settings_ = makeSettingsWindowController();
    }
    // Undoes SetUp backwards: the window goes while the player its panes talk to still exists, and
    // the folders go last, when nothing uses them any more.
    void TearDown() override {
        settings_.reset();
        FirstPlayerTest::TearDown();
        fs::remove_all(scratch_);
    }

    // Shows the pane before returning it, so its view is the current one. The cast is to a
    // reference: if the index and the type do not belong together, as with 3 and
    // PrefGeneralViewController, it throws std::bad_cast and the case fails at once.
    template <typename Pane>
    Pane& pane(std::size_t index) {
        settings_->showPane(index);
        return dynamic_cast<Pane&>(*settings_->viewControllers()[index]);
    }
    // Runs the pending Qt events and then the main-queue work that is ready, one pass of each. A
    // check on anything delivered later than the call that caused it needs this first; work that
    // takes real time needs it repeatedly.
    static void settle() {
        QApplication::processEvents();
        MainQueue::runReady();
    }

    fs::path scratch_;
    std::unique_ptr<LiquidSettingsWindowController> settings_;
};

TEST_F(SettingsWindowTest, WindowSidebarAndCards) {
    settings_->showWindow();
    QWidget* window = settings_->window();
    EXPECT_EQ(window->size(), QSize(900, 600));
    EXPECT_EQ(window->minimumSize(), QSize(800, 500));

    std::vector<QString> headers;
    for (auto* label : settings_->sidebar().findChildren<QLabel*>("SidebarSectionHeader")) {
        headers.push_back(label->text());
    }
    EXPECT_EQ(headers, (std::vector<QString>{"PLAYBACK", "INTERFACE", "UTILITIES"}));
    EXPECT_EQ(settings_->sidebar().findChildren<QFrame*>("SidebarDivider").size(), 3);  // 2 + foot
    ASSERT_EQ(settings_->sidebar().rows().size(), 8u);

    const std::vector<QString> titles{"General", "Interface", "Video/Audio",  "Subtitles",
                                      "Network", "Control",   "Key Bindings", "Utilities"};
    // The number of section cards in each pane, parallel to the titles above: General has 4,
    // Interface 6, and Key Bindings none. Adding or removing a card in a pane changes its number
    // here.
    const std::vector<int> cards{4, 6, 3, 5, 2, 2, 0, 2};
    EXPECT_EQ(window->windowTitle(), "General");
    for (std::size_t index = 0; index < titles.size(); ++index) {
        // Clicks the row and does not call showPane, so the whole path from the sidebar through
        // the selection to the title and the view is covered.
        settings_->sidebar().rows()[index]->click();
        settle();
        EXPECT_EQ(settings_->navModel().selected(), index);
        EXPECT_EQ(window->windowTitle(), titles[index]);
        EXPECT_TRUE(settings_->sidebar().rows()[index]->isChecked());
        QWidget* view = settings_->currentVC()->view();
        EXPECT_EQ(view->findChildren<QFrame*>("PreferenceSectionCard").size(), cards[index])
            << titles[index].toStdString();
        // Every switch has to leave the new pane at its top, whatever its length.
        EXPECT_EQ(settings_->paneScrollView().verticalScrollBar()->value(), 0);
    }
    // Closing and showing again keeps the pane shown last.
    window->close();
    settings_->showWindow();
    EXPECT_EQ(window->windowTitle(), "Utilities");
}

TEST_F(SettingsWindowTest, ChangesReachTheStoreAndTheRunningPlayer) {
    auto& general = pane<PrefGeneralViewController>(0);
    auto* pause = general.view()->findChild<QCheckBox*>("pauseWhenOpen");
    // Controls are found by object name, here the same as the preference key. A renamed control
    // gives null, and the assertion stops the case before the pointer is used.
    ASSERT_NE(pause, nullptr);
    pause->click();
    // A single click has to end in true, so this relies on the setting being off in the fresh
    // configuration.
    EXPECT_TRUE(Preference::boolValue(Preference::Key::pauseWhenOpen));

    auto& subtitles = pane<PrefSubViewController>(3);
    QComboBox* encodings = subtitles.defaultEncodingList();
    const int utf8 = encodings->findData(QString("UTF-8"));
    ASSERT_GT(utf8, 1);  // after the automatic entry and its separator
    subtitles.changeDefaultEncoding(utf8);
    EXPECT_EQ(Preference::string(Preference::Key::defaultEncoding),
              std::optional<std::string>("UTF-8"));
    // The choice has to arrive twice: in the store for the next start, and in the running player
    // as its "sub-codepage" option.
    EXPECT_EQ(playback->strings["sub-codepage"], "UTF-8");

    subtitles.liveCaptionsSwitch()->click();
    EXPECT_TRUE(Preference::boolValue(Preference::Key::liveCaptionsEnabled));
    // Calling back() on an empty vector is undefined, so this has to stop the case before the last
    // call is read.
    ASSERT_FALSE(playback->fakeEngine.calls.empty());
    EXPECT_EQ(playback->fakeEngine.calls.back(), "syncLiveCaptionsAfterLoad");
    subtitles.liveCaptionsSwitch()->click();
    EXPECT_EQ(playback->fakeEngine.calls.back(), "stopLiveCaptions");

    // Every caption field is stored trimmed when one of them is left.
    subtitles.liveCaptionFields()[0]->setText("  http://127.0.0.1:9/v1 ");
    subtitles.liveCaptionFields()[1]->setText("");
    subtitles.persistLiveCaptionServiceConfiguration();
    EXPECT_EQ(Preference::string(Preference::Key::liveCaptionServiceBaseURL),
              std::optional<std::string>("http://127.0.0.1:9/v1"));
    subtitles.syncLiveCaptionControlsFromPreferences();
    // The model field was stored blank, and the refresh shows "whisper-1" in its place: a blank
    // field stands for the default model and does not stay blank on screen.
    EXPECT_EQ(subtitles.liveCaptionFields()[1]->text(), "whisper-1");

    auto& codec = pane<PrefCodecViewController>(2);
    EXPECT_GE(codec.audioDevicePopUp()->count(), 1);
}

// The colour most of a widget's pixels in the window have: the background
// it is drawn on, where it is text.
QColor commonColour(QWidget& widget) {
    // The whole window is grabbed, not the widget alone, because a label's background is usually
    // painted by its parents. The widget's rectangle is then used directly as pixel coordinates,
    // which holds at a device pixel ratio of 1.
    const QImage shot = widget.window()->grab().toImage();
    const QRect area(widget.mapTo(widget.window(), QPoint(0, 0)), widget.size());
    std::map<QRgb, int> counts;
    // QRect::bottom() and right() are the last row and column inside the rectangle, hence the
    // "<=": a label 20 high at y 100 has its bottom at 119.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) ++counts[shot.pixel(x, y)];
    }
    // On a tie the lower colour value wins, since the map is ordered and max_element keeps the
    // first maximum. A widget without any area counts no pixels and gives an invalid colour.
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](auto a, auto b) { return a.second < b.second; });
    return most == counts.end() ? QColor() : QColor(most->first);
}

// The colour of a text's strokes as drawn: of the widget's pixels, the one
// that stands out most from the background.
QColor textColour(QWidget& widget) {
    const QColor background = commonColour(widget);
    const QImage shot = widget.window()->grab().toImage();
    const QRect area(widget.mapTo(widget.window(), QPoint(0, 0)), widget.size());
    // Smoothed glyph edges are blends of text and background, so the pixel with the highest
    // contrast is the nearest to the true text colour. Starting from the background means that a
    // widget with no visible text returns the background itself, a ratio of 1, which fails a
    // readability check.
    QColor strongest = background;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel(shot.pixel(x, y));
            if (testing::contrastRatio(pixel, background) >
                testing::contrastRatio(strongest, background))
                strongest = pixel;
        }
    }
    return strongest;
}

// Every help text of every pane reads at 4.5:1 or better against what it is
// drawn on, in the dark theme and the light one.
TEST_F(SettingsWindowTest, HelpTextsAreReadableInBothThemes) {
    for (const std::int64_t theme : {0, 2}) {
        Preference::set(platform::defaults::Value(theme), Preference::Key::themeMaterial);
        // The new theme has to reach the widgets before they are grabbed; without this the pixels
        // could still be those of the theme before.
        settle();
        settings_->showWindow();
        std::size_t checked = 0;
        for (std::size_t index = 0; index < settings_->viewControllers().size(); ++index) {
            settings_->showPane(index);
            settle();
            for (HelpTextLabel* help :
                 settings_->currentVC()->view()->findChildren<HelpTextLabel*>()) {
                // A hidden label is not in the grabbed picture, so the pixels at its place would
                // belong to something else; an empty one has no text to read.
                if (!help->isVisible() || help->text().isEmpty()) continue;
                // The text colour is taken from the palette and only the background from the
                // pixels, so smoothing of thin strokes does not lower the measured ratio.
                const QColor text = help->palette().color(help->foregroundRole());
                const QColor background = commonColour(*help);
                EXPECT_GE(testing::contrastRatio(text, background), 4.5)
                    << "theme " << theme << ", pane " << index << ": " << text.name().toStdString()
                    << " on " << background.name().toStdString() << ": "
                    << help->text().toStdString();
                ++checked;
            }
        }
        // Guards against passing without having looked at anything: if the labels were no longer
        // found or were all hidden, the loop above would check nothing and succeed.
        EXPECT_GE(checked, 4u) << "theme " << theme;
    }
}

// Each pane has a picture of its own in the sidebar, drawn from the
// settings window's SVG files where the icon theme has none (the test's
// offscreen session has no theme), and the section headers read at 4.5:1
// or better on the sidebar, in the dark theme and the light one.
TEST_F(SettingsWindowTest, SidebarPicturesAndHeadersReadInBothThemes) {
    settings_->showWindow();
    std::vector<QAbstractButton*> buttons = settings_->sidebar().rows();
    // The privacy center button is not one of the rows, so it is added by hand: 8 rows and this
    // one make 9 pictures to tell apart.
    buttons.push_back(settings_->sidebar().privacyCenterButton());
    // Renders an icon at one fixed size and returns its raw pixels, so two icons are equal exactly
    // when they look the same. An icon that draws nothing gives an empty array, which the loop
    // below rejects.
    const auto bytes = [](const QIcon& icon) {
        const QImage picture = icon.pixmap(32, 32).toImage();
        return QByteArray(reinterpret_cast<const char*>(picture.constBits()),
                          static_cast<qsizetype>(picture.sizeInBytes()));
    };
    // The style's own stock picture, for comparison: a button that shows it has no picture of its
    // own.
    const QByteArray generic =
        bytes(QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    std::set<QByteArray> pictures;
    for (QAbstractButton* button : buttons) {
        const QByteArray picture = bytes(button->icon());
        EXPECT_FALSE(picture.isEmpty()) << button->text().toStdString();
        EXPECT_NE(picture, generic) << button->text().toStdString();
        pictures.insert(picture);
    }
    // The set drops duplicates, so two buttons sharing a picture make it smaller than the list of
    // 9.
    EXPECT_EQ(pictures.size(), buttons.size());

    for (const std::int64_t theme : {0, 2}) {
        Preference::set(platform::defaults::Value(theme), Preference::Key::themeMaterial);
        settle();
        // Looked up again for each theme, after settling, so that no pointer is held across the
        // theme change.
        const auto headers = settings_->sidebar().findChildren<QLabel*>("SidebarSectionHeader");
        ASSERT_EQ(headers.size(), 3);
        for (QLabel* header : headers) {
            // Both colours are measured from the pixels here, so a style sheet that overrides the
            // palette is taken into account.
            const QColor text = textColour(*header);
            const QColor background = commonColour(*header);
            EXPECT_GE(testing::contrastRatio(text, background), 4.5)
                << "theme " << theme << ": " << text.name().toStdString() << " on "
                << background.name().toStdString() << ": " << header->text().toStdString();
        }
    }
}

// Closing the last window quits on Linux whatever the setting holds (no
// dock to come back from): the pane shows it so and says why.
TEST_F(SettingsWindowTest, TheGeneralPaneSaysClosingTheLastWindowQuits) {
    auto& general = pane<PrefGeneralViewController>(0);
    auto* quits = general.view()->findChild<QCheckBox*>("quitWhenNoOpenedWindow");
    ASSERT_NE(quits, nullptr);
    // Checked and disabled together: the box states what happens and cannot be switched to promise
    // something else.
    EXPECT_TRUE(quits->isChecked());
    EXPECT_FALSE(quits->isEnabled());
    const auto labels = general.view()->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](const QLabel* label) {
        return label->text().contains("always quits when its last window closes");
    }));
}

TEST_F(SettingsWindowTest, ShellCommandsFromThePanes) {
    // The recorded commands hold a reference to this local list, so they have to be uninstalled
    // before the case ends.
    std::vector<std::string> commands;
    ApplicationCommands::Commands recorded;
    recorded.setPrivacyMode = [&](bool on) {
        commands.push_back(on ? "privacy on" : "privacy off");
    };
    recorded.clearPlaybackIdentityMetadata = [&] { commands.push_back("forget last played"); };
    recorded.clearRecentDocuments = [&] { commands.push_back("clear recent"); };
    recorded.showPrivacyCenter = [&] { commands.push_back("privacy center"); };
    ApplicationCommands::install(std::move(recorded));
    auto& general = pane<PrefGeneralViewController>(0);
    // The starting state is not assumed; the expected texts below are chosen from it. If privacy
    // mode is off at first, the two clicks give "privacy on" and then "privacy off", and the
    // setting is back where it was.
    const bool privacy = general.privacyCheckBox()->isChecked();
    general.privacyCheckBox()->click();
    general.privacyCheckBox()->click();
    // Setting a box to the state it already has emits no signal. Switching it on first makes sure
    // that the next line is a real change, whatever the setting was.
    general.recentFilesCheckBox()->setChecked(true);
    general.recentFilesCheckBox()->setChecked(false);  // switching off clears
    general.recentFilesCheckBox()->setChecked(true);   // switching on clears nothing
    settings_->sidebar().privacyCenterButton()->click();
    // The privacy center button runs a command and is no pane, so General stays selected.
    EXPECT_EQ(settings_->navModel().selected(), 0u);

    auto& utilities = pane<PrefUtilsViewController>(7);
    std::vector<std::string> asked;
    // Stands in for the question dialog and answers at once, within the call. The history question
    // gets true and the cache question false, so a cancelled question is covered too.
    utilities.ask = [&asked](const std::string& key, std::function<void(bool)> answered) {
        asked.push_back(key);
        answered(key != "clear_cache");  // the cache question is cancelled
    };
    utilities.clearHistoryBtnAction();
    utilities.clearCacheBtnAction();
    EXPECT_EQ(asked, (std::vector<std::string>{"clear_history", "clear_cache"}));
    ApplicationCommands::uninstall();
    // The order is the order of the actions above. "clear recent" appears once although the box
    // changed more than once, and the cancelled cache question adds nothing.
    EXPECT_EQ(commands,
              (std::vector<std::string>{privacy ? "privacy off" : "privacy on",
                                        privacy ? "privacy on" : "privacy off", "clear recent",
                                        "privacy center", "forget last played"}));
    // The history label shows once the cleaner has finished.
    for (int turn = 0; turn < 200 && utilities.playHistoryClearedLabel()->isHidden(); ++turn) {
        // The cleaner works outside this thread, so the case waits in steps of 10 ms, at most 200
        // of them or about 2 seconds, and settles each time to let the result in. isHidden() tells
        // the label's own state, whether or not its window is on screen.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        settle();
    }
    EXPECT_FALSE(utilities.playHistoryClearedLabel()->isHidden());
    EXPECT_TRUE(utilities.savedPlaybackProgressClearedLabel()->isHidden());
}

TEST_F(SettingsWindowTest, DefaultPlayerForVideoThroughXdgMime) {
    // xdg-mime names a default only when its program can be found.
    fs::create_directories(scratch_ / "data" / "applications");
    // The stream is a temporary that closes at the end of the statement, so the entry is complete
    // on disk before xdg-mime reads it. "true" serves as a program that can be found. The two
    // desktop variables are cleared afterwards because xdg-mime chooses a desktop's own tools by
    // them, and the result would depend on the session.
    std::ofstream(scratch_ / "data" / "applications" / DefaultApplicationRegistrar::desktopFileName)
        << "[Desktop Entry]\nType=Application\nName=MirlPlay\nExec=true %U\nMimeType=video/mp4;\n";
    ::unsetenv("XDG_CURRENT_DESKTOP");
    ::unsetenv("DESKTOP_SESSION");
    settings_->showWindow();
    auto& utilities = pane<PrefUtilsViewController>(7);
    utilities.setMirlAsDefaultAction();
    EXPECT_TRUE(utilities.setAsDefaultSheet()->isVisible());
    // With audio off only the video types are registered, which is why the expected count below is
    // taken from mimeTypes(true, false).
    utilities.setAsDefaultAudioCheckBox()->setChecked(false);
    utilities.setAsDefaultOKBtnAction();
    EXPECT_FALSE(utilities.setAsDefaultSheet()->isVisible());

    QProcess query;
    // The query runs as a process of its own and inherits the XDG variables set by the fixture, so
    // it reads the scratch folders.
    query.start("xdg-mime", {"query", "default", "video/mp4"});
    ASSERT_TRUE(query.waitForFinished(30000));
    EXPECT_EQ(query.readAllStandardOutput().trimmed().toStdString(),
              DefaultApplicationRegistrar::desktopFileName);
    const auto types = DefaultApplicationRegistrar::mimeTypes(true, false);
    // Built to match the registered success text: for 12 types it looks for "of 12 file types (0
    // could not be set)". A change of that wording has to be made here too.
    const QString counts = QString("of %1 file types (0 could not be set)").arg(types.size());
    bool shown = false;
    for (auto* alert : settings_->window()->findChildren<QMessageBox*>()) {
        shown =
            shown || alert->informativeText().contains(counts) || alert->text().contains(counts);
    }
    EXPECT_TRUE(shown) << counts.toStdString();
}

TEST_F(SettingsWindowTest, InterfacePaneGeometryResizeTimingAndToolbar) {
    using Key = Preference::Key;
    // Both values are stored before the pane is shown, so that it loads them.
    Preference::set(Preference::Value("800x600"), Key::initialWindowSizePosition);
    Preference::set(Preference::Value(std::int64_t{7}), Key::resizeWindowTiming);
    auto& ui = pane<PrefUIViewController>(1);
    // The height is shown; storing untouched keeps the width behind it.
    EXPECT_TRUE(ui.geometryFields().sizeIsHeight);
    EXPECT_EQ(ui.geometryFields().sizeValue, "600");
    ui.updateGeometryValue();
    EXPECT_EQ(Preference::string(Key::initialWindowSizePosition),
              std::optional<std::string>("800x600"));
    // The stored 7 is no usable choice and shows as choice 1; clicking the button with id 2 then
    // stores that id.
    EXPECT_EQ(ui.resizeTimingGroup()->checkedId(), 1);
    ui.resizeTimingGroup()->button(2)->click();
    EXPECT_EQ(Preference::integer(Key::resizeWindowTiming), 2);

    auto& sheet = ui.toolbarSettingsSheet();
    sheet.currentButtonTypes = {ToolbarItemsModel::Button::fullScreen,
                                ToolbarItemsModel::Button::settings};
    // Ending the sheet with false drops its buttons, so the stored list is still the one with
    // settings alone. Ending it with true stores them in the sheet's order by their numbers: full
    // screen is 2 and settings is 0, hence {2, 0}.
    ui.toolbarSheetEnded(false);
    EXPECT_EQ(ToolbarItemsModel::storedButtons(),
              std::vector<ToolbarItemsModel::Button>{ToolbarItemsModel::Button::settings});
    ui.toolbarSheetEnded(true);
    EXPECT_EQ(Preference::value(Key::controlBarToolbarButtons)->toIntegerArray(),
              (std::vector<std::int64_t>{2, 0}));
    EXPECT_EQ(ui.toolbarPreview().size(), 2u);
}

TEST_F(SettingsWindowTest, AudioDevicesKeepTheChosenOneVisible) {
    using Key = Preference::Key;
    auto devices = [](const std::vector<std::pair<std::string, std::string>>& entries) {
        testing::DeviceList list;
        for (const auto& [name, description] : entries) {
            list.push_back({{"name", name}, {"description", description}});
        }
        return list;
    };
    auto titles = [](QComboBox* popUp) {
        std::vector<std::string> shown;
        for (int index = 0; index < popUp->count(); ++index) {
            shown.push_back(popUp->itemText(index).toStdString());
        }
        return shown;
    };
    playback->nodes["audio-device-list"] = devices({{"auto", "Auto"}});
    auto& codec = pane<PrefCodecViewController>(2);
    // An entry reads "[description] name", so the device "auto" described as "Auto" becomes
    // "[Auto] auto".
    EXPECT_EQ(titles(codec.audioDevicePopUp()), std::vector<std::string>{"[Auto] auto"});

    Preference::set(Preference::Value("coreaudio/desk"), Key::audioDevice);
    Preference::set(Preference::Value("Desk"), Key::audioDeviceDesc);
    codec.updateAudioDevicePopUp();
    // The chosen device is not reported by the player. It is still listed, marked as missing, and
    // stays selected at index 1, so that opening the pane does not silently change the choice.
    EXPECT_EQ(titles(codec.audioDevicePopUp()),
              (std::vector<std::string>{"[Auto] auto", "[Desk (missing)] coreaudio/desk"}));
    EXPECT_EQ(codec.audioDevicePopUp()->currentIndex(), 1);

    // The other driver reports the same device: it is carried over.
    playback->nodes["audio-device-list"] =
        devices({{"auto", "Auto"}, {"avfoundation/desk", "Desk"}});
    Preference::set(Preference::Value(true), Key::audioDriverEnableAVFoundation);
    // The list is not refreshed by hand this time: the preference change alone has to bring the
    // pop-up up to date. "coreaudio/desk" is then replaced by "avfoundation/desk" both on screen
    // and in the store.
    settle();
    EXPECT_EQ(codec.audioDevicePopUp()->currentText(), "[Desk] avfoundation/desk");
    EXPECT_EQ(Preference::string(Key::audioDevice),
              std::optional<std::string>("avfoundation/desk"));

    // Choosing an entry stores its name and its description together; the description is needed
    // later to label the device when it is missing.
    codec.audioDeviceAction(0);
    EXPECT_EQ(Preference::string(Key::audioDevice), std::optional<std::string>("auto"));
    EXPECT_EQ(Preference::string(Key::audioDeviceDesc), std::optional<std::string>("Auto"));
}

TEST_F(SettingsWindowTest, LanguageChangeAndAFailedRelaunch) {
    auto& general = pane<PrefGeneralViewController>(0);
    int asked = 0;
    // The comma expression counts the question and then agrees to the restart. The next line makes
    // the start itself fail, so the test process is neither relaunched nor quit.
    general.askRestart = [&asked] { return ++asked, true; };
    general.startDetached = [](const QString&) { return false; };
    // Japanese is the fifth entry; choosing it again writes nothing.
    general.languagePopUpChanged(4);
    EXPECT_EQ(Preference::string(Preference::Key::interfaceLanguage),
              std::optional<std::string>("ja"));
    general.languagePopUpChanged(4);
    // The second, identical choice must return before it asks, so the count stays at 1.
    EXPECT_EQ(asked, 1);
    // The start failed: nothing is left to quit for.
    clock->advance(std::chrono::seconds(2));
    settle();
    general.languagePopUpChanged(0);
    EXPECT_EQ(Preference::string(Preference::Key::interfaceLanguage),
              std::optional<std::string>(""));
}

TEST_F(SettingsWindowTest, KeyBindingsRoundTrip) {
    auto& keys = pane<PrefKeyBindingViewController>(6);
    settle();
    EXPECT_FALSE(keys.addKmBtn().isEnabled());  // the default is read-only
    // Plays the user at the name prompt and answers within the call. It tries a name with a slash
    // first, which is refused because the name becomes a file name, and then confirms a good one.
    keys.prompter = [](const std::string& key, auto check, auto done) {
        EXPECT_EQ(key, "config.new");
        EXPECT_EQ(check("a/b"), KeyBindingPaneSink::NameCheck::invalidName);
        EXPECT_EQ(check("Test"), KeyBindingPaneSink::NameCheck::ok);
        done("Test");
    };
    keys.model().newConfFileAction();
    settle();
    ASSERT_EQ(keys.model().currentConfName(), std::optional<std::string>("Test"));
    EXPECT_TRUE(keys.addKmBtn().isEnabled());

    keys.showKeyBindingPanel = [](const std::string&, const std::string&, auto ok) {
        ok("Ctrl+a", "@mirl open-file");
    };
    keys.addKeyMappingBtnAction();
    settle();
    // The path is copied now, because after the deletion the current configuration is a different
    // one and this file could no longer be asked for.
    const fs::path file = *keys.model().currentConfFilePath();
    // An action marked "@mirl" is written with the key after the mark, on a line that begins with
    // "#": "@mirl open-file" on Ctrl+a becomes "#@mirl Ctrl+a open-file". Ordinary commands are
    // written as the key followed by the command.
    EXPECT_EQ(readFile(file), "# Generated by Mirl\n\n#@mirl Ctrl+a open-file\n");
    EXPECT_EQ(PlayerCore::keyBindings().count("Ctrl+a"), 1u);
    EXPECT_EQ(keys.kbTableView().model()->rowCount(), 1);

    keys.deleteConfFileBtn().click();
    settle();
    EXPECT_FALSE(fs::exists(file));
    // Deleting the current configuration must leave a valid one selected, in the model and in the
    // table alike.
    EXPECT_EQ(keys.model().currentConfName(), std::optional<std::string>("Mirl Default"));
    const auto selected = keys.confTableView().selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(keys.confTableView().item(selected.first().row(), 0)->text(), "Mirl Default");
}

// What the rule editor shows, one text per level.
std::vector<std::string> shownChoices(RuleEditorRow& row) {
    // Reads only the direct children, in their order, since a pop-up may hold inner widgets that
    // are not levels of their own. Field texts get brackets to tell them from choices: "seek -5"
    // reads as "Seek", "backward", "[5]", "seconds".
    std::vector<std::string> shown;
    for (QWidget* level : row.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (auto* popUp = qobject_cast<QComboBox*>(level)) {
            shown.push_back(popUp->currentText().toStdString());
        } else if (auto* field = qobject_cast<QLineEdit*>(level)) {
            shown.push_back("[" + field->text().toStdString() + "]");
        }
    }
    return shown;
}

// The binding editor of the open dialog (the editor declares no Qt meta
// object, so it is told apart by its type).
KeyRecordViewController* openEditor() {
    // Returns the editor of the first visible dialog that has one, or null. A dialog has to be
    // closed before the next one is opened, or the older one could be found again.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || !widget->inherits("QDialog")) continue;
        for (QWidget* child : widget->findChildren<QWidget*>("KeyRecordViewController")) {
            if (auto* editor = dynamic_cast<KeyRecordViewController*>(child)) return editor;
        }
    }
    return nullptr;
}

// The table and the binding editor name keys the way the desktop's menus
// do, while the file keeps its own key names; an edit opens on the command
// the binding holds and leaves its text as it was.
TEST_F(SettingsWindowTest, BindingsShowThePlatformsKeyNamesAndTheirCommands) {
    auto& keys = pane<PrefKeyBindingViewController>(6);
    settings_->showWindow();
    keys.prompter = [](const std::string&, auto, auto done) { done("Names"); };
    keys.model().newConfFileAction();
    settle();
    // Keeps the real panel while a stub adds the bindings; it is put back below, so that the edits
    // go through the actual dialog.
    const auto editorPanel = keys.showKeyBindingPanel;
    const std::vector<std::pair<std::string, std::string>> bindings = {
        {"Ctrl+ENTER", "cycle pause"},   {"HOME", "seek -5"},  {"PGUP", "add volume -5"},
        {"SPACE", "no-osd cycle pause"}, {"Meta+F13", "stop"}, {"A", "frame-step"}};
    for (const auto& binding : bindings) {
        // The binding is captured by value, because the pane keeps the stub after this turn of the
        // loop is over.
        keys.showKeyBindingPanel = [binding](const std::string&, const std::string&, auto ok) {
            ok(binding.first, binding.second);
        };
        keys.addKeyMappingBtnAction();
    }
    settle();
    QAbstractItemModel* table = keys.kbTableView().model();
    std::vector<std::string> shown;
    for (int row = 0; row < table->rowCount(); ++row)
        shown.push_back(table->index(row, 0).data().toString().toStdString());
    // Rows keep the order in which the bindings were added. A capital letter implies Shift, so the
    // key "A" is shown as "Shift+A".
    EXPECT_EQ(shown, (std::vector<std::string>{"Ctrl+Return", "Home", "PgUp", "Space", "Meta+F13",
                                               "Shift+A"}));
    Preference::set(Preference::Value(true), Preference::Key::displayKeyBindingRawValues);
    // No settling is needed: the table reads the setting each time it is asked for a cell's text.
    EXPECT_EQ(table->index(0, 0).data().toString(), "Ctrl+ENTER");
    Preference::set(Preference::Value(false), Preference::Key::displayKeyBindingRawValues);

    keys.showKeyBindingPanel = editorPanel;
    // Each entry belongs to the binding of the same row. "no-osd cycle pause" matches none of the
    // editor's rules, so its row shows one empty choice, and the command has to survive in the
    // action text alone.
    const std::vector<std::pair<std::string, std::vector<std::string>>> editors = {
        {"Ctrl+Return", {"Toggle", "Pause"}},
        {"Home", {"Seek", "backward", "[5]", "seconds"}},
        {"PgUp", {"Change", "Volume", "down by", "[5]"}},
        {"Space", {""}},
    };
    for (int row = 0; row < static_cast<int>(editors.size()); ++row) {
        keys.kbTableView().selectRow(row);
        keys.editRow();
        settle();
        KeyRecordViewController* editor = openEditor();
        ASSERT_NE(editor, nullptr) << row;
        const auto& [label, choices] = editors[static_cast<std::size_t>(row)];
        EXPECT_EQ(editor->findChild<QLineEdit*>("keyLabel")->text().toStdString(), label);
        EXPECT_EQ(shownChoices(editor->ruleEditor()), choices) << label;
        EXPECT_EQ(editor->action(), bindings[static_cast<std::size_t>(row)].second);
        editor->window()->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        settle();
    }
    // Confirmed unchanged, every binding reads back as it was written.
    EXPECT_EQ(readFile(*keys.model().currentConfFilePath()),
              "# Generated by Mirl\n\nCtrl+ENTER cycle pause\nHOME seek -5\nPGUP add volume -5\n"
              "SPACE no-osd cycle pause\nMeta+F13 stop\nA frame-step\n");

    // A key pressed in the recorder shows the same way and is kept by its
    // key string.
    KeyRecordViewController recorder;
    QKeyEvent ctrlReturn(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
    // sendEvent delivers the key within the call, so the recorder can be read directly afterwards
    // and needs no window on screen.
    QApplication::sendEvent(&recorder.keyRecordView(), &ctrlReturn);
    EXPECT_EQ(recorder.keyCode(), "Ctrl+ENTER");
    EXPECT_EQ(recorder.findChild<QLineEdit*>("keyLabel")->text(), "Ctrl+Return");
}

TEST_F(SettingsWindowTest, InPlaceEditsTheFileCannotHoldAreRefused) {
    auto& keys = pane<PrefKeyBindingViewController>(6);
    keys.prompter = [](const std::string&, auto, auto done) { done("Mine"); };
    keys.model().newConfFileAction();
    keys.showKeyBindingPanel = [](const std::string&, const std::string&, auto ok) {
        ok("a", "stop");
    };
    keys.addKeyMappingBtnAction();
    settle();
    Preference::set(Preference::Value(true), Preference::Key::displayKeyBindingRawValues);
    QAbstractItemModel* table = keys.kbTableView().model();
    // Arranged before the edits, so that a dialog brought up by a refusal is closed without a
    // user.
    testing::whenDialogShows([](QWidget* dialog) { dialog->close(); });
    // Each of these would break the line in the file: "a b" with the command "stop" would read
    // back as key "a" and command "b stop", an empty key leaves nothing to bind, and "#" starts a
    // comment.
    for (const char* key : {"a b", "", "x#y"}) {
        EXPECT_FALSE(table->setData(table->index(0, 0), QString(key), Qt::EditRole)) << key;
        settle();
    }
    EXPECT_EQ(keys.model().mappings()[0].rawKey(), "a");
    // Column 1 holds the command. A valid edit of the same row is accepted and rewrites the file,
    // so the refusals above did not leave the row locked or changed.
    EXPECT_TRUE(table->setData(table->index(0, 1), QString("seek 5"), Qt::EditRole));
    settle();
    EXPECT_EQ(readFile(*keys.model().currentConfFilePath()), "# Generated by Mirl\n\na seek 5\n");
}

TEST_F(SettingsWindowTest, BindingEditorRecordsAndChecksWhatItWillSave) {
    KeyRecordViewController editor;
    QKeyEvent shiftA(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, "A");
    QApplication::sendEvent(&editor.keyRecordView(), &shiftA);
    // Shift is already contained in the capital letter, so the recorder keeps "A" and not
    // "Shift+A".
    EXPECT_EQ(editor.keyCode(), "A");
    // A key without an action is not enough to confirm the editor.
    EXPECT_FALSE(editor.ready());
    editor.setAction("show-text #1");
    // "#" would start a comment in the saved line and cut the command short, so the editor refuses
    // it and says why. The leading mark of "@mirl open-file" is accepted.
    EXPECT_FALSE(editor.ready());
    EXPECT_FALSE(editor.problemLabel().text().isEmpty());
    editor.setAction("@mirl open-file");
    EXPECT_TRUE(editor.ready());
    // Choosing a media key replaces the recorded key and leaves the action alone, so clearing the
    // action is what makes the editor unready again.
    editor.chooseMediaKeyAction(0);
    EXPECT_EQ(editor.keyCode(), "PLAY");
    editor.actionTextField().clear();
    EXPECT_FALSE(editor.ready());
    // Composing "add volume -5" in the rule editor fills the action text.
    editor.setKeyCode("Ctrl+a");
    ASSERT_FALSE(editor.ruleEditor().criteria().empty());
    // The action text was cleared above, so any text found now must have come from the rule
    // editor's rows.
    editor.updateCommandField();
    EXPECT_FALSE(editor.action().empty());
}

}  // namespace
}  // namespace mirl

// Every control of every pane of the real settings window, one row each:
// changing the control stores its setting, and where an open player window
// or its player reads the setting, the row checks what the user then sees.
// Settings read later (at the next file, the next launch, or when the
// feature is used) say so in their row.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

#include "controls/player_controls_model.h"
#include "controls/player_controls_view.h"
#include "controls/seek_slider_view.h"
#include "foundation/application_commands.h"
#include "foundation/ui/color_extensions.h"
#include "player/osd_message.h"
#include "settings/language_token_field.h"
#include "settings/settings_surface_test_support.h"
#include "subtitles/subtitle_style.h"
#include "window/osd_panel.h"

namespace mirl::testing {
namespace {

using Key = Preference::Key;
using Value = Preference::Value;

// When the setting takes effect.
enum class Reach {
    // Rows of this kind are run a second time: windowRows() hands them to
    // EveryControlTheWindowFollows, which changes the control while a player window is open.
    openWindow,  // at once, in the open window (the row checks it there)
    // For this kind and for nextLaunch the table checks the storing alone; readBy tells where the
    // value goes from there.
    onUse,       // the next time the feature it names runs
    // nextFileRows() hands these rows to EveryControlTheNextFileFollows, which changes the control
    // first and opens a file afterwards.
    nextFile,    // when the next file opens
    nextLaunch,  // at the next launch
    fixedHere,   // shown checked and disabled: this system always acts so
};

// A control the generic driver below cannot change as the user does: how
// to change it and the value it should store (none: any other value).
using Driver = std::optional<Value> (*)(QWidget&);

// The key ties four things together by plain text: the setting's raw name, the object name of its
// control, the entry in windowChecks() or nextFileChecks(), and the name of the test. A row spelt
// differently from any of them fails or is skipped.
struct Row {
    const char* key;
    Reach reach;
    // What reads it, for the report of a failing row.
    const char* readBy;
    // Null for a control that change() can operate by its widget type alone.
    Driver drive = nullptr;
};

// GoogleTest finds this by argument-dependent lookup and prints the setting's name for a
// parameter, where it would otherwise dump the bytes of the struct.
void PrintTo(const Row& row, std::ostream* out) { *out << row.key; }

// The proxy field keeps only what is a proxy's address.
std::optional<Value> aProxyAddress(QWidget& widget) {
    // A cast to a reference throws std::bad_cast if the pane uses another kind of widget, so a
    // driver put on the wrong row ends its test with a failure and not with a null pointer.
    auto& field = dynamic_cast<QLineEdit&>(widget);
    field.setText(QStringLiteral("127.0.0.1:3128"));
    // setText() does not emit editingFinished, which Qt sends on Return or loss of focus, so the
    // driver emits it to stand for the user leaving the field.
    field.editingFinished();
    return Value(std::string("127.0.0.1:3128"));
}

// The box asks the application, which stores the setting (and clears what
// privacy mode forbids keeping); here the command does only the storing.
std::optional<Value> throughTheApplication(QWidget& widget) {
    ApplicationCommands::Commands commands;
    commands.setPrivacyMode = [](bool on) {
        Preference::set(Value(on), Preference::Key::incognitoMode);
    };
    ApplicationCommands::install(std::move(commands));
    auto& box = dynamic_cast<QCheckBox&>(widget);
    box.click();
    ApplicationCommands::uninstall();
    return Value(box.isChecked());
}

// A pop-up whose items carry an index into the choices it stores the code of.
std::optional<Value> pickNextLanguage(QWidget& widget) {
    // Steps to the next item and wraps at the end: with three items, index 2 goes to (2 + 1) % 3 =
    // 0. The box must hold at least one item, as the count is the divisor.
    auto& box = dynamic_cast<QComboBox&>(widget);
    const int index = (box.currentIndex() + 1) % box.count();
    box.setCurrentIndex(index);
    // Qt emits activated only when a user picks an item, not when setCurrentIndex() moves the box,
    // so a pane listening for the user's choice hears of it through this line.
    box.activated(index);
    // The item's data is an index and not the stored code, so no exact value can be given; the
    // caller then asks only that the stored value has changed.
    return std::nullopt;
}

// Enters one language as typed text. What the field stores for it is left open, so the test holds
// as long as the setting differs from what it was, which means French must not be the stored
// choice beforehand.
std::optional<Value> enterLanguage(QWidget& widget) {
    auto& field = dynamic_cast<LanguageTokenField&>(widget);
    field.enterText("fr");
    return std::nullopt;
}

// Index 1 is the separator, so the usual step to the next index would land on it from the first
// item. Here 0 goes to 2, 2 goes to 3, and 3 goes back to 2, so the choice moves from whichever
// item is current.
std::optional<Value> pickAnotherEncoding(QWidget& widget) {
    auto& box = dynamic_cast<QComboBox&>(widget);
    // The first item (auto) stands above a separator.
    const int index = box.currentIndex() == 2 ? 3 : 2;
    box.setCurrentIndex(index);
    box.activated(index);
    return std::nullopt;
}

// clang-format off
const Row rows[] = {
    // General
    {"actionAfterLaunch", Reach::nextLaunch, "the application at launch"},
    {"quitWhenNoOpenedWindow", Reach::fixedHere, "nothing: without a dock to come back from, MirlPlay always quits with its last window"},
    {"alwaysOpenInNewWindow", Reach::onUse, "the player registry when a file is opened"},
    {"keepOpenOnFileEnd", Reach::onUse, "the player at the end of a file"},
    {"resumeLastPosition", Reach::nextFile, "the player when a file opens"},
    {"fullScreenWhenOpen", Reach::nextFile, "the window when a file opens"},
    {"pauseWhenOpen", Reach::nextFile, "the player when a file opens"},
    {"pauseWhenMinimized", Reach::openWindow, "the window when it is minimised"},
    {"pauseWhenInactive", Reach::openWindow, "the window when another takes the focus"},
    {"playWhenEnteringFullScreen", Reach::openWindow, "the window entering full screen"},
    {"pauseWhenLeavingFullScreen", Reach::openWindow, "the window leaving full screen"},
    {"pauseWhenGoesToSleep", Reach::onUse, "the application when the system sleeps"},
    {"incognitoMode", Reach::openWindow, "the control bar's privacy state", throughTheApplication},
    {"recordPlaybackHistory", Reach::nextFile, "the history when a file opens"},
    {"recordRecentFiles", Reach::nextFile, "the recent documents when a file opens"},
    {"trackAllFilesInRecentOpenMenu", Reach::nextFile, "the recent documents when a file opens"},
    {"interfaceLanguage", Reach::nextLaunch, "the localisation tables at launch", pickNextLanguage},
    // Interface
    {"themeMaterial", Reach::openWindow, "the window's menu bar palette"},
    {"resizeWindowTiming", Reach::nextFile, "the window sizing when a file opens"},
    {"resizeWindowOption", Reach::nextFile, "the window sizing when a file opens"},
    {"alwaysFloatOnTop", Reach::openWindow, "the playing window's on-top state"},
    {"usePhysicalResolution", Reach::nextFile, "the window sizing when a file opens"},
    {"oscPosition", Reach::openWindow, "the control bar's place"},
    {"enableControlBarAutoHide", Reach::openWindow, "the window hiding its bars"},
    {"controlBarAutoHideTimeout", Reach::openWindow, "the window's hide timer, set each time the pointer moves"},
    {"disablePlaySliderScrolling", Reach::openWindow, "the seek bar under the wheel"},
    {"showRemainingTime", Reach::openWindow, "the control bar's time label"},
    {"enableOSD", Reach::openWindow, "the player's every on-screen message"},
    {"osdAutoHideTimeout", Reach::openWindow, "the window showing a message"},
    {"osdTextSize", Reach::openWindow, "the window showing a message"},
    {"disableOSDFileStartMsg", Reach::openWindow, "the player's file-start message"},
    {"disableOSDSeekMsg", Reach::openWindow, "the player's seek message"},
    {"enableThumbnailPreview", Reach::nextFile, "the thumbnails made for a file"},
    {"enableThumbnailForRemoteFiles", Reach::nextFile, "the thumbnails made for a network file"},
    {"thumbnailWidth", Reach::nextFile, "the thumbnails made for a file"},
    {"maxThumbnailPreviewCacheSize", Reach::onUse, "the thumbnail cache when it is written"},
    {"disableAnimations", Reach::onUse, "every fade and slide as it starts"},
    // Video/Audio
    {"videoThreads", Reach::nextFile, "the decoders when a file opens"},
    {"audioDevice", Reach::nextFile, "the audio output when a file opens"},
    {"audioLanguage", Reach::nextFile, "the track choice when a file opens", enterLanguage},
    {"enableInitialVolume", Reach::nextLaunch, "the first player's volume"},
    {"initialVolume", Reach::nextLaunch, "the first player's volume"},
    {"maxVolume", Reach::openWindow, "the control bar's volume range"},
    {"replayGain", Reach::nextFile, "the sound's level when a file opens"},
    {"replayGainPreamp", Reach::nextFile, "the sound's level when a file opens"},
    {"replayGainClip", Reach::nextFile, "the sound's level when a file opens"},
    {"replayGainFallback", Reach::nextFile, "the sound's level when a file opens"},
    // Subtitles
    {"subAutoLoadMirl", Reach::nextFile, "the subtitle search when a file opens"},
    {"subAutoLoadPriorityString", Reach::nextFile, "the subtitle search when a file opens"},
    {"subAutoLoadSearchPath", Reach::nextFile, "the subtitle search when a file opens"},
    {"subLang", Reach::nextFile, "the track choice when a file opens", enterLanguage},
    {"subTextFont", Reach::onUse, "the subtitle style when a subtitle is drawn"},
    {"subTextSize", Reach::openWindow, "the engine's subtitle style, at once"},
    {"subBold", Reach::openWindow, "the engine's subtitle style, at once"},
    {"subItalic", Reach::openWindow, "the engine's subtitle style, at once"},
    {"subTextColorString", Reach::openWindow, "the engine's subtitle style, at once"},
    {"subBgColorString", Reach::openWindow, "the engine's subtitle style, at once"},
    {"subBorderColorString", Reach::openWindow, "the engine's subtitle style, at once"},
    {"subBorderSize", Reach::openWindow, "the engine's subtitle style, at once"},
    {"subShadowColorString", Reach::openWindow, "the engine's subtitle style, at once"},
    {"subShadowSize", Reach::openWindow, "the engine's subtitle style, at once"},
    {"subSpacing", Reach::openWindow, "the engine's subtitle style, at once"},
    {"subAlignX", Reach::openWindow, "the engine's subtitle style, at once"},
    {"subAlignY", Reach::openWindow, "the engine's subtitle style, at once"},
    {"subMarginX", Reach::openWindow, "the engine's subtitle style, at once"},
    {"subMarginY", Reach::openWindow, "the engine's subtitle style, at once"},
    {"subPos", Reach::openWindow, "the engine's subtitle style, at once"},
    {"subScaleWithWindow", Reach::openWindow, "the engine's subtitle style, at once"},
    {"defaultEncoding", Reach::onUse, "the active player, which reloads its subtitles", pickAnotherEncoding},
    {"liveCaptionsEnabled", Reach::onUse, "the live captions when they are asked for"},
    {"liveCaptionTargetLanguage", Reach::onUse, "the live captions when they are asked for"},
    // Network
    {"showBufferingThrobber", Reach::onUse, "the window while a stream buffers"},
    {"showSeekingThrobber", Reach::onUse, "the window while a seek waits"},
    {"httpProxy", Reach::nextFile, "the HTTP layer when a stream opens", aProxyAddress},
    {"userAgent", Reach::nextFile, "the HTTP layer when a stream opens"},
    {"networkStreamMaxHeight", Reach::nextFile, "the variant choice when a stream opens"},
    // Control
    {"pinchAction", Reach::openWindow, "the window's pinch handling"},
    {"verticalScrollAction", Reach::openWindow, "the window's wheel handling"},
    {"horizontalScrollAction", Reach::openWindow, "the window's wheel handling"},
    {"singleClickAction", Reach::openWindow, "the window's click handling"},
    {"doubleClickAction", Reach::openWindow, "the window's click handling"},
    {"rightClickAction", Reach::openWindow, "the window's click handling"},
    {"middleClickAction", Reach::openWindow, "the window's click handling"},
    {"relativeSeekAmount", Reach::openWindow, "the window's seek steps"},
    {"volumeScrollAmount", Reach::openWindow, "the window's volume steps"},
    // Key bindings
    {"displayKeyBindingRawValues", Reach::openWindow, "the key-binding pane's table"},
    {"useMediaKeys", Reach::nextLaunch, "the desktop's media controls at launch"},
};
// clang-format on

const std::vector<const Key*>& allKeys() {
    // The included list is expanded with both macros defined to yield a pointer to the static key
    // of that name. A setting added to the list is thus known here with no edit, whether or not it
    // has a default. The vector is built on the first call and kept.
    static const std::vector<const Key*> keys{
#define MIRL_PREFERENCE(name, kind, ...) &Key::name,
#define MIRL_PREFERENCE_WITHOUT_DEFAULT(name) &Key::name,
#include "preferences/preference_keys.inc"
#undef MIRL_PREFERENCE
#undef MIRL_PREFERENCE_WITHOUT_DEFAULT
    };
    return keys;
}

// Returns null for a name that is no setting, which controls() uses to tell settings from other
// object names. The checks further down dereference the result at once, so the names they pass
// must be in the list.
const Key* keyNamed(const std::string& name) {
    for (const Key* key : allKeys()) {
        if (key->rawValue == name) return key;
    }
    return nullptr;
}

// Base of the three parameterised suites below. What it adds to the shared fixture is the search
// that maps a setting's name to the widget that edits it.
class SettingsSurfaceTableTest : public SettingsSurfaceFixture {
  protected:
    // Every widget of every pane that carries a setting's name.
    std::map<std::string, QWidget*> controls() {
        // The map holds plain pointers to widgets that belong to the panes, so it is good only
        // while the settings window lives. If two widgets carry one name, emplace keeps the first
        // found.
        std::map<std::string, QWidget*> found;
        for (std::size_t index = 0; index < settings_->viewControllers().size(); ++index) {
            // The panes are shown one after another before they are searched, so the last pane is
            // the one left showing when the map is returned.
            settings_->showPane(index);
            QWidget* view = settings_->viewControllers()[index]->view();
            // findChildren() goes down through all levels, so controls nested in group boxes and
            // rows are found too; the view itself is not among them.
            for (QWidget* widget : view->findChildren<QWidget*>()) {
                const std::string name = widget->objectName().toStdString();
                // Qt names some inner widgets itself, such as the line edit within a spin box.
                // Those names are not empty but match no setting, so the second test drops them.
                if (!name.empty() && keyNamed(name)) found.emplace(name, widget);
            }
        }
        return found;
    }
};

// Settings that have no meaning on this system, kept stored so that a
// settings file stays valid, but offered by no pane.
const char* const withoutEffectHere[] = {
    // Pictures are drawn as 8-bit sRGB, without colour management.
    "loadIccProfile",
    "enableHdrSupport",
    "enableToneMapping",
    "toneMappingTargetPeak",
    "toneMappingAlgorithm",
    // Sound goes as PCM to the one sound server.
    "audioDriverEnableAVFoundation",
    "spdifAC3",
    "spdifDTS",
    "spdifDTSHD",
    // Pointer devices report no pressure.
    "forceTouchAction",
    // Subtitles are drawn in the pane's style, never in an ASS track's own.
    "ignoreAssStyles",
    "subOverrideLevel",
    // Decoding is in software only.
    "hardwareDecoder",
    // Each player plays one file: there is no next file's sound to join.
    "gaplessAudio",
    // The overlay draws sharp text over the picture, never in the bars.
    "subBlur",
    "displayInLetterBox",
};

// Keeps the list above honest in one direction: a pane that starts to offer one of these names
// fails here. Expectations are used, not assertions, so a single run reports every offending name.
TEST_F(SettingsSurfaceTableTest, NoPaneOffersASettingThatHasNoMeaningHere) {
    const auto found = controls();
    for (const char* name : withoutEffectHere) {
        EXPECT_FALSE(found.count(name)) << name << " is offered, but changes nothing here";
    }
}

// Compares the two sets both ways. A new control without a row fails the first loop and a row
// whose control was removed fails the second; a misspelt row shows up in both, once as a control
// without a row and once as a row without a control.
TEST_F(SettingsSurfaceTableTest, EveryControlOfEveryPaneHasItsRowAndEveryRowItsControl) {
    const auto found = controls();
    std::set<std::string> listed;
    for (const Row& row : rows) listed.insert(row.key);
    for (const auto& [name, widget] : found) {
        EXPECT_TRUE(listed.count(name))
            << name << " (" << widget->metaObject()->className() << ") has no row in the table";
    }
    for (const std::string& name : listed) {
        EXPECT_TRUE(found.count(name)) << "the row " << name << " has no control in any pane";
    }
}

// The user's change of a control, and the value it should store; none for
// a control this driver cannot change on its own.
std::optional<Value> change(QWidget& widget) {
    // The branches go by widget type, and most read the expected value back from the widget after
    // the change. Whatever range or rounding the widget applied is then part of the expectation,
    // so the test compares the setting with what the user sees.
    if (auto* box = qobject_cast<QCheckBox*>(&widget)) {
        box->click();
        return Value(box->isChecked());
    }
    if (auto* box = qobject_cast<QComboBox*>(&widget)) {
        // With fewer than two items there is nothing to move to. EveryControl skips such a box
        // before it gets here, unless its row has a driver of its own.
        if (box->count() < 2) return std::nullopt;
        const int index = (box->currentIndex() + 1) % box->count();
        box->setCurrentIndex(index);
        box->activated(index);
        // The item's data, not its text, is what should be stored. A string is expected as a
        // string; other data is expected as a 64-bit integer, which is how enumerated choices are
        // compared.
        const QVariant data = box->itemData(index);
        if (data.typeId() == QMetaType::QString) return Value(data.toString().toStdString());
        return Value(static_cast<std::int64_t>(data.toLongLong()));
    }
    if (auto* box = qobject_cast<QSpinBox*>(&widget)) {
        // Moves by one and turns back at the top: a box at its maximum of 100 goes to 99, since
        // 101 would be cut to 100 and leave the value unchanged.
        box->setValue(box->value() < box->maximum() ? box->value() + 1 : box->value() - 1);
        return Value(static_cast<std::int64_t>(box->value()));
    }
    if (auto* box = qobject_cast<QDoubleSpinBox*>(&widget)) {
        // The same turn with the box's own step: with a maximum of 10 and a step of 0.5, a value
        // of 9.8 would pass the top at 10.3 and so goes down to 9.3. Reading value() afterwards
        // picks up the rounding to the box's decimals.
        const double step = box->singleStep();
        box->setValue(box->value() + step <= box->maximum() ? box->value() + step
                                                            : box->value() - step);
        return Value(box->value());
    }
    if (auto* field = qobject_cast<QLineEdit*>(&widget)) {
        // Appending makes the text differ from the old one even when the field was empty, and
        // editingFinished is then emitted by hand because setText() does not send it.
        field->setText(field->text() + "mirl");
        field->editingFinished();
        return Value(field->text().toStdString());
    }
    // The timer is armed before the click, so the colour is picked even if the click runs the
    // dialog's own event loop and returns only once the dialog has closed.
    if (auto* button = qobject_cast<QPushButton*>(&widget)) {
        // A colour well: its dialog takes a colour as the user picks one.
        QTimer::singleShot(0, [] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                // The dialog is looked up among the top-level widgets, as the button gives no
                // access to it. Only a visible one counts, so a dialog that exists but is closed
                // is left alone.
                if (auto* dialog = qobject_cast<QColorDialog*>(top);
                    dialog && dialog->isVisible()) {
                    dialog->setCurrentColor(QColor(10, 200, 30, 255));
                    dialog->accept();
                }
            }
        });
        button->click();
        // The text a colour is stored as is not worked out here, so the caller checks for a change
        // alone. The colour picked above must therefore differ from the stored one.
        return std::nullopt;
    }
    // This test comes last because it looks at what the widget contains and not at what it is: the
    // setting's name sits on the container of the radio buttons.
    if (auto* radio = widget.findChild<QRadioButton*>()) {
        // A group of choices: the first one not chosen.
        for (QRadioButton* choice : widget.findChildren<QRadioButton*>()) {
            // Clicking the checked button of an exclusive group changes nothing, so that one is
            // passed over and the first unchecked one is clicked.
            if (!choice->isChecked()) {
                choice->click();
                return std::nullopt;
            }
        }
        (void)radio;
    }
    // A widget of an unknown kind is left as it was. EveryControl then fails its row, since
    // without an expected value it demands that the stored one has changed.
    return std::nullopt;
}

// One test per row of the whole table, whatever its reach, needing no player window: only the path
// from the control to the stored setting is tested.
class EveryControl : public SettingsSurfaceTableTest, public ::testing::WithParamInterface<Row> {};

TEST_P(EveryControl, ChangingItStoresItsSetting) {
    const Row& row = GetParam();
    const Key* key = keyNamed(row.key);
    // A row whose name is no setting stops here, before the key is dereferenced to read the value.
    ASSERT_TRUE(key);
    const auto found = controls();
    const auto at = found.find(row.key);
    ASSERT_NE(at, found.end()) << row.key << " is in no pane";
    // Such a box cannot be clicked, so being checked and disabled is the whole of its test, and
    // the row returns before anything tries to change it.
    if (row.reach == Reach::fixedHere) {
        auto* box = qobject_cast<QAbstractButton*>(at->second);
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->isChecked());
        EXPECT_FALSE(box->isEnabled());
        return;
    }
    // Some lists depend on the machine, such as the audio devices, and may hold a single entry
    // that leaves nothing else to pick. Rows with a driver go on, as the driver decides for itself
    // how to change the control.
    if (auto* box = qobject_cast<QComboBox*>(at->second); box && box->count() < 2 && !row.drive)
        GTEST_SKIP() << row.key << " offers one choice on this machine";
    // The key is a plain character pointer, so it is compared through std::string; comparing it
    // with the literal directly would compare addresses.
    if (row.key == std::string("subTextFont"))
        GTEST_SKIP() << "the font picker window's own test chooses a font";
    // A question the change asks (restart now?) is answered no.
    QTimer answer;
    // A modal question keeps the driving call from returning, so it has to be answered from within
    // its own event loop. The timer repeats every 50 ms because it is not known when, or whether,
    // a question comes up; it stops when the test leaves its scope.
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->reject();
    });
    answer.start(50);
    // Read before the control is driven, as it is the only reference for rows whose driver returns
    // no value.
    const auto before = Preference::value(*key);
    const auto expected = row.drive ? row.drive(*at->second) : change(*at->second);
    settle();
    const auto after = Preference::value(*key);
    // With an expected value the stored one must exist and equal it. Without one, differing from
    // the old value is enough, which shows that the control stores something but not that it is
    // the right thing.
    if (expected) {
        ASSERT_TRUE(after);
        EXPECT_EQ(after, expected) << row.key << ", read by " << row.readBy;
    } else {
        EXPECT_NE(after, before) << row.key << " kept its value, read by " << row.readBy;
    }
}

// GoogleTest accepts only letters, digits and underscores in these names and wants them unique
// within a suite, so a setting can have just one row in the table.
std::string rowName(const ::testing::TestParamInfo<Row>& info) { return info.param.key; }

INSTANTIATE_TEST_SUITE_P(SettingsSurface, EveryControl, ::testing::ValuesIn(rows), rowName);

// What the open window shows of each setting it follows at once: true once
// it shows the stored value.
using Shows = std::function<bool(MainWindowController&)>;

// The cast is not checked at run time, so the window must have its control bar, and the bar's view
// must be a PlayerControlsView. The reference is to the window's own view and ends with it.
PlayerControlsView& bar(MainWindowController& window) {
    return *static_cast<PlayerControlsView*>(window.controlBar()->controlsView());
}

// Shows a message as the player does; true when the window shows it.
bool showsMessage(MainWindowController& window, const OSDMessage& message) {
    // Hiding first keeps a message left from an earlier call from passing for the new one. The
    // state is read straight after sending, with no events run in between.
    window.hideOSD();
    window.player().sendOSD(message);
    return window.osdAnimationState() == UIAnimationState::shown;
}

// The delay a timer of the window was last started with, as it converts
// the stored seconds; none before it was made.
std::optional<int> timerDelay(MainWindowController& window, const char* name) {
    // The timer is found by its object name. QTimer keeps its interval after it has fired, so the
    // delay can still be read then. When there is no timer, the empty result equals no number, and
    // a check comparing it is false and can be tried again.
    const auto* timer = window.widget()->findChild<QTimer*>(name);
    if (!timer) return std::nullopt;
    return timer->interval();
}
// Turns seconds into whole milliseconds: 2.5 gives 2500, and a negative setting is raised to 0.
// The fraction of a millisecond is cut off, not rounded, which the comparison with the timer's
// interval depends on.
int delayOf(const Key& key) {
    return static_cast<int>(std::max(0.0f, Preference::floatValue(key)) * 1000);
}

// The pointer moving over the video, as the window system reports it: to
// the native window, which the player window watches.
void movePointer(MainWindowController& window) {
    // The event goes to windowHandle(), which exists only once the widget has a native window, so
    // the player window must have been shown before.
    QWidget& widget = *window.widget();
    // The middle of the window: below the title bar, above the control bar.
    const QPoint at = widget.rect().center();
    QMouseEvent move(QEvent::MouseMove, at, widget.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget.windowHandle(), &move);
}

// Returns a copy, so a check has to call it anew at each poll; a style kept from an earlier call
// would not show a later change.
SubtitleStyle engineStyle(MainWindowController& window) {
    return window.player().playback().engine().subtitleStyle();
}

// The engine draws subtitles with the stored number, flag or colour.
template <typename Field>
std::pair<std::string, Shows> styleNumber(const char* name, Field SubtitleStyle::*field) {
    // The lambda keeps the name as a pointer, which is fine for the string literals passed below,
    // as they last for the whole run. The tolerance allows for a field held as float: 0.1 becomes
    // about 0.1000000015 when widened to double.
    return {name, [name, field](MainWindowController& window) {
                return std::abs(static_cast<double>(engineStyle(window).*field) -
                                Preference::doubleValue(*keyNamed(name))) < 1e-6;
            }};
}
std::pair<std::string, Shows> styleFlag(const char* name, bool SubtitleStyle::*field) {
    // Like styleNumber(), but a flag has no rounding and is compared exactly.
    return {name, [name, field](MainWindowController& window) {
                return engineStyle(window).*field == Preference::boolValue(*keyNamed(name));
            }};
}
std::pair<std::string, Shows> styleColour(const char* name, PlaybackColor SubtitleStyle::*field) {
    // Compares parsed colours and not text, so two spellings of one colour would agree. A stored
    // string that does not parse gives no colour, and the check is then false whatever the engine
    // draws.
    return {name, [name, field](MainWindowController& window) {
                const auto stored = PlaybackColor::fromPlaybackColorString(
                    Preference::string(*keyNamed(name)).value_or(""));
                return stored && engineStyle(window).*field == *stored;
            }};
}
template <typename Alignment>
std::pair<std::string, Shows> styleAlignment(const char* name, Alignment SubtitleStyle::*field) {
    // Compares the enumerator's number with the stored integer, so the style's alignment values
    // must be numbered as the setting's are; reordering either one breaks this check.
    return {name, [name, field](MainWindowController& window) {
                return static_cast<std::int64_t>(engineStyle(window).*field) ==
                       Preference::integer(*keyNamed(name));
            }};
}

// Runs the event loop while it waits, so timers, playback and queued notices go on meanwhile. A
// check that something does not happen has to sit out the full time, which is why such callers
// pass one or two seconds in place of the default five.
bool waitUntil(const std::function<bool()>& done, double seconds = 5) {
    return WindowTestShell::processEventsUntil(done, seconds);
}

// A wheel notch (angle) or a trackpad stroke (pixels and phase) at the
// point of the window, as the window system reports it.
void scrollAt(MainWindowController& window, QPoint at, QPoint angle, QPoint pixels = {},
              Qt::ScrollPhase phase = Qt::NoScrollPhase) {
    // The event is sent to the top widget with the point in its own coordinates, and not to the
    // child under the point. Callers aiming at a control must map its position to the window
    // first.
    QWidget& widget = *window.widget();
    QWheelEvent event(at, widget.mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier,
                      phase, false);
    QApplication::sendEvent(&widget, &event);
}

QPoint middle(MainWindowController& window) { return window.widget()->rect().center(); }

double position(MainWindowController& window) {
    return window.player().playback().engine().currentTime();
}

// Paused at a known volume and speed, so that what a scroll or click moves
// can be told apart.
void holdStill(MainWindowController& window) {
    // Volume 50 leaves room to move either way, and pausing stops the position from running on by
    // itself, so a later difference in either comes from the input. The wait is there because the
    // player's info is watched for all three values before the caller goes on.
    PlayerCore& player = window.player();
    player.pause();
    player.setVolume(50, true);
    player.setSpeed(1);
    waitUntil([&] {
        return player.info().state() == PlayerState::paused && player.info().volume == 50 &&
               player.info().playSpeed == 1;
    });
}

// What one scroll at the middle of the window moves: the volume, the
// position, the speed, or nothing within two seconds.
Preference::ScrollAction scrollMoves(MainWindowController& window, QPoint angle) {
    using Action = Preference::ScrollAction;
    holdStill(window);
    const PlaybackInfo& info = window.player().info();
    // The volume and the speed have known starting values from holdStill(), but the position does
    // not, so it is noted before the scroll.
    const double from = position(window);
    scrollAt(window, middle(window), angle);
    std::optional<Action> moved;
    waitUntil(
        [&] {
            // If several things moved by the same poll the last match wins, so a seek is reported
            // before a speed change and that before a volume change. The 0.2 second margin keeps a
            // tiny shift of the paused position from counting as a seek.
            if (info.volume != 50) moved = Action::volume;
            if (info.playSpeed != 1) moved = Action::playbackSpeed;
            if (std::abs(position(window) - from) > 0.2) moved = Action::seek;
            return moved.has_value();
        },
        2);
    // For an action of none nothing moves, so the wait runs its full two seconds and the empty
    // result becomes none, which equals the stored action.
    return moved.value_or(Action::none);
}

// Seconds a wheel notch down the seek bar moves, by the seek amount.
double notchSeconds(std::int64_t amount) {
    // The table is indexed by the stored amount, held to 0 through 4: an amount of 3 gives 4
    // seconds, and a stray 9 is cut to 4 and gives 8.
    static const double seconds[] = {0, 1, 2, 4, 8};
    return seconds[std::clamp<std::int64_t>(amount, 0, 4)];
}

// Clicks of a button in the middle of the window, as the window system
// reports them.
void clickAt(MainWindowController& window, Qt::MouseButton button, int count) {
    QWidget& widget = *window.widget();
    const QPoint at = middle(window);
    for (int i = 0; i < count; ++i) {
        // Qt reports the second press of a double click as MouseButtonDblClick and not as another
        // press. A count of 2 therefore sends press, release, double click, release.
        const QEvent::Type press = i == 0 ? QEvent::MouseButtonPress : QEvent::MouseButtonDblClick;
        QMouseEvent down(press, at, widget.mapToGlobal(at), button, button, Qt::NoModifier);
        QApplication::sendEvent(&widget, &down);
        // On release the button is named as the one that changed, but the set of held buttons is
        // empty, as it is when Qt delivers a real release.
        QMouseEvent up(QEvent::MouseButtonRelease, at, widget.mapToGlobal(at), button, Qt::NoButton,
                       Qt::NoModifier);
        QApplication::sendEvent(&widget, &up);
    }
}

// Whether the clicks do what the stored click action names.
bool clicksPerform(MainWindowController& window, Qt::MouseButton button, int count,
                   const Key& key) {
    using Click = Preference::MouseClickAction;
    const Click action = Preference::enumValue<Click>(key);
    holdStill(window);
    PlayerCore& player = window.player();
    // holdStill() leaves the speed at 1, where a reset would have nothing to show. Setting it to
    // 2, and waiting until the player reports it, makes the return to 1 visible.
    if (action == Click::resetSpeed) {
        player.setSpeed(2);
        if (!waitUntil([&] { return player.info().playSpeed == 2; })) return false;
    }
    // The bars must be showing for a click that hides them to have an effect to see. The
    // full-screen state is noted at the same time, because that click toggles it and may start
    // from either side.
    window.showUI();
    const bool fullScreen = window.fsState().isFullscreen();
    clickAt(window, button, count);
    const auto done = [&]() -> bool {
        // One visible effect per action. The pause action is expected to start playback, since
        // holdStill() paused the player, and hiding counts as soon as it has begun, so the check
        // need not wait for the fade to end.
        switch (action) {
            case Click::none:
                return false;
            case Click::fullscreen:
                return window.fsState().isFullscreen() != fullScreen;
            case Click::pause:
                return player.info().state() == PlayerState::playing;
            case Click::hideOSC:
                return window.animationState() == UIAnimationState::willHide ||
                       window.animationState() == UIAnimationState::hidden;
            case Click::abLoop:
                return player.info().abLoopStatus != PlaybackInfo::LoopStatus::cleared;
            case Click::resetSpeed:
                return player.info().playSpeed == 1;
        }
        return false;
    };
    // For none the condition stays false and the wait lasts its full second, after which the
    // player must still be paused. For the other actions the wait ends as soon as the effect is
    // seen, with five seconds allowed.
    const bool acted = waitUntil(done, action == Click::none ? 1 : 5);
    return action == Click::none ? !acted && player.info().state() == PlayerState::paused : acted;
}

// A two-finger pinch outwards, as the window system reports it.
void pinchOut(MainWindowController& window) {
    // A gesture is a sequence: begin, one zoom step and end. The positive zoom value is what makes
    // it an outward pinch, and the begin and end frame it so that a second call is a new gesture.
    for (const auto& [type, value] :
         {std::pair{Qt::BeginNativeGesture, 0.0}, std::pair{Qt::ZoomNativeGesture, 0.3},
          std::pair{Qt::EndNativeGesture, 0.0}}) {
        QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2,
                                  QPointF(10, 10), QPointF(10, 10), QPointF(10, 10), value,
                                  QPointF());
        QApplication::sendEvent(window.widget(), &event);
    }
}

// Into full screen or out of it, as the window's command does, once the
// window has settled there.
bool toggleFullScreen(MainWindowController& window) {
    // The target is fixed before toggling, as the state read afterwards may already be the new
    // one. Waiting for the animation to end as well keeps a following toggle from arriving in the
    // middle of the change.
    const bool into = !window.fsState().isFullscreen();
    window.toggleWindowFullScreen();
    return waitUntil(
        [&] { return window.fsState().isFullscreen() == into && !window.fsState().isAnimating(); });
}

// Whether the player plays within a second (it stays paused otherwise).
bool startsPlaying(MainWindowController& window) {
    // A player that should stay paused costs the whole second, as only the time running out shows
    // that it did not start.
    return waitUntil([&] { return window.player().info().state() == PlayerState::playing; }, 1);
}

bool pausesWithin(MainWindowController& window, double seconds) {
    return waitUntil([&] { return window.player().info().state() == PlayerState::paused; },
                     seconds);
}

// Whether the playing player pauses while its window is minimised; the
// window is shown again after.
bool pausesWhenMinimized(MainWindowController& window) {
    // Playback has to be running first, or a player that was already paused would pass for one
    // that the minimising paused.
    window.player().resume();
    if (!startsPlaying(window)) return false;
    window.widget()->showMinimized();
    const bool paused = pausesWithin(window, 1);
    // The window is restored before the result is worked out, so the next poll of this check
    // starts from a shown window. Comparing with the setting serves both ways: with it off, the
    // player must not have paused.
    window.widget()->showNormal();
    return waitUntil([&] { return !window.widget()->isMinimized(); }) &&
           paused == Preference::boolValue(Key::pauseWhenMinimized);
}

// Whether the playing player pauses while another window has the focus;
// the player window takes it back after.
bool pausesWhenInactive(MainWindowController& window) {
    QWidget& widget = *window.widget();
    // The window must have the focus and be playing before it can lose the focus. If either does
    // not come about, the check returns false and can be tried again.
    widget.activateWindow();
    window.player().resume();
    if (!waitUntil([&] { return widget.isActiveWindow(); }) || !startsPlaying(window)) return false;
    // A second window takes the focus. It is a local object, so it is gone when the function
    // returns, on the early return too.
    QWidget other;
    other.show();
    other.activateWindow();
    if (!waitUntil([&] { return !widget.isActiveWindow(); })) return false;
    const bool paused = pausesWithin(window, 1);
    widget.activateWindow();
    return waitUntil([&] { return widget.isActiveWindow(); }) &&
           paused == Preference::boolValue(Key::pauseWhenInactive);
}

// Each entry compares the window with the value stored at that moment, so the same check serves
// before and after a change. It may run many times over, so a check that moves the window or
// player sets its own starting state or restores it. A row without an entry, such as
// displayKeyBindingRawValues, is skipped by the test.
const std::map<std::string, Shows>& windowChecks() {
    static const std::map<std::string, Shows> checks{
        {"pauseWhenMinimized", pausesWhenMinimized},
        {"pauseWhenInactive", pausesWhenInactive},
        {"playWhenEnteringFullScreen",
         [](MainWindowController& window) {
             holdStill(window);
             if (!toggleFullScreen(window)) return false;
             const bool plays = startsPlaying(window);
             // Leaving full screen stands first in the condition, so the window is back to normal
             // for the next call even when the playing state does not match the setting.
             return toggleFullScreen(window) &&
                    plays == Preference::boolValue(Key::playWhenEnteringFullScreen);
         }},
        {"pauseWhenLeavingFullScreen",
         [](MainWindowController& window) {
             // The pass through full screen starts with a playing player, so that a pause found
             // afterwards can be put down to leaving. A pause that comes within the second must be
             // there exactly when the setting is on.
             window.player().resume();
             if (!startsPlaying(window) || !toggleFullScreen(window) || !toggleFullScreen(window))
                 return false;
             const bool paused = waitUntil(
                 [&] { return window.player().info().state() == PlayerState::paused; }, 1);
             return paused == Preference::boolValue(Key::pauseWhenLeavingFullScreen);
         }},
        {"disablePlaySliderScrolling",
         [](MainWindowController& window) {
             // Exact seeking makes the position land at 10 seconds and not at a nearby keyframe.
             // The start has to be reached within 0.05 seconds, so that a late arrival of this
             // first seek is not taken for the wheel's.
             Preference::set(Value(std::int64_t{1}), Key::useExactSeek);
             holdStill(window);
             window.player().seekAbsolute(10);
             if (!waitUntil([&] { return std::abs(position(window) - 10) < 0.05; })) return false;
             window.showUI();
             const QWidget* bar =
                 static_cast<PlayerControlsView*>(window.controlBar()->controlsView())->seekBar();
             scrollAt(window, bar->mapTo(window.widget(), bar->rect().center()), {0, 120});
             const bool seeks = waitUntil([&] { return std::abs(position(window) - 10) > 0.5; }, 1);
             // The setting disables, so the two values must differ: with it on, the wheel must
             // leave the position alone, and with it off, the position must move by more than half
             // a second.
             return seeks != Preference::boolValue(Key::disablePlaySliderScrolling);
         }},
        {"verticalScrollAction",
         [](MainWindowController& window) {
             // An angle of 120 is one notch of an ordinary wheel in Qt, here on the vertical axis;
             // the horizontal check sends the same amount along the other axis.
             return scrollMoves(window, {0, 120}) ==
                    Preference::enumValue<Preference::ScrollAction>(Key::verticalScrollAction);
         }},
        {"horizontalScrollAction",
         [](MainWindowController& window) {
             return scrollMoves(window, {-120, 0}) ==
                    Preference::enumValue<Preference::ScrollAction>(Key::horizontalScrollAction);
         }},
        {"relativeSeekAmount",
         [](MainWindowController& window) {
             // Exact seeks, so that the step is what the amount says.
             Preference::set(Value(std::int64_t{1}), Key::useExactSeek);
             holdStill(window);
             window.player().seekAbsolute(10);
             if (!waitUntil([&] { return std::abs(position(window) - 10) < 0.05; })) return false;
             window.showUI();
             const QWidget* bar =
                 static_cast<PlayerControlsView*>(window.controlBar()->controlsView())->seekBar();
             scrollAt(window, bar->mapTo(window.widget(), bar->rect().center()), {0, 120});
             // With an amount of 3 the notch is worth 4 seconds, so the position must come to rest
             // within 0.05 of 14. Playback is paused, so it does not drift past the target while
             // the check waits.
             const double to = 10 + notchSeconds(Preference::integer(Key::relativeSeekAmount));
             return waitUntil([&] { return std::abs(position(window) - to) < 0.05; });
         }},
        {"volumeScrollAmount",
         [](MainWindowController& window) {
             holdStill(window);
             // This stroke gives pixels and a phase, as a trackpad does, so the volume step is
             // measured per pixel. The separate end event closes the stroke, so that the next call
             // begins a fresh one.
             scrollAt(window, middle(window), {0, 120}, {0, 8}, Qt::ScrollBegin);
             scrollAt(window, middle(window), {}, {}, Qt::ScrollEnd);
             static const double perPixel[] = {0, 0.25, 0.5, 0.75, 1.0};
             // Eight pixels at an amount of 3 move the volume by 8 * 0.75 = 6, from 50 to 56. An
             // amount outside the table is held to its first or last entry.
             const double to = 50 + 8 * perPixel[std::clamp<std::int64_t>(
                                            Preference::integer(Key::volumeScrollAmount), 0, 4)];
             return waitUntil([&] { return std::abs(window.player().info().volume - to) < 0.01; });
         }},
        {"singleClickAction",
         [](MainWindowController& window) {
             return clicksPerform(window, Qt::LeftButton, 1, Key::singleClickAction);
         }},
        {"doubleClickAction",
         [](MainWindowController& window) {
             return clicksPerform(window, Qt::LeftButton, 2, Key::doubleClickAction);
         }},
        {"rightClickAction",
         [](MainWindowController& window) {
             return clicksPerform(window, Qt::RightButton, 1, Key::rightClickAction);
         }},
        {"middleClickAction",
         [](MainWindowController& window) {
             return clicksPerform(window, Qt::MiddleButton, 1, Key::middleClickAction);
         }},
        {"pinchAction",
         [](MainWindowController& window) {
             using Pinch = Preference::PinchAction;
             const Pinch action = Preference::enumValue<Pinch>(Key::pinchAction);
             // The width is taken before the pinch, because the window-size action shows only as a
             // window wider than it was.
             const int width = window.widget()->width();
             pinchOut(window);
             switch (action) {
                 case Pinch::fullscreen:
                     return waitUntil([&] { return window.fsState().isFullscreen(); });
                 case Pinch::windowSize:
                     return waitUntil([&] { return window.widget()->width() > width; });
                 case Pinch::none:
                     // Nothing may happen for none. The wait for full screen runs out its second
                     // first, so the width is compared after the window has had time to react to
                     // the gesture.
                     return !waitUntil([&] { return window.fsState().isFullscreen(); }, 1) &&
                            window.widget()->width() == width;
             }
             return false;
         }},
        {"enableOSD",
         [](MainWindowController& window) {
             // A custom message belongs to neither the seek nor the file-start kind, so this row
             // tests the general switch alone.
             return showsMessage(window, OSDMessage::custom("mirl")) ==
                    Preference::boolValue(Key::enableOSD);
         }},
        {"disableOSDSeekMsg",
         [](MainWindowController& window) {
             // The setting turns the message off, so the shown state must be the opposite of the
             // stored value; the file-start check below works the same way.
             return showsMessage(window, OSDMessage::seek(1)) !=
                    Preference::boolValue(Key::disableOSDSeekMsg);
         }},
        {"disableOSDFileStartMsg",
         [](MainWindowController& window) {
             return showsMessage(window, OSDMessage::fileStart("clip.mp4")) !=
                    Preference::boolValue(Key::disableOSDFileStartMsg);
         }},
        {"osdTextSize",
         [](MainWindowController& window) {
             // The size is rounded to whole pixels and is at least 1: a setting of 20.6 gives 21,
             // and 0.3 would round to 0 and so gives 1.
             return showsMessage(window, OSDMessage::custom("mirl")) &&
                    window.osdPanel()->label()->font().pixelSize() ==
                        std::max(1L, std::lround(Preference::floatValue(Key::osdTextSize)));
         }},
        {"osdAutoHideTimeout",
         [](MainWindowController& window) {
             // The message must be shown first, as that is what starts the timer with the current
             // setting. A delay read without a new message would be the one from the last time.
             return showsMessage(window, OSDMessage::custom("mirl")) &&
                    timerDelay(window, "hideOSDTimer") == delayOf(Key::osdAutoHideTimeout);
         }},
        {"controlBarAutoHideTimeout",
         [](MainWindowController& window) {
             // The hide timer takes up the setting when the pointer moves, so each poll sends a
             // move before it reads the delay.
             movePointer(window);
             return timerDelay(window, "hideControlTimer") ==
                    delayOf(Key::controlBarAutoHideTimeout);
         }},
        styleNumber("subTextSize", &SubtitleStyle::fontSize),
        styleFlag("subBold", &SubtitleStyle::bold),
        styleFlag("subItalic", &SubtitleStyle::italic),
        styleColour("subTextColorString", &SubtitleStyle::textColor),
        styleColour("subBgColorString", &SubtitleStyle::backgroundColor),
        styleColour("subBorderColorString", &SubtitleStyle::borderColor),
        styleNumber("subBorderSize", &SubtitleStyle::borderSize),
        styleColour("subShadowColorString", &SubtitleStyle::shadowColor),
        styleNumber("subShadowSize", &SubtitleStyle::shadowSize),
        styleNumber("subSpacing", &SubtitleStyle::spacing),
        styleAlignment("subAlignX", &SubtitleStyle::alignX),
        styleAlignment("subAlignY", &SubtitleStyle::alignY),
        styleNumber("subMarginX", &SubtitleStyle::marginX),
        styleNumber("subMarginY", &SubtitleStyle::marginY),
        styleFlag("subScaleWithWindow", &SubtitleStyle::scaleWithWindow),
        {"subPos",
         [](MainWindowController& window) {
             // The vertical position is asked of the engine on its own, not through the style, so
             // it cannot use styleNumber().
             return std::abs(window.player().playback().engine().subPos() -
                             Preference::doubleValue(Key::subPos)) < 1e-6;
         }},
        {"incognitoMode",
         [](MainWindowController& window) {
             return window.controlBar()->model().privacyOn() ==
                    Preference::boolValue(Key::incognitoMode);
         }},
        {"themeMaterial",
         [](MainWindowController& window) {
             // The stored theme is cast from one enumeration to the other, so both must keep the
             // same numbers. A theme without an appearance of its own falls back to the
             // application's palette.
             const auto theme = ColorExtensions::appearance(static_cast<ColorExtensions::Theme>(
                 Preference::enumValue<Preference::Theme>(Key::themeMaterial)));
             const QPalette wanted = theme.value_or(QApplication::palette());
             // Until a menu bar exists the check is false. Only the window colour is compared, as
             // a sign that the palette was applied.
             return window.menuBar() && window.menuBar()->palette().color(QPalette::Window) ==
                                            wanted.color(QPalette::Window);
         }},
        {"alwaysFloatOnTop",
         [](MainWindowController& window) {
             return window.isOntop() == Preference::boolValue(Key::alwaysFloatOnTop);
         }},
        {"oscPosition",
         [](MainWindowController& window) {
             // Any position other than 0 counts as docked, so moving between two docked positions
             // would not be told apart here.
             return bar(window).isDocked() == (Preference::integer(Key::oscPosition) != 0);
         }},
        {"enableControlBarAutoHide",
         [](MainWindowController& window) {
             // The bars are shown first so that there is something to hide, and shown again once
             // the result is noted, so the check leaves the window with its bars visible.
             window.showUI();
             window.hideUI(false);
             const bool hides = window.animationState() == UIAnimationState::willHide ||
                                window.animationState() == UIAnimationState::hidden;
             window.showUI();
             return hides == Preference::boolValue(Key::enableControlBarAutoHide);
         }},
        {"showRemainingTime",
         [](MainWindowController& window) {
             const auto* label = bar(window).findChild<QLabel*>("timeLabel");
             // The text is searched for a minus sign after the slash, which marks the time left;
             // with the setting off that pattern must be missing.
             return label &&
                    label->text().contains(" / -") == Preference::boolValue(Key::showRemainingTime);
         }},
        {"maxVolume",
         [](MainWindowController& window) {
             return window.controlBar()->model().maxVolume() ==
                    static_cast<double>(Preference::integer(Key::maxVolume));
         }},
    };
    return checks;
}

// Runs only the rows marked openWindow, and unlike EveryControl it has a playing window open while
// the control is changed.
class EveryControlTheWindowFollows : public SettingsSurfaceTableTest,
                                     public ::testing::WithParamInterface<Row> {};

TEST_P(EveryControlTheWindowFollows, ChangingItChangesTheOpenWindow) {
    const Row& row = GetParam();
    const auto check = windowChecks().find(row.key);
    // A row with no entry in windowChecks() is skipped and not failed, so the report still shows
    // that its effect is not tested here.
    if (check == windowChecks().end())
        GTEST_SKIP() << row.key << ": the window input tests drive what it changes";
    MainWindowController& window = open();
    // A fatal GoogleTest failure inside a helper returns from that helper only. Testing for one
    // here stops the test before it uses a window that did not open properly.
    ASSERT_FALSE(HasFailure());
    // The application's menu bar, which follows the theme.
    window.setMenuBarFactory([](QWidget& parent) { return new QMenuBar(&parent); });
    window.player().resume();
    ASSERT_TRUE(waitFor([&] { return window.player().info().state() == PlayerState::playing; }));
    // The window has used the setting before it changes, so that a value it
    // keeps from then cannot pass for following the change.
    ASSERT_TRUE(waitFor([&] { return check->second(window); }, 5))
        << "the window does not show " << row.key << " before it changes";
    const auto found = controls();
    const auto at = found.find(row.key);
    ASSERT_NE(at, found.end());
    const auto before = Preference::value(*keyNamed(row.key));
    if (row.drive) {
        row.drive(*at->second);
    } else {
        change(*at->second);
    }
    // The check already held for the old value, so if the control changed nothing it would hold
    // again and the test would pass for no reason. This assertion rules that out.
    ASSERT_NE(Preference::value(*keyNamed(row.key)), before) << row.key;
    // The window hears of the change on the main queue, as it would before
    // the user's next scroll or click.
    settle();
    // The window may need some time to follow, so the check is repeated until it holds or 15
    // seconds have gone. Several checks wait inside themselves, so one poll can last some seconds.
    EXPECT_TRUE(waitFor([&] { return check->second(window); }, 15))
        << "the window does not follow " << row.key;
}

// Copies the matching rows in table order; marking a row openWindow in the table is all it takes
// to add it to the suite.
std::vector<Row> windowRows() {
    std::vector<Row> chosen;
    for (const Row& row : rows) {
        if (row.reach == Reach::openWindow) chosen.push_back(row);
    }
    return chosen;
}

INSTANTIATE_TEST_SUITE_P(SettingsSurface, EveryControlTheWindowFollows,
                         ::testing::ValuesIn(windowRows()), rowName);

// What a window opened after the change shows of each setting read when a
// file opens: true once it shows the stored value. The shell's thumbnail
// source records what it was asked to make.
using ShowsAtOpen = std::function<bool(MainWindowController&, WindowTestShell&)>;

const std::vector<ManualThumbnails::Generation>& thumbnailRequests(MainWindowController& window,
                                                                   WindowTestShell& shell) {
    // The source is looked up by the player's number, and at() throws if that player has none. The
    // list returned is the shell's own, so it can grow between polls and must not be used once the
    // shell is gone.
    return shell.thumbnailSources.at(window.player().playerNumber())->generations;
}

// Same idea as windowChecks(), but these run against a window opened after the change, so they
// need only show the new value. The shell is passed along for the checks that look at thumbnail
// requests.
const std::map<std::string, ShowsAtOpen>& nextFileChecks() {
    static const std::map<std::string, ShowsAtOpen> checks{
        {"pauseWhenOpen",
         [](MainWindowController& window, WindowTestShell&) {
             // The file plays unless the setting holds it.
             const bool holds = Preference::boolValue(Key::pauseWhenOpen);
             const PlayerState wanted = holds ? PlayerState::paused : PlayerState::playing;
             // Both the state and the movement are tested. A held file must be paused and stay
             // short of 0.3 seconds for the full two seconds; a playing one must get past that
             // mark within them.
             return waitUntil([&] { return window.player().info().state() == wanted; }) &&
                    waitUntil([&] { return position(window) > 0.3; }, 2) != holds;
         }},
        {"fullScreenWhenOpen",
         [](MainWindowController& window, WindowTestShell&) {
             return window.fsState().isFullscreen() ==
                    Preference::boolValue(Key::fullScreenWhenOpen);
         }},
        {"thumbnailWidth",
         [](MainWindowController& window, WindowTestShell& shell) {
             const auto& requests = thumbnailRequests(window, shell);
             // Made at twice the width, for screens of double density.
             return !requests.empty() &&
                    requests.back().width == 2 * Preference::integer(Key::thumbnailWidth);
         }},
        {"enableThumbnailPreview",
         [](MainWindowController& window, WindowTestShell& shell) {
             // The window asks for thumbnails once it knows the video's size.
             if (!window.isVideoLoaded()) return false;
             return thumbnailRequests(window, shell).empty() !=
                    Preference::boolValue(Key::enableThumbnailPreview);
         }},
    };
    return checks;
}

// Runs only the rows marked nextFile, each opening its window after the control has been changed.
class EveryControlTheNextFileFollows : public SettingsSurfaceTableTest,
                                       public ::testing::WithParamInterface<Row> {};

TEST_P(EveryControlTheNextFileFollows, AFileOpenedAfterTheChangeFollowsIt) {
    const Row& row = GetParam();
    const auto check = nextFileChecks().find(row.key);
    // Most rows of this kind have no entry in nextFileChecks() and are skipped; the message names
    // the part that reads the setting.
    if (check == nextFileChecks().end())
        GTEST_SKIP() << row.key << ": read by " << row.readBy << ", checked where that is tested";
    const auto found = controls();
    const auto at = found.find(row.key);
    ASSERT_NE(at, found.end());
    const auto before = Preference::value(*keyNamed(row.key));
    if (row.drive) {
        row.drive(*at->second);
    } else {
        change(*at->second);
    }
    settle();
    // Makes sure the control really stored something new, as otherwise the window opened next
    // would only show that it follows the old value.
    ASSERT_NE(Preference::value(*keyNamed(row.key)), before) << row.key;
    // Opening comes after the change and after settle(), which is the point of this suite: the
    // order must stay so, or the file would be opened with the old value.
    MainWindowController& window = open();
    ASSERT_FALSE(HasFailure());
    EXPECT_TRUE(waitFor([&] { return check->second(window, *windows); }, 15))
        << "the next file does not follow " << row.key;
}

// Picks the rows as windowRows() does, by their reach and in table order.
std::vector<Row> nextFileRows() {
    std::vector<Row> chosen;
    for (const Row& row : rows) {
        if (row.reach == Reach::nextFile) chosen.push_back(row);
    }
    return chosen;
}

INSTANTIATE_TEST_SUITE_P(SettingsSurface, EveryControlTheNextFileFollows,
                         ::testing::ValuesIn(nextFileRows()), rowName);

}  // namespace
}  // namespace mirl::testing

/*
 * Builds the pane that assigns actions to trackpad gestures, scrolling and mouse buttons.
 * loadView() makes two sections whose rows are each tied to a preference key, and the menus for
 * clicks and for scrolling draw on two shared lists of choices. Two of the row labels are kept so
 * that viewDidLoad() can match their widths once they exist.
 */
#include "settings/pref_control_view_controller.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSpinBox>
#include <algorithm>

#include "settings/preference_controls.h"

namespace mirl {

namespace {

using Key = Preference::Key;
using PreferenceControls::comboBox;
using PreferenceControls::text;

// Shared by the four mouse-button rows, so an action added here is offered for each of them. The
// number is the value paired with the text and must not be changed for an existing action, or
// saved settings would take on another meaning.
PreferenceControls::Choices clickActions() {
    return {
        {text("click.none", "Nothing"), 0},        {text("click.fullscreen", "Full screen"), 1},
        {text("click.pause", "Play or pause"), 2}, {text("click.hide_osc", "Hide controls"), 3},
        {text("click.ab_loop", "A-B loop"), 4},    {text("click.reset_speed", "Normal speed"), 5}};
}

// The values do not follow the menu order: the third item is 4 and the last is 2. Reordering the
// lines is harmless as long as each text keeps its number.
PreferenceControls::Choices scrollActions() {
    return {{text("scroll.volume", "Volume"), 0},
            {text("scroll.seek", "Seek"), 1},
            {text("scroll.speed", "Playback speed"), 4},
            {text("scroll.none", "Nothing"), 2}};
}

}  // namespace

QString PrefControlViewController::preferenceTabTitle() const {
    return text("preference.control", "Control");
}

QIcon PrefControlViewController::preferenceTabImage() const {
    return makeSymbol("computermouse", "pref_control");
}

void PrefControlViewController::loadView(QWidget&) {
    PreferenceControls::Section trackpad(text("preference.trackpad", "Trackpad"));
    // No firm-press row: Linux pointer devices report no pressure.
    pinchLabel_ = trackpad.addRow(
        text("preference.pinch", "Pinch:"),
        comboBox(Key::pinchAction, {{text("pinch.window_size", "Resize the window"), 0},
                                    {text("pinch.fullscreen", "Full screen"), 1},
                                    {text("pinch.none", "Nothing"), 2}}));
    scrollVerticallyLabel_ =
        trackpad.addRow(text("preference.scroll_vertically", "Scroll vertically:"),
                        comboBox(Key::verticalScrollAction, scrollActions()));
    trackpad.addRow(text("preference.scroll_horizontally", "Scroll horizontally:"),
                    comboBox(Key::horizontalScrollAction, scrollActions()));
    sectionTrackpadView_ = trackpad.widget();

    PreferenceControls::Section mouse(text("preference.mouse", "Mouse"));
    mouse.addRow(text("preference.single_click", "Click:"),
                 comboBox(Key::singleClickAction, clickActions()));
    mouse.addRow(text("preference.double_click", "Double click:"),
                 comboBox(Key::doubleClickAction, clickActions()));
    mouse.addRow(text("preference.right_click", "Right click:"),
                 comboBox(Key::rightClickAction, clickActions()));
    mouse.addRow(text("preference.middle_click", "Middle click:"),
                 comboBox(Key::middleClickAction, clickActions()));
    mouse.addRow(text("preference.relative_seek_amount", "Seek step:"),
                 PreferenceControls::spinBox(Key::relativeSeekAmount, 1, 5));
    mouse.addRow(text("preference.volume_scroll_amount", "Volume step:"),
                 PreferenceControls::spinBox(Key::volumeScrollAmount, 1, 4));
    sectionMouseView_ = mouse.widget();
}

// Both pointers are set in loadView(), so this gives usable sections only after it has run. The
// trackpad section comes first.
std::vector<QWidget*> PrefControlViewController::sectionViews() {
    return {sectionTrackpadView_, sectionMouseView_};
}

void PrefControlViewController::viewDidLoad() {
    PreferenceViewController::viewDidLoad();
    // The two labels share one width whatever their texts.
    const int width =
        std::max(pinchLabel_->sizeHint().width(), scrollVerticallyLabel_->sizeHint().width());
    pinchLabel_->setFixedWidth(width);
    scrollVerticallyLabel_->setFixedWidth(width);
}

}  // namespace mirl

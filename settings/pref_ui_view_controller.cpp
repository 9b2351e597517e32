/*
 * Builds the Interface pane and keeps its hand-wired controls in step with the stored preferences.
 * loadView() makes the toolbar sheet and the sections; viewDidLoad() then fills in what the
 * builders leave blank: the controller preview, the toolbar buttons, the window geometry and the
 * resize timing. An edit to one geometry control gathers them all into a WindowGeometryFields and
 * stores them as one string. Rows made by PreferenceControls get a key and are not saved by code
 * here. The toolbar list is edited in the sheet and stored only when that ends with OK.
 */
#include "settings/pref_ui_view_controller.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "controls/osc_toolbar_button.h"
#include "preferences/preference.h"
#include "settings/pref_osc_toolbar_settings_sheet_controller.h"
#include "settings/preference_controls.h"

namespace mirl {

namespace {

using Key = Preference::Key;
using PreferenceControls::checkBox;
using PreferenceControls::text;

// Keeps each number as the item's data, so code reads and selects entries by number and depends
// neither on their position nor on the translated title.
QComboBox* tagged(const std::vector<std::pair<QString, int>>& items) {
    auto* box = new QComboBox();
    for (const auto& [title, tag] : items) box->addItem(title, tag);
    return box;
}

// With nothing selected the data is an invalid QVariant, which converts to 0, the same answer as
// for the entry tagged 0.
int tagOf(const QComboBox* box) { return box->currentData().toInt(); }

// findData() gives -1 for a tag the list lacks. The guard then keeps the current choice, where
// setCurrentIndex(-1) would clear it.
void selectTag(QComboBox* box, int tag) {
    const int index = box->findData(tag);
    if (index >= 0) box->setCurrentIndex(index);
}

// geometryFields() reads these tags as a flag: 0 is pixels, anything else percent.
QComboBox* unitPopUp() { return tagged({{"px", 0}, {"%", 1}}); }

// The text is handed on as typed: geometryFields() copies it without turning it into a number.
QLineEdit* numberField() {
    auto* field = new QLineEdit();
    field->setMaximumWidth(70);
    return field;
}

}  // namespace

PrefUIViewController::PrefUIViewController() = default;

QString PrefUIViewController::preferenceTabTitle() const {
    return text("preference.ui", "Interface");
}

QIcon PrefUIViewController::preferenceTabImage() const {
    return makeSymbol("macwindow", "pref_ui");
}

// Call it only after loadView(); the pointer is null until then and is dereferenced unchecked.
PrefOSCToolbarSettingsSheetController& PrefUIViewController::toolbarSettingsSheet() {
    return *toolbarSettingsSheetController_;
}

// The builders create the controls that viewDidLoad() and the geometry methods dereference, so all
// of them must have run before those are called. The order of the list is the order in which
// sectionViews() returns the sections.
void PrefUIViewController::loadView(QWidget& root) {
    toolbarSettingsSheetController_ = new PrefOSCToolbarSettingsSheetController(&root);
    sections_ = {buildAppearanceSection(), buildWindowSection(),    buildOSCSection(),
                 buildOSDSection(),        buildThumbnailSection(), buildAccessibilitySection()};
}

std::vector<QWidget*> PrefUIViewController::sectionViews() { return sections_; }

// Needs the controls from loadView(). The preview is set once by hand because activated reports
// only the user's choices, not the value the list starts with.
void PrefUIViewController::viewDidLoad() {
    PreferenceViewController::viewDidLoad();
    oscPositionChanged(tagOf(oscPositionPopupButton_));
    updateOSCToolbarButtons();
    setupGeometryRelatedControls();
    setupResizingRelatedControls();
}

QWidget* PrefUIViewController::buildAppearanceSection() {
    PreferenceControls::Section section(text("preference.appearance", "Appearance"));
    // The tags 0, 2 and 4 are not list positions. Renumbering them would change which theme an
    // entry stands for.
    section.addRow(
        text("preference.theme", "Theme:"),
        PreferenceControls::comboBox(Key::themeMaterial, {{text("theme.dark", "Dark"), 0},
                                                          {text("theme.light", "Light"), 2},
                                                          {text("theme.system", "System"), 4}}));
    return section.widget();
}

// Creates the geometry controls blank and ties them to one handler; setupGeometryRelatedControls()
// fills them later. Size and position share one stored string, so a change to either rewrites
// both.
QWidget* PrefUIViewController::buildWindowSection() {
    PreferenceControls::Section section(text("preference.window", "Window"));
    windowSizeCheckBox_ = new QCheckBox(text("preference.initial_size", "Initial size:"));
    // Holds the size controls but not the check box, so enableGeometryBoxes() can grey them out
    // while the box that turns them on again stays usable. The position row is split the same way.
    windowSizeBox_ = new QWidget();
    auto* sizeRow = new QHBoxLayout(windowSizeBox_);
    sizeRow->setContentsMargins(0, 0, 0, 0);
    // Tag 1 becomes sizeIsHeight in geometryFields(), and setGeometryFields() selects by the same
    // numbers, so the three places must change together.
    windowSizeTypePopUpButton_ =
        tagged({{text("preference.width", "Width"), 0}, {text("preference.height", "Height"), 1}});
    windowSizeValueTextField_ = numberField();
    windowSizeUnitPopUpButton_ = unitPopUp();
    sizeRow->addWidget(windowSizeTypePopUpButton_);
    sizeRow->addWidget(windowSizeValueTextField_);
    sizeRow->addWidget(windowSizeUnitPopUpButton_);
    auto* sizeLine = new QWidget();
    auto* sizeLineRow = new QHBoxLayout(sizeLine);
    sizeLineRow->setContentsMargins(0, 0, 0, 0);
    sizeLineRow->addWidget(windowSizeCheckBox_);
    sizeLineRow->addWidget(windowSizeBox_);
    section.addRow({}, sizeLine);

    windowPosCheckBox_ = new QCheckBox(text("preference.initial_position", "Initial position:"));
    windowPosBox_ = new QWidget();
    auto* posRows = new QVBoxLayout(windowPosBox_);
    posRows->setContentsMargins(0, 0, 0, 0);
    // The two anchor lists turn into flags of opposite sense: tag 1 sets xMinus for the right edge
    // but yPlus for the top edge. For example, "From right", 20 and "%" give xMinus true, xValue
    // "20" and xPercent true.
    windowPosXAnchorPopUpButton_ = tagged({{text("preference.from_left", "From left"), 0},
                                           {text("preference.from_right", "From right"), 1}});
    windowPosXOffsetTextField_ = numberField();
    windowPosXUnitPopUpButton_ = unitPopUp();
    windowPosYAnchorPopUpButton_ = tagged({{text("preference.from_bottom", "From bottom"), 0},
                                           {text("preference.from_top", "From top"), 1}});
    windowPosYOffsetTextField_ = numberField();
    windowPosYUnitPopUpButton_ = unitPopUp();
    // addLayout() hands the row to posRows, and its widgets become children of windowPosBox_, so
    // enabling or disabling that box reaches both rows. The stretch keeps the controls together at
    // the left.
    auto addPositionRow = [posRows](QComboBox* anchor, QLineEdit* offset, QComboBox* unit) {
        auto* row = new QHBoxLayout();
        row->addWidget(anchor);
        row->addWidget(offset);
        row->addWidget(unit);
        row->addStretch(1);
        posRows->addLayout(row);
    };
    addPositionRow(windowPosXAnchorPopUpButton_, windowPosXOffsetTextField_,
                   windowPosXUnitPopUpButton_);
    addPositionRow(windowPosYAnchorPopUpButton_, windowPosYOffsetTextField_,
                   windowPosYUnitPopUpButton_);
    auto* posLine = new QWidget();
    auto* posLineRow = new QHBoxLayout(posLine);
    posLineRow->setContentsMargins(0, 0, 0, 0);
    // Lines the check box up with the first of the two rows instead of centring it between them.
    posLineRow->addWidget(windowPosCheckBox_, 0, Qt::AlignTop);
    posLineRow->addWidget(windowPosBox_);
    section.addRow({}, posLine);

    // clicked, activated and editingFinished answer to the user, not to setChecked(),
    // setCurrentIndex() or setText(). That lets setGeometryFields() fill the controls without
    // writing the preference back.
    for (QCheckBox* box : {windowSizeCheckBox_, windowPosCheckBox_}) {
        QObject::connect(box, &QCheckBox::clicked, [this] { updateGeometryValue(); });
    }
    for (QComboBox* box :
         {windowSizeTypePopUpButton_, windowSizeUnitPopUpButton_, windowPosXAnchorPopUpButton_,
          windowPosXUnitPopUpButton_, windowPosYAnchorPopUpButton_, windowPosYUnitPopUpButton_}) {
        QObject::connect(box, &QComboBox::activated, [this] { updateGeometryValue(); });
    }
    // editingFinished comes on Return or when the field loses focus, so a half-typed number is not
    // stored at each key press.
    for (QLineEdit* field :
         {windowSizeValueTextField_, windowPosXOffsetTextField_, windowPosYOffsetTextField_}) {
        QObject::connect(field, &QLineEdit::editingFinished, [this] { updateGeometryValue(); });
    }

    auto* timing = new QWidget();
    timing->setObjectName(QString::fromStdString(Key::resizeWindowTiming.rawValue));
    auto* timingRow = new QHBoxLayout(timing);
    timingRow->setContentsMargins(0, 0, 0, 0);
    // The group is a child of timing and goes with it. Its button ids are the tags below, and
    // setupResizingRelatedControls() looks them up by the numeric value of
    // Preference::ResizeWindowTiming, so the two sets of numbers must agree.
    resizeTimingGroup_ = new QButtonGroup(timing);
    const std::pair<QString, int> timings[] = {
        {text("preference.resize_always", "Always"), 0},
        {text("preference.resize_only_when_open", "Only when a file opens"), 1},
        {text("preference.resize_never", "Never"), 2}};
    for (const auto& [title, tag] : timings) {
        auto* radio = new QRadioButton(title);
        resizeTimingGroup_->addButton(radio, tag);
        timingRow->addWidget(radio);
    }
    // The id is the one given to addButton(), so picking "Never" stores 2. Checking a button in
    // code does not emit idClicked, so loading the pane stores nothing.
    QObject::connect(resizeTimingGroup_, &QButtonGroup::idClicked, [](int tag) {
        Preference::set(Preference::Value(static_cast<std::int64_t>(tag)), Key::resizeWindowTiming);
    });
    section.addRow(text("preference.resize_window", "Resize to video:"), timing);
    section.addRow(text("preference.resize_option", "Window size:"),
                   PreferenceControls::comboBox(
                       Key::resizeWindowOption,
                       {{text("preference.resize_fit_screen", "Fit screen"), 0},
                        {text("preference.resize_half", "Half of video size"), 1},
                        {text("preference.resize_normal", "Video size"), 2},
                        {text("preference.resize_one_and_half", "1.5 × video size"), 3},
                        {text("preference.resize_double", "Double video size"), 4}}));
    section.addRow({}, checkBox(text("preference.always_on_top", "Keep the window on top"),
                                Key::alwaysFloatOnTop));
    section.addRow(
        {}, checkBox(text("preference.use_physical_resolution", "Size windows in physical pixels"),
                     Key::usePhysicalResolution));
    return section.widget();
}

QWidget* PrefUIViewController::buildOSCSection() {
    PreferenceControls::Section section(text("preference.osc", "On-screen controller"));
    oscPositionPopupButton_ =
        PreferenceControls::comboBox(Key::oscPosition, {{text("osc.floating", "Floating"), 0},
                                                        {text("osc.top", "Top"), 1},
                                                        {text("osc.bottom", "Bottom"), 2}});
    // This handler changes only the preview; the list was given its key when it was made.
    QObject::connect(oscPositionPopupButton_, &QComboBox::activated,
                     [this] { oscPositionChanged(tagOf(oscPositionPopupButton_)); });
    section.addRow(text("preference.osc_position", "Position:"), oscPositionPopupButton_);
    oscPreviewImageView_ = new QLabel();
    oscPreviewImageView_->setObjectName("oscPreviewImageView");
    section.addRow({}, oscPreviewImageView_);

    // The preview buttons get a widget and layout of their own, apart from the Customize button.
    // updateOSCToolbarButtons() empties that whole layout and would otherwise delete Customize as
    // well. It stays empty until viewDidLoad().
    auto* toolbar = new QWidget();
    oscToolbarStackView_ = new QHBoxLayout(toolbar);
    oscToolbarStackView_->setContentsMargins(0, 0, 0, 0);
    auto* customize = new QPushButton(text("preference.customize_toolbar", "Customize…"));
    customize->setObjectName("customizeOSCToolbarButton");
    QObject::connect(customize, &QPushButton::clicked, [this] { customizeOSCToolbarAction(); });
    auto* toolbarLine = new QWidget();
    auto* toolbarRow = new QHBoxLayout(toolbarLine);
    toolbarRow->setContentsMargins(0, 0, 0, 0);
    toolbarRow->addWidget(toolbar);
    toolbarRow->addWidget(customize);
    section.addRow(text("preference.osc_toolbar", "Toolbar:"), toolbarLine);
    section.addRow({},
                   checkBox(text("preference.osc_auto_hide", "Hide the controller automatically"),
                            Key::enableControlBarAutoHide));
    section.addRow(text("preference.osc_auto_hide_timeout", "Hide after:"),
                   PreferenceControls::doubleSpinBox(Key::controlBarAutoHideTimeout, 0.5, 30, 0.5));
    // Title and key both name what is switched off, so the box is passed on without inverting it.
    // The same goes for the two "No message" boxes of the on-screen display.
    section.addRow({}, checkBox(text("preference.disable_play_slider_scrolling",
                                     "Don't seek by scrolling over the seek bar"),
                                Key::disablePlaySliderScrolling));
    section.addRow({}, checkBox(text("preference.show_remaining_time", "Show remaining time"),
                                Key::showRemainingTime));
    return section.widget();
}

// Each row hands its key to PreferenceControls, so no member is kept for these controls and
// viewDidLoad() has nothing to fill in for them. The thumbnail section works the same way.
QWidget* PrefUIViewController::buildOSDSection() {
    PreferenceControls::Section section(text("preference.osd", "On-screen display"));
    section.addRow(
        {}, checkBox(text("preference.enable_osd", "Show on-screen messages"), Key::enableOSD));
    section.addRow(text("preference.osd_timeout", "Hide after:"),
                   PreferenceControls::doubleSpinBox(Key::osdAutoHideTimeout, 0.5, 10, 0.5));
    section.addRow(text("preference.osd_text_size", "Text size:"),
                   PreferenceControls::doubleSpinBox(Key::osdTextSize, 5, 60, 1, 0));
    section.addRow({},
                   checkBox(text("preference.osd_no_file_start", "No message when a file starts"),
                            Key::disableOSDFileStartMsg));
    section.addRow({}, checkBox(text("preference.osd_no_seek", "No message when seeking"),
                                Key::disableOSDSeekMsg));
    return section.widget();
}

QWidget* PrefUIViewController::buildThumbnailSection() {
    PreferenceControls::Section section(text("preference.thumbnail", "Thumbnails"));
    section.addRow({},
                   checkBox(text("preference.enable_thumbnail", "Show thumbnails on the seek bar"),
                            Key::enableThumbnailPreview));
    section.addRow({}, checkBox(text("preference.thumbnail_remote", "Also for network files"),
                                Key::enableThumbnailForRemoteFiles));
    section.addRow(text("preference.thumbnail_width", "Width:"),
                   PreferenceControls::spinBox(Key::thumbnailWidth, 60, 600, " px"));
    section.addRow(
        text("preference.thumbnail_cache", "Cache size:"),
        PreferenceControls::spinBox(Key::maxThumbnailPreviewCacheSize, 0, 100000, " MB"));
    return section.widget();
}

QWidget* PrefUIViewController::buildAccessibilitySection() {
    PreferenceControls::Section section(text("preference.accessibility", "Accessibility"));
    // The check box and its help button are wrapped in one widget because a section row takes a
    // single widget.
    auto* line = new QWidget();
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(checkBox(text("preference.disable_animations", "Reduce animations"),
                            Key::disableAnimations));
    auto* help = new QToolButton();
    help->setText("?");
    QObject::connect(help, &QToolButton::clicked, [] {
        QDesktopServices::openUrl(
            QUrl("https://www.w3.org/WAI/WCAG21/Understanding/animation-from-interactions"));
    });
    row->addWidget(help);
    section.addRow({}, line);
    return section.widget();
}

// Tag 2 picks the bottom preview, 1 the top and any other number the floating one, so an
// unexpected value still gives a preview. The choice is also left in the label's imageName
// property.
void PrefUIViewController::oscPositionChanged(int tag) {
    const QString image = tag == 2 ? "osc_bottom" : tag == 1 ? "osc_top" : "osc_float";
    oscPreviewImageView_->setProperty("imageName", image);
    oscPreviewImageView_->setText(
        image == "osc_bottom" ? text("osc.preview_bottom", "▁▁▁ controls at the bottom")
        : image == "osc_top"  ? text("osc.preview_top", "▔▔▔ controls at the top")
                              : text("osc.preview_float", "▭ floating controls"));
}

// Rebuilds the preview from the stored list, not from the sheet, so a new list must be stored
// before this is called.
void PrefUIViewController::updateOSCToolbarButtons() {
    // takeAt(0) gives up ownership of the item and returns null once the layout is empty, which
    // ends the loop. Deleting a layout item leaves its widget alive, so both are deleted, the
    // widget first because it is reached through the item.
    while (QLayoutItem* item = oscToolbarStackView_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (ToolbarItemsModel::Button kind : ToolbarItemsModel::storedButtons()) {
        auto* button = new QToolButton();
        OSCToolbarButton::setStyle(*button, kind, false);
        // The row is only a picture of the toolbar, so its buttons must not react to clicks.
        button->setEnabled(false);
        oscToolbarStackView_->addWidget(button);
    }
}

// Counts on updateOSCToolbarButtons() adding nothing but widgets; a stretch would come back here
// as a null pointer. The pointers last until the next rebuild, which deletes the buttons.
std::vector<QWidget*> PrefUIViewController::toolbarPreview() const {
    std::vector<QWidget*> buttons;
    for (int index = 0; index < oscToolbarStackView_->count(); ++index) {
        buttons.push_back(oscToolbarStackView_->itemAt(index)->widget());
    }
    return buttons;
}

// The sheet is one object used again for each opening. Loading the stored list first drops edits
// left from a cancelled round, and initItems() comes after it so that it runs with the new list in
// place.
void PrefUIViewController::customizeOSCToolbarAction() {
    auto& sheet = *toolbarSettingsSheetController_;
    sheet.currentButtonTypes = ToolbarItemsModel::storedButtons();
    sheet.initItems();
    // Without a window the sheet is still filled, but not opened.
    if (!window()) return;
    // The lambda below would otherwise be added again at each opening: by the third, one OK would
    // store the list three times. The null arguments remove all receivers of finished, so another
    // listener on this signal would be dropped too.
    QObject::disconnect(&sheet, &QDialog::finished, nullptr, nullptr);
    QObject::connect(&sheet, &QDialog::finished,
                     [this](int result) { toolbarSheetEnded(result == QDialog::Accepted); });
    // open() returns at once; the answer arrives later through finished.
    sheet.open();
}

// Cancelling leaves both the preference and the preview as they were. Storing comes first because
// the preview is rebuilt from the stored list.
void PrefUIViewController::toolbarSheetEnded(bool ok) {
    if (!ok) return;
    ToolbarItemsModel::store(toolbarSettingsSheetController_->currentButtonTypes);
    updateOSCToolbarButtons();
}

// Reads the fields even when their check box is off, so typed values travel along with sizeOn or
// positionOn false. keptWidth_ itself is not cleared when Width is chosen, so going back to Height
// brings the kept width back.
WindowGeometryFields PrefUIViewController::geometryFields() const {
    WindowGeometryFields fields;
    fields.sizeOn = windowSizeCheckBox_->isChecked();
    fields.sizeIsHeight = tagOf(windowSizeTypePopUpButton_) != 0;
    fields.sizeValue = windowSizeValueTextField_->text().toStdString();
    fields.sizePercent = tagOf(windowSizeUnitPopUpButton_) != 0;
    fields.positionOn = windowPosCheckBox_->isChecked();
    fields.xMinus = tagOf(windowPosXAnchorPopUpButton_) != 0;
    fields.xValue = windowPosXOffsetTextField_->text().toStdString();
    fields.xPercent = tagOf(windowPosXUnitPopUpButton_) != 0;
    fields.yPlus = tagOf(windowPosYAnchorPopUpButton_) == 1;
    fields.yValue = windowPosYOffsetTextField_->text().toStdString();
    fields.yPercent = tagOf(windowPosYUnitPopUpButton_) != 0;
    // The stored width stays only while the height it hid behind is shown.
    if (fields.sizeIsHeight) fields.keptWidth = keptWidth_;
    return fields;
}

// The reverse of geometryFields(), using the same tags. It leaves keptWidth_ alone, so code that
// loads another stored value must set that too, as setupGeometryRelatedControls() does.
void PrefUIViewController::setGeometryFields(const WindowGeometryFields& fields) {
    windowSizeCheckBox_->setChecked(fields.sizeOn);
    selectTag(windowSizeTypePopUpButton_, fields.sizeIsHeight ? 1 : 0);
    windowSizeValueTextField_->setText(QString::fromStdString(fields.sizeValue));
    selectTag(windowSizeUnitPopUpButton_, fields.sizePercent ? 1 : 0);
    windowPosCheckBox_->setChecked(fields.positionOn);
    selectTag(windowPosXAnchorPopUpButton_, fields.xMinus ? 1 : 0);
    windowPosXOffsetTextField_->setText(QString::fromStdString(fields.xValue));
    selectTag(windowPosXUnitPopUpButton_, fields.xPercent ? 1 : 0);
    selectTag(windowPosYAnchorPopUpButton_, fields.yPlus ? 1 : 0);
    windowPosYOffsetTextField_->setText(QString::fromStdString(fields.yValue));
    selectTag(windowPosYUnitPopUpButton_, fields.yPercent ? 1 : 0);
    // setChecked() does not emit clicked, so the boxes have to be brought in line by hand.
    enableGeometryBoxes();
}

void PrefUIViewController::enableGeometryBoxes() {
    windowSizeBox_->setEnabled(windowSizeCheckBox_->isChecked());
    windowPosBox_->setEnabled(windowPosCheckBox_->isChecked());
}

// Shared by all the geometry controls. It reads every one of them again, so it must not run before
// they have been filled, or blanks would replace the stored geometry.
void PrefUIViewController::updateGeometryValue() {
    enableGeometryBoxes();
    Preference::set(Preference::Value(geometryFields().toStored()), Key::initialWindowSizePosition);
}

// A preference that is not set is parsed as an empty string.
void PrefUIViewController::setupGeometryRelatedControls() {
    const auto fields = WindowGeometryFields::fromStored(
        Preference::string(Key::initialWindowSizePosition).value_or(""));
    // Kept aside because the editor shows either width or height. If the stored value yields a
    // kept width of "800" while the height is shown, editing the height passes "800" on to
    // toStored() again.
    keptWidth_ = fields.keptWidth;
    setGeometryFields(fields);
}

// The enum's number serves as the button id. button() returns null for a number without a radio
// button, and then none is checked here.
void PrefUIViewController::setupResizingRelatedControls() {
    const auto timing =
        Preference::enumValue<Preference::ResizeWindowTiming>(Key::resizeWindowTiming);
    if (auto* button = resizeTimingGroup_->button(static_cast<int>(timing)))
        button->setChecked(true);
}

}  // namespace mirl

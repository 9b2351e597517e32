/*
 * Builds the side panel with its video, audio and subtitle tabs and carries values both ways
 * between the controls and the player. The widgets are made once, by loadView at the first show;
 * before that, switchToTab, reload and updateControlsState return at once and a requested tab is
 * remembered. The update…TabControl methods read the player and fill the controls, while sliders,
 * fields and tables call the player's setters. Notifications from the same player refresh tables
 * and checkboxes. Since filling a control can fire its own signal, reloadTable blocks signals and
 * updateSubTabControl raises refreshing_.
 */
#include "controls/quick_setting_view_controller.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleValidator>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/double_slider.h"
#include "controls/quick_setting_mappings.h"
#include "controls/quick_setting_track_table.h"
#include "foundation/double_extensions.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/media_url.h"
#include "foundation/notification_center.h"
#include "foundation/notification_names.h"
#include "foundation/ui/color_extensions.h"
#include "foundation/ui/plain_text.h"
#include "player/player_core.h"
#include "subtitles/finder_name_order.h"

namespace mirl {
namespace {

using TrackType = PlaybackTrack::TrackType;
namespace Map = QuickSettingMappings;

QString localized(const std::string& key, const std::string& english) {
    return QString::fromStdString(Localization::string(key, english));
}

QLabel* sectionLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    showAsPlainText(label);
    label->setText(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// A number typed in a field, in the C locale the fields are written in;
// grouping separators are dropped first.
std::optional<double> numberIn(const QString& text) {
    QString plain = text.trimmed();
    // Commas are taken as grouping and never as a decimal mark, so "1,250.5" reads as 1250.5. Text
    // that is empty or has anything after the number, such as "2x", gives no value, and the
    // callers then leave the player as it is.
    plain.remove(',');
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok) return std::nullopt;
    return value;
}

// Six significant digits without a forced decimal point: -1 gives "-1", where Map::delayLabel
// gives "-1.0s". The result has no unit, so numberIn can read it back from a field.
QString delayText(double seconds) { return QString::number(seconds, 'g', 6); }

// Listed without a dot or star; filterFor adds them.
const std::vector<std::string> subtitleFileTypes{"srt", "vtt", "webvtt", "mp4",  "m4v",
                                                 "mov", "m4a", "mp3",    "wav",  "aiff",
                                                 "aif", "caf", "aac",    "m3u8", "mirl"};
const std::vector<std::string> audioFileTypes{"m4a", "mp3", "wav", "aiff", "aif", "caf", "aac"};

// Makes the form Qt's file dialogs expect, a title and then the patterns in brackets, as in "Audio
// files (*.m4a *.mp3)".
QString filterFor(const QString& title, const std::vector<std::string>& types) {
    QStringList patterns;
    for (const auto& type : types) patterns << "*." + QString::fromStdString(type);
    return title + " (" + patterns.join(' ') + ")";
}

}  // namespace

// Sets the name and colours and makes no controls yet; that waits for loadView. The player must
// outlive the panel, whose callbacks keep using it.
QuickSettingViewController::QuickSettingViewController(PlayerCore& player, QWidget* parent)
    : QWidget(parent), player_(player) {
    setObjectName("quickSettingView");
    // A dark side bar of its own: the window around it paints black, and
    // the panel must read on it whatever the desktop's colours are.
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(30, 30, 34));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 240));
    dark.setColor(QPalette::Base, QColor(44, 44, 50));
    dark.setColor(QPalette::AlternateBase, QColor(52, 52, 58));
    dark.setColor(QPalette::Text, QColor(235, 235, 240));
    dark.setColor(QPalette::Button, QColor(58, 58, 64));
    dark.setColor(QPalette::ButtonText, QColor(235, 235, 240));
    dark.setColor(QPalette::Highlight, QColor(10, 132, 255));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    setPalette(dark);
    // A plain child widget does not paint its palette's window colour unless this is set.
    setAutoFillBackground(true);
}

QuickSettingViewController::~QuickSettingViewController() = default;

void QuickSettingViewController::loadView() {
    // showEvent calls this at every show, so later calls must do nothing; a second run would add
    // another set of tabs and observers. The flag goes up before the building because switchToTab
    // below returns early while it is false.
    if (loaded_) return;
    loaded_ = true;
    root_ = new QVBoxLayout(this);
    root_->setContentsMargins(8, static_cast<int>(downShift_), 8, 8);
    buildTabs(root_);
    observePlayer();
    // A tab asked for before the widgets existed is opened now. The request is cleared first, so
    // it counts once.
    if (pendingSwitchRequest_) {
        const TabViewType tab = *pendingSwitchRequest_;
        pendingSwitchRequest_.reset();
        switchToTab(tab);
    } else {
        updateTabActiveStatus();
    }
}

// Before loading there is no layout to change, so the value is kept for loadView to use as the top
// margin. Fractions are cut off, and the other three margins stay as they are.
void QuickSettingViewController::setDownShift(double downShift) {
    downShift_ = downShift;
    if (root_) {
        const QMargins m = root_->contentsMargins();
        root_->setContentsMargins(m.left(), static_cast<int>(downShift), m.right(), m.bottom());
    }
}

void QuickSettingViewController::pleaseSwitchToTab(TabViewType tab) {
    if (loaded_) {
        switchToTab(tab);
    } else {
        pendingSwitchRequest_ = tab;
    }
}

void QuickSettingViewController::switchToTab(TabViewType tab) {
    if (!loaded_) return;
    // Set before the two calls below, as both read currentTab_ to decide what to highlight and
    // what to refresh.
    currentTab_ = tab;
    tabView_->setCurrentIndex(buttonTag(tab));
    updateTabActiveStatus();
    reload();
}

void QuickSettingViewController::updateTabActiveStatus() {
    for (QPushButton* button : tabButtons_) {
        const bool active = button->property("tag").toInt() == buttonTag(currentTab_);
        // A click on a checkable button flips it by itself, so a click on the open tab would leave
        // it unchecked. Setting each button from currentTab_ puts that right.
        button->setChecked(active);
        button->setStyleSheet(
            active ? "QPushButton { background: rgba(10, 132, 255, 51); "
                     "border-radius: 6px; font-weight: bold; color: rgb(235, 235, 240); }"
                   : "QPushButton { background: transparent; border-radius: 6px; "
                     "color: rgb(200, 200, 210); }");
    }
}

// Relies on the buttons being stored in the order of their tags. Before loadView the list is empty
// and the answer is null.
QAbstractButton* QuickSettingViewController::tabButton(TabViewType tab) const {
    const auto index = static_cast<std::size_t>(buttonTag(tab));
    return index < tabButtons_.size() ? tabButtons_[index] : nullptr;
}

// Video tracks have no table here; the null tells reloadTable to do nothing. The other pointers
// are set by the methods that build the audio and subtitle tabs.
QTableWidget* QuickSettingViewController::table(TrackType type) const {
    switch (type) {
        case TrackType::audio:
            return audioTable_;
        case TrackType::sub:
            return subTable_;
        case TrackType::secondSub:
            return secSubTable_;
        case TrackType::video:
            break;
    }
    return nullptr;
}

QAbstractButton* QuickSettingViewController::secondarySegment() const { return secondarySegment_; }

std::vector<QWidget*> QuickSettingViewController::styleControls() const { return styleControls_; }

void QuickSettingViewController::buildTabs(QVBoxLayout* root) {
    auto* buttons = new QHBoxLayout;
    const std::vector<std::pair<TabViewType, QString>> tabs{
        {TabViewType::video, localized("quicksetting.tab.video", "Video")},
        {TabViewType::audio, localized("quicksetting.tab.audio", "Audio")},
        {TabViewType::sub, localized("quicksetting.tab.subtitles", "Subtitles")}};
    for (const auto& [tab, title] : tabs) {
        auto* button = new QPushButton(title, this);
        button->setCheckable(true);
        button->setFlat(true);
        button->setProperty("tag", buttonTag(tab));
        connect(button, &QPushButton::clicked, this, [this, button] {
            const int tag = button->property("tag").toInt();
            // A tag outside 0 to 2 names no tab and falls back to video, so the cast always gets a
            // value in range.
            switchToTab(tag >= 0 && tag <= 2 ? static_cast<TabViewType>(tag) : TabViewType::video);
        });
        tabButtons_.push_back(button);
        buttons->addWidget(button);
    }
    root->addLayout(buttons);
    tabView_ = new QStackedWidget(this);
    // The pages go in the same order as the buttons above, because switchToTab uses buttonTag as
    // the index into this stack. Moving one without the other would open the wrong page. Each page
    // is made without a parent and belongs to its scroll area after setWidget.
    for (QWidget* page : {buildVideoTab(), buildAudioTab(), buildSubTab()}) {
        auto* scroll = new QScrollArea(tabView_);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidget(page);
        tabView_->addWidget(scroll);
    }
    root->addWidget(tabView_, 1);
}

// The table is made without a parent and gets one when the caller adds it to a page's layout. The
// tables share one selection handler that is not told which of them changed, so
// tableSelectionDidChange has to look at each.
QTableWidget* QuickSettingViewController::makeTable(const QString& accessibleName) {
    auto* table = new QTableWidget(0, 3);
    table->setHorizontalHeaderLabels({"", localized("quicksetting.track", "Track"), "#"});
    table->verticalHeader()->hide();
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setAccessibleName(accessibleName);
    table->setMinimumHeight(96);
    connect(table, &QTableWidget::itemSelectionChanged, this,
            [this] { tableSelectionDidChange(); });
    return table;
}

QWidget* QuickSettingViewController::buildVideoTab() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->addWidget(sectionLabel(localized("quicksetting.speed", "Speed:"), page), 0, 0);
    speedResetBtn_ = new QPushButton(localized("quicksetting.reset", "Reset"), page);
    speedResetBtn_->setToolTip(localized("quicksetting.reset_speed", "Reset speed to 1x"));
    speedResetBtn_->setAccessibleName(speedResetBtn_->toolTip());
    connect(speedResetBtn_, &QPushButton::clicked, this, [this] { player_.setSpeed(1); });
    grid->addWidget(speedResetBtn_, 0, 2, Qt::AlignRight);

    speedIndicator_ = new QLabel(page);
    speedIndicator_->setObjectName("speedIndicator");
    grid->addWidget(speedIndicator_, 1, 0, 1, 3);
    speedSlider_ = new DoubleSlider(Qt::Horizontal, 0, Map::speedSliderSteps, page);
    speedSlider_->setTickPosition(QSlider::TicksBelow);
    // The interval counts in the slider's inner steps, and resolution / 24 is one speed position.
    // The 24 has to follow Map::speedSliderSteps if that changes.
    speedSlider_->setTickInterval(DoubleSlider::resolution / 24);
    speedSlider_->setAccessibleName(localized("quicksetting.playback_speed", "Playback speed"));
    // While the button is held the knob snaps to the 25 ticks; afterwards
    // the slider can show the exact place of any speed.
    speedSlider_->onPressed = [this] { speedSlider_->setSnapStep(1); };
    // Snapping ends before the speed is applied. Tick 1 stands for 0.3x, whose exact place is
    // about 1.05, and updateSpeed moves the knob there.
    speedSlider_->onReleased = [this] {
        speedSlider_->setSnapStep(0);
        speedChanged();
    };
    speedSlider_->onChange = [this](double) { speedChanged(); };
    grid->addWidget(speedSlider_, 2, 0, 1, 3);
    const QString quarter = QString::fromStdString(groupedStringUpTo6Decimals(0.25)) + "x";
    // The four scale labels under the ticks of 0.25x, 1x, 4x and 16x, which
    // sit at thirds of the track.
    auto* scale = new QHBoxLayout;
    bool first = true;
    for (const QString& text : {quarter, QString("1x"), QString("4x"), QString("16x")}) {
        // Equal stretches go between the labels but not before the first or after the last, so the
        // outer two sit at the ends of the track.
        if (!first) scale->addStretch(1);
        first = false;
        scale->addWidget(new QLabel(text, page));
    }
    grid->addLayout(scale, 3, 0, 1, 3);
    speedField_ = new QLineEdit(page);
    speedField_->setObjectName("customSpeed");
    // Allows six decimals, as many as constrainSpeed keeps. The C locale makes the point the
    // decimal mark, which is how speedText writes the field and numberIn reads it, whatever the
    // desktop's language.
    auto* validator = new QDoubleValidator(0.01, 1e6, 6, speedField_);
    validator->setLocale(QLocale::c());
    speedField_->setValidator(validator);
    connect(speedField_, &QLineEdit::editingFinished, this, [this] { customSpeedEditFinished(); });
    grid->addWidget(speedField_, 4, 0, 1, 3);
    grid->setRowStretch(5, 1);
    return page;
}

QWidget* QuickSettingViewController::buildAudioTab() {
    auto* page = new QWidget;
    auto* box = new QVBoxLayout(page);
    box->setContentsMargins(12, 12, 12, 12);
    box->addWidget(sectionLabel(localized("quicksetting.audio_track", "Audio Track"), page));
    audioTable_ = makeTable(localized("quicksetting.audio_tracks", "Audio tracks"));
    box->addWidget(audioTable_);
    auto* load =
        new QPushButton(localized("quicksetting.load_audio", "Load External Audio…"), page);
    connect(load, &QPushButton::clicked, this, [this] { loadExternalAudio(); });
    box->addWidget(load);

    box->addWidget(sectionLabel(localized("quicksetting.audio_delay_title", "Audio Delay"), page));
    audioDelayIndicator_ = new QLabel(page);
    audioDelayIndicator_->setObjectName("audioDelayIndicator");
    box->addWidget(audioDelayIndicator_);
    audioDelaySlider_ = new DoubleSlider(Qt::Horizontal, -5, 5, page);
    audioDelaySlider_->setAccessibleName(localized("quicksetting.audio_delay", "Audio delay"));
    audioDelaySlider_->setTickPosition(QSlider::TicksBelow);
    // The range of 10 seconds in 20 parts puts a tick at each half second.
    audioDelaySlider_->setTickInterval(DoubleSlider::resolution / 20);
    // Changes move the label and the field; the player gets the delay in onReleased, not at each
    // step of a drag. Whether the knob is held tells a mouse drag, which is rounded to 0.05 s,
    // from a keyboard step, which is not.
    audioDelaySlider_->onChange = [this](double) {
        audioDelayChanged(audioDelaySlider_->isSliderDown());
    };
    audioDelaySlider_->onReleased = [this] { applyAudioDelayOnRelease(); };
    box->addWidget(audioDelaySlider_);
    audioDelayField_ = new QLineEdit(page);
    audioDelayField_->setObjectName("customAudioDelay");
    connect(audioDelayField_, &QLineEdit::editingFinished, this,
            [this] { customAudioDelayEditFinished(); });
    box->addWidget(audioDelayField_);
    box->addStretch(1);
    return page;
}

QWidget* QuickSettingViewController::buildSubTab() {
    auto* page = new QWidget;
    auto* box = new QVBoxLayout(page);
    box->setContentsMargins(12, 12, 12, 12);

    auto* topRow = new QHBoxLayout;
    hideSwitch_ = new QCheckBox(localized("quicksetting.show_subtitles", "Show Subtitles"), page);
    // Uses clicked, which fires for the user and not for setChecked. With toggled, the refreshes
    // that set this box from the player's state would flip the player back. The second subtitle's
    // box below works the same way.
    connect(hideSwitch_, &QCheckBox::clicked, this, [this] { player_.toggleSubVisibility(); });
    topRow->addWidget(hideSwitch_);
    auto* captions =
        new QPushButton(localized("live_caption.toggle_button", "Live Captions"), page);
    captions->setAccessibleName(captions->text());
    connect(captions, &QPushButton::clicked, this, [this] {
        Logger::log("QuickSetting live captions clicked sender=QPushButton selectedSegment=0",
                    Logger::Level::debug, Logger::Subsystem("live-caption"));
        player_.toggleLiveCaptions();
    });
    topRow->addWidget(captions);
    box->addLayout(topRow);

    subTable_ = makeTable(localized("quicksetting.subtitle_tracks", "Subtitles"));
    box->addWidget(subTable_);
    auto* loadRow = new QHBoxLayout;
    auto* loadFile =
        new QPushButton(localized("quicksetting.load_subtitle_file", "Load Subtitle…"), page);
    loadFile->setAccessibleName(localized("quicksetting.load_subtitle", "Load subtitle"));
    connect(loadFile, &QPushButton::clicked, this, [this] { loadExternalSub(); });
    auto* matched = new QPushButton("▾", page);
    matched->setObjectName("matchedSubtitles");
    connect(matched, &QPushButton::clicked, this,
            [this, matched] { showSubChooseMenu(matched, false); });
    loadRow->addWidget(loadFile, 1);
    loadRow->addWidget(matched);
    box->addLayout(loadRow);

    box->addWidget(
        sectionLabel(localized("quicksetting.secondary_subtitle", "Secondary Subtitle"), page));
    secHideSwitch_ =
        new QCheckBox(localized("quicksetting.show_secondary", "Show Secondary Subtitles"), page);
    connect(secHideSwitch_, &QCheckBox::clicked, this,
            [this] { player_.toggleSecondSubVisibility(); });
    box->addWidget(secHideSwitch_);
    secSubTable_ =
        makeTable(localized("quicksetting.secondary_subtitle_tracks", "Secondary subtitles"));
    box->addWidget(secSubTable_);

    auto* segments = new QHBoxLayout;
    // A button group is exclusive by default, so choosing one segment releases the other. The
    // delay and position controls below then stand for the chosen subtitle, and the click reloads
    // them with its values.
    auto* group = new QButtonGroup(page);
    primarySegment_ = new QPushButton(localized("quicksetting.primary", "Primary"), page);
    secondarySegment_ = new QPushButton(localized("quicksetting.secondary", "Secondary"), page);
    for (QPushButton* segment : {primarySegment_, secondarySegment_}) {
        segment->setCheckable(true);
        group->addButton(segment);
        segments->addWidget(segment);
        connect(segment, &QPushButton::clicked, this, [this] { updateSubTabControl(); });
    }
    primarySegment_->setChecked(true);
    primarySegment_->setAccessibleName(
        localized("quicksetting.subtitle_options", "Subtitle options"));
    box->addLayout(segments);

    box->addWidget(sectionLabel(localized("quicksetting.subtitle_delay_title", "Delay"), page));
    subDelayIndicator_ = new QLabel(page);
    box->addWidget(subDelayIndicator_);
    subDelaySlider_ = new DoubleSlider(Qt::Horizontal, -10, 10, page);
    subDelaySlider_->setAccessibleName(localized("quicksetting.subtitle_delay", "Subtitle delay"));
    subDelaySlider_->setTickPosition(QSlider::TicksBelow);
    // The range is 20 seconds here, so the ticks are one second apart, and the snap step below
    // holds the knob to whole seconds during a drag.
    subDelaySlider_->setTickInterval(DoubleSlider::resolution / 20);
    subDelaySlider_->onPressed = [this] { subDelaySlider_->setSnapStep(1); };
    subDelaySlider_->onChange = [this](double) { subDelayChanged(); };
    // The delay reaches the player here, at the end of the drag, for the subtitle whose segment is
    // chosen at that moment. In between, subDelayChanged touches the label and the field alone.
    subDelaySlider_->onReleased = [this] {
        subDelaySlider_->setSnapStep(0);
        const double x = subDelaySlider_->doubleValue();
        player_.setSubDelay(x, isPrimary());
    };
    box->addWidget(subDelaySlider_);
    subDelayField_ = new QLineEdit(page);
    connect(subDelayField_, &QLineEdit::editingFinished, this,
            [this] { customSubDelayEditFinished(); });
    box->addWidget(subDelayField_);

    box->addWidget(
        sectionLabel(localized("quicksetting.subtitle_position_title", "Position"), page));
    subPosSlider_ = new QSlider(Qt::Horizontal, page);
    subPosSlider_->setRange(0, 150);
    subPosSlider_->setAccessibleName(
        localized("quicksetting.subtitle_position", "Subtitle position"));
    connect(subPosSlider_, &QSlider::valueChanged, this, [this](int value) {
        // valueChanged also fires when updateSubTabControl moves the slider. Without this check a
        // refresh would be sent to the player as if the user had chosen the value.
        if (!refreshing_) player_.setSubPos(value, isPrimary());
    });
    box->addWidget(subPosSlider_);

    box->addWidget(sectionLabel(localized("quicksetting.subtitle_scale_title", "Scale"), page));
    auto* scaleRow = new QHBoxLayout;
    // The ends stand for 10 times and a tenth of the size, and the middle, 0, for the plain size.
    subScaleSlider_ = new DoubleSlider(Qt::Horizontal, -9, 9, page);
    subScaleSlider_->setAccessibleName(localized("quicksetting.subtitle_scale", "Subtitle scale"));
    subScaleSlider_->onChange = [this](double u) {
        // The value passed is negative at 0 and below: -1 on the slider, half size, arrives as
        // -0.5.
        player_.setSubScale(Map::subScaleForSlider(u));
    };
    auto* scaleReset = new QPushButton(localized("quicksetting.reset", "Reset"), page);
    scaleReset->setToolTip(localized("quicksetting.reset_subtitle_scale", "Reset subtitle scale"));
    scaleReset->setAccessibleName(scaleReset->toolTip());
    connect(scaleReset, &QPushButton::clicked, this, [this] {
        player_.setSubScale(1);
        subScaleSlider_->setDoubleValue(0);
    });
    scaleRow->addWidget(subScaleSlider_, 1);
    scaleRow->addWidget(scaleReset);
    box->addLayout(scaleRow);

    box->addWidget(sectionLabel(localized("quicksetting.subtitle_style", "Style"), page));
    auto* style = new QGridLayout;
    // The outer lambda borrows local names and is used within this method alone; the click handler
    // copies the number, so it can run later. The numbers are the cases of chooseColor: 0 text, 1
    // background, 2 border.
    const auto colorButton = [&](int which, const QString& title) {
        auto* button = new QPushButton(title, page);
        connect(button, &QPushButton::clicked, this, [this, which] { chooseColor(which); });
        return button;
    };
    QPushButton* textColor = colorButton(0, localized("quicksetting.text_color", "Text Colour…"));
    QPushButton* bgColor =
        colorButton(1, localized("quicksetting.background_color", "Background…"));
    QPushButton* borderColor =
        colorButton(2, localized("quicksetting.border_color", "Border Colour…"));
    subTextSizePopUp_ = new QComboBox(page);
    subTextSizePopUp_->setObjectName("subTextSize");
    for (int size : {12, 16, 20, 24, 28, 32, 36, 40, 48, 55, 60, 72}) {
        subTextSizePopUp_->addItem(QString::number(size));
    }
    // activated reports a choice by the user and not setCurrentIndex, so a refresh that selects
    // the current size does not set it again. The same holds for the border width below.
    connect(subTextSizePopUp_, &QComboBox::activated, this, [this] {
        if (const auto size = numberIn(subTextSizePopUp_->currentText()))
            player_.setSubTextSize(*size);
    });
    subTextBorderWidthPopUp_ = new QComboBox(page);
    subTextBorderWidthPopUp_->setObjectName("subTextBorderWidth");
    for (const char* width : {"0", "0.5", "1", "1.5", "2", "2.5", "3", "4", "5"}) {
        subTextBorderWidthPopUp_->addItem(width);
    }
    connect(subTextBorderWidthPopUp_, &QComboBox::activated, this, [this] {
        if (const auto width = numberIn(subTextBorderWidthPopUp_->currentText())) {
            player_.setSubTextBorderSize(*width);
        }
    });
    auto* font = new QPushButton(localized("quicksetting.font", "Font…"), page);
    connect(font, &QPushButton::clicked, this, [this] { player_.chooseSubFont(); });
    style->addWidget(textColor, 0, 0);
    style->addWidget(subTextSizePopUp_, 0, 1);
    style->addWidget(bgColor, 1, 0);
    style->addWidget(borderColor, 2, 0);
    style->addWidget(subTextBorderWidthPopUp_, 2, 1);
    style->addWidget(font, 3, 0, 1, 2);
    box->addLayout(style);
    // Kept as a group so that updateSubTabControl can enable or disable the whole style section at
    // once.
    styleControls_ = {textColor,   subTextSizePopUp_,        bgColor,
                      borderColor, subTextBorderWidthPopUp_, font};
    box->addStretch(1);
    return page;
}

// Starts listening to the player. The tokens are kept in observers_, and the widgets the handlers
// touch already exist, because loadView calls this after buildTabs.
void QuickSettingViewController::observePlayer() {
    auto center = NotificationCenter::defaultCenter();
    PlayerCore* player = &player_;
    const auto follow = [&](const NotificationName& name, std::function<void()> effect) {
        observers_.push_back(NotificationObserverToken::observe(
            center, name, [player, effect](const Notification& notification) {
                // The centre is shared, so a notification may come from another player; those are
                // ignored. This form of any_cast gives null for a sender of another type instead
                // of throwing.
                const auto* sender = std::any_cast<PlayerCore*>(&notification.object);
                if (sender && *sender == player) effect();
            }));
    };
    using namespace notification_names;
    // Redraws the tables whichever tab is open, because a clicked row is looked up in the current
    // list and the rows should match it.
    follow(mirlTracklistChanged(), [this] {
        for (TrackType type : {TrackType::audio, TrackType::sub, TrackType::secondSub})
            reloadTable(type);
    });
    follow(mirlAIDChanged(), [this] { reloadTable(TrackType::audio); });
    // A new subtitle can change the marks in both tables and whether the style controls apply, so
    // the open tab is refreshed as a whole.
    follow(mirlSIDChanged(), [this] { reload(); });
    follow(mirlSecondSubVisibilityChanged(),
           [this] { secHideSwitch_->setChecked(player_.info().isSecondSubVisible); });
    follow(mirlSubVisibilityChanged(),
           [this] { hideSwitch_->setChecked(player_.info().isSubVisible); });
}

// Refreshes the open tab alone. The other tabs catch up when switchToTab opens them, since it ends
// in this call.
void QuickSettingViewController::reload() {
    if (!loaded_) return;
    switch (currentTab_) {
        case TabViewType::video:
            updateVideoTabControl();
            break;
        case TabViewType::audio:
            reloadTable(TrackType::audio);
            updateAudioTabControl();
            break;
        case TabViewType::sub:
            reloadTable(TrackType::sub);
            reloadTable(TrackType::secondSub);
            updateSubTabControl();
            break;
    }
}

// Fills the controls of all three tabs but leaves the track tables alone; reload and the
// notifications redraw those.
void QuickSettingViewController::updateControlsState() {
    if (!loaded_) return;
    updateVideoTabControl();
    updateAudioTabControl();
    updateSubTabControl();
}

void QuickSettingViewController::setHdrAvailability(bool available) {
    player_.info().hdrAvailable = available;
}

// The main and the second subtitle are chosen from the same list, so both types give subTracks.
std::vector<PlaybackTrack> QuickSettingViewController::tracksOf(TrackType type) const {
    if (type == TrackType::audio) return player_.info().audioTracks;
    return player_.info().subTracks.get();
}

// An id of 0 means that no track is chosen and puts the mark on the "<None>" row; an empty result
// marks no row.
std::optional<std::int64_t> QuickSettingViewController::selectedIdOf(TrackType type) const {
    switch (type) {
        case TrackType::audio:
            return player_.info().aid.get();
        case TrackType::sub:
            return player_.info().sid.get();
        case TrackType::secondSub:
            return player_.info().secondSid.get();
        case TrackType::video:
            break;
    }
    return std::nullopt;
}

void QuickSettingViewController::reloadTable(TrackType type) {
    QTableWidget* view = table(type);
    if (!view) return;
    const auto rows = QuickSettingTrackTable::rows(tracksOf(type), selectedIdOf(type));
    // Clearing the selection or removing rows can report a changed selection, and
    // tableSelectionDidChange would take that for a click and set a track.
    const QSignalBlocker quiet(view);
    view->clearSelection();
    view->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const auto& row = rows[static_cast<std::size_t>(r)];
        // The table owns its items and deletes the one it replaces, so a reload leaves nothing
        // behind.
        view->setItem(r, 0, new QTableWidgetItem(QString::fromStdString(row.chosen)));
        view->setItem(r, 1, new QTableWidgetItem(QString::fromStdString(row.name)));
        view->setItem(r, 2, new QTableWidgetItem(QString::fromStdString(row.idText)));
    }
}

// Treats a selection as a click: the row's track is set and the selection is removed, so the same
// row can be clicked again and still report a change. The chosen track is shown by the mark in the
// first column, not by the highlight. A table without a selection is passed over.
void QuickSettingViewController::tableSelectionDidChange() {
    for (TrackType type : {TrackType::audio, TrackType::sub, TrackType::secondSub}) {
        QTableWidget* view = table(type);
        const auto selected = view->selectionModel()->selectedRows();
        if (selected.isEmpty()) continue;
        // Checked against the list as it is now: it may have changed since
        // the table was drawn.
        if (const auto id =
                QuickSettingTrackTable::trackIdForRow(tracksOf(type), selected.first().row())) {
            player_.setTrack(*id, type);
        }
        // Clearing the selection would otherwise call this method again from within itself.
        const QSignalBlocker quiet(view);
        view->clearSelection();
    }
    updateControlsState();
}

void QuickSettingViewController::updateVideoTabControl() {
    updateSpeed(player_.playback().getDouble("speed"));
}

// Shows the player's own delay without the rounding to 0.05 s, so a typed 0.12 stays visible as
// 0.12.
void QuickSettingViewController::updateAudioTabControl() {
    const double delay = player_.playback().getDouble("audio-delay");
    audioDelaySlider_->setDoubleValue(delay);
    audioDelayField_->setText(delayText(delay));
    redraw(audioDelayIndicator_, audioDelaySlider_, audioDelayField_->text() + "s");
}

bool QuickSettingViewController::isPrimary() const {
    // Before the subtitle tab is built there is no segment, and the primary subtitle is assumed.
    return !secondarySegment_ || !secondarySegment_->isChecked();
}

// Fills the subtitle tab from the player. Delay and position have separate properties for the two
// subtitles and follow the chosen segment; scale, font size and border width are read from one
// property each. refreshing_ stays up from the first line to the last, so a return added in
// between would leave the position slider dead.
void QuickSettingViewController::updateSubTabControl() {
    refreshing_ = true;
    PlaybackInfo& info = player_.info();
    hideSwitch_->setChecked(info.isSubVisible);
    secHideSwitch_->setChecked(info.isSecondSubVisible);
    if (const auto track = info.currentTrack(TrackType::sub)) {
        // ASS subtitles bring their own styles and image subtitles are pictures, so the text style
        // controls are switched off for them. Without a current subtitle the controls keep the
        // state they had.
        const bool styled = !track->isAssSub() && !track->isImageSub();
        for (QWidget* control : styleControls_) control->setEnabled(styled);
    }
    const bool primary = isPrimary();
    const double delay =
        player_.playback().getDouble(primary ? "sub-delay" : "secondary-sub-delay");
    subDelaySlider_->setDoubleValue(delay);
    subDelayField_->setText(delayText(delay));
    redraw(subDelayIndicator_, subDelaySlider_, subDelayField_->text() + "s");
    subPosSlider_->setValue(
        static_cast<int>(player_.playback().getInt(primary ? "sub-pos" : "secondary-sub-pos")));
    subScaleSlider_->setDoubleValue(
        Map::sliderForSubScale(player_.playback().getDouble("sub-scale")));
    const QString fontSize = QString::number(player_.playback().getInt("sub-font-size"));
    // A size that is not in the list leaves the previous entry showing, whereas the border width
    // below is cleared first and shows blank when nothing matches.
    if (const int index = subTextSizePopUp_->findText(fontSize); index >= 0) {
        subTextSizePopUp_->setCurrentIndex(index);
    }
    const double border = player_.playback().getDouble("sub-border-size");
    subTextBorderWidthPopUp_->setCurrentIndex(-1);
    for (int i = 0; i < subTextBorderWidthPopUp_->count(); ++i) {
        // An unreadable entry gives an empty optional, which equals no number. The exact
        // comparison works because whole and half numbers have exact binary values.
        if (numberIn(subTextBorderWidthPopUp_->itemText(i)) == border) {
            subTextBorderWidthPopUp_->setCurrentIndex(i);
        }
    }
    refreshing_ = false;
}

// Places the text through the label's left margin, with its middle over the knob. If the knob is
// at 56 and the text is 20 wide, the margin is 56 - 10 = 46. Near the left end it would turn
// negative and is held at 0. Needs the slider's new value, so callers set the slider first.
void QuickSettingViewController::redraw(QLabel* indicator, DoubleSlider* slider,
                                        const QString& value) {
    indicator->setText(value);
    const double x = Map::indicatorPosition(slider->width(), slider->doubleValue(),
                                            slider->doubleMinimum(), slider->doubleMaximum());
    indicator->setContentsMargins(
        std::max(0, static_cast<int>(x) - indicator->fontMetrics().horizontalAdvance(value) / 2), 0,
        0, 0);
}

// The common path for the slider, the field and a refresh from the player: the speed is cleaned up
// once, and the knob, field, reset button and label are set from that one value. A typed 32 moves
// past the slider's last position but is still passed on as 32.
void QuickSettingViewController::updateSpeed(double speed) {
    const double s = Map::constrainSpeed(speed);
    speedSlider_->setDoubleValue(Map::sliderPositionForSpeed(s));
    speedField_->setText(QString::fromStdString(Map::speedText(s)));
    // The exact test is enough because constrainSpeed has rounded to six decimals: 1.0000001 has
    // become 1.
    speedResetBtn_->setHidden(s == 1);
    // Set only when it differs from the speed the player already has, so a refresh that shows the
    // current speed does not set it again.
    if (s != player_.info().playSpeed) player_.setSpeed(s);
    redraw(speedIndicator_, speedSlider_, speedField_->text() + "x");
}

void QuickSettingViewController::speedChanged() {
    updateSpeed(Map::speedForSliderPosition(speedSlider_->doubleValue()));
}

void QuickSettingViewController::customSpeedEditFinished() {
    // An emptied field means normal speed. Text that numberIn cannot read changes neither the
    // slider nor the player.
    if (speedField_->text().trimmed().isEmpty()) speedField_->setText("1");
    if (const auto speed = numberIn(speedField_->text())) updateSpeed(*speed);
    // Gives up the keyboard focus, so that further keys no longer type into the field.
    speedField_->clearFocus();
}

void QuickSettingViewController::audioDelayChanged(bool fromMouse) {
    double x = audioDelaySlider_->doubleValue();
    if (fromMouse) {
        x = Map::roundedDelay(x);
        // The rounded delay goes back into the slider, so the knob moves in the same steps as the
        // text: at 0.12 it jumps to 0.1.
        audioDelaySlider_->setDoubleValue(x);
    }
    audioDelayField_->setText(delayText(x));
    redraw(audioDelayIndicator_, audioDelaySlider_, QString::fromStdString(Map::delayLabel(x)));
}

// Passing true counts the release as a mouse move, so the knob, the field and the label end up on
// the same rounded value that the player gets.
void QuickSettingViewController::applyAudioDelayOnRelease() {
    const double x = Map::roundedDelay(audioDelaySlider_->doubleValue());
    audioDelayChanged(true);
    player_.setAudioDelay(x);
}

// A typed delay is passed on as it stands, without the 0.05 s steps of the mouse, and the slider's
// limit of 5 seconds does not apply to what the player gets. Empty means 0; unreadable text stays
// in the field and changes nothing.
void QuickSettingViewController::customAudioDelayEditFinished() {
    if (audioDelayField_->text().trimmed().isEmpty()) audioDelayField_->setText("0");
    const auto x = numberIn(audioDelayField_->text());
    if (!x) return;
    player_.setAudioDelay(*x);
    audioDelaySlider_->setDoubleValue(*x);
    redraw(audioDelayIndicator_, audioDelaySlider_, audioDelayField_->text() + "s");
}

void QuickSettingViewController::subDelayChanged() {
    // While the knob is held the slider snaps, so this shows whole seconds; the player is not told
    // until the release.
    const double x = subDelaySlider_->doubleValue();
    subDelayField_->setText(delayText(x));
    redraw(subDelayIndicator_, subDelaySlider_, subDelayField_->text() + "s");
}

// Works like the audio field, but the segment chosen when the edit ends decides which subtitle
// gets the delay.
void QuickSettingViewController::customSubDelayEditFinished() {
    if (subDelayField_->text().trimmed().isEmpty()) subDelayField_->setText("0");
    const auto x = numberIn(subDelayField_->text());
    if (!x) return;
    player_.setSubDelay(*x, isPrimary());
    subDelaySlider_->setDoubleValue(*x);
    redraw(subDelayIndicator_, subDelaySlider_, subDelayField_->text() + "s");
}

// The folder of the file now open, where matching files are likely to lie. With nothing open the
// text is empty, and Qt's dialog then starts in the working directory.
std::string QuickSettingViewController::startFolder() const {
    const auto& url = player_.info().currentURL();
    if (!url) return {};
    return QFileInfo(QString::fromStdString(url->path())).absolutePath().toStdString();
}

void QuickSettingViewController::loadExternalAudio() {
    const QString file = QFileDialog::getOpenFileName(
        this, "Load external audio file", QString::fromStdString(startFolder()),
        filterFor(localized("quicksetting.audio_files", "Audio files"), audioFileTypes));
    // A cancelled dialog returns an empty name.
    if (file.isEmpty()) return;
    player_.loadExternalAudioFile(MediaURL{media_url::fileURL(file.toStdString())});
    reloadTable(TrackType::audio);
}

void QuickSettingViewController::loadExternalSub() {
    const QString file = QFileDialog::getOpenFileName(
        this, "Load external subtitle", QString::fromStdString(startFolder()),
        filterFor(localized("quicksetting.subtitle_files", "Subtitles and media"),
                  subtitleFileTypes));
    if (file.isEmpty()) return;
    player_.loadExternalSubFile(MediaURL{media_url::fileURL(file.toStdString())}, true);
    // Both tables show the same list of subtitle tracks, so a new file has to appear in each.
    reloadTable(TrackType::sub);
    reloadTable(TrackType::secondSub);
}

// The dialog starts at white, whatever the current colour, and offers transparency too. A
// cancelled dialog gives an invalid colour, which must not reach the player. Any number other than
// 0 or 1 means the border.
void QuickSettingViewController::chooseColor(int which) {
    const QColor color =
        QColorDialog::getColor(Qt::white, this, QString(), QColorDialog::ShowAlphaChannel);
    if (!color.isValid()) return;
    const std::string text = ColorExtensions::playbackColorString(color);
    switch (which) {
        case 0:
            player_.setSubTextColor(text);
            break;
        case 1:
            player_.setSubTextBgColor(text);
            break;
        default:
            player_.setSubTextBorderColor(text);
            break;
    }
}

// Makes a menu without a parent, so the caller has to see to its deletion. First come the loaded
// tracks, if asked for, then the files that belong to the open video, then every subtitle file
// found, by name. The tracks and the chosen id are read once at the start, so the menu shows the
// state at the moment it was built.
QMenu* QuickSettingViewController::buildSubChooseMenu(bool showLoadedSubs) {
    auto* menu = new QMenu;
    PlaybackInfo& info = player_.info();
    const auto subTracks = info.subTracks.get();
    const auto sid = info.sid.get();
    if (showLoadedSubs) {
        if (subTracks.empty()) {
            menu->addAction(localized("subtrack.no_loaded", "No subtitles loaded"))
                ->setEnabled(false);
        } else {
            QAction* none = menu->addAction(localized("track.none", "<None>"));
            none->setCheckable(true);
            none->setChecked(sid == 0);
            connect(none, &QAction::triggered, this,
                    [this] { player_.setTrack(0, TrackType::sub); });
            for (const auto& track : subTracks) {
                QAction* item = menu->addAction(QString::fromStdString(track.readableTitle()));
                item->setCheckable(true);
                item->setChecked(sid == track.id());
                // The id is copied because the handler runs after this method has returned and its
                // local track list is gone.
                connect(item, &QAction::triggered, this,
                        [this, id = track.id()] { player_.setTrack(id, TrackType::sub); });
            }
        }
        menu->addSeparator();
    }
    const auto addFile = [&](const MatchedFileInfo& file) {
        QAction* item = menu->addAction(QString::fromStdString(file.filename + "." + file.ext));
        const bool loaded = std::any_of(subTracks.begin(), subTracks.end(), [&](const auto& t) {
            return t.externalFilename() == file.path;
        });
        item->setCheckable(true);
        // When the loaded tracks are listed above, their own check marks show the choice, and the
        // files stay unchecked. Otherwise the check tells which files are already loaded, found by
        // comparing paths.
        item->setChecked(!showLoadedSubs && loaded);
        connect(item, &QAction::triggered, this,
                [this, url = file.url] { player_.loadExternalSubFile(MediaURL{url}, false); });
    };
    if (info.currentSubsInfo.empty()) {
        menu->addAction(localized("subtrack.no_external", "No external subtitles found"))
            ->setEnabled(false);
    } else {
        const auto& current = info.currentURL();
        const auto video =
            std::find_if(info.currentVideosInfo.begin(), info.currentVideosInfo.end(),
                         [&](const MatchedFileInfo& v) {
                             return current && v.url == current->absoluteString();
                         });
        // These files come first and appear again in the full list below, so that list stays
        // complete.
        if (video != info.currentVideosInfo.end() && !video->relatedSubs.empty()) {
            for (const auto& sub : video->relatedSubs) addFile(sub);
            menu->addSeparator();
        }
        // Sorts a copy, so the player's own list keeps its order. Names are compared with their
        // extensions, as they appear in the menu.
        auto sorted = info.currentSubsInfo;
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
            return FinderNameOrder::less(a.filename + "." + a.ext, b.filename + "." + b.ext);
        });
        for (const auto& sub : sorted) addFile(sub);
    }
    return menu;
}

void QuickSettingViewController::showSubChooseMenu(QWidget* anchor, bool showLoadedSubs) {
    QMenu* menu = buildSubChooseMenu(showLoadedSubs);
    // popup returns while the menu is still open, so the menu cannot be deleted here and has to
    // delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Opens just under the button, or at the mouse pointer when there is no button.
    menu->popup(anchor ? anchor->mapToGlobal(QPoint(0, anchor->height())) : QCursor::pos());
}

// The controls must exist before updateControlsState can fill them. They are filled at every show,
// because the player's values may have changed while the panel was hidden.
void QuickSettingViewController::showEvent(QShowEvent* event) {
    loadView();
    QWidget::showEvent(event);
    updateControlsState();
}

// An ignored press would go on to the parent widget; accepting it keeps clicks on the empty parts
// of the panel here.
void QuickSettingViewController::mousePressEvent(QMouseEvent* event) { event->accept(); }

}  // namespace mirl

/*
 * Builds the pane for decoding, sound output and ReplayGain settings, and keeps its device list in
 * step with the active player. loadView() creates the controls; viewDidLoad() then fills in the
 * stored languages and starts watching the driver setting. The device list is refilled whenever
 * the pane is about to appear and after a driver change. Most rows are tied to a preference key by
 * the shared control helpers, while the device and language rows write their settings through
 * their own action methods. A saved device that the player does not list is still shown, so
 * refilling the list does not silently change the user's choice.
 */
#include "settings/pref_codec_view_controller.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QSpinBox>
#include <QToolButton>
#include <QUrl>

#include "foundation/logger.h"
#include "platform/dispatch/main_queue.h"
#include "player/player_core.h"
#include "preferences/preference.h"
#include "settings/language_token_field.h"
#include "settings/preference_controls.h"

namespace mirl {

namespace {

using Key = Preference::Key;
using PreferenceControls::checkBox;
using PreferenceControls::text;

// Puts a control and a small help button on one line; the layout makes both children of the
// returned widget. The click handler keeps only the pointer to the address, so the string must
// outlive the button, as a literal does.
QWidget* withHelp(QWidget* control, const char* url) {
    auto* line = new QWidget();
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(control);
    auto* help = new QToolButton();
    help->setText("?");
    QObject::connect(help, &QToolButton::clicked, [url] { QDesktopServices::openUrl(QUrl(url)); });
    row->addWidget(help);
    return line;
}

constexpr const char* kReplayGainArticle = "https://en.wikipedia.org/wiki/ReplayGain";

}  // namespace

PrefCodecViewController::PrefCodecViewController() = default;
PrefCodecViewController::~PrefCodecViewController() = default;

QString PrefCodecViewController::preferenceTabTitle() const {
    return text("preference.video_audio", "Video/Audio");
}

QIcon PrefCodecViewController::preferenceTabImage() const {
    return makeSymbol("play.rectangle.on.rectangle", "pref_av");
}

// Sets audioDevicePopUp_ and audioLangTokenField_ on the way, so it must run before viewDidLoad()
// and updateAudioDevicePopUp(), which use them without a null test. The order in the list is the
// order sectionViews() returns.
void PrefCodecViewController::loadView(QWidget&) {
    sections_ = {buildVideoSection(), buildAudioSection(), buildReplayGainSection()};
}

std::vector<QWidget*> PrefCodecViewController::sectionViews() { return sections_; }

void PrefCodecViewController::viewDidLoad() {
    PreferenceViewController::viewDidLoad();
    // With nothing stored, the field starts empty.
    audioLangTokenField_->setCommaSeparatedValues(
        Preference::string(Key::audioLanguage).value_or(""));
    std::weak_ptr<PrefCodecViewController*> weak = self_;
    // The refill is posted to the main queue rather than done inside the notification. The pane
    // may be gone by the time the task runs, and the weak pointer then turns it into a no-op.
    driverObservation_ =
        Preference::observe(Key::audioDriverEnableAVFoundation, [weak](const auto&) {
            platform::dispatch::MainQueue::post([weak] {
                if (auto self = weak.lock()) (*self)->updateAudioDevicePopUp();
            });
        });
}

QWidget* PrefCodecViewController::buildVideoSection() {
    PreferenceControls::Section section(text("preference.video", "Video"));
    section.addRow(text("preference.video_threads", "Decoding threads:"),
                   PreferenceControls::spinBox(Key::videoThreads, 0, 64));
    return section.widget();
}

QWidget* PrefCodecViewController::buildAudioSection() {
    PreferenceControls::Section section(text("preference.audio", "Audio"));
    audioDevicePopUp_ = new QComboBox();
    audioDevicePopUp_->setObjectName(QString::fromStdString(Key::audioDevice.rawValue));
    audioDevicePopUp_->setMinimumWidth(240);
    // activated is sent only when the user picks an item, not when code changes the current index.
    // Refilling the list therefore never comes back through audioDeviceAction() and overwrites the
    // saved device.
    QObject::connect(audioDevicePopUp_, &QComboBox::activated,
                     [this](int index) { audioDeviceAction(index); });
    section.addRow(text("preference.audio_device", "Output device:"), audioDevicePopUp_);
    audioLangTokenField_ = new LanguageTokenField();
    audioLangTokenField_->setObjectName(QString::fromStdString(Key::audioLanguage.rawValue));
    audioLangTokenField_->action = [this](LanguageTokenField&) { preferredLanguageAction(); };
    section.addRow(text("preference.audio_language", "Preferred languages:"), audioLangTokenField_);
    section.addRow({}, checkBox(text("preference.enable_initial_volume", "Start at a fixed volume"),
                                Key::enableInitialVolume));
    section.addRow(text("preference.initial_volume", "Initial volume:"),
                   PreferenceControls::spinBox(Key::initialVolume, 0, 100));
    // The lower limit of 100 equals the highest initial volume offered above, so no starting
    // volume chosen here can exceed the maximum.
    section.addRow(text("preference.max_volume", "Maximum volume:"),
                   PreferenceControls::spinBox(Key::maxVolume, 100, 1000, " %"));
    return section.widget();
}

QWidget* PrefCodecViewController::buildReplayGainSection() {
    PreferenceControls::Section section(text("preference.replay_gain", "ReplayGain"));
    // The number beside each text is the stored value, so it must stay the same even if the
    // choices are reordered.
    section.addRow(text("preference.replay_gain_mode", "Mode:"),
                   withHelp(PreferenceControls::comboBox(Key::replayGain,
                                                         {{text("replaygain.no", "Off"), 0},
                                                          {text("replaygain.track", "Track"), 1},
                                                          {text("replaygain.album", "Album"), 2}}),
                            kReplayGainArticle));
    section.addRow(text("preference.replay_gain_preamp", "Pre-amplification:"),
                   PreferenceControls::doubleSpinBox(Key::replayGainPreamp, -15, 15, 0.5));
    section.addRow(
        {}, checkBox(text("preference.replay_gain_clip", "Prevent clipping"), Key::replayGainClip));
    section.addRow(text("preference.replay_gain_fallback", "Without gain data:"),
                   PreferenceControls::doubleSpinBox(Key::replayGainFallback, -200, 60, 0.5));
    return section.widget();
}

// Refills the pop-up from the active player and selects the saved device. It tries three steps in
// turn: an exact name match, the same device under the driver now in use, and finally an extra
// entry for the absent device. audioDevices_ is filled alongside the pop-up so that item i always
// stands for audioDevices_[i].
void PrefCodecViewController::updateAudioDevicePopUp() {
    audioDevicePopUp_->clear();
    audioDevices_.clear();
    const std::vector<PlaybackAudioDevice> devices = PlayerCore::active().getAudioDevices();
    // With no device saved, the name "auto" is looked up like any other.
    const std::string savedName = Preference::string(Key::audioDevice).value_or("auto");
    bool found = false;
    for (const PlaybackAudioDevice& device : devices) {
        audioDevicePopUp_->addItem(QString::fromStdString(device.description()));
        audioDevices_.push_back(device);
        if (device.name() == savedName) {
            // The loop carries on after a match, since the remaining devices must still be listed.
            // The item just added is the last one, hence count() - 1.
            audioDevicePopUp_->setCurrentIndex(audioDevicePopUp_->count() - 1);
            found = true;
        }
    }
    if (found) return;
    const std::string savedDesc = Preference::string(Key::audioDeviceDesc).value_or("");
    const PlaybackAudioDevice saved(savedDesc, savedName, false);
    const bool avFoundation = Preference::boolValue(Key::audioDriverEnableAVFoundation);
    const std::string inUse = avFoundation ? "avfoundation" : "coreaudio";
    const std::string other = avFoundation ? "coreaudio" : "avfoundation";
    // Reached when the saved device belongs to the driver not in use. With the AVFoundation
    // setting on, a saved coreaudio device is rebuilt as an avfoundation one and searched for by
    // its description, the same text the items above were given.
    if (saved.driver() == other) {
        const PlaybackAudioDevice moved(saved, inUse);
        const int index = audioDevicePopUp_->findText(QString::fromStdString(moved.description()));
        if (index >= 0) {
            Logger::log("Audio output driver changed to " + inUse +
                            ", changing audio device setting\n  from: " + savedName +
                            "\n  to: " + moved.name(),
                        Logger::Level::debug);
            audioDevicePopUp_->setCurrentIndex(index);
            // The new name is saved so that the next refill finds it by exact match and skips this
            // step. If no item matched, the setting is left alone and the device is shown as
            // missing below.
            Preference::set(Preference::Value(moved.name()), Key::audioDevice);
            return;
        }
    }
    // The last argument is true here and false for the saved device above; it marks the entry as
    // missing. With three listed devices it becomes item 3. It must be selected explicitly,
    // because a combo box makes the first item added to an empty list current, which would show
    // the wrong device as chosen.
    const PlaybackAudioDevice missing(savedDesc, savedName, true);
    audioDevicePopUp_->addItem(QString::fromStdString(missing.description()));
    audioDevices_.push_back(missing);
    audioDevicePopUp_->setCurrentIndex(audioDevicePopUp_->count() - 1);
}

// Stores the picked device. An index of -1, or one at or past the end of the list, is ignored. The
// description is saved with the name because updateAudioDevicePopUp() needs it to label the device
// when the player no longer lists it.
void PrefCodecViewController::audioDeviceAction(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= audioDevices_.size()) return;
    const PlaybackAudioDevice& device = audioDevices_[static_cast<std::size_t>(index)];
    Preference::set(Preference::Value(device.name()), Key::audioDevice);
    Preference::set(Preference::Value(device.desc()), Key::audioDeviceDesc);
}

void PrefCodecViewController::preferredLanguageAction() {
    const std::string csv = audioLangTokenField_->commaSeparatedValues();
    // An absent setting counts as empty, so an unchanged field, or an empty one with nothing
    // stored, causes neither a log line nor a write.
    if (csv == Preference::string(Key::audioLanguage).value_or("")) return;
    Logger::log("Saving " + Key::audioLanguage.rawValue + ": \"" + csv + "\"",
                Logger::Level::verbose);
    Preference::set(Preference::Value(csv), Key::audioLanguage);
}

}  // namespace mirl

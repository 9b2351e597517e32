/*
 * Builds four groups of general settings and carries out a change of interface language, including
 * the restart it needs. loadView has to run first: it creates the widgets that sectionViews hands
 * out and that viewDidLoad resizes. Most boxes come from shared helpers bound to a preference key,
 * while privacy mode and recent files also call application commands. A language choice goes from
 * the pop-up to the preferences, then to the askRestart hook, and from there to restartApp, which
 * schedules the quit only after the startDetached hook reports success.
 */
#include "settings/pref_general_view_controller.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <chrono>

#include "foundation/application_commands.h"
#include "foundation/logger.h"
#include "foundation/ui/help_text_label.h"
#include "foundation/ui/utility_alerts.h"
#include "platform/dispatch/main_queue.h"
#include "platform/launch/application_launcher.h"
#include "preferences/interface_language.h"
#include "preferences/preference.h"
#include "settings/preference_controls.h"

namespace mirl {

namespace {

using PreferenceControls::text;
using Key = Preference::Key;

// The label is created without a parent, so whoever receives it must place it in a widget tree
// that will delete it.
QLabel* hint(const QString& body) { return new HelpTextLabel(body); }

// Without a dock to come back from, a process with no window would be lost
// to the user: it always quits, whatever the setting holds.
QCheckBox* quitWhenNoWindowBox() {
    // Made by hand, not with the checkBox helper, because this box neither reads nor writes the
    // preference. It carries the key only as its object name.
    auto* quits =
        new QCheckBox(text("preference.quit_when_no_window", "Quit when no window is open"));
    quits->setObjectName(QString::fromStdString(Preference::Key::quitWhenNoOpenedWindow.rawValue));
    quits->setChecked(true);
    quits->setEnabled(false);
    return quits;
}

// Adding the controls to the group's layout makes them children of the group, so deleting the
// group deletes them too. The group itself has no parent yet.
QGroupBox* box(const QString& title, const std::vector<QWidget*>& controls) {
    auto* group = new QGroupBox(title);
    auto* column = new QVBoxLayout(group);
    for (QWidget* control : controls) column->addWidget(control);
    return group;
}

}  // namespace

// The list is built on the first call and then kept, so the translated "Follow System" label stays
// as it was at that moment. The entry with the empty code must remain at index 0, because
// buildLanguageSection falls back to that index. The other names are not translated: each stands
// in its own language.
const std::vector<PrefGeneralViewController::Language>&
PrefGeneralViewController::supportedLanguages() {
    static const std::vector<Language> languages{
        {"", text("preference.language_follow_system", "Follow System")},
        {"en", "English"},
        {"zh-Hans", "简体中文"},
        {"zh-Hant", "繁體中文"},
        {"ja", "日本語"},
        {"ko", "한국어"},
        {"fr", "Français"},
        {"de", "Deutsch"},
        {"es", "Español"},
        {"ru", "Русский"},
    };
    return languages;
}

// Both hooks get their defaults here, so they can be replaced at any time after construction. The
// first one captures this and must not be called once the pane is gone.
PrefGeneralViewController::PrefGeneralViewController() {
    askRestart = [this] { return showRestartAlert(); };
    // A new instance: a plain start would hand itself over to this one,
    // which is about to quit.
    startDetached = [](const QString& program) {
        // The launcher's result 0 counts as success; any other value makes restartApp keep this
        // instance running.
        return platform::launch::openApplication({"-n", "-a", program.toStdString()}) == 0;
    };
}

QString PrefGeneralViewController::preferenceTabTitle() const {
    return text("preference.general", "General");
}

QIcon PrefGeneralViewController::preferenceTabImage() const {
    return makeSymbol("gear", "pref_general");
}

// The root widget is not used here; the sections reach the pane through sectionViews, whose
// pointers are null until this has run.
void PrefGeneralViewController::loadView(QWidget&) {
    privacySectionView_ = buildPrivacySection();
    languageSectionView_ = buildLanguageSection();
    behaviorView_ = buildBehaviorSection();
    historyView_ = buildHistorySection();
}

std::vector<QWidget*> PrefGeneralViewController::sectionViews() {
    return {privacySectionView_, languageSectionView_, behaviorView_, historyView_};
}

void PrefGeneralViewController::viewDidLoad() {
    PreferenceViewController::viewDidLoad();
    // The fixed height is the larger of a minimum and what the content asks for: a hint of 30
    // gives 42, a hint of 60 gives 60. Longer translations or larger fonts therefore don't get cut
    // off by the minimum.
    afterOpenActionBox_->setFixedHeight(std::max(42, afterOpenActionBox_->sizeHint().height()));
    pauseActionBox_->setFixedHeight(std::max(146, pauseActionBox_->sizeHint().height()));
}

QWidget* PrefGeneralViewController::buildPrivacySection() {
    PreferenceControls::Section section(text("preference.privacy_mode", "Privacy Mode"),
                                        "PrivacySection");
    privacyCheckBox_ = new QCheckBox(
        text("preference.incognito_checkbox", "Enable Privacy Mode (no playback history)"));
    privacyCheckBox_->setObjectName(QString::fromStdString(Key::incognitoMode.rawValue));
    // The stored state is set before the signal is connected. In the other order, building the
    // pane with privacy mode on would already call setPrivacyMode.
    privacyCheckBox_->setChecked(Preference::boolValue(Key::incognitoMode));
    QObject::connect(privacyCheckBox_, &QCheckBox::toggled,
                     [](bool on) { ApplicationCommands::setPrivacyMode(on); });
    section.addRow({}, privacyCheckBox_);
    section.addRow({}, hint(text("preference.incognito_desc",
                                 "While Privacy Mode is on, nothing you play is remembered: no "
                                 "history, no resume positions, no recent files.")));
    return section.widget();
}

QWidget* PrefGeneralViewController::buildLanguageSection() {
    PreferenceControls::Section section(text("preference.language", "Language"));
    languagePopUp_ = new QComboBox();
    languagePopUp_->setObjectName(QString::fromStdString(Key::interfaceLanguage.rawValue));
    languagePopUp_->setMinimumWidth(220);
    // A setting that was never stored reads as the empty code, the same as an explicit choice to
    // follow the system.
    const std::string stored = Preference::string(Key::interfaceLanguage).value_or("");
    const auto& languages = supportedLanguages();
    int selected = 0;
    for (std::size_t index = 0; index < languages.size(); ++index) {
        languagePopUp_->addItem(languages[index].name, static_cast<int>(index));
        // Takes the first entry whose code matches: "ja" gives index 4. A stored code that is not
        // in the list leaves 0, so the pop-up then shows "Follow System".
        if (selected == 0 && languages[index].code == stored) selected = static_cast<int>(index);
    }
    languagePopUp_->setCurrentIndex(selected);
    // activated is emitted only when the user picks an entry, not by the setCurrentIndex call
    // above or by other code, so filling the pop-up can't bring up the restart question.
    QObject::connect(languagePopUp_, &QComboBox::activated,
                     [this](int index) { languagePopUpChanged(index); });
    section.addRow({}, languagePopUp_);
    section.addRow({}, hint(text("preference.language_hint",
                                 "A new interface language takes effect after a restart.")));
    return section.widget();
}

QWidget* PrefGeneralViewController::buildBehaviorSection() {
    using PreferenceControls::checkBox;
    PreferenceControls::Section section(text("preference.behavior", "Behavior"));
    // Each label is paired with a number for this key, so a new choice needs a number of its own.
    section.addRow(text("preference.action_after_launch", "After launch:"),
                   PreferenceControls::comboBox(
                       Key::actionAfterLaunch,
                       {{text("preference.action_after_launch.welcome", "Show welcome window"), 0},
                        {text("preference.action_after_launch.open_panel", "Show Open panel"), 1},
                        {text("preference.action_after_launch.none", "Do nothing"), 2}}));
    section.addRow({}, checkBox(text("preference.always_open_in_new_window",
                                     "Always open media in a new window"),
                                Key::alwaysOpenInNewWindow));
    section.addRow({}, checkBox(text("preference.keep_open_on_file_end",
                                     "Keep the window open when playback ends"),
                                Key::keepOpenOnFileEnd));
    section.addRow({}, quitWhenNoWindowBox());
    section.addRow({}, hint(text("preference.quit_when_no_window.linux",
                                 "MirlPlay always quits when its last window closes: on this "
                                 "desktop a program without a window is out of reach.")));
    section.addRow(
        {}, checkBox(text("preference.resume_last_position", "Resume from the last position"),
                     Key::resumeLastPosition));
    // Kept in a member because viewDidLoad sets its height later; the same goes for
    // pauseActionBox_.
    afterOpenActionBox_ =
        box(text("preference.after_open", "When media is opened"),
            {checkBox(text("preference.pause_when_open", "Pause"), Key::pauseWhenOpen),
             checkBox(text("preference.full_screen_when_open", "Enter full screen"),
                      Key::fullScreenWhenOpen)});
    section.addWide(afterOpenActionBox_);
    pauseActionBox_ =
        box(text("preference.pause_actions", "Pause and play"),
            {checkBox(text("preference.pause_when_minimized", "Pause when minimized"),
                      Key::pauseWhenMinimized),
             checkBox(text("preference.pause_when_inactive", "Pause when the window is inactive"),
                      Key::pauseWhenInactive),
             checkBox(text("preference.play_when_entering_fs", "Play when entering full screen"),
                      Key::playWhenEnteringFullScreen),
             checkBox(text("preference.pause_when_leaving_fs", "Pause when leaving full screen"),
                      Key::pauseWhenLeavingFullScreen),
             checkBox(text("preference.pause_when_sleeping", "Pause when the computer sleeps"),
                      Key::pauseWhenGoesToSleep)});
    section.addWide(pauseActionBox_);
    return section.widget();
}

QWidget* PrefGeneralViewController::buildHistorySection() {
    using PreferenceControls::checkBox;
    PreferenceControls::Section section(text("preference.history", "History"));
    section.addRow({},
                   checkBox(text("preference.record_playback_history", "Keep a playback history"),
                            Key::recordPlaybackHistory));
    recentFilesCheckBox_ = checkBox(text("preference.record_recent_files", "Remember recent files"),
                                    Key::recordRecentFiles);
    // This comes on top of what the helper does for the key. Turning the box off empties the list
    // at once, and turning it on again does not bring the entries back. toggled also fires for
    // changes made in code, so setChecked(false) on a ticked box clears the list as well.
    QObject::connect(recentFilesCheckBox_, &QCheckBox::toggled, [](bool on) {
        if (!on) ApplicationCommands::clearRecentDocuments();
    });
    section.addRow({}, recentFilesCheckBox_);
    section.addRow({}, checkBox(text("preference.track_all_files_in_recent",
                                     "List every played file in Open Recent"),
                                Key::trackAllFilesInRecentOpenMenu));
    return section.widget();
}

// Stores the choice under two keys that must agree: "ja" is written as the interface language and
// as the one-element list {"ja"}. For the empty code the list is removed, so that no override
// stays behind.
void PrefGeneralViewController::languagePopUpChanged(int index) {
    const auto& languages = supportedLanguages();
    // A combo box uses -1 for no entry, and this method can be called from outside with any index.
    if (index < 0 || static_cast<std::size_t>(index) >= languages.size()) return;
    const std::string& code = languages[static_cast<std::size_t>(index)].code;
    // activated also fires when the user picks the entry that is already current; without this
    // return that would ask for a pointless restart.
    if (Preference::string(Key::interfaceLanguage).value_or("") == code) return;
    Preference::set(Preference::Value(code), Key::interfaceLanguage);
    if (code.empty()) {
        Preference::remove(InterfaceLanguage::appleLanguagesKey());
    } else {
        Preference::set(Preference::Value::stringArray({code}),
                        InterfaceLanguage::appleLanguagesKey());
    }
    // The choice is already stored here, so answering "Later" keeps it. An empty hook counts as
    // "no", since calling an empty std::function would throw.
    if (askRestart && askRestart()) restartApp();
}

void PrefGeneralViewController::restartApp() {
    const QString program = QCoreApplication::applicationFilePath();
    // An empty hook is treated like a failed start: the error is logged and shown, and no quit is
    // scheduled.
    if (!startDetached || !startDetached(program)) {
        // Quitting now would leave the user with no player at all.
        Logger::log("Cannot restart: failed to start " + program.toStdString(),
                    Logger::Level::error);
        Utility::showAlert("preference.restart_failed", std::nullopt, std::nullopt,
                           Utility::AlertStyle::critical, window());
        return;
    }
    // The call only schedules the quit and returns. The lambda captures nothing, so it still works
    // if this pane has been destroyed by then.
    platform::dispatch::MainQueue::postAfter(std::chrono::milliseconds(500),
                                             [] { ApplicationCommands::terminate(); });
}

// Blocks in exec until the user answers. Closing the alert or pressing Escape counts as the reject
// button, so only an explicit click on the restart button returns true. The buttons belong to the
// alert, so the comparison has to happen before it goes out of scope.
bool PrefGeneralViewController::showRestartAlert() {
    QMessageBox alert(window());
    alert.setText(text("preference.language_restart_alert.title", "Restart needed"));
    alert.setInformativeText(
        text("preference.language_restart_alert.message",
             "MirlPlay needs to restart to show the new language. Restart now?"));
    QPushButton* restart = alert.addButton(
        text("preference.language_restart_alert.restart", "Restart Now"), QMessageBox::AcceptRole);
    alert.addButton(text("preference.language_restart_alert.later", "Later"),
                    QMessageBox::RejectRole);
    alert.exec();
    return alert.clickedButton() == restart;
}

}  // namespace mirl

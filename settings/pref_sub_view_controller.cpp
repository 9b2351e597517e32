/*
 * Builds the subtitle pane in five blocks and carries the choices made there to the preferences
 * and the active player. loadView creates the widgets through the build methods, and viewDidLoad
 * then fills in stored values through the pointers they left behind. Simple rows are bound to a
 * key by PreferenceControls, while live captions, preferred languages, encoding and font have
 * handlers here. These write the preference first; the encoding and caption handlers then pass the
 * change on to the player. The combo box, check box and line edit handlers listen to signals of
 * user input, so filling the controls does not set them off.
 */
#include "settings/pref_sub_view_controller.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "foundation/logger.h"
#include "foundation/subtitle_encodings.h"
#include "foundation/ui/help_text_label.h"
#include "foundation/ui/utility_alerts.h"
#include "live-captions/live_caption_preferences.h"
#include "player/player_core.h"
#include "preferences/preference.h"
#include "settings/language_token_field.h"
#include "settings/preference_controls.h"

namespace mirl {

namespace {

using Key = Preference::Key;
using PreferenceControls::checkBox;
using PreferenceControls::text;

std::string trimmed(const QString& value) { return value.trimmed().toStdString(); }

// A missing preference and one holding only blanks both come back as an empty string, so callers
// need a single test for a value that is not set.
std::string stored(const Key& key) {
    return QString::fromStdString(Preference::string(key).value_or("")).trimmed().toStdString();
}

// An emptied field is stored as an empty string, not removed; stored reads both cases the same
// way.
void storeTrimmed(const QString& value, const Key& key) {
    Preference::set(Preference::Value(trimmed(value)), key);
}

// The target language: the stored code, "off" when there is none.
std::string targetLanguageCode() {
    const std::string code = stored(Key::liveCaptionTargetLanguage);
    return code.empty() ? "off" : code;
}

// Writes both liveCaptionDidMigrate flags before the code, so they are already set when an
// explicit choice is stored. Keep the three writes together.
void setTargetLanguageCode(const std::string& code) {
    Preference::set(Preference::Value(true), Key{"liveCaptionDidMigrateDefaultTargetLanguage"});
    Preference::set(Preference::Value(true), Key{"liveCaptionDidMigrateLanguageDefaultRule"});
    Preference::set(Preference::Value(code), Key::liveCaptionTargetLanguage);
}

// The placeholder is a hint shown while the field is empty; text() does not return it, so it is
// not stored as a value. The field has no parent until it is added to a section.
QLineEdit* captionField(const QString& placeholder, const QString& accessibleName) {
    auto* field = new QLineEdit();
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(accessibleName);
    field->setMinimumWidth(260);
    return field;
}

}  // namespace

// The order here is the order in the popup, and the code is what gets stored. Codes are matched
// exactly when the stored one is looked up, so changing the spelling of one would stop existing
// settings from selecting it. The entry "off" is also the fallback used when no language is
// stored.
std::vector<PrefSubViewController::CaptionLanguage> PrefSubViewController::captionLanguages() {
    return {{"off", text("live_caption.settings.transcription_only", "Transcription only")},
            {"en", "English"},
            {"zh-Hans", "Chinese (Simplified)"},
            {"zh-Hant", "Chinese (Traditional)"},
            {"ja", "Japanese"},
            {"ko", "Korean"},
            {"es", "Spanish"},
            {"fr", "French"},
            {"de", "German"},
            {"it", "Italian"},
            {"pt", "Portuguese"},
            {"ru", "Russian"},
            {"ar", "Arabic"}};
}

PrefSubViewController::PrefSubViewController() = default;

QString PrefSubViewController::preferenceTabTitle() const {
    return text("preference.subtitle", "Subtitles");
}

QIcon PrefSubViewController::preferenceTabImage() const {
    return makeSymbol("captions.bubble", "pref_sub");
}

// The order of this list is the order of the sections. Each build method also sets the member
// pointers of its controls, which viewDidLoad uses without checking, so a section cannot be
// dropped here alone.
void PrefSubViewController::loadView(QWidget&) {
    sections_ = {buildLiveCaptionSection(), buildAutoLoadSection(), buildTextSubSection(),
                 buildPositionSection(), buildOtherSection()};
}

// Empty until loadView has filled it.
std::vector<QWidget*> PrefSubViewController::sectionViews() { return sections_; }

void PrefSubViewController::viewDidLoad() {
    PreferenceViewController::viewDidLoad();
    const std::string encoding = Preference::string(Key::defaultEncoding).value_or("auto");
    // Each entry carries its code page as item data, the form in which the choice is stored. The
    // entry just added sits at count() - 1, so the stored one is selected as it goes by; if none
    // matches, the first entry stays selected.
    for (const SubtitleEncoding& entry : subtitleEncodings()) {
        defaultEncodingList_->addItem(QString::fromStdString(entry.title),
                                      QString::fromStdString(entry.codePage));
        if (entry.codePage == encoding) {
            defaultEncodingList_->setCurrentIndex(defaultEncodingList_->count() - 1);
        }
    }
    // The separator takes row 1, below the first entry, and moves the later rows down by one. The
    // selection moves along: an entry selected at row 3 is then at row 4. Rows therefore do not
    // match positions in subtitleEncodings(), and changeDefaultEncoding goes by the item data
    // instead.
    defaultEncodingList_->insertSeparator(1);
    subLangTokenView_->setCommaSeparatedValues(Preference::string(Key::subLang).value_or(""));
    syncLiveCaptionControlsFromPreferences();
}

// Creates the live caption controls without their stored values;
// syncLiveCaptionControlsFromPreferences sets those later. The switch, the popup and the text
// fields each need a handler because a change must also reach the player.
QWidget* PrefSubViewController::buildLiveCaptionSection() {
    PreferenceControls::Section section(text("live_caption.settings.section", "Live Captions:"));
    liveCaptionsSwitch_ = new QCheckBox();
    liveCaptionsSwitch_->setObjectName(QString::fromStdString(Key::liveCaptionsEnabled.rawValue));
    // clicked is sent for user input but not for setChecked, so showing the stored state does not
    // start or stop captions.
    QObject::connect(liveCaptionsSwitch_, &QCheckBox::clicked,
                     [this](bool on) { liveCaptionsEnabledAction(on); });
    section.addRow(text("live_caption.settings.enable", "Enable live captions:"),
                   liveCaptionsSwitch_);
    liveCaptionServiceURLField_ =
        captionField("http://127.0.0.1:8000/v1",
                     text("live_caption.settings.service_url", "Caption service URL"));
    liveCaptionModelField_ =
        captionField("whisper-1", text("live_caption.settings.model", "Transcription model"));
    liveCaptionSourceLanguageField_ =
        captionField(text("live_caption.settings.source_language_auto", "Auto (BCP-47)"),
                     text("live_caption.settings.source_language", "Source language"));
    liveCaptionLanguagePopUp_ = new QComboBox();
    liveCaptionLanguagePopUp_->setObjectName(
        QString::fromStdString(Key::liveCaptionTargetLanguage.rawValue));
    for (const auto& language : captionLanguages()) {
        liveCaptionLanguagePopUp_->addItem(language.title, QString::fromStdString(language.code));
    }
    // activated is sent only when the user picks an entry, even the current one again, so filling
    // the popup and selecting the stored language store nothing.
    QObject::connect(liveCaptionLanguagePopUp_, &QComboBox::activated,
                     [this](int index) { liveCaptionTargetLanguageAction(index); });
    liveCaptionTranslationServiceURLField_ = captionField(
        text("live_caption.settings.optional", "Optional"),
        text("live_caption.settings.translation_service_url", "Translation service URL"));
    liveCaptionTranslationModelField_ =
        captionField(text("live_caption.settings.optional", "Optional"),
                     text("live_caption.settings.translation_model", "Translation model"));
    section.addRow(text("live_caption.settings.service_url", "Caption service URL:"),
                   liveCaptionServiceURLField_);
    section.addRow(text("live_caption.settings.model", "Transcription model:"),
                   liveCaptionModelField_);
    section.addRow(text("live_caption.settings.source_language", "Source language:"),
                   liveCaptionSourceLanguageField_);
    section.addRow(text("live_caption.settings.target_language", "Caption language:"),
                   liveCaptionLanguagePopUp_);
    section.addRow(
        text("live_caption.settings.translation_service_url", "Translation service URL:"),
        liveCaptionTranslationServiceURLField_);
    section.addRow(text("live_caption.settings.translation_model", "Translation model:"),
                   liveCaptionTranslationModelField_);
    // The fields that share one handler. A new text field must be added here as well as to
    // persistLiveCaptionServiceConfiguration and the sync method, or its edits are not saved or
    // not shown again.
    captionFields_ = {liveCaptionServiceURLField_, liveCaptionModelField_,
                      liveCaptionSourceLanguageField_, liveCaptionTranslationServiceURLField_,
                      liveCaptionTranslationModelField_};
    for (QLineEdit* field : captionFields_) {
        // Waiting for the end of editing keeps a partly typed address from being stored and passed
        // to the player.
        QObject::connect(field, &QLineEdit::editingFinished,
                         [this] { persistLiveCaptionServiceConfiguration(); });
    }
    auto* footnote = new HelpTextLabel(text(
        "live_caption.settings.footnote",
        "Transcription sends short audio, configured model/language, and session/timing/audio "
        "metadata. Optional translation sends caption text, model/languages, and correlation "
        "metadata to a separate service. Media source details and playback/browser identity are "
        "not copied; the service still sees a fixed caption-client identifier, client IP, and "
        "normal transport metadata. HTTPS is required except for loopback. This screen does not "
        "store bearer tokens."));
    section.addRow({}, footnote);
    return section.widget();
}

QWidget* PrefSubViewController::buildAutoLoadSection() {
    PreferenceControls::Section section(text("preference.sub_auto_load", "Loading"));
    // The numbers 0 to 2 are the values behind the labels; the labels may be reworded or
    // reordered, but the numbers must keep their meaning for settings already stored.
    section.addRow(
        text("preference.sub_auto_load_mode", "Load external subtitles:"),
        PreferenceControls::comboBox(Key::subAutoLoadMirl,
                                     {{text("sub_auto_load.disabled", "Never"), 0},
                                      {text("sub_auto_load.fuzzy", "With a similar name"), 1},
                                      {text("sub_auto_load.mirl", "Matched to the video"), 2}}));
    section.addRow(text("preference.sub_priority", "Prefer names with:"),
                   PreferenceControls::lineEdit(Key::subAutoLoadPriorityString));
    section.addRow(text("preference.sub_search_path", "Also search in:"),
                   PreferenceControls::lineEdit(Key::subAutoLoadSearchPath));
    subLangTokenView_ = new LanguageTokenField();
    subLangTokenView_->setObjectName(QString::fromStdString(Key::subLang.rawValue));
    // The field reports through this callback, and the handler reads the whole list back from
    // subLangTokenView_, not from the argument.
    subLangTokenView_->action = [this](LanguageTokenField&) { preferredLanguageAction(); };
    section.addRow(text("preference.sub_lang", "Preferred languages:"), subLangTokenView_);
    return section.widget();
}

QWidget* PrefSubViewController::buildTextSubSection() {
    PreferenceControls::Section section(text("preference.sub_text", "Text"));
    // The font row has its own button because the choice is made in a picker window; the member is
    // kept so that showFont can change its label after each choice.
    fontButton_ = new QPushButton();
    fontButton_->setObjectName(QString::fromStdString(Key::subTextFont.rawValue));
    QObject::connect(fontButton_, &QPushButton::clicked, [this] { chooseSubFontAction(); });
    // Needs fontButton_ to exist, so it comes after the button is created.
    showFont();
    section.addRow(text("preference.sub_font", "Font:"), fontButton_);
    section.addRow(text("preference.sub_size", "Size:"),
                   PreferenceControls::doubleSpinBox(Key::subTextSize, 1, 200, 1, 0));
    section.addRow({}, checkBox(text("preference.sub_bold", "Bold"), Key::subBold));
    section.addRow({}, checkBox(text("preference.sub_italic", "Italic"), Key::subItalic));
    section.addRow(text("preference.sub_color", "Text colour:"),
                   PreferenceControls::colorButton(Key::subTextColorString));
    section.addRow(text("preference.sub_bg_color", "Background:"),
                   PreferenceControls::colorButton(Key::subBgColorString));
    section.addRow(text("preference.sub_border_color", "Border colour:"),
                   PreferenceControls::colorButton(Key::subBorderColorString));
    section.addRow(text("preference.sub_border_size", "Border size:"),
                   PreferenceControls::doubleSpinBox(Key::subBorderSize, 0, 20, 0.5));
    section.addRow(text("preference.sub_shadow_color", "Shadow colour:"),
                   PreferenceControls::colorButton(Key::subShadowColorString));
    section.addRow(text("preference.sub_shadow_size", "Shadow size:"),
                   PreferenceControls::doubleSpinBox(Key::subShadowSize, 0, 20, 0.5));
    // The range starts below zero, which allows letters to be set closer together than normal.
    section.addRow(text("preference.sub_spacing", "Letter spacing:"),
                   PreferenceControls::doubleSpinBox(Key::subSpacing, -10, 20, 0.5));
    return section.widget();
}

QWidget* PrefSubViewController::buildPositionSection() {
    PreferenceControls::Section section(text("preference.sub_position", "Position"));
    // Both axes number their choices alike: 1 is the centre, 0 is left or top, and 2 is right or
    // bottom.
    section.addRow(
        text("preference.sub_align_x", "Horizontal:"),
        PreferenceControls::comboBox(Key::subAlignX, {{text("align.left", "Left"), 0},
                                                      {text("align.center", "Centre"), 1},
                                                      {text("align.right", "Right"), 2}}));
    section.addRow(
        text("preference.sub_align_y", "Vertical:"),
        PreferenceControls::comboBox(Key::subAlignY, {{text("align.top", "Top"), 0},
                                                      {text("align.center", "Centre"), 1},
                                                      {text("align.bottom", "Bottom"), 2}}));
    section.addRow(text("preference.sub_margin_x", "Side margin:"),
                   PreferenceControls::spinBox(Key::subMarginX, 0, 1000));
    section.addRow(text("preference.sub_margin_y", "Bottom margin:"),
                   PreferenceControls::spinBox(Key::subMarginY, 0, 1000));
    section.addRow(text("preference.sub_pos", "Position (%):"),
                   PreferenceControls::spinBox(Key::subPos, 0, 150));
    section.addRow({}, checkBox(text("preference.sub_scale_with_window", "Scale with the window"),
                                Key::subScaleWithWindow));
    return section.widget();
}

QWidget* PrefSubViewController::buildOtherSection() {
    PreferenceControls::Section section(text("preference.sub_other", "Other"));
    // Left empty here; viewDidLoad adds the encodings and selects the stored one.
    defaultEncodingList_ = new QComboBox();
    defaultEncodingList_->setObjectName(QString::fromStdString(Key::defaultEncoding.rawValue));
    QObject::connect(defaultEncodingList_, &QComboBox::activated,
                     [this](int index) { changeDefaultEncoding(index); });
    section.addRow(text("preference.default_encoding", "Default encoding:"), defaultEncodingList_);
    // Nothing on ignoring or overriding ASS styles: an embedded ASS track is
    // drawn as plain text in this pane's style, never in its own.
    return section.widget();
}

void PrefSubViewController::changeDefaultEncoding(int index) {
    const QVariant data = defaultEncodingList_->itemData(index);
    // A row without data counts as "auto", the same default that viewDidLoad assumes when nothing
    // is stored.
    const std::string code = data.isValid() ? data.toString().toStdString() : "auto";
    Preference::set(Preference::Value(code), Key::defaultEncoding);
    PlayerCore& player = PlayerCore::active();
    // The new encoding must be set before the reload, so that the subtitles already loaded are
    // read again with it. Only the active player is told; the preference holds the choice beyond
    // that.
    player.setSubEncoding(code);
    player.reloadAllSubs();
}

void PrefSubViewController::preferredLanguageAction() {
    const std::string csv = subLangTokenView_->commaSeparatedValues();
    // A list equal to the stored one is neither logged nor written, and a missing preference
    // counts as an empty list.
    if (csv == Preference::string(Key::subLang).value_or("")) return;
    Logger::log("Saving " + Key::subLang.rawValue + ": \"" + csv + "\"", Logger::Level::verbose);
    Preference::set(Preference::Value(csv), Key::subLang);
}

void PrefSubViewController::liveCaptionsEnabledAction(bool on) {
    // The preference is written before the engine is called, so whatever the engine reads from it
    // during the call is already the new state.
    LiveCaptionPreferences::setEnabled(on);
    PlaybackEngine& engine = PlayerCore::active().playback().engine();
    if (on) {
        engine.syncLiveCaptionsAfterLoad();
    } else {
        engine.stopLiveCaptions();
    }
}

void PrefSubViewController::liveCaptionTargetLanguageAction(int index) {
    const QVariant data = liveCaptionLanguagePopUp_->itemData(index);
    // An entry without data is stored as "off", which means transcription only and does not
    // disable captions.
    setTargetLanguageCode(data.isValid() ? data.toString().toStdString() : "off");
    // With captions disabled the language is only stored; liveCaptionsEnabledAction syncs the
    // engine once they are turned on.
    if (LiveCaptionPreferences::isEnabled()) {
        PlayerCore::active().playback().engine().syncLiveCaptionsAfterLoad();
    }
}

// Saves all five fields whichever one was edited, then lets the engine pick up the result. All
// writes come before the sync, so the engine does not meet a new service URL paired with an old
// model. Blanks around the text are dropped, and the values are not checked for validity here.
void PrefSubViewController::persistLiveCaptionServiceConfiguration() {
    storeTrimmed(liveCaptionServiceURLField_->text(), Key::liveCaptionServiceBaseURL);
    storeTrimmed(liveCaptionModelField_->text(), Key::liveCaptionTranscriptionModel);
    storeTrimmed(liveCaptionSourceLanguageField_->text(), Key::liveCaptionSourceLanguage);
    storeTrimmed(liveCaptionTranslationServiceURLField_->text(),
                 Key::liveCaptionTranslationServiceBaseURL);
    storeTrimmed(liveCaptionTranslationModelField_->text(), Key::liveCaptionTranslationModel);
    if (LiveCaptionPreferences::isEnabled()) {
        PlayerCore::active().playback().engine().syncLiveCaptionsAfterLoad();
    }
}

// Copies the stored caption settings into the controls, the counterpart of the persist method. It
// needs the widgets from buildLiveCaptionSection and writes no preference itself.
void PrefSubViewController::syncLiveCaptionControlsFromPreferences() {
    liveCaptionsSwitch_->setChecked(LiveCaptionPreferences::isEnabled());
    liveCaptionServiceURLField_->setText(
        QString::fromStdString(stored(Key::liveCaptionServiceBaseURL)));
    const std::string model = stored(Key::liveCaptionTranscriptionModel);
    // With no stored model the field holds this name as real text, not as a placeholder. As the
    // persist method saves all fields together, finishing an edit in any of them then stores it
    // too.
    liveCaptionModelField_->setText(QString::fromStdString(model.empty() ? "whisper-1" : model));
    const QString source = QString::fromStdString(stored(Key::liveCaptionSourceLanguage));
    // A stored "auto", in upper or lower case, is shown as an empty field so that the placeholder
    // for automatic detection appears. The next save then writes an empty string in its place.
    liveCaptionSourceLanguageField_->setText(
        source.compare("auto", Qt::CaseInsensitive) == 0 ? QString() : source);
    liveCaptionTranslationServiceURLField_->setText(
        QString::fromStdString(stored(Key::liveCaptionTranslationServiceBaseURL)));
    liveCaptionTranslationModelField_->setText(
        QString::fromStdString(stored(Key::liveCaptionTranslationModel)));
    const int index =
        liveCaptionLanguagePopUp_->findData(QString::fromStdString(targetLanguageCode()));
    // findData gives -1 for a code that is not in the popup; the selection then stays as it was,
    // which on first load is the first entry.
    if (index >= 0) liveCaptionLanguagePopUp_->setCurrentIndex(index);
}

// The picker answers through the callback. A name is stored, while an empty optional removes the
// preference, so that no font is set at all.
void PrefSubViewController::chooseSubFontAction() {
    Utility::quickFontPickerWindow(Preference::string(Key::subTextFont), nullptr,
                                   [this](const std::optional<std::string>& name) {
                                       if (name) {
                                           Preference::set(Preference::Value(*name),
                                                           Key::subTextFont);
                                       } else {
                                           Preference::remove(Key::subTextFont);
                                       }
                                       // Called inside the callback because only then is the
                                       // preference up to date; the button label is read from it,
                                       // not from the name passed in.
                                       showFont();
                                   });
}

// The fallback is only a label for the case of no stored font; it is not written to the
// preference.
void PrefSubViewController::showFont() {
    fontButton_->setText(
        QString::fromStdString(Preference::string(Key::subTextFont).value_or("sans-serif")));
}

}  // namespace mirl

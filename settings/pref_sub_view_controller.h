#pragma once

#include "settings/preference_view_controller.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace mirl {

class LanguageTokenField;

// The Subtitles pane: live captions (switch, language, service addresses
// and models), automatic loading, text style with font and colours,
// position and the default encoding. The encoding and the caption controls
// act on the active player at once. Neither a blur of the text's edges nor
// placing the text in the black bars is offered: the overlay draws sharp
// text over the picture, so those settings, though still stored, change
// nothing here.
class PrefSubViewController : public PreferenceViewController {
  public:
    struct CaptionLanguage {
        std::string code;
        QString title;
    };
    static std::vector<CaptionLanguage> captionLanguages();

    PrefSubViewController();

    QString preferenceTabTitle() const override;
    QIcon preferenceTabImage() const override;

    QComboBox* defaultEncodingList() const { return defaultEncodingList_; }
    LanguageTokenField* subLangTokenView() const { return subLangTokenView_; }
    QCheckBox* liveCaptionsSwitch() const { return liveCaptionsSwitch_; }
    QComboBox* liveCaptionLanguagePopUp() const { return liveCaptionLanguagePopUp_; }
    QPushButton* fontButton() const { return fontButton_; }
    const std::vector<QLineEdit*>& liveCaptionFields() const { return captionFields_; }

    void changeDefaultEncoding(int index);
    void preferredLanguageAction();
    void liveCaptionsEnabledAction(bool on);
    void liveCaptionTargetLanguageAction(int index);
    void persistLiveCaptionServiceConfiguration();
    void chooseSubFontAction();
    void syncLiveCaptionControlsFromPreferences();

  protected:
    void loadView(QWidget& root) override;
    std::vector<QWidget*> sectionViews() override;
    void viewDidLoad() override;

  private:
    QWidget* buildLiveCaptionSection();
    QWidget* buildAutoLoadSection();
    QWidget* buildTextSubSection();
    QWidget* buildPositionSection();
    QWidget* buildOtherSection();
    void showFont();

    std::vector<QWidget*> sections_;
    QComboBox* defaultEncodingList_ = nullptr;
    LanguageTokenField* subLangTokenView_ = nullptr;
    QPushButton* fontButton_ = nullptr;
    QCheckBox* liveCaptionsSwitch_ = nullptr;
    QComboBox* liveCaptionLanguagePopUp_ = nullptr;
    QLineEdit* liveCaptionServiceURLField_ = nullptr;
    QLineEdit* liveCaptionModelField_ = nullptr;
    QLineEdit* liveCaptionSourceLanguageField_ = nullptr;
    QLineEdit* liveCaptionTranslationServiceURLField_ = nullptr;
    QLineEdit* liveCaptionTranslationModelField_ = nullptr;
    std::vector<QLineEdit*> captionFields_;
};

}  // namespace mirl

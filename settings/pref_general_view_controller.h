#pragma once

#include <QString>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "settings/preference_view_controller.h"

class QCheckBox;
class QComboBox;
class QGroupBox;

namespace mirl {

// The General pane: privacy mode and the interface language (with the
// offer to restart), then the behaviour and history settings.
class PrefGeneralViewController : public PreferenceViewController {
  public:
    struct Language {
        std::string code;  // empty: follow the system
        QString name;
    };
    static const std::vector<Language>& supportedLanguages();

    PrefGeneralViewController();

    QString preferenceTabTitle() const override;
    QIcon preferenceTabImage() const override;

    QCheckBox* privacyCheckBox() const { return privacyCheckBox_; }
    QComboBox* languagePopUp() const { return languagePopUp_; }
    QCheckBox* recentFilesCheckBox() const { return recentFilesCheckBox_; }
    QGroupBox* afterOpenActionBox() const { return afterOpenActionBox_; }
    QGroupBox* pauseActionBox() const { return pauseActionBox_; }

    void languagePopUpChanged(int index);
    // Starts a new instance of this program; the running one quits half a
    // second later only when that start succeeded.
    void restartApp();

    // Asks whether to restart now; the default shows the restart alert.
    std::function<bool()> askRestart;
    // Starts a new instance of the program; the default goes through the
    // application launcher.
    std::function<bool(const QString& program)> startDetached;

  protected:
    void loadView(QWidget& root) override;
    std::vector<QWidget*> sectionViews() override;
    void viewDidLoad() override;

  private:
    QWidget* buildPrivacySection();
    QWidget* buildLanguageSection();
    QWidget* buildBehaviorSection();
    QWidget* buildHistorySection();
    bool showRestartAlert();

    QWidget* privacySectionView_ = nullptr;
    QWidget* languageSectionView_ = nullptr;
    QWidget* behaviorView_ = nullptr;
    QWidget* historyView_ = nullptr;
    QCheckBox* privacyCheckBox_ = nullptr;
    QComboBox* languagePopUp_ = nullptr;
    QCheckBox* recentFilesCheckBox_ = nullptr;
    QGroupBox* afterOpenActionBox_ = nullptr;
    QGroupBox* pauseActionBox_ = nullptr;
};

}  // namespace mirl

#pragma once

#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "settings/default_application_registrar.h"
#include "settings/preference_view_controller.h"

class QCheckBox;
class QDialog;
class QLabel;

namespace mirl {

// The Utilities pane: makes MirlPlay the default player of video and audio
// types, and erases resume positions, the history and the thumbnail cache
// (whose size it shows) after asking.
class PrefUtilsViewController : public PreferenceViewController {
  public:
    PrefUtilsViewController();
    ~PrefUtilsViewController() override;

    QString preferenceTabTitle() const override;
    QIcon preferenceTabImage() const override;

    QLabel* thumbCacheSizeLabel() const { return thumbCacheSizeLabel_; }
    QLabel* savedPlaybackProgressClearedLabel() const { return savedPlaybackProgressClearedLabel_; }
    QLabel* playHistoryClearedLabel() const { return playHistoryClearedLabel_; }
    QDialog* setAsDefaultSheet() const { return setAsDefaultSheet_; }
    QCheckBox* setAsDefaultVideoCheckBox() const { return setAsDefaultVideoCheckBox_; }
    QCheckBox* setAsDefaultAudioCheckBox() const { return setAsDefaultAudioCheckBox_; }

    void updateThumbnailCacheStat();
    void setThumbnailCacheSize(std::int64_t bytes);
    void clearThumbnailCache();
    void setMirlAsDefaultAction();
    void setAsDefaultOKBtnAction();
    void clearWatchLaterBtnAction();
    void clearHistoryBtnAction();
    void clearCacheBtnAction();

    // Asks an OK/Cancel question ("alert." + key + ".title"/".message").
    std::function<void(const std::string& key, std::function<void(bool ok)>)> ask;
    // Runs one registration command; the default runs the real program.
    DefaultApplicationRegistrar::Runner runner = DefaultApplicationRegistrar::runProcess;
    // Shows the counts of a registration.
    std::function<void(DefaultApplicationRegistrar::Result)> showRegistrationResult;

  protected:
    void loadView(QWidget& root) override;
    std::vector<QWidget*> sectionViews() override;
    void viewDidLoad() override;

  private:
    QWidget* buildDefaultAppSection();
    QWidget* buildClearCacheSection();
    void buildSheet();
    void whenCleared(std::uint8_t categories, QLabel* label);
    void joinWorker();

    QWidget* sectionDefaultAppView_ = nullptr;
    QWidget* sectionClearCacheView_ = nullptr;
    QDialog* setAsDefaultSheet_ = nullptr;
    QCheckBox* setAsDefaultVideoCheckBox_ = nullptr;
    QCheckBox* setAsDefaultAudioCheckBox_ = nullptr;
    QLabel* thumbCacheSizeLabel_ = nullptr;
    QLabel* savedPlaybackProgressClearedLabel_ = nullptr;
    QLabel* playHistoryClearedLabel_ = nullptr;
    std::uint64_t cacheStatGeneration_ = 0;
    std::thread cacheStatWorker_;
    std::shared_ptr<PrefUtilsViewController*> self_ =
        std::make_shared<PrefUtilsViewController*>(this);
};

}  // namespace mirl

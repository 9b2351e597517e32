#pragma once

// The privacy centre: whether privacy mode is on (and its switch), how many
// traces of past playback are stored (history entries, resume positions,
// thumbnail cache size, recent files), and buttons that erase each kind or
// all of them. Counting runs in the background and a stale count never
// overwrites a newer state; while an erase runs the window shows it and
// refuses further actions. Made once and kept for the process; closing
// only hides it. Main thread only.

#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/notification_center.h"
#include "platform/dispatch/cancel_token.h"
#include "welcome-privacy-history/privacy_data_cleaner.h"

class QLabel;
class QMessageBox;
class QPushButton;

namespace mirl {

class AppDelegateServices;
class ToggleSwitch;

class PrivacyCenterWindowController final : public QWidget {
  public:
    struct Dependencies {
        std::function<bool()> incognitoMode;
        // Answers the number of history records once the store has them.
        std::function<void(std::function<void(int)>)> loadedHistoryCount;
        std::function<CleanupTask(PrivacyDataCleaner::Categories)> scheduleClear;
        std::filesystem::path resumeFolder;
        std::filesystem::path thumbnailFolder;
        std::shared_ptr<NotificationCenter> center;
        // The history store, the cleaner, the application's folders.
        static Dependencies standard();
    };

    enum class Row { history = 0, resumePositions = 1, thumbnails = 2, recents = 3 };

    explicit PrivacyCenterWindowController(AppDelegateServices& services,
                                           Dependencies dependencies = Dependencies::standard());
    ~PrivacyCenterWindowController() override;

    // Refreshes everything and brings the window to the front.
    void showWindow();

    void toggleMode(bool on);
    void clearRow(int row);
    // Asks first; only Erase goes on.
    void eraseAll();

    QString statusText() const;
    QString valueText(Row row) const;
    ToggleSwitch& modeSwitch() const { return *modeSwitch_; }
    QPushButton& clearButton(Row row) const { return *clearButtons_.at(static_cast<int>(row)); }
    QPushButton& eraseAllButton() const { return *eraseAllButton_; }
    // The erase-all question while it is up.
    QMessageBox* eraseAllAlert() const { return eraseAllAlert_; }
    bool isCleaning() const { return cleanupTask_.has_value(); }
    bool isCounting() const { return refreshTask_.has_value(); }

  private:
    struct Counts;

    void buildUI();
    void refresh();
    void refreshCounts();
    void applyCounts(std::uint64_t generation, const platform::dispatch::CancelToken& token,
                     const Counts& counts);
    void showCleaningState();
    void setCleanupControlsEnabled(bool enabled);
    void beginCleanup(CleanupTask task);
    void setAllValues(const QString& text);
    void announceStatus();

    AppDelegateServices& services_;
    Dependencies dependencies_;
    QLabel* statusLabel_ = nullptr;
    ToggleSwitch* modeSwitch_ = nullptr;
    std::map<int, QLabel*> rowValueLabels_;
    std::vector<QPushButton*> clearButtons_;
    QPushButton* eraseAllButton_ = nullptr;
    QMessageBox* eraseAllAlert_ = nullptr;
    std::optional<platform::dispatch::CancelToken> refreshTask_;
    std::optional<CleanupTask> cleanupTask_;
    std::uint64_t refreshGeneration_ = 0;
    std::unique_ptr<NotificationObserverToken> historyUpdateObserver_;
    // Held weakly by the work that comes back on the main queue.
    std::shared_ptr<PrivacyCenterWindowController*> self_;
};

}  // namespace mirl

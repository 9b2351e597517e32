#pragma once

// The history window: the playback history as an outline grouped by the
// day last played or by folder, searchable by file name or full path, from
// which records open in the current or a new player, are shown in the file
// manager or deleted after a confirmation. It reads a snapshot of the list
// off the main thread and never changes the history itself: deletions go to
// the store, and the window follows the store's updates. Made once and kept
// for the process. Main thread only.

#include <QModelIndexList>
#include <QWidget>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/notification_center.h"
#include "welcome-privacy-history/ui/history_data.h"

class QComboBox;
class QLineEdit;
class QMenu;
class QTreeView;

namespace mirl {

class HistoryOutlineModel;

class HistoryWindowController final : public QWidget {
  public:
    enum class OpenTarget { active, newPlayer, activeOrNew };

    struct Dependencies {
        // A copy of the history, newest first; called off the main thread.
        std::function<std::vector<PlaybackHistory>()> history;
        std::function<void(const std::set<std::string>& resumeStateIDs)> remove;
        std::function<void(const std::string& url, OpenTarget target)> open;
        std::function<void(const std::vector<std::string>& paths)> reveal;
        // Asks whether to delete; the answer comes later, true for Delete.
        std::function<void(QWidget* window, std::function<void(bool)> answer)> confirmDelete;
        std::shared_ptr<NotificationCenter> center;
        // The history store, the players, the file manager, the alert.
        static Dependencies standard();
    };

    explicit HistoryWindowController(Dependencies dependencies = Dependencies::standard());
    ~HistoryWindowController() override;

    void showWindow();
    // Takes a new snapshot and shows it whole, even while a search is typed.
    void reloadData();

    QTreeView& outlineView() const { return *outlineView_; }
    QLineEdit& searchField() const { return *searchField_; }
    QComboBox& groupByButton() const { return *groupByButton_; }
    HistoryOutlineModel& model() const { return *model_; }
    HistoryData::SortOption groupBy() const { return groupBy_; }
    HistoryData::SearchOption searchOption() const { return searchOption_; }
    // Whether a snapshot is on its way.
    bool isLoading() const { return loading_; }

    // The context menu, prepared for a click on the row (invalid: no row).
    QMenu& contextMenuFor(const QModelIndex& clicked);
    const std::vector<PlaybackHistory>& selectedEntries() const { return selectedEntries_; }

    void searchFieldAction();
    void groupByChangedAction(int tag);
    void setSearchOption(HistoryData::SearchOption option);
    void playAction();
    void playInNewWindowAction();
    void doubleAction(const QModelIndex& index);
    void showInFinderAction();
    void deleteAction();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildUI();
    void showGroups(const std::optional<std::vector<std::size_t>>& subset);
    void adjustTimeColumnMinWidth();
    void removeAfterConfirmation(std::vector<PlaybackHistory> records);
    std::vector<PlaybackHistory> recordsOfRows(const QModelIndexList& rows) const;
    void validateMenuItems();
    bool handleKey(QKeyEvent& event);

    Dependencies dependencies_;
    HistoryData data_;
    HistoryOutlineModel* model_ = nullptr;
    QTreeView* outlineView_ = nullptr;
    QLineEdit* searchField_ = nullptr;
    QComboBox* groupByButton_ = nullptr;
    QMenu* contextMenu_ = nullptr;
    QMenu* searchOptionsMenu_ = nullptr;
    HistoryData::SortOption groupBy_ = HistoryData::SortOption::lastPlayed;
    HistoryData::SearchOption searchOption_ = HistoryData::SearchOption::fullPath;
    std::vector<PlaybackHistory> selectedEntries_;
    std::uint64_t snapshotGeneration_ = 0;
    bool loading_ = false;
    std::unique_ptr<NotificationObserverToken> historyUpdateObserver_;
    std::shared_ptr<HistoryWindowController*> self_;
};

}  // namespace mirl

/*
 * Tests the history window with its real model and data but with fake dependencies that record
 * what they are asked to do. Each test fills the history with records, most of them backed by
 * small files in a temporary folder, opens the window and compares the outline as text. Loading
 * runs on a background task and ends on the main queue, so settle has to pump that queue before
 * results are checked. The window is never shown; keys are sent to the outline as events, and menu
 * commands are called as methods.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QComboBox>
#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QTreeView>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "foundation/media_url.h"
#include "foundation/notification_names.h"
#include "platform/dispatch/main_queue.h"
#include "welcome-privacy-history/ui/history_outline_model.h"
#include "welcome-privacy-history/ui/history_window_controller.h"
#include "welcome-privacy-history/ui/welcome_test_support.h"

namespace mirl::testing {
namespace {

namespace fs = std::filesystem;
using platform::dispatch::MainQueue;
using OpenTarget = HistoryWindowController::OpenTarget;

// 2026-12-27 at the local hour given.
PlaybackHistory::Date localTime(int day, int hour, int minute = 0) {
    // The first argument is the day of December 2026. The time is local because the outline's days
    // and times are compared with local ones; in UTC a late hour could fall on another day.
    const QDateTime when(QDate(2026, 12, day), QTime(hour, minute));
    return PlaybackHistory::Date(std::chrono::milliseconds(when.toMSecsSinceEpoch()));
}

// The fakes capture the fixture itself, so the window may not outlive it.
class HistoryWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testApplication();
        // Blocks left over from an earlier test must not run inside this one.
        MainQueue::discardPending();
        // The process id and the test's name keep test processes that run side by side out of each
        // other's files.
        folder = fs::temp_directory_path() /
                 ("history-window-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder / "a");
        fs::create_directories(folder / "b");
        center = std::make_shared<NotificationCenter>();
    }
    void TearDown() override {
        // The window goes first, so its observer is gone before the queue is emptied and cannot
        // add another reload afterwards.
        window.reset();
        MainQueue::discardPending();
        fs::remove_all(folder);
    }

    // Every record lasts 100 seconds, so a resume position of 25 gives a fraction of 0.25. With
    // createFile false the path is never written, which makes the record one of a missing file.
    PlaybackHistory record(const fs::path& path, PlaybackHistory::Date when,
                           std::optional<double> resume = std::nullopt, bool createFile = true) {
        if (createFile) std::ofstream(path) << "x";
        const std::string url = media_url::fileURL(path.string());
        return PlaybackHistory(
            url, path.filename().string(), PlaybackHistory::identity(url), true, when,
            VideoTime(100), resume ? std::optional<VideoTime>(VideoTime(*resume)) : std::nullopt);
    }

    // The constructor starts loading at once, so setHistory has to come before this call.
    HistoryWindowController& open() {
        window = std::make_unique<HistoryWindowController>(HistoryWindowController::Dependencies{
            .history =
                [this] {
                    // The window calls this from a background task, while setHistory writes the
                    // same vector on the test's thread.
                    std::lock_guard guard(mutex);
                    return history;
                },
            .remove = [this](const std::set<std::string>& ids) { removed.push_back(ids); },
            .open =
                [this](const std::string& url, OpenTarget target) {
                    opened.push_back({url, target});
                },
            .reveal = [this](const std::vector<std::string>& paths) { revealed.push_back(paths); },
            .confirmDelete =
                [this](QWidget*, std::function<void(bool)> answer) {
                    ++questions;
                    // Answers before confirmDelete returns, so a test can check the outcome right
                    // after the key press, without settling.
                    answer(confirm);
                },
            .center = center});
        EXPECT_TRUE(settle());
        return *window;
    }

    // No event loop runs in a test, so the main queue and Qt's events are served by hand until the
    // window has its snapshot. Each round serves the queue before it looks at isLoading, so a
    // reload that is still queued gets started and is then waited for. After 20 seconds it gives
    // up and returns false instead of hanging.
    bool settle() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            MainQueue::runReady();
            QApplication::processEvents();
            if (!window->isLoading()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // The outline as text: group keys, and the records' names indented.
    std::vector<std::string> outline() {
        std::vector<std::string> lines;
        HistoryOutlineModel& model = window->model();
        // A group without records would still show as a line of its own, so the line counts
        // checked below include the group rows.
        for (int group = 0; group < model.rowCount(); ++group) {
            const QModelIndex key = model.index(group, 0);
            lines.push_back(model.data(key, Qt::DisplayRole).toString().toStdString());
            for (int row = 0; row < model.rowCount(key); ++row) {
                lines.push_back(
                    "  " +
                    model.data(model.index(row, 0, key), Qt::DisplayRole).toString().toStdString());
            }
        }
        return lines;
    }

    QModelIndex recordIndex(int group, int row, int column = 0) {
        HistoryOutlineModel& model = window->model();
        // Records are children of column 0 of their group, whichever column is asked for.
        return model.index(row, column, model.index(group, 0));
    }

    void setHistory(std::vector<PlaybackHistory> records) {
        std::lock_guard guard(mutex);
        history = std::move(records);
    }

    void type(const QString& text) {
        // The search runs inside setText, but only if the text differs from the current one.
        // Clearing the text starts a reload, which is what settle is there for.
        window->searchField().setText(text);
        ASSERT_TRUE(settle());
    }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        // Sent straight to the view, so it passes the window's event filter without the view
        // having the keyboard focus.
        QApplication::sendEvent(&window->outlineView(), &event);
    }

    fs::path folder;
    std::shared_ptr<NotificationCenter> center;
    std::mutex mutex;
    std::vector<PlaybackHistory> history;
    std::unique_ptr<HistoryWindowController> window;
    std::vector<std::set<std::string>> removed;
    std::vector<std::pair<std::string, OpenTarget>> opened;
    std::vector<std::vector<std::string>> revealed;
    int questions = 0;
    bool confirm = true;
};

TEST_F(HistoryWindowTest, GroupsByDayOrFolderInTheOrderOfTheNewestRecord) {
    // Given newest first, the order the window expects from its history.
    setHistory({record(folder / "a" / "late.mkv", localTime(27, 21)),
                record(folder / "b" / "other.mp4", localTime(27, 9)),
                record(folder / "a" / "early.mkv", localTime(26, 20))});
    HistoryWindowController& history = open();
    const QLocale locale;
    // Built with the same locale the window uses, so the test does not depend on the language of
    // the machine.
    const std::string day27 =
        locale.toString(QDate(2026, 12, 27), QLocale::LongFormat).toStdString();
    const std::string day26 =
        locale.toString(QDate(2026, 12, 26), QLocale::LongFormat).toStdString();
    EXPECT_EQ(outline(),
              (std::vector<std::string>{day27, "  late.mkv", "  other.mp4", day26, "  early.mkv"}));
    // Grouped by day the Time column shows the time only.
    EXPECT_EQ(window->model().data(recordIndex(0, 0, HistoryOutlineModel::time), Qt::DisplayRole),
              locale.toString(QTime(21, 0), QLocale::ShortFormat));
    EXPECT_EQ(history.outlineView().header()->sectionSize(HistoryOutlineModel::time), 80);

    history.groupByChangedAction(1);
    ASSERT_TRUE(settle());
    const std::string a = (folder / "a").string();
    const std::string b = (folder / "b").string();
    // Folder a leads because late.mkv is the newest record of all. That pulls early.mkv ahead of
    // other.mp4, although it is a day older.
    EXPECT_EQ(outline(),
              (std::vector<std::string>{a, "  late.mkv", "  early.mkv", b, "  other.mp4"}));
    // Under a folder the day is no longer in the group's title, so the column shows date and time.
    // This is why it must now be wider than the 80 it started with.
    EXPECT_EQ(window->model().data(recordIndex(0, 1, HistoryOutlineModel::time), Qt::DisplayRole),
              locale.toString(QDate(2026, 12, 26), QLocale::ShortFormat) + " " +
                  locale.toString(QTime(20, 0), QLocale::ShortFormat));
    EXPECT_GE(history.outlineView().header()->sectionSize(HistoryOutlineModel::time), 145);

    // A tag other than 0 or 1 groups by day.
    history.groupByChangedAction(7);
    ASSERT_TRUE(settle());
    EXPECT_EQ(history.groupBy(), HistoryData::SortOption::lastPlayed);
    EXPECT_EQ(outline().front(), day27);
}

TEST_F(HistoryWindowTest, MissingFilesAreDimmedAndNetworkRecordsShowTheirURL) {
    // A network stream has no local file, so it can be neither present nor missing.
    PlaybackHistory stream("https://example.com/live/index.m3u8", "index.m3u8",
                           PlaybackHistory::identity("https://example.com/live/index.m3u8"), true,
                           localTime(27, 12), VideoTime(0), std::nullopt);
    // All three fall on one day, so they are rows 0, 1 and 2 of group 0: the missing file, the
    // stream and the file with a resume position.
    setHistory({record(folder / "a" / "gone.mkv", localTime(27, 14), std::nullopt, false), stream,
                record(folder / "a" / "kept.mkv", localTime(27, 10), 25.0)});
    open();
    HistoryOutlineModel& model = window->model();
    EXPECT_TRUE(model.data(recordIndex(0, 0), Qt::ForegroundRole).isValid());
    EXPECT_EQ(model.data(recordIndex(0, 1), Qt::DisplayRole).toString(),
              "https://example.com/live/index.m3u8");
    // The stream is not dimmed: having no file is not the same as having lost it.
    EXPECT_FALSE(model.data(recordIndex(0, 1), Qt::ForegroundRole).isValid());
    EXPECT_FALSE(model.data(recordIndex(0, 2), Qt::ForegroundRole).isValid());
    // Progress: the duration, and the resume position where there is one.
    const QModelIndex noResume = recordIndex(0, 0, HistoryOutlineModel::progress);
    const QModelIndex resume = recordIndex(0, 2, HistoryOutlineModel::progress);
    EXPECT_EQ(model.data(noResume, HistoryOutlineModel::resumeTextRole).toString(), "");
    EXPECT_FALSE(model.data(noResume, HistoryOutlineModel::resumeFractionRole).isValid());
    EXPECT_EQ(model.data(resume, HistoryOutlineModel::resumeTextRole).toString(), "00:25");
    EXPECT_DOUBLE_EQ(model.data(resume, HistoryOutlineModel::resumeFractionRole).toDouble(), 0.25);
    // 100 seconds read as 01:40; the display text is the duration even when there is a resume
    // position.
    EXPECT_EQ(model.data(resume, Qt::DisplayRole).toString(), "01:40");
}

TEST_F(HistoryWindowTest, SearchFoldsCaseAndDiacriticsByNameOrFullPath) {
    fs::create_directories(folder / "Élan");
    setHistory({record(folder / "a" / "Café Crème.mkv", localTime(27, 14)),
                record(folder / "Élan" / "clip.mp4", localTime(27, 13)),
                record(folder / "b" / "CAFE.mp4", localTime(27, 12))});
    HistoryWindowController& history = open();
    EXPECT_EQ(history.searchOption(), HistoryData::SearchOption::fullPath);
    type("cafe");
    // Three lines are the day and two records: "cafe" matches both "Café Crème" and "CAFE".
    EXPECT_EQ(outline().size(), 3u);
    type("elan");
    // Only the folder's name contains the text, so the match proves that the path is searched and
    // its accent folded. The day's title is taken from the result itself.
    EXPECT_EQ(outline(), (std::vector<std::string>{outline()[0], "  clip.mp4"}));

    // The option changes nothing until the next search.
    history.setSearchOption(HistoryData::SearchOption::filename);
    EXPECT_EQ(outline().back(), "  clip.mp4");
    // Setting the same text again would not count as a change, so another text goes in between to
    // make the second "elan" a new search.
    type("elann");
    type("elan");
    // No file name contains "elan", and a day without matches disappears together with its title.
    EXPECT_EQ(outline().size(), 0u);
    type("CRÈME");
    EXPECT_EQ(outline().back(), "  Café Crème.mkv");

    // A history change brings the whole list back; the field keeps its text.
    center->post(notification_names::mirlHistoryUpdated());
    // The notification only queues the reload, and isLoading stays false until the main queue has
    // run. The extra round afterwards catches a reload that was queued late.
    ASSERT_TRUE(settle());
    QApplication::processEvents();
    MainQueue::runReady();
    ASSERT_TRUE(settle());
    // The day and all three records, although the field still holds a text that matches just one.
    EXPECT_EQ(outline().size(), 4u);
    EXPECT_EQ(history.searchField().text(), "CRÈME");
}

TEST_F(HistoryWindowTest, TheContextMenuActsOnTheClickedRowOrTheWholeSelection) {
    // One day again: rows 0 and 1 have files and get selected, row 2 is missing its file and stays
    // outside the selection.
    setHistory({record(folder / "a" / "one.mkv", localTime(27, 14)),
                record(folder / "a" / "two.mkv", localTime(27, 13)),
                record(folder / "a" / "gone.mkv", localTime(27, 12), std::nullopt, false)});
    HistoryWindowController& history = open();
    QItemSelectionModel& selection = *history.outlineView().selectionModel();
    selection.select(recordIndex(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection.select(recordIndex(0, 1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const auto names = [&] {
        std::vector<std::string> result;
        for (const auto& entry : history.selectedEntries()) result.push_back(entry.name());
        return result;
    };
    const auto enabled = [](QMenu& menu, int tag) {
        for (QAction* action : menu.actions()) {
            // Reads the state as contextMenuFor left it, since the menu is never opened here. A
            // tag that is not found counts as disabled.
            if (action->data().toInt() == tag) return action->isEnabled();
        }
        return false;
    };

    // Inside the selection: the whole selection.
    history.contextMenuFor(recordIndex(0, 1, HistoryOutlineModel::time));
    // The click was in the Time column, so this also covers the step that maps a click to column 0
    // before looking it up in the selection.
    EXPECT_EQ(names(), (std::vector<std::string>{"one.mkv", "two.mkv"}));
    // Outside it: the clicked row alone, whose file is gone.
    QMenu& menu = history.contextMenuFor(recordIndex(0, 2));
    EXPECT_EQ(names(), std::vector<std::string>{"gone.mkv"});
    // The numbers repeat the menu tags of the window's source file, where they are private: 100
    // shows the file, 101 deletes, 300 plays and 301 plays in a new window.
    EXPECT_FALSE(enabled(menu, 100));
    EXPECT_TRUE(enabled(menu, 101));
    EXPECT_TRUE(enabled(menu, 300));
    // No row: nothing.
    history.contextMenuFor({});
    EXPECT_TRUE(names().empty());
    // The reference still holds, because each call prepares and returns the same menu.
    EXPECT_FALSE(enabled(menu, 301));

    // Row 0 is still part of the selection, so both records are chosen: the two play commands
    // below take the first, showing in the file manager takes both.
    history.contextMenuFor(recordIndex(0, 0));
    history.playAction();
    history.playInNewWindowAction();
    history.showInFinderAction();
    history.doubleAction(recordIndex(0, 1));
    // A double click on the day's row; the list of three opened records below shows that it added
    // nothing.
    history.doubleAction(window->model().index(0, 0));
    const std::string one = media_url::fileURL((folder / "a" / "one.mkv").string());
    const std::string two = media_url::fileURL((folder / "a" / "two.mkv").string());
    EXPECT_EQ(opened,
              (std::vector<std::pair<std::string, OpenTarget>>{{one, OpenTarget::active},
                                                               {one, OpenTarget::newPlayer},
                                                               {two, OpenTarget::activeOrNew}}));
    // Show in the file manager skips files that are gone.
    EXPECT_EQ(revealed,
              (std::vector<std::vector<std::string>>{
                  {(folder / "a" / "one.mkv").string(), (folder / "a" / "two.mkv").string()}}));
}

TEST_F(HistoryWindowTest, DeleteAsksFirstAndRemovesOnlyTheRecordsOfTheSelection) {
    setHistory({record(folder / "a" / "one.mkv", localTime(27, 14)),
                record(folder / "a" / "two.mkv", localTime(27, 13))});
    HistoryWindowController& history = open();
    QItemSelectionModel& selection = *history.outlineView().selectionModel();
    // A group row and one record.
    selection.select(window->model().index(0, 0),
                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection.select(recordIndex(0, 1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The first round answers no: the question is asked once and nothing reaches the store.
    confirm = false;
    press(Qt::Key_Delete);
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(removed.empty());
    confirm = true;
    press(Qt::Key_Backspace);
    // One call with a single id: the selected day was skipped, so one.mkv is not deleted just
    // because its group was selected.
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0], std::set<std::string>{PlaybackHistory::identity(
                              media_url::fileURL((folder / "a" / "two.mkv").string()))});
    // The window itself changes only with the store's update.
    EXPECT_EQ(outline().size(), 3u);

    press(Qt::Key_A, Qt::ControlModifier);
    // The day's row and both records, as the groups are expanded and selecting all includes group
    // rows.
    EXPECT_EQ(selection.selectedRows().size(), 3);
    press(Qt::Key_F, Qt::ControlModifier);
    // A widget has the focus only while its window is active, which this unshown window need not
    // be, so the check applies only if it is.
    EXPECT_TRUE(history.searchField().hasFocus() || !history.isActiveWindow());
}

}  // namespace
}  // namespace mirl::testing

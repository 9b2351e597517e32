/*
 * Drives the privacy window against real temporary folders, a real data cleaner and a recording
 * app delegate. The cleaner's three erases are replaced by ones that park their completion
 * callbacks, so a test can look at the cleaning state for as long as it likes and then let it end.
 * History counts can be parked the same way. Results that arrive later are awaited by pumping the
 * main queue and Qt's events until a condition holds.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QMessageBox>
#include <QPushButton>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "foundation/notification_names.h"
#include "platform/dispatch/main_queue.h"
#include "welcome-privacy-history/ui/privacy_center_window_controller.h"
#include "welcome-privacy-history/ui/privacy_disk_counts.h"
#include "welcome-privacy-history/ui/toggle_switch.h"
#include "welcome-privacy-history/ui/welcome_test_support.h"

namespace mirl::testing {
namespace {

namespace fs = std::filesystem;
using platform::dispatch::CancelToken;
using platform::dispatch::MainQueue;
using Row = PrivacyCenterWindowController::Row;
using Categories = PrivacyDataCleaner::Categories;

const QString ellipsis = QString::fromUtf8("…");

class PrivacyCenterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testApplication();
        // Blocks left in the queue by an earlier test must not run in this one.
        MainQueue::discardPending();
        // The process id and test name keep tests that run at the same time out of each other's
        // folders.
        folder = fs::temp_directory_path() /
                 ("privacy-center-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder / "watch_later");
        fs::create_directories(folder / "thumb_cache");
        center = std::make_shared<NotificationCenter>();
        // Each erase waits until the test lets it finish.
        const auto held = [this](const char* name) {
            return [this, name](std::function<void()> done) {
                // Nothing is erased here: the callback is only stored, and the cleaner counts the
                // erase as running until releaseErases() calls it. The lock covers held_ whichever
                // thread the cleaner starts an erase on.
                std::lock_guard guard(heldMutex);
                held_.push_back({name, std::move(done)});
            };
        };
        cleaner = std::make_unique<PrivacyDataCleaner>(held("history"), held("resume"),
                                                       held("thumbnails"), center);
    }

    void TearDown() override {
        // The order matters. The window goes first, so it does not react to the erases finishing;
        // the cleaner must outlive releaseErases(), which asks it for outstanding tasks; and the
        // queue is emptied last, dropping whatever those steps posted.
        controller.reset();
        releaseErases();
        cleaner.reset();
        MainQueue::discardPending();
        fs::remove_all(folder);
    }

    PrivacyCenterWindowController& makeController() {
        PrivacyCenterWindowController::Dependencies dependencies{
            .incognitoMode = [this] { return incognito; },
            .loadedHistoryCount =
                [this](std::function<void(int)> completion) {
                    // When held, the completion waits in heldHistoryCount until the test calls it;
                    // otherwise it is answered before this call returns.
                    if (holdHistoryCount) {
                        heldHistoryCount = std::move(completion);
                    } else {
                        completion(historyCount);
                    }
                },
            .scheduleClear =
                [this](Categories categories) {
                    // Recorded before the request is passed on, so a test can check what was asked
                    // for while the erase is still held.
                    scheduled.push_back(categories.rawValue);
                    return cleaner->scheduleClear(categories);
                },
            .resumeFolder = folder / "watch_later",
            .thumbnailFolder = folder / "thumb_cache",
            .center = center};
        controller =
            std::make_unique<PrivacyCenterWindowController>(appDelegate, std::move(dependencies));
        return *controller;
    }

    // Runs the main queue until `done`, for at most a generous while.
    bool pumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            // Both are turned on each round: dispatched blocks come through the main queue, widget
            // work through Qt. The short sleep gives background threads time, and a timeout
            // returns false so that the caller's assertion fails instead of hanging.
            MainQueue::runReady();
            QApplication::processEvents();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Lets every erase that has started finish, and those after it.
    void releaseErases() {
        for (int round = 0; round < 50; ++round) {
            std::vector<std::pair<std::string, std::function<void()>>> ready;
            {
                std::lock_guard guard(heldMutex);
                // Taken out under the lock but called outside it: a finishing erase may let the
                // next one start, and that one locks the same mutex to add itself. Later rounds
                // pick up such followers, for 50 rounds of 5 ms at most.
                ready.swap(held_);
            }
            for (auto& [name, done] : ready) done();
            if (cleaner->tasksOutstanding() == 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::vector<std::string> heldErases() {
        std::lock_guard guard(heldMutex);
        std::vector<std::string> names;
        for (const auto& [name, done] : held_) names.push_back(name);
        return names;
    }

    bool countsShown(PrivacyCenterWindowController& window) {
        // The ellipsis is checked as well because a window that is cleaning shows it in place of
        // counts.
        return !window.isCounting() && window.valueText(Row::history) != ellipsis;
    }

    void writeFile(const fs::path& path, std::size_t bytes) {
        // The temporary stream is closed at the end of this statement, so the file has its full
        // size when the helper returns.
        std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
    }

    bool allControlsEnabled(PrivacyCenterWindowController& window, bool enabled) {
        for (const Row row : {Row::history, Row::resumePositions, Row::thumbnails, Row::recents}) {
            // Each control has to match, so a mixture of enabled and disabled ones gives false
            // whichever state is asked for.
            if (window.clearButton(row).isEnabled() != enabled) return false;
        }
        return window.modeSwitch().isEnabled() == enabled &&
               window.eraseAllButton().isEnabled() == enabled;
    }

    fs::path folder;
    std::shared_ptr<NotificationCenter> center;
    std::unique_ptr<PrivacyDataCleaner> cleaner;
    std::unique_ptr<PrivacyCenterWindowController> controller;
    RecordingAppDelegate appDelegate;
    bool incognito = true;
    int historyCount = 0;
    bool holdHistoryCount = false;
    std::function<void(int)> heldHistoryCount;
    // Raw category bits of each request made through the window's scheduleClear dependency, oldest
    // first.
    std::vector<std::uint8_t> scheduled;
    std::mutex heldMutex;
    std::vector<std::pair<std::string, std::function<void()>>> held_;
};

TEST_F(PrivacyCenterTest, OpeningShowsEllipsesThenTheCounts) {
    historyCount = 12;
    appDelegate.recents = 3;
    for (const char* name : {"a", "b"}) writeFile(folder / "watch_later" / name, 10);
    // 1048576 + 524288 = 1572864 bytes, which is 1.5 times 1048576 and so reads "1.5 MB" below.
    writeFile(folder / "thumb_cache" / "t1", 1048576);
    writeFile(folder / "thumb_cache" / "t2", 524288);
    holdHistoryCount = true;
    PrivacyCenterWindowController& window = makeController();
    window.showWindow();
    // The main queue has not been turned since the window opened and the history count is held, so
    // no row may have a number yet.
    for (const Row row : {Row::history, Row::resumePositions, Row::thumbnails, Row::recents}) {
        EXPECT_EQ(window.valueText(row), ellipsis);
    }
    EXPECT_TRUE(window.modeSwitch().isChecked());
    EXPECT_FALSE(window.statusText().isEmpty());
    heldHistoryCount(historyCount);
    ASSERT_TRUE(pumpUntil([&] { return countsShown(window); }));
    EXPECT_EQ(window.valueText(Row::history), "12");
    EXPECT_EQ(window.valueText(Row::resumePositions), "2");
    EXPECT_EQ(window.valueText(Row::thumbnails), "1.5 MB");
    EXPECT_EQ(window.valueText(Row::recents), "3");

    // A history update recounts.
    holdHistoryCount = false;
    historyCount = 13;
    // The notification alone has to cause the recount; nothing else touches the window between 12
    // and 13.
    center->post(notification_names::mirlHistoryUpdated());
    ASSERT_TRUE(pumpUntil([&] { return window.valueText(Row::history) == "13"; }));
}

TEST_F(PrivacyCenterTest, ClearingARowShowsTheCleaningStateUntilTheEraseFinishes) {
    for (const char* name : {"a", "b", "c"}) writeFile(folder / "watch_later" / name, 10);
    PrivacyCenterWindowController& window = makeController();
    window.showWindow();
    ASSERT_TRUE(pumpUntil([&] { return countsShown(window); }));
    const QString idle = window.statusText();
    EXPECT_EQ(window.valueText(Row::resumePositions), "3");

    window.clearButton(Row::resumePositions).click();
    // One request with just this row's category: the other rows' data must not be erased along
    // with it.
    EXPECT_EQ(scheduled, std::vector<std::uint8_t>{Categories::resumePositions});
    EXPECT_TRUE(window.isCleaning());
    EXPECT_EQ(window.statusText(), "Erasing local traces…");
    EXPECT_TRUE(allControlsEnabled(window, false));
    EXPECT_EQ(window.valueText(Row::resumePositions), ellipsis);
    // A second request while one runs is dropped.
    window.clearRow(static_cast<int>(Row::thumbnails));
    EXPECT_EQ(scheduled.size(), 1u);

    // The erase may start a little after the request, so wait until it is the one being held.
    ASSERT_TRUE(pumpUntil([&] { return heldErases() == std::vector<std::string>{"resume"}; }));
    // The held erase removes nothing itself, so the test deletes the files in its place. The
    // recount after the cleanup then has to go from 3 to 0.
    for (const char* name : {"a", "b", "c"}) fs::remove(folder / "watch_later" / name);
    releaseErases();
    // The end of cleaning is not enough: the new counts have to be in before the row can be
    // compared.
    ASSERT_TRUE(pumpUntil([&] { return !window.isCleaning() && countsShown(window); }));
    EXPECT_EQ(window.valueText(Row::resumePositions), "0");
    EXPECT_EQ(window.statusText(), idle);
    EXPECT_TRUE(allControlsEnabled(window, true));
}

TEST_F(PrivacyCenterTest, ClearingHistoryAlsoForgetsTheLastPlayedFileAndRecents) {
    PrivacyCenterWindowController& window = makeController();
    window.showWindow();
    // Clicked without waiting for the first counts, so a clear has to be taken while they may
    // still be loading. The erase stays held until TearDown() releases it.
    window.clearButton(Row::history).click();
    EXPECT_EQ(appDelegate.calls, std::vector<std::string>{"clear identity"});
    EXPECT_EQ(scheduled, std::vector<std::uint8_t>{Categories::history});
    EXPECT_TRUE(window.isCleaning());
}

TEST_F(PrivacyCenterTest, ClearingRecentsRecountsAtOnceWithoutTheCleaningState) {
    appDelegate.recents = 4;
    PrivacyCenterWindowController& window = makeController();
    window.showWindow();
    ASSERT_TRUE(pumpUntil([&] { return countsShown(window); }));
    EXPECT_EQ(window.valueText(Row::recents), "4");
    window.clearButton(Row::recents).click();
    EXPECT_EQ(appDelegate.calls, std::vector<std::string>{"clear recents"});
    EXPECT_FALSE(window.isCleaning());
    // Recents are cleared through the app delegate, so the cleaner gets no request and no cleaning
    // state appears.
    EXPECT_TRUE(scheduled.empty());
    ASSERT_TRUE(pumpUntil([&] { return countsShown(window); }));
    EXPECT_EQ(window.valueText(Row::recents), "0");
}

TEST_F(PrivacyCenterTest, ACountThatArrivesAfterACleanupStartedIsDropped) {
    holdHistoryCount = true;
    historyCount = 7;
    PrivacyCenterWindowController& window = makeController();
    window.showWindow();
    window.clearButton(Row::thumbnails).click();
    // The count asked for on opening is answered only after the cleanup has begun, so its 7 is out
    // of date and must not reach the row.
    heldHistoryCount(7);
    // The disk count and the history count both come back meanwhile.
    for (int turn = 0; turn < 50; ++turn) {
        // That something does not happen cannot be awaited by a condition, so the queue is turned
        // for a fixed time of at least 50 × 2 ms. The erase is never released meanwhile, which
        // keeps the window cleaning up to the checks.
        MainQueue::runReady();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (const Row row : {Row::history, Row::resumePositions, Row::thumbnails, Row::recents}) {
        EXPECT_EQ(window.valueText(row), ellipsis);
    }
    EXPECT_EQ(window.statusText(), "Erasing local traces…");
}

TEST_F(PrivacyCenterTest, SwitchingPrivacyOnWaitsForTheScrubAndOffJustRefreshes) {
    incognito = false;
    PrivacyCenterWindowController& window = makeController();
    window.showWindow();
    ASSERT_TRUE(pumpUntil([&] { return countsShown(window); }));
    // Gives the delegate a real cleaner task to hand back when privacy is switched on. It goes
    // straight to the cleaner, so it does not appear in scheduled.
    appDelegate.cleanupTask = [this] { return cleaner->scheduleClear({Categories::all}); };
    // The window reads the mode through its incognitoMode dependency, so the test sets the value
    // that the click is meant to bring about.
    incognito = true;
    window.modeSwitch().click();
    EXPECT_EQ(appDelegate.calls, std::vector<std::string>{"privacy on"});
    EXPECT_TRUE(window.isCleaning());
    EXPECT_TRUE(allControlsEnabled(window, false));
    releaseErases();
    ASSERT_TRUE(pumpUntil([&] { return !window.isCleaning(); }));
    EXPECT_TRUE(window.modeSwitch().isChecked());

    incognito = false;
    window.modeSwitch().click();
    EXPECT_EQ(appDelegate.calls.back(), "privacy off");
    EXPECT_FALSE(window.isCleaning());
    // Switching off erases nothing: the window goes straight to a new count and the controls need
    // not wait for a task.
    EXPECT_TRUE(window.isCounting());
    EXPECT_FALSE(window.modeSwitch().isChecked());
}

TEST_F(PrivacyCenterTest, EraseAllAsksFirstAndOnlyEraseGoesOn) {
    PrivacyCenterWindowController& window = makeController();
    window.showWindow();
    window.eraseAllButton().click();
    ASSERT_NE(window.eraseAllAlert(), nullptr);
    const auto button = [&](const char* text) -> QAbstractButton* {
        // Searches the alert that is open at the time of the call, so the same helper serves both
        // the cancelled and the confirmed one. An alert must be open.
        for (QAbstractButton* candidate : window.eraseAllAlert()->buttons()) {
            if (candidate->text() == text) return candidate;
        }
        return nullptr;
    };
    ASSERT_NE(button("Cancel"), nullptr);
    button("Cancel")->click();
    EXPECT_EQ(window.eraseAllAlert(), nullptr);
    // Cancel must leave no trace, neither a delegate call nor an erase, which is also why the
    // lists further down hold exactly one entry.
    EXPECT_TRUE(appDelegate.calls.empty());
    EXPECT_TRUE(scheduled.empty());
    EXPECT_FALSE(window.isCleaning());

    window.eraseAllButton().click();
    ASSERT_NE(button("Erase"), nullptr);
    button("Erase")->click();
    EXPECT_EQ(appDelegate.calls, std::vector<std::string>{"clear identity"});
    EXPECT_EQ(scheduled, std::vector<std::uint8_t>{Categories::all});
    EXPECT_TRUE(window.isCleaning());
}

TEST_F(PrivacyCenterTest, DiskCountsOfEmptyMissingUnlistableAndCancelledFolders) {
    const CancelToken live;
    CancelToken cancelled;
    cancelled.cancel();
    const fs::path empty = folder / "thumb_cache";
    const fs::path missing = folder / "missing";
    const fs::path notAFolder = folder / "plain-file";
    writeFile(notAFolder, 3);
    // A folder that can be listed but holds nothing is summed and formatted as "0.0 MB"; one that
    // is missing or is really a file gives the plain "0 MB".
    EXPECT_EQ(PrivacyDiskCounts::directorySizeText(empty, live), "0.0 MB");
    EXPECT_EQ(PrivacyDiskCounts::directorySizeText(missing, live), "0 MB");
    EXPECT_EQ(PrivacyDiskCounts::directorySizeText(notAFolder, live), "0 MB");
    EXPECT_EQ(PrivacyDiskCounts::fileCountText(missing, live), "0");
    EXPECT_EQ(PrivacyDiskCounts::fileCountText(notAFolder, live), "0");
    // Every entry counts, folders too.
    fs::create_directories(folder / "watch_later" / "sub");
    writeFile(folder / "watch_later" / "x", 1);
    // The folder "sub" and the file "x" make 2.
    EXPECT_EQ(PrivacyDiskCounts::fileCountText(folder / "watch_later", live), "2");
    writeFile(empty / "t", 10);
    // The folder now holds a file, so the dash comes from the cancelled token: a cancelled count
    // gives no partial figure that could be taken for a result.
    EXPECT_EQ(PrivacyDiskCounts::directorySizeText(empty, cancelled), "—");
    // Loading both at once has to pass the cancellation on to each of the two texts.
    EXPECT_EQ(PrivacyDiskCounts::load(folder / "watch_later", empty, cancelled),
              (PrivacyDiskCounts::Snapshot{"—", "—"}));
}

}  // namespace
}  // namespace mirl::testing

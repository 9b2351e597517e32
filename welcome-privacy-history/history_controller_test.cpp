/*
 * Runs the history store against a real file in a temporary folder, with privacy switches, resume
 * positions and notifications supplied by the fixture. A test prepares the file, starts a store,
 * which queues its initial read at once, and then calls operations that run on the store's own
 * queue. It must therefore drain the queue, or wait for a continuation, before it checks the list,
 * the file, the events or the log. Callbacks on the queue and checks on the test thread share the
 * event list under a mutex and the switches as atomics.
 */
#include "welcome-privacy-history/history_controller.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <random>

#include "foundation/notification_names.h"
#include "foundation/testing/log_capture.h"
#include "welcome-privacy-history/history_archive.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;
using testing::LogCapture;

// A gate the test opens: work that passes through it waits until then.
class Latch {
  public:
    void wait() {
        // The predicate covers both orders: a waiter that arrives after open() returns at once,
        // and one woken without cause goes back to sleep.
        std::unique_lock guard(mutex_);
        changed_.wait(guard, [&] { return open_; });
    }
    void open() {
        {
            // The flag changes under the mutex, so it cannot flip between a waiter's check and its
            // going to sleep, which would lose the wake-up. The inner scope ends before the
            // notification, so a woken thread finds the mutex free.
            std::lock_guard guard(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    // Goes from false to true once and is never reset, so a latch holds back work one time.
    bool open_ = false;
};

class HistoryControllerTest : public ::testing::Test {
  protected:
    // Prepares everything except the store, since many tests must first write the file that the
    // initial read will find.
    void SetUp() override {
        // The random suffix keeps separate tests and parallel runs out of each other's files.
        dir_ =
            fs::temp_directory_path() / ("mirl-history-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
        plist_ = dir_ / "history.plist";
        // A private centre, observed before any store exists, so the notification from the initial
        // read is counted and those of other stores are not.
        center_ = std::make_shared<NotificationCenter>();
        observers_.push_back(
            NotificationObserverToken::observe(center_, notification_names::mirlHistoryUpdated(),
                                               [this](const Notification&) { record("updated"); }));
        observers_.push_back(NotificationObserverToken::observe(
            center_, notification_names::mirlHistoryTaskFinished(),
            [this](const Notification&) { record("finished"); }));
    }
    void TearDown() override {
        // Destroying the store runs its remaining queued work, which can still write to the folder
        // and call back into the fixture. It has to end before the folder is deleted.
        store_.reset();
        fs::remove_all(dir_);
    }

    HistoryController::Environment environment() {
        HistoryController::Environment environment;
        // The switches are looked up at each call, not copied here, so a test can flip them while
        // work is waiting in the queue.
        environment.incognitoMode = [this] { return incognito_.load(); };
        environment.recordPlaybackHistory = [this] { return recording_.load(); };
        environment.resumeProgress = [this](const std::string& md5) -> std::optional<VideoTime> {
            // One chosen identity has a position of 90; others have none. The string is not
            // guarded, so a test sets it before start().
            if (md5 == resumeMd5_) return VideoTime(90);
            return std::nullopt;
        };
        // Memory labels go into the same list as the notifications, so a test can check the order
        // of both kinds together.
        environment.logMemoryUsage = [this](const std::string& label) {
            record("memory " + label);
        };
        environment.center = center_;
        return environment;
    }

    HistoryController& start(
        HistoryController::DataWriter writer = HistoryController::DataWriter::fileSystem(),
        HistoryController::DataLoader loader = HistoryController::readWholeFile) {
        // Construction already queues the read, so the file and the resume identity must be in
        // place before this call.
        store_ = std::make_unique<HistoryController>(plist_, std::move(writer), std::move(loader),
                                                     environment());
        return *store_;
    }

    // Starts a store whose initial read waits for the latch, so that work
    // queued meanwhile waits too.
    HistoryController& startHeldBy(Latch& latch) {
        // The loader keeps a reference to the caller's latch. A test must open it and let the read
        // finish before the latch goes out of scope; left closed, it would also block the store's
        // destructor.
        return start(HistoryController::DataWriter::fileSystem(), [&latch](const fs::path& url) {
            latch.wait();
            return HistoryController::readWholeFile(url);
        });
    }

    // Waits until the store's queue has run everything queued so far.
    int drain() {
        // The count is delivered on the serial queue behind all earlier work, so its arrival
        // proves that work is done. Blocking in get() also keeps the captured promise alive.
        // Called from the store's queue, this would wait for itself.
        std::promise<int> count;
        store_->loadedHistoryCount([&](int n) { count.set_value(n); });
        return count.get_future().get();
    }

    bool removeAndWait(const std::set<std::string>& ids) {
        // For an empty set the continuation runs inside remove() itself, so the future is ready
        // before get() is reached.
        std::promise<bool> result;
        store_->remove(ids, [&](bool saved) { result.set_value(saved); });
        return result.get_future().get();
    }

    void removeAllAndWait(bool deleteBackingFile) {
        std::promise<void> done;
        store_->removeAll(deleteBackingFile, [&] { done.set_value(); });
        done.get_future().get();
    }

    // Called by observers and by the store's memory callback, which may run on the queue while the
    // test thread reads the list.
    void record(const std::string& event) {
        std::lock_guard guard(mutex_);
        events_.push_back(event);
    }
    std::vector<std::string> events() {
        std::lock_guard guard(mutex_);
        return events_;
    }
    int count(const std::string& event) {
        // Works on the copy from events(), which does its own locking; holding the mutex here as
        // well would deadlock, because it is not recursive.
        auto all = events();
        return static_cast<int>(std::count(all.begin(), all.end(), event));
    }
    void clearEvents() {
        std::lock_guard guard(mutex_);
        events_.clear();
    }

    // Joins level letter and text, so a debug line "Read 2 playback history entries" becomes "d
    // Read 2 playback history entries". Lines from other subsystems are dropped.
    std::vector<std::string> historyMessages() const {
        std::vector<std::string> messages;
        for (const auto& line : log_.lines()) {
            if (line.subsystem == "history")
                messages.push_back(std::string(1, line.level) + " " + line.message);
        }
        return messages;
    }

    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const auto& entry : store_->history()) result.push_back(entry.name());
        return result;
    }

    // A file that cannot be opened reads as an empty string, so tests check presence separately
    // with fs::exists.
    static std::string readFile(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static void writeFile(const fs::path& file, const std::string& bytes) {
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before a store starts.
        std::ofstream(file, std::ios::binary) << bytes;
    }
    // Matches by name only, so a folder that was moved aside counts too. The directory order is
    // unspecified, so tests index the result only after checking that it has one element.
    std::vector<fs::path> keptAside() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            if (entry.path().filename().string().find("-unreadable-") != std::string::npos) {
                files.push_back(entry.path());
            }
        }
        return files;
    }
    // Decodes what is on disk, independent of the store's memory, so it shows whether a save
    // really took place.
    std::vector<PlaybackHistory> fileRecords() const {
        return HistoryArchive::decode(readFile(plist_), {}).records;
    }

    LogCapture log_;
    fs::path dir_;
    fs::path plist_;
    std::shared_ptr<NotificationCenter> center_;
    std::vector<std::unique_ptr<NotificationObserverToken>> observers_;
    std::atomic<bool> incognito_{false};
    std::atomic<bool> recording_{true};
    std::string resumeMd5_;
    std::mutex mutex_;
    std::vector<std::string> events_;
    // Declared last and so destroyed first, before the members its callbacks use.
    std::unique_ptr<HistoryController> store_;
};

// A missing file is a normal start: no log line and no memory labels, just the one update
// notification.
TEST_F(HistoryControllerTest, FirstLaunchIsEmptyAndAnnouncedOnce) {
    start();
    EXPECT_EQ(drain(), 0);
    EXPECT_TRUE(store_->history().empty());
    EXPECT_EQ(events(), std::vector<std::string>{"updated"});
    EXPECT_TRUE(historyMessages().empty());
}

TEST_F(HistoryControllerTest, ReadsTheFileAndDerivesResumePositions) {
    PlaybackHistory first("file:///m/first.mkv", 10);
    // The identity comes from the record itself, so the lookup matches the first entry and no
    // other.
    resumeMd5_ = first.resumeStateMd5();
    writeFile(plist_, HistoryArchive::encode({first, PlaybackHistory("file:///m/second.mkv", 20)}));
    start();
    EXPECT_EQ(drain(), 2);
    EXPECT_EQ(names(), (std::vector<std::string>{"first.mkv", "second.mkv"}));
    EXPECT_EQ(store_->history()[0].resumeProgress(), std::optional<VideoTime>(VideoTime(90)));
    EXPECT_EQ(events(), (std::vector<std::string>{"memory before reading history",
                                                  "memory after reading history", "updated"}));
    EXPECT_EQ(historyMessages(), std::vector<std::string>{"d Read 2 playback history entries"});
}

TEST_F(HistoryControllerTest, PlayingTheSameFileTwiceKeepsOneRecordAtTheFront) {
    start();
    drain();
    store_->add("file:///m/a.mkv", 10);
    store_->add("file:///m/b.mkv", 20);
    // A plain path and a file URL for the same file share one identity. The list goes from a to b,
    // a and then to a, b, with the new duration of 30 on the moved record.
    store_->add("/m/a.mkv", 30);
    EXPECT_EQ(drain(), 2);
    EXPECT_EQ(names(), (std::vector<std::string>{"a.mkv", "b.mkv"}));
    EXPECT_EQ(store_->history()[0].duration(), VideoTime(30));
    EXPECT_EQ(fileRecords().size(), 2u);
    EXPECT_EQ(fileRecords()[0].duration(), VideoTime(30));
    // Four updates are one for the initial read and three for the additions. The read is not a
    // counted task, so there are only three "finished" events.
    EXPECT_EQ(count("updated"), 4);
    EXPECT_EQ(count("finished"), 3);
    EXPECT_EQ(store_->tasksOutstanding(), 0);
    auto messages = historyMessages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "d Saving 2 playback history entries"),
              messages.end());
    EXPECT_NE(std::find(messages.begin(), messages.end(), "d Saved 2 playback history entries"),
              messages.end());
}

// Host and query play no part in the identity here: both addresses come down to /v/clip.mp4. The
// later record takes over, so its full URL is the one kept.
TEST_F(HistoryControllerTest, EqualPathsOnOtherHostsAreOneMedia) {
    start();
    store_->add("https://one.example/v/clip.mp4", 1);
    store_->add("https://two.example/v/clip.mp4?x", 2);
    EXPECT_EQ(drain(), 1);
    EXPECT_EQ(store_->history()[0].url(), "https://two.example/v/clip.mp4?x");
}

TEST_F(HistoryControllerTest, PrivacyModeAndRecordingSwitchStopRecording) {
    start();
    drain();
    // Drops the update from the initial read, so that the empty list checked at the end proves
    // that the refused calls posted nothing.
    clearEvents();
    incognito_ = true;
    store_->add("file:///m/a.mkv", 1);
    store_->replace("file:///m/a.mkv", "file:///m/b.mkv", 1);
    EXPECT_EQ(store_->tasksOutstanding(), 0);
    incognito_ = false;
    recording_ = false;
    store_->add("file:///m/a.mkv", 1);
    store_->replace("file:///m/a.mkv", "file:///m/b.mkv", 1);
    EXPECT_EQ(store_->tasksOutstanding(), 0);
    EXPECT_EQ(drain(), 0);
    EXPECT_TRUE(events().empty());
    EXPECT_FALSE(fs::exists(plist_));
}

TEST_F(HistoryControllerTest, PrivacyModeSwitchedOnBeforeTheQueuedWorkRuns) {
    // Nothing is saved in this test, yet fileRecords() decodes the file at the end, so a valid
    // empty archive must exist beforehand.
    writeFile(plist_, HistoryArchive::encode({}));
    Latch latch;
    startHeldBy(latch);
    store_->add("file:///m/a.mkv", 1);
    EXPECT_EQ(store_->tasksOutstanding(), 1);
    // The addition has already passed the check made at the call and counts as outstanding.
    // Flipping the switch before the latch opens shows that the queued work checks again: it
    // records nothing but still finishes its task.
    incognito_ = true;
    latch.open();
    EXPECT_EQ(drain(), 0);
    EXPECT_EQ(store_->tasksOutstanding(), 0);
    EXPECT_EQ(count("finished"), 1);
    EXPECT_EQ(count("updated"), 1);  // the read's only
    EXPECT_TRUE(fileRecords().empty());
}

TEST_F(HistoryControllerTest, ReplaceKeepsThePlaceOfTheOldRecord) {
    start();
    store_->add("file:///m/old.mkv", 1);
    store_->add("file:///m/x.mkv", 1);
    store_->add("file:///m/y.mkv", 1);
    // The list is y, x, old at this point, so the new record has to appear at index 2.
    store_->replace("file:///m/old.mkv", "file:///m/new.mkv", 5);
    drain();
    EXPECT_EQ(names(), (std::vector<std::string>{"y.mkv", "x.mkv", "new.mkv"}));
    EXPECT_EQ(store_->history()[2].duration(), VideoTime(5));

    // With no old record there is no place to keep, so the new one goes to the front like an
    // ordinary addition.
    store_->replace("file:///m/absent.mkv", "file:///m/z.mkv", 1);
    drain();
    EXPECT_EQ(names(), (std::vector<std::string>{"z.mkv", "y.mkv", "x.mkv", "new.mkv"}));
    EXPECT_EQ(fileRecords().size(), 4u);
}

TEST_F(HistoryControllerTest, ReplaceTakesTheIndexBeforeRemovingTheNewIdentity) {
    start();
    store_->add("file:///m/old.mkv", 1);
    store_->add("file:///m/other.mkv", 1);
    store_->add("file:///m/new.mkv", 1);
    drain();
    ASSERT_EQ(names(), (std::vector<std::string>{"new.mkv", "other.mkv", "old.mkv"}));
    // The old record is at index 2 and the new identity already at index 0. Once both are taken
    // out only "other" is left, so an index of 2 lies past the end; the result must be "other",
    // then a single "new".
    store_->replace("file:///m/old.mkv", "file:///m/new.mkv", 2);
    drain();
    EXPECT_EQ(names(), (std::vector<std::string>{"other.mkv", "new.mkv"}));
}

TEST_F(HistoryControllerTest, RemoveSavesAndAnnouncesAfterTheTask) {
    start();
    store_->add("file:///m/a.mkv", 1);
    store_->add("file:///m/b.mkv", 1);
    drain();
    clearEvents();

    // An empty set reports success without starting a task, so neither notification appears.
    EXPECT_TRUE(removeAndWait({}));
    EXPECT_TRUE(events().empty());

    // The newest record comes first, so index 1 is the earlier addition, a.mkv.
    std::string aID = store_->history()[1].resumeStateMd5();
    EXPECT_TRUE(removeAndWait({aID, std::string(32, 'f')}));
    EXPECT_EQ(names(), std::vector<std::string>{"b.mkv"});
    EXPECT_EQ(events(), (std::vector<std::string>{"finished", "updated"}));
    EXPECT_EQ(fileRecords().size(), 1u);

    clearEvents();
    // No record matches, yet the store still saves, reports success and posts both notifications.
    EXPECT_TRUE(removeAndWait({std::string(32, 'e')}));
    EXPECT_EQ(events(), (std::vector<std::string>{"finished", "updated"}));
    auto messages = historyMessages();
    // The logged number is the size of the set passed in, not the records removed: two identities
    // were given and one matched.
    EXPECT_NE(std::find(messages.begin(), messages.end(), "d Removing 2 playback history entries"),
              messages.end());
}

TEST_F(HistoryControllerTest, RemoveAllDeletesOrEmptiesTheFile) {
    start();
    // No file exists yet; erasing must still succeed and log the deletion.
    removeAllAndWait(true);
    EXPECT_FALSE(fs::exists(plist_));
    auto messages = historyMessages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), "d Deleted playback history file"),
              messages.end());

    store_->add("file:///m/a.mkv", 1);
    drain();
    ASSERT_TRUE(fs::exists(plist_));
    removeAllAndWait(false);
    EXPECT_TRUE(fs::exists(plist_));
    EXPECT_TRUE(fileRecords().empty());
    EXPECT_TRUE(store_->history().empty());

    removeAllAndWait(true);
    EXPECT_FALSE(fs::exists(plist_));
    EXPECT_EQ(drain(), 0);
}

TEST_F(HistoryControllerTest, OutstandingTasksAreLogged) {
    writeFile(plist_, HistoryArchive::encode({}));
    Latch latch;
    startHeldBy(latch);
    store_->add("file:///m/a.mkv", 1);
    store_->add("file:///m/b.mkv", 1);
    EXPECT_EQ(store_->tasksOutstanding(), 2);
    latch.open();
    drain();
    auto messages = historyMessages();
    // Both additions are held, so the first to finish leaves 1 and logs it. Reaching 0 is not
    // logged, as the count below checks.
    EXPECT_NE(std::find(messages.begin(), messages.end(), "d History tasks outstanding: 1"),
              messages.end());
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "d History tasks outstanding: 0"), 0);
}

TEST_F(HistoryControllerTest, FailedSaveKeepsTheChangeInMemory) {
    // Atomic because the writer reads it on the store's queue while the test changes it.
    std::atomic<bool> failing{true};
    start({[&](std::string_view bytes, const fs::path& url) {
        // The thrown code comes back in the log as domain "generic" and code 28, the value of
        // ENOSPC.
        if (failing) throw std::system_error(ENOSPC, std::generic_category());
        HistoryController::DataWriter::fileSystem().write(bytes, url);
    }});
    drain();
    clearEvents();
    store_->add("file:///m/a.mkv", 1);
    drain();
    EXPECT_EQ(names(), std::vector<std::string>{"a.mkv"});
    // The task finishes, but no update is announced when the save fails, although the list in
    // memory has changed.
    EXPECT_EQ(events(), std::vector<std::string>{"finished"});
    EXPECT_FALSE(removeAndWait({std::string(32, 'f')}));
    auto messages = historyMessages();
    // The log shows a fixed tag in place of the path, so the expected text does not depend on the
    // random folder name.
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "e Failed to save playback history <local-plist> domain=generic code=28"),
              messages.end());
    failing = false;
    store_->add("file:///m/b.mkv", 1);
    drain();
    // Each save writes the whole list, so the first one that succeeds also brings a.mkv, whose own
    // save had failed, to disk.
    EXPECT_EQ(fileRecords().size(), 2u);
}

TEST_F(HistoryControllerTest, UndecodableFileIsLoggedAndKeptAside) {
    writeFile(plist_, "garbage that is no property list");
    start();
    EXPECT_EQ(drain(), 0);
    // The second memory label is missing because the read failed, but observers still hear that
    // loading is over.
    EXPECT_EQ(events(), (std::vector<std::string>{"memory before reading history", "updated"}));
    auto messages = historyMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0],
              "e Failed to read playback history <local-plist> domain=KeyedArchiveError code=1");
    auto aside = keptAside();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(aside[0]), "garbage that is no property list");

    // Saving may now replace the file: its content is safe.
    store_->add("file:///m/a.mkv", 1);
    drain();
    EXPECT_EQ(fileRecords().size(), 1u);
    EXPECT_EQ(readFile(aside[0]), "garbage that is no property list");

    // Erasing the history erases what was kept aside too.
    removeAllAndWait(true);
    EXPECT_TRUE(keptAside().empty());
}

TEST_F(HistoryControllerTest, UnreadableFileIsMovedAside) {
    writeFile(plist_, HistoryArchive::encode({PlaybackHistory("file:///m/a.mkv", 1)}));
    // The file itself is valid and only the loader fails, so the copy kept aside can be decoded
    // below to show that its record survived.
    start(HistoryController::DataWriter::fileSystem(), [](const fs::path&) -> std::string {
        throw std::system_error(EACCES, std::generic_category());
    });
    drain();
    auto messages = historyMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0],
              "e Failed to read playback history <local-plist> domain=generic code=13");
    EXPECT_FALSE(fs::exists(plist_));
    ASSERT_EQ(keptAside().size(), 1u);
    EXPECT_EQ(HistoryArchive::decode(readFile(keptAside()[0]), {}).records.size(), 1u);
}

TEST_F(HistoryControllerTest, FailedDeletionSavesAnEmptyListInstead) {
    start();
    // The initial read must be over before the folder appears; otherwise the read would meet it
    // and move it aside, and the deletion would have nothing to fail on.
    drain();
    // A folder in the file's place: it can be neither deleted nor replaced.
    fs::create_directories(plist_ / "inside");
    removeAllAndWait(true);
    auto messages = historyMessages();
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "e Failed to delete playback history <local-plist> domain=generic code=39"),
              messages.end());
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& m) {
                                // A match at position 0 tests for the prefix, leaving the error
                                // details of the failed save open.
                                return m.rfind("e Failed to save playback history", 0) == 0;
                            }),
              1);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "d Deleted playback history file"), 0);
    // One update is from the initial read and one from the erasure, which is announced even though
    // both the deletion and the save failed.
    EXPECT_EQ(count("updated"), 2);
}

TEST_F(HistoryControllerTest, AFolderInTheFilesPlaceIsMovedAsideAndErasedWithTheHistory) {
    // Present before the store starts, so here the read itself fails and the whole folder,
    // contents included, is moved aside.
    fs::create_directories(plist_ / "inside");
    start();
    drain();
    auto messages = historyMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0],
              "e Failed to read playback history <local-plist> domain=generic code=21");
    EXPECT_EQ(keptAside().size(), 1u);
    removeAllAndWait(true);
    EXPECT_TRUE(keptAside().empty());
}

TEST_F(HistoryControllerTest, RootOfTheWrongKind) {
    KeyedArchiver archiver;
    // A well-formed archive whose root is a string, not an array. Decoding gets further than with
    // garbage, so the message differs and carries no error domain or code, but the file is kept
    // aside all the same.
    writeFile(plist_, archiver.finish(archiver.encodeString("text")));
    start();
    drain();
    auto messages = historyMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0],
              "e Unable to convert object read from playback history file to [PlaybackHistory]");
    EXPECT_EQ(keptAside().size(), 1u);
    EXPECT_EQ(count("updated"), 1);
}

TEST_F(HistoryControllerTest, OneBadRecordIsSkippedWithAWarning) {
    KeyedArchiver archiver;
    std::vector<KeyedArchiver::Ref> elements;
    // All elements go through one archiver, since their references are put together into one array
    // that is finished as a single file.
    elements.push_back(PlaybackHistory("file:///m/a.mkv", 1).encode(archiver));
    // A record without its date.
    elements.push_back(archiver.encodeObject(
        {PlaybackHistory::archivedClassName, "NSObject"},
        {{"MirlPHUrl", archiver.encodeURL("file:///m/b.mkv")},
         {"MirlPHNme", archiver.encodeString("b.mkv")},
         {"MirlPHResumeStateMd5", archiver.encodeString(std::string(32, 'b'))}}));
    elements.push_back(PlaybackHistory("file:///m/c.mkv", 1).encode(archiver));
    std::string bytes = archiver.finish(archiver.encodeArray({"NSArray", "NSObject"}, elements));
    writeFile(plist_, bytes);
    start();
    EXPECT_EQ(drain(), 2);
    EXPECT_EQ(names(), (std::vector<std::string>{"a.mkv", "c.mkv"}));
    auto messages = historyMessages();
    ASSERT_GE(messages.size(), 2u);
    // Positions count from zero: a.mkv is 0, the record without a date is 1 and c.mkv is 2.
    EXPECT_EQ(messages[0], "w Skipped unreadable playback history entry at position 1");
    ASSERT_EQ(keptAside().size(), 1u);
    // The entire original is kept, byte for byte, because the next save would write only the two
    // records that could be read.
    EXPECT_EQ(readFile(keptAside()[0]), bytes);
    EXPECT_EQ(count("updated"), 1);
}

TEST_F(HistoryControllerTest, CountWaitsForTheInitialRead) {
    writeFile(plist_, HistoryArchive::encode({PlaybackHistory("file:///m/a.mkv", 1),
                                              PlaybackHistory("file:///m/b.mkv", 1),
                                              PlaybackHistory("file:///m/c.mkv", 1)}));
    Latch latch;
    startHeldBy(latch);
    EXPECT_TRUE(store_->history().empty());
    std::promise<int> count;
    // Asked while the read is still held, when history() is empty. An answer of 3 is therefore
    // possible only if the count waited behind the read.
    store_->loadedHistoryCount([&](int n) { count.set_value(n); });
    latch.open();
    EXPECT_EQ(count.get_future().get(), 3);
}

}  // namespace
}  // namespace mirl

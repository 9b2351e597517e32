/*
 * Checks the order of erases, notifications and task completion by comparing one shared event log.
 * The fixture gives the cleaner erases that log their name and answer from a worker thread, and an
 * observer that logs the outstanding count at the moment of each notification. A test can hold the
 * history erase back through held_ to look at tasks that are still pending. The log and the worker
 * list are both guarded by mutex_, as several threads touch them.
 */
#include "welcome-privacy-history/privacy_data_cleaner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/notification_names.h"

namespace mirl {
namespace {

using Categories = PrivacyDataCleaner::Categories;

class PrivacyDataCleanerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        center_ = std::make_shared<NotificationCenter>();
        observer_ = NotificationObserverToken::observe(
            center_, notification_names::mirlPrivacyCleanupFinished(),
            [this](const Notification& notification) {
                // any_cast needs the exact type that was posted, a non-const PrivacyDataCleaner
                // pointer, and throws for another.
                auto object = std::any_cast<PrivacyDataCleaner*>(notification.object);
                record("notified outstanding=" + std::to_string(object->tasksOutstanding()));
            });
        cleaner_ = std::make_unique<PrivacyDataCleaner>(operation("history"), operation("resume"),
                                                        operation("thumbnails"), center_);
    }

    // An erase that records itself and finishes from another thread, as the
    // real ones (the history store's queue) do.
    PrivacyDataCleaner::ClearOperation operation(const std::string& name) {
        return [this, name](std::function<void()> done) {
            // Blocks the thread running the task, before a worker exists. held_ is a shared
            // future, so once the promise is set, later history erases pass at once. It has to be
            // assigned before the first request, as it is read without a lock.
            if (held_.valid() && name == "history") held_.wait();
            std::thread worker([this, name, done = std::move(done)] {
                record(name);
                done();
            });
            std::lock_guard guard(mutex_);
            workers_.push_back(std::move(worker));
        };
    }

    // A worker's answer may start the next erase, and with it a worker.
    void TearDown() override {
        while (true) {
            std::vector<std::thread> workers;
            {
                std::lock_guard guard(mutex_);
                // Swapped out so that the joins happen with the mutex released; a running worker
                // needs it in record.
                workers.swap(workers_);
            }
            if (workers.empty()) return;
            for (auto& worker : workers) worker.join();
        }
    }

    void record(const std::string& event) {
        std::lock_guard guard(mutex_);
        events_.push_back(event);
    }
    std::vector<std::string> events() {
        std::lock_guard guard(mutex_);
        return events_;
    }

    std::shared_ptr<NotificationCenter> center_;
    std::unique_ptr<NotificationObserverToken> observer_;
    std::unique_ptr<std::promise<void>> hold_;
    std::shared_future<void> held_;
    std::unique_ptr<PrivacyDataCleaner> cleaner_;
    std::mutex mutex_;
    std::vector<std::string> events_;
    std::vector<std::thread> workers_;
};

TEST_F(PrivacyDataCleanerTest, EmptyRequestCompletesAtOnce) {
    CleanupTask task = cleaner_->scheduleClear({0});
    EXPECT_TRUE(task.isFinished());
    EXPECT_EQ(cleaner_->tasksOutstanding(), 0);
    task.wait();
    EXPECT_TRUE(events().empty());
}

TEST_F(PrivacyDataCleanerTest, ErasesInTheFixedOrderWhateverTheBits) {
    // The bits are 4 | 2 = 6, yet resume positions go before thumbnails, because run tests the
    // categories in its own order.
    cleaner_->scheduleClear({Categories::thumbnails | Categories::resumePositions}).wait();
    cleaner_->scheduleClear({Categories::all}).wait();
    EXPECT_EQ(events(),
              (std::vector<std::string>{"resume", "thumbnails", "notified outstanding=0", "history",
                                        "resume", "thumbnails", "notified outstanding=0"}));
}

TEST_F(PrivacyDataCleanerTest, TasksRunOneAfterAnotherAndCountDown) {
    hold_ = std::make_unique<std::promise<void>>();
    held_ = hold_->get_future().share();
    CleanupTask first = cleaner_->scheduleClear({Categories::history});
    CleanupTask second = cleaner_->scheduleClear({Categories::thumbnails});
    CleanupTask third = cleaner_->scheduleClear({Categories::all});
    // The first task is held inside its history erase, so all three still count. After the release
    // each finish step lowers the count before its notification, which gives 2, 1 and 0 in the
    // log.
    EXPECT_EQ(cleaner_->tasksOutstanding(), 3);
    EXPECT_FALSE(first.isFinished());
    EXPECT_FALSE(second.isFinished());
    hold_->set_value();
    third.wait();
    EXPECT_TRUE(first.isFinished());
    EXPECT_TRUE(second.isFinished());
    EXPECT_EQ(cleaner_->tasksOutstanding(), 0);
    EXPECT_EQ(events(), (std::vector<std::string>{"history", "notified outstanding=2", "thumbnails",
                                                  "notified outstanding=1", "history", "resume",
                                                  "thumbnails", "notified outstanding=0"}));
}

TEST_F(PrivacyDataCleanerTest, CancellingKeepsTheFinishStepAndTheNotification) {
    hold_ = std::make_unique<std::promise<void>>();
    held_ = hold_->get_future().share();
    CleanupTask task = cleaner_->scheduleClear({Categories::history});
    // The hold keeps the erase from completing before the cancel, and history is still logged
    // afterwards.
    task.cancel();
    EXPECT_TRUE(task.isCancelled());
    hold_->set_value();
    task.wait();
    EXPECT_EQ(cleaner_->tasksOutstanding(), 0);
    EXPECT_EQ(events(), (std::vector<std::string>{"history", "notified outstanding=0"}));
}

TEST_F(PrivacyDataCleanerTest, ContinuationsRunAfterTheNotification) {
    std::promise<void> continued;
    CleanupTask task = cleaner_->scheduleClear({Categories::resumePositions});
    // The closure is stored or, if the task has already finished, run here at once; either way the
    // notification has gone out before it.
    task.onFinished([&] {
        record("continued");
        continued.set_value();
    });
    // Waits on the promise rather than on the task, whose wait may return before the continuations
    // have run.
    continued.get_future().wait();
    EXPECT_EQ(events(),
              (std::vector<std::string>{"resume", "notified outstanding=0", "continued"}));
    bool ranAtOnce = false;
    task.onFinished([&] { ranAtOnce = true; });
    EXPECT_TRUE(ranAtOnce);
}

TEST_F(PrivacyDataCleanerTest, AFailingEraseDoesNotStopTheOthers) {
    // Throws without calling done, so the catch in await is what lets the thumbnails erase go on.
    // No "resume" is logged, since this replaces the recording operation.
    cleaner_->setClearResumePositions(
        [](std::function<void()>) { throw std::runtime_error("disk gone"); });
    cleaner_->setClearHistory([this](std::function<void()> done) {
        record("history");
        done();
        done();  // a second call is harmless
    });
    cleaner_->scheduleClear({Categories::all}).wait();
    EXPECT_EQ(events(),
              (std::vector<std::string>{"history", "thumbnails", "notified outstanding=0"}));
}

TEST_F(PrivacyDataCleanerTest, AnIdleCleanerStartsANewRequestAtOnce) {
    cleaner_->scheduleClear({Categories::history}).wait();
    cleaner_->scheduleClear({Categories::history}).wait();
    // Two events per request, the erase and its notification; wait returns only after the post, so
    // the log is complete here.
    EXPECT_EQ(events().size(), 4u);
    EXPECT_EQ(cleaner_->tasksOutstanding(), 0);
}

}  // namespace
}  // namespace mirl

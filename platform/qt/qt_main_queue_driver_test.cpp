/*
 * Runs Qt's real event loop against the driver to check that posted, delayed and clock-driven
 * closures run from it. Tests queue their work, one closure of which calls quit, then enter
 * exec(), which returns on that quit or on the guard's. The main queue is static state shared
 * between tests, so SetUp resets it first.
 */
#include "platform/qt/qt_main_queue_driver.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/dispatch/timer.h"

namespace mirl::platform::qt {
namespace {

using namespace std::chrono_literals;
using dispatch::MainQueue;

class QtMainQueueDriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MainQueue::discardPending();
        MainQueue::setClock(nullptr);
    }
    // Runs Qt's loop until a task quits it, failing after a generous bound.
    void exec() {
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            ADD_FAILURE() << "the main queue did not finish";
            QCoreApplication::quit();
        });
        guard.start(10000);
        QCoreApplication::exec();
    }

    // QCoreApplication keeps references to argc and argv, so they are members declared ahead of
    // it; the driver comes after it and is therefore destroyed first.
    int argc = 1;
    char name[16] = "test";
    char* argv[1] = {name};
    QCoreApplication application{argc, argv};
    QtMainQueueDriver driver;
};

TEST_F(QtMainQueueDriverTest, PostsFromAnyThreadRunInOrderInsideQtsLoop) {
    std::vector<int> order;
    std::thread worker([&order] {
        for (int i = 0; i < 50; ++i) MainQueue::post([&order, i] { order.push_back(i); });
        MainQueue::post([] { QCoreApplication::quit(); });
    });
    // The closures append on this thread, inside exec(), so order needs no lock though the worker
    // posts them.
    exec();
    worker.join();
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
}

TEST_F(QtMainQueueDriverTest, DelayedPostsAndTimersFireFromQtsTimer) {
    std::vector<std::string> order;
    // Posted first but due last: the result must follow the deadlines, not the posting order.
    MainQueue::postAfter(30ms, [&] {
        order.push_back("late");
        QCoreApplication::quit();
    });
    MainQueue::postAfter(5ms, [&] { order.push_back("early"); });
    int ticks = 0;
    dispatch::Timer timer = dispatch::Timer::repeating(1ms, [&] { ++ticks; });
    exec();
    EXPECT_EQ(order, (std::vector<std::string>{"early", "late"}));
    EXPECT_GT(ticks, 0);
}

TEST_F(QtMainQueueDriverTest, AManualClockFiresDelayedWorkWhenAdvanced) {
    auto clock = std::make_shared<dispatch::ManualClock>();
    MainQueue::setClock(clock);
    bool fired = false;
    MainQueue::postAfter(1h, [&] {
        fired = true;
        QCoreApplication::quit();
    });
    // The advance happens inside the loop, so the driver has to run the delayed closure without a
    // Qt timer to tell it that the hour has passed.
    MainQueue::post([clock] { clock->advance(1h); });
    exec();
    EXPECT_TRUE(fired);
    MainQueue::setClock(nullptr);
}

}  // namespace
}  // namespace mirl::platform::qt

#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/dispatch/clock.h"
#include "platform/dispatch/main_queue.h"

namespace mirl::platform::dispatch {

// Each case starts with an empty main queue on a manual clock.
class DispatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MainQueue::discardPending();
        clock = std::make_shared<ManualClock>();
        MainQueue::setClock(clock);
    }
    void TearDown() override {
        MainQueue::discardPending();
        MainQueue::setClock(nullptr);
    }

    std::shared_ptr<ManualClock> clock;
};

}  // namespace mirl::platform::dispatch

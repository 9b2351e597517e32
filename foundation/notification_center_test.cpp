#include "foundation/notification_center.h"

#include <gtest/gtest.h>

#include <set>

#include "foundation/notification_names.h"

namespace mirl {
namespace {

namespace names = notification_names;

TEST(NotificationCenterTest, ReleasingTheTokenStopsDelivery) {
    auto center = std::make_shared<NotificationCenter>();
    int calls = 0;
    auto token = NotificationObserverToken::observe(center, names::mirlFileLoaded(),
                                                    [&](const Notification&) { ++calls; });
    center->post(names::mirlFileLoaded());
    center->post(names::mirlHistoryUpdated());
    EXPECT_EQ(calls, 1);
    token.reset();
    center->post(names::mirlFileLoaded());
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenterTest, TokenKeepsItsCentreAlive) {
    std::weak_ptr<NotificationCenter> weak;
    std::unique_ptr<NotificationObserverToken> token;
    {
        auto center = std::make_shared<NotificationCenter>();
        weak = center;
        token = NotificationObserverToken::observe(center, names::mirlPlayerStopped(),
                                                   [](const Notification&) {});
    }
    EXPECT_FALSE(weak.expired());
    token.reset();
    EXPECT_TRUE(weak.expired());
}

TEST(NotificationCenterTest, DeliversObjectAndUserInfoAndHonoursExecutors) {
    auto center = std::make_shared<NotificationCenter>();
    std::vector<std::function<void()>> queued;
    bool enabled = false;
    auto token = NotificationObserverToken::observe(
        center, names::mirlFullscreenChanged(),
        [&](const Notification& n) { enabled = std::any_cast<bool>(n.userInfo.at("enable")); },
        [&](std::function<void()> work) { queued.push_back(std::move(work)); });
    center->post(names::mirlFullscreenChanged(), {}, {{"enable", true}});
    EXPECT_FALSE(enabled);
    ASSERT_EQ(queued.size(), 1u);
    queued[0]();
    EXPECT_TRUE(enabled);

    // Removed before the queued delivery ran: it is dropped.
    center->post(names::mirlFullscreenChanged(), {}, {{"enable", false}});
    token.reset();
    queued[1]();
    EXPECT_TRUE(enabled);
}

TEST(NotificationCenterTest, ABlockMayRemoveItselfWhileBeingDelivered) {
    auto center = std::make_shared<NotificationCenter>();
    std::unique_ptr<NotificationObserverToken> token;
    int calls = 0;
    token = NotificationObserverToken::observe(center, names::mirlPlayerShutdown(),
                                               [&](const Notification&) {
                                                   ++calls;
                                                   token.reset();
                                               });
    center->post(names::mirlPlayerShutdown());
    center->post(names::mirlPlayerShutdown());
    EXPECT_EQ(calls, 1);
}

TEST(NotificationNamesTest, TwentyThreeDistinctNamesWithExactTexts) {
    const auto& all = names::all();
    ASSERT_EQ(all.size(), 23u);
    std::set<std::string> texts;
    for (const auto* name : all) texts.insert(name->rawValue);
    EXPECT_EQ(texts.size(), 23u);
    EXPECT_EQ(all.front()->rawValue, "MirlMainWindowChanged");
    EXPECT_EQ(names::mirlVIDChanged().rawValue, "mirlVIDChanged");
    EXPECT_EQ(names::mirlVfChanged().rawValue, "MirlVfChanged");
    EXPECT_EQ(all.back()->rawValue, "mirlSidebarStatusChanged");
}

}  // namespace
}  // namespace mirl

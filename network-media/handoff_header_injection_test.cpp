#include "network-media/handoff_header_injection.h"

#include <gtest/gtest.h>

namespace mirl {
namespace {

TEST(HandoffHeaderInjectionTest, EachOwnerKeepsItsOwnSet) {
    const auto first = HandoffHeaderInjection::makeOwner();
    const auto second = HandoffHeaderInjection::makeOwner();
    ASSERT_NE(first, second);
    HandoffHeaderInjection::activate(first, {{"Referer", "https://a.example/"}});
    HandoffHeaderInjection::activate(second, {{"Referer", "https://b.example/"}});

    HandoffHeaderInjection::deactivate(second);
    EXPECT_TRUE(HandoffHeaderInjection::headers(second).empty());
    EXPECT_EQ(HandoffHeaderInjection::headers(first).at("Referer"), "https://a.example/");

    // Activating again replaces the set rather than merging into it.
    HandoffHeaderInjection::activate(first, {{"Origin", "https://a.example"}});
    EXPECT_EQ(HandoffHeaderInjection::headers(first),
              (HandoffHeaderInjection::Headers{{"Origin", "https://a.example"}}));
    HandoffHeaderInjection::deactivate(first);
    EXPECT_TRUE(HandoffHeaderInjection::headers(first).empty());
}

}  // namespace
}  // namespace mirl

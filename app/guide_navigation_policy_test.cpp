/*
 * Checks the decision against a table of addresses, most of them near misses of the root, and then
 * against an empty root.
 */
#include "app/guide_navigation_policy.h"

#include <gtest/gtest.h>

#include <vector>

namespace mirl {
namespace {

using Decision = GuideNavigationPolicy::Decision;

TEST(GuideNavigationPolicyTest, OnlyTheSiteLoadsInTheGuide) {
    const std::string root = "https://mirl.example/";
    struct Case {
        std::optional<std::string> url;
        Decision decision;
    };
    const std::vector<Case> cases = {
        {std::nullopt, Decision::cancel},
        {"https://mirl.example/", Decision::allow},
        {"https://mirl.example/guide/highlights?lang=en#top", Decision::allow},
        {"https://other.example/", Decision::openInBrowser},
        // Look-alikes of the root are not the site.
        {"https://mirl.example.evil.example/", Decision::openInBrowser},
        {"https://mirl.example@evil.example/", Decision::openInBrowser},
        {"https://mirl.example", Decision::openInBrowser},
        {"http://mirl.example/", Decision::openInBrowser},
        {"HTTPS://mirl.example/", Decision::openInBrowser},
        {"mailto:team@mirl.example", Decision::openInBrowser},
        {"", Decision::openInBrowser},
    };
    // The address is added to a failed expectation to show which row it came from.
    for (const auto& entry : cases)
        EXPECT_EQ(GuideNavigationPolicy::decide(entry.url, root), entry.decision)
            << entry.url.value_or("(no URL)");
    // Without a site nothing loads in the guide.
    EXPECT_EQ(GuideNavigationPolicy::decide("https://mirl.example/", ""), Decision::openInBrowser);
}

}  // namespace
}  // namespace mirl

/*
 * Runs small sets of bindings through compute and checks the items and copies that come out. Two
 * helpers build a binding and look up an item's assignment by name. The tests cover a mixed set of
 * bindings, no bindings at all, and single actions at and around the edges of the ranges. They
 * work on the real table, so changing a row or a range there can break the expectations here.
 */
#include "app/menu_key_equivalents.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace mirl {
namespace {

using Assignment = MenuKeyEquivalents::Assignment;
using Amount = MenuKeyEquivalents::Amount;

KeyMapping binding(const std::string& key, const std::string& action, bool mirl = false) {
    return KeyMapping(key, action, mirl, std::nullopt);
}

// The reference points into the result passed in, so callers keep that result in a named variable
// while they use it.
const Assignment& of(const MenuKeyEquivalents::Result& result, const std::string& item) {
    const auto found = std::find_if(result.items.begin(), result.items.end(),
                                    [&](const Assignment& a) { return a.item == item; });
    EXPECT_NE(found, result.items.end()) << item;
    return *found;
}

TEST(MenuKeyEquivalentsTest, BindingsFixtureGivesKeysAndAmounts) {
    const auto result = MenuKeyEquivalents::compute({
        binding("RIGHT", "seek 10 exact"),
        binding("Shift+LEFT", "seek -30"),
        binding("]", "multiply speed 1.5"),
        binding("0", "add volume 2"),
        binding("l", "seek 5"),
        binding("Ctrl+l", "seek 5"),
        binding("v", "video-panel", true),
        binding("Meta+v", "video-panel"),
    });
    // Holds whatever the bindings are, because unbound rows get an entry too.
    ASSERT_EQ(result.items.size(), MenuKeyEquivalents::table().size());

    const auto& forward = of(result, "forward");
    EXPECT_EQ(forward.key, "\uF703");
    EXPECT_EQ(forward.amount, (Amount{10, Preference::SeekOption::exact}));
    const auto& backward = of(result, "backward");
    EXPECT_EQ(backward.key, "\uF702");
    EXPECT_TRUE(backward.modifiers.contains(KeyModifierFlags::shift));
    // -30 lies within backward's range of -60 to -5, and a seek without flags leaves the option
    // unset.
    EXPECT_EQ(backward.amount, (Amount{-30, std::nullopt}));
    EXPECT_EQ(of(result, "speedUp").key, "]");
    EXPECT_EQ(of(result, "speedUp").amount, (Amount{1.5, std::nullopt}));
    // 2 is the upper end of the 1 to 2 range and still belongs to it; increaseVolume starts at 5.
    EXPECT_EQ(of(result, "increaseVolumeSlightly").key, "0");
    EXPECT_EQ(of(result, "increaseVolumeSlightly").amount, (Amount{2, std::nullopt}));
    // An application command serves the panel item; the playback binding
    // with the same word does not.
    EXPECT_EQ(of(result, "quickSettingsVideo").key, "v");
    // Empty modifiers show that the key came from plain "v" and not from "Meta+v".
    EXPECT_TRUE(of(result, "quickSettingsVideo").modifiers == KeyModifierFlags{});

    // Two keys on "seek 5": the first served forward already (seek 10
    // exact came first), so both become copies with their own keys.
    ASSERT_EQ(result.others.size(), 2u);
    EXPECT_EQ(result.others[0].item, "forward");
    EXPECT_EQ(result.others[0].key, "l");
    EXPECT_EQ(result.others[0].amount, (Amount{5, std::nullopt}));
    // Copies of one item keep the order of the bindings, so "l" comes before "Ctrl+l", and only
    // the modifiers tell the two apart.
    EXPECT_EQ(result.others[1].key, "l");
    EXPECT_TRUE(result.others[1].modifiers.contains(KeyModifierFlags::control));
}

TEST(MenuKeyEquivalentsTest, WithoutBindingsItemsShowTheirOwnAmounts) {
    const auto result = MenuKeyEquivalents::compute({}, {"speedUpSlightly"});
    EXPECT_TRUE(result.others.empty());
    for (const auto& assignment : result.items)
        EXPECT_TRUE(assignment.key.empty()) << assignment.item;
    // With no binding to take an amount from, the number in the row's own action words is used.
    EXPECT_EQ(of(result, "forward").amount, (Amount{5, std::nullopt}));
    EXPECT_EQ(of(result, "backward").amount, (Amount{-5, std::nullopt}));
    EXPECT_EQ(of(result, "speedUpSlightly").amount, (Amount{1.1, std::nullopt}));
    EXPECT_TRUE(of(result, "speedUpSlightly").modifiers.contains(KeyModifierFlags::option));
    // The row does compare a number, but it has no title suffix, so no amount is passed on.
    EXPECT_FALSE(of(result, "speedReset").amount);
}

TEST(MenuKeyEquivalentsTest, ComparesActions) {
    struct Case {
        std::string action;
        std::string item;  // empty: matches no row
    };
    // The misses fall into gaps or outside the ranges: volume 3 lies between 2 and 5, and speed
    // 1.495 between 1.49 and 1.5. Audio delay has no ranges, so 0.2 equals neither 0.1 nor 0.5.
    // "set speed 1" does match "1.0", since the two are compared as numbers.
    const std::vector<Case> cases = {
        {"seek 5 relative+exact", "forward"},
        {"seek 5 relative exact", "forward"},
        {"seek 5 keyframes", ""},
        {"seek 100", ""},
        {"seek 3", ""},
        {"multiply speed 1.0", ""},
        {"multiply speed 0.7", "speedDown"},
        {"multiply speed 0.71", "speedDownSlightly"},
        {"multiply speed 1.495", ""},
        {"add volume 3", ""},
        {"add audio-delay 0.2", ""},
        {"set speed 1", "speedReset"},
        {"add volume 7.5", "increaseVolume"},
        {"seek 7.5", "forward"},
    };
    for (const auto& c : cases) {
        const auto result = MenuKeyEquivalents::compute({binding("x", c.action)});
        // Stays empty when no row matched, which is what a case with an empty item expects.
        std::string served;
        for (const auto& assignment : result.items) {
            // The case's action is the only binding, so a key appears just on an item that it
            // matched.
            if (!assignment.key.empty()) served = assignment.item;
        }
        EXPECT_EQ(served, c.item) << c.action;
    }
}

}  // namespace
}  // namespace mirl

/*
 * Checks the edit distance and the conversion of exceptions into error values.
 */
#include "foundation/runtime_utils.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace mirl {
namespace {

TEST(RuntimeUtilsTest, EditDistanceCountsSubstitutionsAsFour) {
    struct Case {
        const char* a;
        const char* b;
        uint32_t distance;
    } cases[] = {{"", "", 0},     {"abc", "abc", 0}, {"abc", "abd", 2}, {"", "abcd", 4},
                 {"abcd", "", 4}, {"ab", "cd", 4},   {"a😀b", "ab", 1},  {"kitten", "sitting", 5}};
    // "kitten" and "sitting" share "ittn", so 6 + 7 - 2 * 4 = 5. The emoji counts as one scalar,
    // not as four bytes.
    for (const auto& c : cases) {
        EXPECT_EQ(RuntimeUtils::levDistance(c.a, c.b), c.distance) << c.a << " / " << c.b;
        EXPECT_EQ(RuntimeUtils::levDistance(c.b, c.a), c.distance);
    }
    // The explicit length carries the zero into the view; from the literal alone it would end at
    // "ab" and test nothing.
    EXPECT_EQ(RuntimeUtils::levDistance(std::string_view("ab\0cd", 5), "ab"), 0u);
}

TEST(RuntimeUtilsTest, CatchesExceptionsIntoErrors) {
    std::optional<RuntimeUtils::CaughtError> error;
    EXPECT_TRUE(RuntimeUtils::catchException([] {}, error));
    EXPECT_FALSE(error);
    EXPECT_FALSE(RuntimeUtils::catchException([] { throw std::out_of_range("index"); }, error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, "std::out_of_range");
    EXPECT_EQ(error->code, 0);
    EXPECT_EQ(error->message, "index");
    // An int is not a std::exception, so this reaches the catch-all branch.
    EXPECT_FALSE(RuntimeUtils::silenced([] { throw 42; }));
    EXPECT_TRUE(RuntimeUtils::silenced([] {}));
}

}  // namespace
}  // namespace mirl

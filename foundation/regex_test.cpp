/*
 * Checks the fixed patterns, the captures and the fatal exit of Regex, and then GeometryDef's
 * parsing of window geometries.
 */
#include "foundation/regex.h"

#include <gtest/gtest.h>

#include "foundation/geometry_def.h"

namespace mirl {
namespace {

TEST(RegexTest, FixedPatterns) {
    EXPECT_TRUE(Regex::aspect().matches("4:3"));
    EXPECT_TRUE(Regex::aspect().matches("2.39:1"));
    // The trailing space fails because the pattern is anchored at both ends, although matches()
    // itself searches anywhere.
    EXPECT_FALSE(Regex::aspect().matches("4:3 "));
    EXPECT_FALSE(Regex::aspect().matches(":3"));

    EXPECT_TRUE(Regex::url().matches("mailto:x"));
    EXPECT_TRUE(Regex::url().matches("https://example.com/a"));
    // A path has no scheme before its first slash, which tells it apart from a URL.
    EXPECT_FALSE(Regex::url().matches("/Users/a/b.mp4"));
    EXPECT_FALSE(Regex::url().matches("no colon here"));

    EXPECT_TRUE(Regex::filePath().matches("/a/b"));
    EXPECT_FALSE(Regex::filePath().matches("/"));
    EXPECT_FALSE(Regex::filePath().matches("a/b"));
    EXPECT_FALSE(Regex::filePath().matches("/a//b"));
}

TEST(RegexTest, CapturesOfTheFirstMatch) {
    Regex pattern("(a)(x)?(b*)");
    // The match starts at the third character, and the unused group 2 still takes a place as "",
    // so later groups keep their numbers.
    EXPECT_EQ(pattern.captures("zzab"), (std::vector<std::string>{"ab", "a", "", "b"}));
    EXPECT_EQ(pattern.captures("zzz"), std::vector<std::string>{});
    // Needs UTF mode: bytewise, the "+" would repeat only the last byte of "é" and the match would
    // end after the first one.
    EXPECT_EQ(Regex("(é+)").captures("aéé"), (std::vector<std::string>{"éé", "éé"}));
}

TEST(RegexTest, InvalidPatternStopsTheProgram) {
    // The death test runs the statement in a child process and compares its standard error with
    // this pattern, hence the escaped parenthesis.
    EXPECT_EXIT(Regex("(unclosed"), ::testing::ExitedWithCode(1),
                "Cannot create regex \\(unclosed");
}

TEST(GeometryDefTest, ParsesWindowGeometries) {
    using G = GeometryDef;
    // Takes the six fields in the order width, height, x sign, x, y sign, y, so each row of the
    // table reads like the geometry text.
    auto make = [](std::optional<std::string> w, std::optional<std::string> h,
                   std::optional<std::string> xs, std::optional<std::string> x,
                   std::optional<std::string> ys, std::optional<std::string> y) {
        G g;
        g.w = w;
        g.h = h;
        g.xSign = xs;
        g.x = x;
        g.ySign = ys;
        g.y = y;
        return g;
    };
    auto none = std::nullopt;
    struct Case {
        const char* text;
        std::optional<G> geometry;
    } cases[] = {
        {"1280x720", make("1280", "720", none, none, none, none)},
        {"50%x50%+10+10", make("50%", "50%", "+", "10", "+", "10")},
        {"x480", make(none, "480", none, none, none, none)},
        {"+0-0", make(none, none, "+", "0", "-", "0")},
        {"100%", make("100%", none, none, none, none, none)},
        {"1280x", std::nullopt},
        {"10+10", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
    };
    // "1280x" fails for want of a height and "10+10" for want of a second offset. Empty text gives
    // no geometry, although the pattern for geometries can match it.
    for (const auto& c : cases) EXPECT_EQ(GeometryDef::parse(c.text), c.geometry) << c.text;
}

}  // namespace
}  // namespace mirl

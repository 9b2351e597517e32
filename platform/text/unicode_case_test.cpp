/*
 * Checks case mapping, the test for a leading capital, and trimming, with letters and spaces
 * beyond ASCII as well as within it.
 */
#include "platform/text/unicode_case.h"

#include <gtest/gtest.h>

namespace mirl::platform::text {
namespace {

TEST(UnicodeCaseTest, MapsCase) {
    EXPECT_EQ(toUppercase("kp_enter"), "KP_ENTER");
    EXPECT_EQ(toUppercase("\u00E9t\u00E9"), "\u00C9T\u00C9");
    EXPECT_EQ(toLowercase("Fran\u00C7ais EN"), "fran\u00E7ais en");
    // The ill-formed byte must come through unchanged while the letter before it is still mapped.
    EXPECT_EQ(toUppercase("a\xff"), "A\xff");
}

TEST(UnicodeCaseTest, UppercaseLetterAtStart) {
    EXPECT_TRUE(beginsWithUppercaseLetter("A"));
    EXPECT_TRUE(beginsWithUppercaseLetter("\u00C9x"));
    EXPECT_FALSE(beginsWithUppercaseLetter("a"));
    EXPECT_FALSE(beginsWithUppercaseLetter("1"));
    EXPECT_FALSE(beginsWithUppercaseLetter(""));
    // An arrow: beyond ASCII, but a symbol rather than a letter.
    EXPECT_FALSE(beginsWithUppercaseLetter("\u2190"));
}

TEST(UnicodeCaseTest, TrimsWhitespaceButNotLineBreaks) {
    EXPECT_TRUE(isWhitespace(U'\u3000'));
    EXPECT_TRUE(isWhitespace(U'\u00A0'));
    EXPECT_FALSE(isWhitespace(U'\n'));
    EXPECT_FALSE(isWhitespace(U'\r'));
    EXPECT_EQ(trimmingWhitespace(" \t\u3000x y\u00A0 "), "x y");
    // Trimming stops at the carriage return, so a line cut from CRLF text keeps it.
    EXPECT_EQ(trimmingWhitespace("x\r"), "x\r");
    EXPECT_EQ(trimmingWhitespace("   "), "");
}

}  // namespace
}  // namespace mirl::platform::text

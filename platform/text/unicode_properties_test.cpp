#include "platform/text/unicode_properties.h"

#include <gtest/gtest.h>

namespace mirl::platform::text {
namespace {

TEST(UnicodePropertiesTest, GraphemeClusters) {
    // e + combining acute, a CRLF pair, a flag of two regional indicators.
    const std::string_view text = "e\xCC\x81x\r\n\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";
    const auto clusters = graphemeClusters(text);
    ASSERT_EQ(clusters.size(), 4u);
    EXPECT_EQ(clusters[0], "e\xCC\x81");
    EXPECT_EQ(clusters[2], "\r\n");
    EXPECT_EQ(graphemeCount(text), 4u);
    EXPECT_EQ(graphemeCount(""), 0u);
    EXPECT_EQ(graphemeClusters("a\xFF"
                               "b")
                  .size(),
              3u);
}

TEST(UnicodePropertiesTest, ScalarsAndCategories) {
    EXPECT_EQ(firstScalar("\xE4\xB8\x80").value, U'\u4E00');
    EXPECT_EQ(firstScalar("\xE4\xB8\x80").length, 3u);
    EXPECT_EQ(firstScalar("\xFF").value, U'\uFFFD');
    EXPECT_TRUE(isDecimalDigit(U'7'));
    EXPECT_TRUE(isDecimalDigit(U'\u0663'));   // Arabic-Indic three
    EXPECT_FALSE(isDecimalDigit(U'\u00B2'));  // superscript two: numeric, not decimal
    EXPECT_TRUE(isNumeric(U'\u00B2'));
    EXPECT_TRUE(isNumeric(U'\u2167'));  // Roman numeral eight
    EXPECT_FALSE(isNumeric(U'x'));
    EXPECT_EQ(toLower(U'Q'), U'q');
    EXPECT_EQ(toLower(U'\u00C9'), U'\u00E9');
    EXPECT_EQ(toLower(U'5'), U'5');
}

}  // namespace
}  // namespace mirl::platform::text

/*
 * Checks the byte count text against a table of counts, units, digit limits and styles. Expected
 * texts without a prefix end in a space, which is part of the result.
 */
#include "foundation/floating_point_byte_count_formatter.h"

#include <gtest/gtest.h>

namespace mirl {
namespace {

namespace F = FloatingPointByteCountFormatter;

TEST(ByteCountFormatterTest, ScalesToTheLargestPrefixReached) {
    // The rows include both sides of a step: 1000 reaches K in decimal style, while 1023 stays
    // below Ki in binary. A count of 3 in m units is 3000000 bytes and returns as "3 M".
    struct Case {
        int64_t count;
        F::PrefixFactor prefix;
        int digits;
        F::CountStyle style;
        const char* text;
    } cases[] = {
        {1536, F::PrefixFactor::none, 1, F::CountStyle::decimal, "1.5 K"},
        {1536, F::PrefixFactor::none, 2, F::CountStyle::binary, "1.5 Ki"},
        {999, F::PrefixFactor::none, 2, F::CountStyle::decimal, "999 "},
        {3, F::PrefixFactor::m, 2, F::CountStyle::decimal, "3 M"},
        {1000, F::PrefixFactor::none, 2, F::CountStyle::decimal, "1 K"},
        {1023, F::PrefixFactor::none, 2, F::CountStyle::binary, "1023 "},
        {0, F::PrefixFactor::none, 2, F::CountStyle::decimal, "0 "},
        {-5, F::PrefixFactor::none, 2, F::CountStyle::decimal, "0 "},
        {262144000, F::PrefixFactor::none, 2, F::CountStyle::decimal, "262.14 M"},
        {5, F::PrefixFactor::gi, 2, F::CountStyle::binary, "5 Gi"},
        {1234567, F::PrefixFactor::none, 0, F::CountStyle::decimal, "1 M"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(F::string(c.count, c.prefix, c.digits, c.style), c.text) << c.count;
    }
    // This product exceeds 64 bits, so it takes the floating-point path; only a non-empty text is
    // required.
    EXPECT_FALSE(F::string(INT64_MAX, F::PrefixFactor::gi, 2, F::CountStyle::binary).empty());
}

}  // namespace
}  // namespace mirl

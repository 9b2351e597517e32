/*
 * Runs the conversions and the detection against the real iconv and uchardet libraries, so the
 * results depend on the encodings those provide. Tables of byte strings cover decoding that must
 * succeed and decoding that must fail, and single checks cover encoding. The detection test chains
 * the functions: it encodes a text, detects the charset of the result and decodes with the
 * detected name.
 */
#include "platform/text/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace mirl::platform::text {
namespace {

// One row of a decoding table. The byte fields are std::string rather than pointers because UTF-16
// data holds null bytes: a row such as "h\0i\0" passes its length, 4, where a bare literal would
// be cut at the first null.
struct DecodeCase {
    const char* encoding;
    std::string bytes;
    std::string utf8;
};

TEST(TextEncodingTest, DecodesLegacyEncodings) {
    const DecodeCase cases[] = {
        {"UTF-16LE", std::string("h\0i\0", 4), "hi"},
        {"UTF-16BE", std::string("\0h\0i", 4), "hi"},
        {"UTF-16", std::string("\xff\xfeh\0", 4), "h"},  // byte-order mark decides, then goes
        {"UTF-16", std::string("\xfe\xff\0h", 4), "h"},
        {"UTF-16LE", std::string("=\xd8\0\xde", 4), "\xf0\x9f\x98\x80"},  // a surrogate pair
        {"Shift_JIS", "\x93\xfa\x96\x7b", "\xe6\x97\xa5\xe6\x9c\xac"},
        {"SHIFT-JIS", "\x93\xfa\x96\x7b", "\xe6\x97\xa5\xe6\x9c\xac"},
        {"EUC-JP", "\xc6\xfc\xcb\xdc", "\xe6\x97\xa5\xe6\x9c\xac"},
        {"BIG5", "\xa4\xa4\xa4\xe5", "\xe4\xb8\xad\xe6\x96\x87"},
        {"GB18030", "\xd6\xd0\xce\xc4", "\xe4\xb8\xad\xe6\x96\x87"},
        {"GB18030", "\x94\x39\xfc\x36", "\xf0\x9f\x98\x80"},  // four-byte form
        {"CP1251", "\xcf\xf0\xe8\xe2\xe5\xf2", "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82"},
        {"WINDOWS-1256", "\xd3\xe1\xc7\xe3", "\xd8\xb3\xd9\x84\xd8\xa7\xd9\x85"},
        {"ISO-8859-1", "caf\xe9", "caf\xc3\xa9"},
        {"latin1", "\xff", "\xc3\xbf"},
        {"UTF-8",
         "\xef\xbb\xbf"
         "bom kept",
         "\xef\xbb\xbf"
         "bom kept"},
        {"utf-8", "", ""},
    };
    for (const auto& c : cases) {
        // An optional equals a plain string only when it holds a value, so a failed decode fails
        // the row too. The encoding is printed because the loop shares one line among the rows.
        EXPECT_EQ(decodeToUtf8(c.bytes, c.encoding), c.utf8) << c.encoding;
    }
}

// Covers truncated sequences, invalid bytes and unknown names.
TEST(TextEncodingTest, InvalidInputFailsInsteadOfGuessing) {
    const DecodeCase cases[] = {
        {"UTF-8", "caf\xe9", ""},
        {"UTF-16LE", std::string("h\0i", 3), ""},       // odd length
        {"UTF-16LE", std::string("\0\xd8h\0", 4), ""},  // lone high surrogate
        {"Shift_JIS", "\x93", ""},                      // truncated lead byte
        {"EUC-JP", "\xc6", ""},
        {"BIG5", "\xa4", ""},
        {"GB18030", "\x94\x39", ""},
        {"NO-SUCH-ENCODING", "abc", ""},
        {"", "abc", ""},
    };
    for (const auto& c : cases) {
        // The utf8 field of these rows is not read. Comparing with nullopt demands an absent
        // result, so a decoder that returned the valid part of the input would fail here.
        EXPECT_EQ(decodeToUtf8(c.bytes, c.encoding), std::nullopt) << c.encoding;
    }
}

TEST(TextEncodingTest, EncodesLosslesslyOrNotAtAll) {
    // Exactly two bytes are expected: with the byte order in the name, no byte-order mark is
    // written.
    EXPECT_EQ(encodeFromUtf8("\n", "UTF-16LE"), std::string("\n\0", 2));
    EXPECT_EQ(encodeFromUtf8("caf\xc3\xa9", "ISO-8859-1"), "caf\xe9");
    // The text is valid UTF-8, but the target has no such character, so iconv stops and nothing is
    // returned.
    EXPECT_EQ(encodeFromUtf8("\xe6\x97\xa5", "ISO-8859-1"), std::nullopt);
    // Refused by the UTF-8 validation, before a converter is opened.
    EXPECT_EQ(encodeFromUtf8("bad\xff", "UTF-16LE"), std::nullopt);
    EXPECT_EQ(encodeFromUtf8("x", "NO-SUCH-ENCODING"), std::nullopt);
    // A stateful encoding ends in its initial shift state and reads back.
    auto jis = encodeFromUtf8("\xe6\x97\xa5\xe6\x9c\xac", "ISO-2022-JP");
    // ASSERT leaves the test on failure, which keeps the lines below from dereferencing an absent
    // value.
    ASSERT_TRUE(jis.has_value());
    // ESC ( B switches ISO-2022-JP back to ASCII. It comes from the flushing call at the end of
    // Converter::run; without it, text appended later would be read in the Japanese set.
    EXPECT_EQ(jis->substr(jis->size() - 3), "\x1b(B");
    EXPECT_EQ(decodeToUtf8(*jis, "ISO-2022-JP"), "\xe6\x97\xa5\xe6\x9c\xac");
}

TEST(TextEncodingTest, KnowsTheSubtitleEncodingMenuNames) {
    for (const char* name :
         {"UTF-8",        "UTF-16",       "UTF-16BE",     "UTF-16LE",        "ISO-8859-6",
          "WINDOWS-1256", "LATIN7",       "WINDOWS-1257", "LATIN8",          "WINDOWS-1250",
          "ISO-8859-5",   "WINDOWS-1251", "ISO-8859-2",   "WINDOWS-1252",    "ISO-8859-7",
          "WINDOWS-1253", "ISO-8859-8",   "WINDOWS-1255", "SHIFT-JIS",       "ISO-2022-JP-2",
          "EUC-KR",       "CP949",        "ISO-2022-KR",  "LATIN6",          "LATIN4",
          "KOI8-R",       "GBK",          "GB18030",      "ISO-2022-CN-EXT", "LATIN3",
          "LATIN10",      "TIS-620",      "WINDOWS-874",  "EUC-TW",          "BIG5",
          "BIG5-HKSCS",   "LATIN5",       "WINDOWS-1254", "KOI8-U",          "WINDOWS-1258",
          "VISCII",       "LATIN1",       "LATIN-9"}) {
        // The check opens a converter from the name to UTF-8, so it proves that iconv knows the
        // name, not that any text decodes well.
        EXPECT_TRUE(isKnownEncoding(name)) << name;
    }
    // Not an encoding to iconv, so it cannot be passed on as a name to decode with.
    EXPECT_FALSE(isKnownEncoding("auto"));
    EXPECT_FALSE(isKnownEncoding(""));
}

// Joins copies of a sample, as a longer text gives the detector more to judge by.
std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

TEST(TextEncodingTest, DetectsTheCharsetOfSubtitleText) {
    // A few lines of Japanese subtitle dialogue, then the same in Shift_JIS.
    const std::string japanese = repeated(
        "\xe3\x81\x93\xe3\x82\x93\xe3\x81\xab\xe3\x81\xa1\xe3\x81\xaf\xe3\x80\x81\xe4\xb8\x96"
        "\xe7\x95\x8c\xe3\x80\x82\xe4\xbb\x8a\xe6\x97\xa5\xe3\x81\xaf\xe3\x81\x84\xe3\x81\x84"
        "\xe5\xa4\xa9\xe6\xb0\x97\xe3\x81\xa7\xe3\x81\x99\xe3\x81\xad\xe3\x80\x82\n",
        8);
    EXPECT_EQ(detectEncoding(japanese), "UTF-8");
    auto shiftJis = encodeFromUtf8(japanese, "SHIFT_JIS");
    ASSERT_TRUE(shiftJis.has_value());
    auto detected = detectEncoding(*shiftJis);
    ASSERT_TRUE(detected.has_value());
    // Here the exact name is required, and the next check shows that iconv accepts it as it
    // stands.
    EXPECT_EQ(*detected, "SHIFT_JIS");
    EXPECT_EQ(decodeToUtf8(*shiftJis, *detected), japanese);

    const std::string russian = repeated(
        "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82, \xd0\xba\xd0\xb0\xd0\xba "
        "\xd0\xb4\xd0\xb5\xd0\xbb\xd0\xb0? "
        "\xd0\xa1\xd0\xb5\xd0\xb3\xd0\xbe\xd0\xb4\xd0\xbd\xd1\x8f "
        "\xd1\x85\xd0\xbe\xd1\x80\xd0\xbe\xd1\x88\xd0\xb0\xd1\x8f \xd0\xbf\xd0\xbe\xd0\xb3\xd0\xbe"
        "\xd0\xb4\xd0\xb0.\n",
        8);
    auto cp1251 = encodeFromUtf8(russian, "CP1251");
    ASSERT_TRUE(cp1251.has_value());
    detected = detectEncoding(*cp1251);
    ASSERT_TRUE(detected.has_value());
    // The detected name itself is not fixed here: any charset that reads these bytes back to the
    // same text passes, and the name is printed if it does not.
    EXPECT_EQ(decodeToUtf8(*cp1251, *detected), russian) << *detected;

    EXPECT_EQ(detectEncoding(""), std::nullopt);
}

}  // namespace
}  // namespace mirl::platform::text

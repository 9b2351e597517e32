#include "platform/text/unicode_text.h"

#include <gtest/gtest.h>

#include <string>

namespace mirl::platform::text {
namespace {

TEST(UnicodeTextTest, StrictUtf8Validation) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain ascii", true},
        {"caf\xc3\xa9", true},
        {"\xe6\x97\xa5\xe6\x9c\xac", true},  // two CJK characters
        {"\xf0\x9f\x98\x80", true},          // U+1F600
        {"\xf4\x8f\xbf\xbf", true},          // U+10FFFF, the last code point
        {std::string("a\0b", 3), true},      // NUL is a character
        {"\xc3", false},                     // truncated
        {"\xe6\x97", false},                 // truncated
        {"\xc0\xaf", false},                 // overlong "/"
        {"\xe0\x80\xaf", false},             // overlong "/"
        {"\xf0\x80\x80\xaf", false},         // overlong "/"
        {"\xed\xa0\x80", false},             // surrogate U+D800
        {"\xf4\x90\x80\x80", false},         // above U+10FFFF
        {"\xf5\x80\x80\x80", false},
        {"\x80", false},  // lone continuation byte
        {"\xff", false},
        {"ok\xe9", false},  // Latin-1 byte
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << ::testing::PrintToString(c.bytes);
    }
}

TEST(UnicodeTextTest, NfcComposesCanonicalEquivalents) {
    EXPECT_EQ(normalizeNfc("e\xcc\x81"), "\xc3\xa9");                     // e + combining acute
    EXPECT_EQ(normalizeNfc("\xe2\x84\xab"), "\xc3\x85");                  // Angstrom sign to A-ring
    EXPECT_EQ(normalizeNfc("\xe1\x84\x92\xe1\x85\xa1"), "\xed\x95\x98");  // Hangul jamo
    EXPECT_EQ(normalizeNfc("already caf\xc3\xa9"), "already caf\xc3\xa9");
    EXPECT_EQ(normalizeNfc(""), "");
    // A compatibility character is not changed by NFC (that would be NFKC).
    EXPECT_EQ(normalizeNfc("\xef\xac\x81"), "\xef\xac\x81");  // the "fi" ligature
    EXPECT_EQ(normalizeNfc(std::string("a\0b", 3)), std::string("a\0b", 3));
    EXPECT_EQ(normalizeNfc("bad\xff"), std::nullopt);
}

TEST(UnicodeTextTest, ReplacesEachIllFormedSubpart) {
    const std::string fffd = "\xef\xbf\xbd";
    EXPECT_EQ(toValidUtf8("caf\xc3\xa9"), "caf\xc3\xa9");
    EXPECT_EQ(toValidUtf8("a\xff"
                          "b"),
              "a" + fffd + "b");
    EXPECT_EQ(toValidUtf8("\xe6\x97"), fffd);  // one truncated sequence
    EXPECT_EQ(toValidUtf8("\xe6\x97z"), fffd + "z");
    EXPECT_EQ(toValidUtf8("\xed\xa0\x80"), fffd + fffd + fffd);  // surrogate bytes
    EXPECT_EQ(toValidUtf8("\xc0\xaf"), fffd + fffd);
    EXPECT_TRUE(isValidUtf8(toValidUtf8("\xf0\x9f\x98 \x80\xc3")));
}

}  // namespace
TEST(UnicodeTextTest, FoldsCaseAndDiacriticsForSearch) {
    const std::pair<std::string, std::string> cases[] = {
        {"Café Noir", "cafe noir"},
        {"CAFE\u0301", "cafe"},
        {"Ångström.MKV", "angstrom.mkv"},
        {"Straße", "strasse"},
        {"ÇA VA", "ca va"},
        {"/Movies/Übung", "/movies/ubung"},
        {"", ""},
    };
    for (const auto& [text, folded] : cases) EXPECT_EQ(foldedForSearch(text), folded) << text;
    // Ill-formed bytes do not stop the fold.
    EXPECT_EQ(foldedForSearch("A\xff"), "a\xef\xbf\xbd");
}

}  // namespace mirl::platform::text

/*
 * Compares writeBinaryPlist with libplist, which serves as the reference reader. A tree is built
 * with libplist calls, written by our code and parsed again by libplist. The main test also sends
 * a copy through libplist's own writer and compares the two results as XML text. The other tests
 * cover malformed text, shared strings and refused input. Trees are freed by hand, and freeing a
 * root frees its children.
 */
#include "welcome-privacy-history/binary_plist_writer.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <algorithm>
#include <string>

#include "welcome-privacy-history/binary_plist_check.h"

namespace mirl {
namespace {

// The tree read back from our bytes, in libplist's XML form: equal to the
// XML of the tree written, so every value, kind and order survives.
std::string xmlOf(plist_t node) {
    // libplist allocates this buffer, so the text is copied out by length before the matching
    // free.
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(node, &xml, &length);
    std::string text(xml, length);
    plist_to_xml_free(xml);
    return text;
}

// Gives the word "unreadable" when libplist rejects the bytes. No XML document equals it, so a
// comparison by the caller fails rather than crashes.
std::string roundTrip(plist_t tree) {
    const std::string bytes = writeBinaryPlist(tree);
    EXPECT_TRUE(isSafeBinaryPlist(bytes));
    plist_t back = nullptr;
    plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &back);
    if (!back) return "unreadable";
    std::string xml = xmlOf(back);
    plist_free(back);
    return xml;
}

TEST(BinaryPlistWriterTest, EveryKindAndSizeReadsBackAsWritten) {
    plist_t root = plist_new_dict();
    plist_t strings = plist_new_array();
    // A marker byte holds a length up to 14, so 15 is the first that needs a separate length
    // integer; 300 needs two bytes there and 70000 needs four. Text beyond ASCII is stored as
    // UTF-16, where the emoji takes a surrogate pair.
    for (const std::string& text :
         {std::string(), std::string("a"), std::string(14, 'x'), std::string(15, 'y'),
          std::string(300, 'z'), std::string(70000, 'w'), std::string("Café — Vidéos"),
          std::string("電影 🎬 字幕")}) {
        // The array takes ownership of the node, as the dictionaries below do, so only the root is
        // freed at the end.
        plist_array_append_item(strings, plist_new_string(text.c_str()));
    }
    plist_dict_set_item(root, "strings", strings);
    plist_t numbers = plist_new_array();
    // The values sit on both sides of the one-, two- and four-byte limits. The last has its top
    // bit set, which eight signed bytes cannot hold.
    for (uint64_t value : {0ull, 14ull, 255ull, 256ull, 65535ull, 65536ull, 4294967295ull,
                           4294967296ull, 0xFFFFFFFFFFFFFFFFull})
        plist_array_append_item(numbers, plist_new_uint(value));
    for (double value : {0.0, -12.5, 789012345.25, 1e300})
        plist_array_append_item(numbers, plist_new_real(value));
    plist_array_append_item(numbers, plist_new_bool(1));
    plist_array_append_item(numbers, plist_new_bool(0));
    // 4294967295 is the largest UID the writer takes; the last test shows the next one refused.
    for (uint64_t value : {0ull, 255ull, 256ull, 70000ull, 4294967295ull})
        plist_array_append_item(numbers, plist_new_uid(value));
    plist_dict_set_item(root, "numbers", numbers);
    // More objects than one- and two-byte references can name.
    plist_t many = plist_new_array();
    for (int i = 0; i < 70000; ++i) plist_array_append_item(many, plist_new_uint(i));
    plist_dict_set_item(root, "many", many);
    plist_dict_set_item(root, "empty", plist_new_dict());

    // Both sides pass through the same reader, so a change of form made by reading cannot show up
    // as a difference.
    plist_t copy = plist_copy(root);
    char* reference = nullptr;
    uint32_t length = 0;
    plist_to_bin(copy, &reference, &length);
    plist_t expected = nullptr;
    plist_from_bin(reference, length, &expected);
    plist_to_bin_free(reference);
    ASSERT_NE(expected, nullptr);
    // Compared whole, reported short: the tree's text is megabytes long.
    const std::string ours = roundTrip(root), theirs = xmlOf(expected);
    EXPECT_TRUE(ours == theirs)
        << "first difference at byte "
        << std::mismatch(ours.begin(), ours.end(), theirs.begin(), theirs.end()).first -
               ours.begin();
    plist_free(expected);
    plist_free(copy);
    plist_free(root);
}

// A file name need not be UTF-8: each malformed sequence becomes U+FFFD and
// the rest of the text is kept.
TEST(BinaryPlistWriterTest, MalformedUTF8BecomesReplacementCharacters) {
    const std::string replacement = "\xef\xbf\xbd";
    struct Case {
        std::string written, read;
    };
    // One replacement stands for each bad byte: the surrogate's three bytes give three. In the
    // first case c3 announces a second byte, but z cannot be one, so z is kept.
    const Case cases[] = {{"a\xc3z", "a" + replacement + "z"},
                          {"\xe9t\xe9", replacement + "t" + replacement},
                          {"\xed\xa0\x80", replacement + replacement + replacement},  // a surrogate
                          {"\xc0\xaf", replacement + replacement},  // an overlong '/'
                          {"end\xf0\x9f", "end" + replacement + replacement}};
    for (const Case& c : cases) {
        plist_t root = plist_new_array();
        plist_array_append_item(root, plist_new_string(c.written.c_str()));
        const std::string bytes = writeBinaryPlist(root);
        plist_free(root);
        plist_t back = nullptr;
        plist_from_bin(bytes.data(), static_cast<uint32_t>(bytes.size()), &back);
        ASSERT_NE(back, nullptr) << c.written;
        uint64_t length = 0;
        // The pointer leads into the tree, so the text is compared before the tree is freed.
        const char* text = plist_get_string_ptr(plist_array_get_item(back, 0), &length);
        EXPECT_EQ(std::string(text, length), c.read) << c.written;
        plist_free(back);
    }
}

TEST(BinaryPlistWriterTest, EqualStringsAreWrittenOnce) {
    plist_t root = plist_new_array();
    for (int i = 0; i < 100; ++i) plist_array_append_item(root, plist_new_string("same text"));
    const std::string bytes = writeBinaryPlist(root);
    // First and last occurrence at the same offset mean a single copy, which all 100 elements
    // refer to.
    EXPECT_EQ(bytes.find("same text"), bytes.rfind("same text"));
    EXPECT_NE(roundTrip(root), "unreadable");
    plist_free(root);
}

TEST(BinaryPlistWriterTest, KindsAKeyedArchiveNeverHoldsAreRefused) {
    plist_t root = plist_new_array();
    plist_array_append_item(root, plist_new_data("abc", 3));
    EXPECT_THROW(writeBinaryPlist(root), std::invalid_argument);
    plist_free(root);
    root = plist_new_array();
    // The kind is allowed here but the value is one past 32 bits.
    plist_array_append_item(root, plist_new_uid(4294967296ull));
    EXPECT_THROW(writeBinaryPlist(root), std::invalid_argument);
    plist_free(root);
}

}  // namespace
}  // namespace mirl

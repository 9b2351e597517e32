/*
 * Pins down the text helpers with short literal cases, along with the array and byte helpers from
 * two neighbouring headers. Inputs are chosen at the edges: empty text, counts past the end,
 * ill-formed UTF-8 and characters made of several scalars. The directory cases use the real file
 * system, and the byte reading case uses a pipe.
 */
#include "foundation/string_extensions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "foundation/array_extensions.h"
#include "foundation/data_extensions.h"

namespace mirl {
namespace {

TEST(StringExtensionsTest, Md5IsLowerCaseHex) {
    EXPECT_EQ(md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(md5(""), "d41d8cd98f00b204e9800998ecf8427e");
    // The digest depends on the exact bytes, so paths that differ only in case get different
    // values.
    EXPECT_NE(md5("/Movies/A.mkv"), md5("/movies/a.mkv"));
}

TEST(StringExtensionsTest, CountsNonOverlappingOccurrences) {
    // The matches are at 0 and 2; the one at 1 overlaps the first and does not count.
    EXPECT_EQ(countOccurrences("aaaa", "aa"), 2u);
    EXPECT_EQ(countOccurrences("abcabc", "c"), 2u);
    EXPECT_EQ(countOccurrences("abc", ""), 0u);
    EXPECT_EQ(countOccurrences("abc", "x"), 0u);
    // The range starts at byte 1 and ends at 1 + 5 = 6, so the word at 0 is passed over and the
    // one at 3 is found.
    EXPECT_EQ(countOccurrences("abcabc", "abc", std::pair<size_t, size_t>{1, 5}), 1u);
}

// Only A to Z change: a byte of a multi-byte UTF-8 character never does,
// whatever locale the program runs in.
TEST(StringExtensionsTest, LowercasingTouchesOnlyASCIILetters) {
    // Goes through all 256 byte values, including those that are negative where char is signed.
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        const char expected = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        EXPECT_EQ(lowercased(std::string(1, c)), std::string(1, expected)) << "byte " << byte;
    }
    // The two accented capitals have lower-case forms in Unicode, yet they must stay as they are.
    EXPECT_EQ(lowercased("HTTPS://Example.ORG/\u00C4\u00D6.MP4"),
              "https://example.org/\u00C4\u00D6.mp4");
    EXPECT_EQ(lowercased(""), "");
}

TEST(StringExtensionsTest, SmallTextHelpers) {
    EXPECT_EQ(quoted("a b"), "\"a b\"");
    EXPECT_TRUE(equalsIgnoreCase("Movie.MKV", "movie.mkv"));
    EXPECT_TRUE(equalsIgnoreCase("ÉTÉ", "été"));
    EXPECT_FALSE(equalsIgnoreCase("abc", "abd"));
    EXPECT_FALSE(equalsIgnoreCase("abc", "ab"));
    // The first text spells É as E plus a combining accent, four scalars in all; normalization
    // joins them into three, matching the second.
    EXPECT_TRUE(equalsIgnoreCase("E\u0301t\u00e9", "\u00c9T\u00c9"));
    EXPECT_EQ(lowercasedPathExtension("/a/b/Film.MKV"), "mkv");
    // The dot belongs to the folder name, and the last component has none.
    EXPECT_EQ(lowercasedPathExtension("/a/b.d/file"), "");
    EXPECT_EQ(lowercasedPathExtension("archive.tar.GZ"), "gz");
    std::string text = "héllo";
    // Deletes "é" as one character although it takes two bytes.
    deleteLast(text, 4);
    EXPECT_EQ(text, "h");
    // Only one character is left, so a larger count clears the text and is no error.
    deleteLast(text, 5);
    EXPECT_EQ(text, "");
    std::string flag = "ab\U0001F1E9\U0001F1EA";  // a flag is one character of two scalars
    deleteLast(flag, 1);
    EXPECT_EQ(flag, "ab");
    EXPECT_TRUE(isValidUTF8("héllo"));
    // C0 AF is an overlong form of "/", which UTF-8 forbids.
    EXPECT_FALSE(isValidUTF8("\xc0\xaf"));
    // These bytes would encode U+D800, a surrogate and so not a scalar value.
    EXPECT_FALSE(isValidUTF8("\xed\xa0\x80"));
    EXPECT_EQ(unicodeScalars("a😀"), (std::u32string{U'a', U'\U0001F600'}));
}

TEST(StringExtensionsTest, DirectoriesAsPaths) {
    EXPECT_TRUE(isDirectoryAsPath("/tmp"));
    EXPECT_FALSE(isDirectoryAsPath("/definitely/not/here"));
    std::string file = std::filesystem::temp_directory_path() /
                       ("mirl-string-ext-file-" + std::to_string(::getpid()));
    std::ofstream(file) << "x";
    // The path exists but names a regular file, so existence alone is not enough.
    EXPECT_FALSE(isDirectoryAsPath(file));
    EXPECT_FALSE(isExistingDirectory(file));
    std::filesystem::remove(file);
}

TEST(StringExtensionsTest, ArraysAndBytes) {
    std::vector<int> items{1, 2, 3};
    EXPECT_EQ(elementAt(items, -1), std::nullopt);
    // The index equal to the size is the first one past the end.
    EXPECT_EQ(elementAt(items, 3), std::nullopt);
    EXPECT_EQ(elementAt(items, 2), 3);

    // The lowest byte comes first, so the expected order holds on little-endian machines.
    EXPECT_EQ(bytesOf(uint32_t{0x01020304}), (std::vector<uint8_t>{4, 3, 2, 1}));
    EXPECT_EQ(bytesOf(std::vector<uint16_t>{1, 2}), (std::vector<uint8_t>{1, 0, 2, 0}));

    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    auto bytes = bytesOf(int64_t{-2});
    bytes.push_back(7);
    bytes.push_back(1);
    // 8 bytes of the int64_t plus the two single bytes make 10.
    ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), 10);
    ::close(fds[1]);
    // Reads take bytes in the order written, so the types must follow the same order as above.
    EXPECT_EQ(readValue<int64_t>(fds[0]), -2);
    EXPECT_EQ(readValue<uint8_t>(fds[0]), 7);
    // One byte is left and the write end is closed, so a double cannot be filled and the result is
    // empty.
    EXPECT_EQ(readValue<double>(fds[0]), std::nullopt);
    ::close(fds[0]);
}

}  // namespace
}  // namespace mirl

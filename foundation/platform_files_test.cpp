/*
 * Checks the text cleaning, the Open panel's type list and the percent-encoding of the URL
 * character sets.
 */
#include "foundation/platform_files.h"

#include <gtest/gtest.h>

#include <set>

#include "foundation/url_character_set.h"

namespace mirl {
namespace {

TEST(PlatformFilesTest, CompactURLStringRemovesInvisibleCharactersAndWhiteSpace) {
    EXPECT_EQ(PlatformFiles::compactURLString("https://exa\u200Bmple.com/a\n/b c "),
              "https://example.com/a/bc");
    // The no-break space U+00A0 goes as white space, the other three as invisible characters.
    EXPECT_EQ(PlatformFiles::compactURLString("\uFEFFhttp://a.b/\u200C\u200D\u00A0x"),
              "http://a.b/x");
    EXPECT_EQ(PlatformFiles::stripInvisibleURLJunk("a\u200Bb c"), "ab c");
}

TEST(PlatformFilesTest, OpenableTypesHoldEachTypeOnceAndEndWithTheEncryptedType) {
    const auto& types = PlatformFiles::openableMediaTypes();
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types.back(), PlatformFiles::encryptedMediaType());
    EXPECT_EQ(types.back().identifier, "com.quorvant.mirl.encrypted-media");
    EXPECT_EQ(types.back().extensions, std::vector<std::string>{"mirl"});
    std::set<std::string> identifiers;
    // insert() reports false for an identifier already in the set, so a repeated type fails here.
    for (const auto& type : types) EXPECT_TRUE(identifiers.insert(type.identifier).second);
    // Ten known types plus the encrypted one; a type added to the panel changes this number.
    EXPECT_EQ(types.size(), 11u);
    EXPECT_EQ(PlatformFiles::contentType("MOV")->mimeType, "video/quicktime");
    EXPECT_EQ(PlatformFiles::contentType("xyz"), std::nullopt);
}

TEST(PlatformFilesTest, URLCharacterSetsKeepEscapes) {
    using namespace URLCharacterSet;
    // An existing "%20" stays as it is, so text already escaped is not escaped twice; the lone "%"
    // in the next case starts no escape and becomes "%25".
    EXPECT_EQ(percentEncode("a b%20[c]", isURLAllowed), "a%20b%20[c]");
    EXPECT_EQ(percentEncode("a b%", isQueryAllowed), "a%20b%25");
}

}  // namespace
}  // namespace mirl

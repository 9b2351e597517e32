#include "foundation/iso639_helper.h"

#include <gtest/gtest.h>

#include "foundation/strings_table.h"

namespace mirl {
namespace {

TEST(ISO639HelperTest, NamesAndDescriptions) {
    auto list = ISO639Helper::languagesFrom({{"es", "Spanish;Castilian"}, {"en", "English;;"}});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].description(), "English (en)");
    EXPECT_EQ(list[0].name, std::vector<std::string>{"English"});
    EXPECT_EQ(list[1].name, (std::vector<std::string>{"Spanish", "Castilian"}));
    EXPECT_EQ(list[1].description(), "Spanish (es)");
}

TEST(ISO639HelperTest, OrderedByDescriptionNotByCode) {
    auto list = ISO639Helper::languagesFrom({{"aa", "Zulu-like"}, {"zz", "Afar-like"}});
    EXPECT_EQ(list[0].code, "zz");
    EXPECT_EQ(list[1].code, "aa");
}

TEST(ISO639HelperTest, BuiltInTableLoads) {
    const auto& dictionary = ISO639Helper::dictionary();
    EXPECT_EQ(dictionary.at("en"), "English");
    EXPECT_EQ(dictionary.at("es"), "Spanish;Castilian");
    EXPECT_EQ(ISO639Helper::languages().size(), dictionary.size());
    for (const auto& language : ISO639Helper::languages()) {
        auto groups = ISO639Helper::descriptionRegex().captures(language.description());
        ASSERT_EQ(groups.size(), 2u) << language.description();
        EXPECT_EQ(groups[1], language.code);
    }
}

TEST(ISO639HelperTest, DescriptionPattern) {
    const Regex& pattern = ISO639Helper::descriptionRegex();
    EXPECT_EQ(pattern.captures("English (en)"), (std::vector<std::string>{"English (en)", "en"}));
    EXPECT_FALSE(pattern.matches("English (engl)"));
    EXPECT_FALSE(pattern.matches("English (EN)"));
}

TEST(StringsTableTest, ParsesQuotedPairsAndRejectsOthers) {
    auto table = StringsTable::parse("/* c */ \"a\" = \"x;y\";\n// line\n\"b\"=\"q\\\"uote\";");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->at("a"), "x;y");
    EXPECT_EQ(table->at("b"), "q\"uote");
    EXPECT_EQ(StringsTable::parse("\"a\" = \"x\""), std::nullopt);
    EXPECT_EQ(StringsTable::parse("a = b;"), std::nullopt);
}

}  // namespace
}  // namespace mirl

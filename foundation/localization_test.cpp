#include "foundation/localization.h"

#include <gtest/gtest.h>

namespace mirl {
namespace {

TEST(LocalizationTest, LooksUpKeysWithFallbacks) {
    EXPECT_EQ(Localization::string("alert.title_error"), "Error");
    EXPECT_EQ(Localization::string("general.ok", "ignored"), "OK");
    EXPECT_EQ(Localization::string("no.such.key", "English meaning"), "English meaning");
    EXPECT_EQ(Localization::string("no.such.key"), "no.such.key");
    Localization::registerStrings({{"test.key", "Registered"}});
    EXPECT_EQ(Localization::string("test.key"), "Registered");
}

TEST(LocalizationTest, FormatsLikeTheCFormatFunctions) {
    using Localization::format;
    EXPECT_EQ(format("Cannot find the %@ file.", {"config"}), "Cannot find the config file.");
    EXPECT_EQ(format("100%% done", {}), "100% done");
    EXPECT_EQ(format("%d of %ld", {"3", "5"}), "3 of 5");
    EXPECT_EQ(format("%2$@ before %1$@", {"a", "b"}), "b before a");
    EXPECT_EQ(format("missing %@", {}), "missing ");
    EXPECT_EQ(format("50% off", {}), "50% off");
}

}  // namespace
}  // namespace mirl

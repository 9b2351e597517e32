#include "foundation/info_dictionary.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace mirl {
namespace {

std::map<std::string, std::string> base() {
    return {{"CFBundleShortVersionString", "1.2"},
            {"CFBundleVersion", "42"},
            {"CFBundleIdentifier", "com.quorvant.mirl"},
            {"NSHumanReadableCopyright", "(c)"}};
}

InfoDictionary with(const std::string& suffix, const std::string& value) {
    auto values = base();
    values["com.quorvant.mirl.build" + suffix] = value;
    return InfoDictionary(values);
}

TEST(InfoDictionaryTest, BuildTypeFromTheConfigurationKey) {
    using T = InfoDictionary::BuildType;
    EXPECT_EQ(with(".configuration", "Release").buildType(), T::release);
    EXPECT_EQ(with(".configuration", "Release").buildTypeIdentifier(), std::nullopt);
    EXPECT_EQ(with(".configuration", "Beta").buildTypeIdentifier(), "BETA");
    EXPECT_EQ(with(".configuration", "release").buildType(), T::nightly);
    EXPECT_EQ(InfoDictionary(base()).buildType(), T::nightly);
    EXPECT_EQ(InfoDictionary(base()).buildTypeIdentifier(), "NIGHTLY");
    EXPECT_EQ(with(".configuration", "Debug").buildTypeIdentifier(), "DEBUG");
}

TEST(InfoDictionaryTest, OptionalBuildKeys) {
    EXPECT_EQ(with(".commit", "0123456789abcdef0123456789abcdef01234567").shortCommitSHA(),
              "0123456");
    EXPECT_EQ(with(".commit", "abcde").shortCommitSHA(), "abcde");
    EXPECT_EQ(InfoDictionary(base()).shortCommitSHA(), std::nullopt);
    EXPECT_EQ(with(".xcode", "1640").buildXcode(), "16.4");
    EXPECT_EQ(with(".xcode", "0941").buildXcode(), "9.41");
    EXPECT_EQ(with(".xcode", "1520").buildXcode(), "15.2");
    EXPECT_EQ(with(".xcode", "16").buildXcode(), "16");
    EXPECT_EQ(with(".branch", "main").buildBranch(), "main");
    auto date = with(".date", "2025-06-01T12:00:00Z").buildDate();
    ASSERT_TRUE(date);
    EXPECT_EQ(std::chrono::system_clock::to_time_t(*date), 1748779200);
    EXPECT_EQ(with(".date", "yesterday").buildDate(), std::nullopt);
    EXPECT_EQ(InfoDictionary::parseISO8601("2025-06-01T14:00:00+02:00"), date);
}

TEST(InfoDictionaryTest, StoreProductIdentifier) {
    auto make = [](const std::string& value) {
        auto values = base();
        values["MirlAppStoreID"] = value;
        return InfoDictionary(values).appStoreProductID();
    };
    EXPECT_EQ(make(" 123456 \n"), "123456");
    EXPECT_EQ(make("12a4"), std::nullopt);
    EXPECT_EQ(make(""), std::nullopt);
    EXPECT_EQ(InfoDictionary(base()).appStoreProductID(), std::nullopt);
}

TEST(InfoDictionaryTest, WebsiteIsAnHttpsAddressOrNone) {
    struct Case {
        std::optional<std::string> value;
        std::optional<std::string> url;
        std::optional<std::string> root;
        std::optional<std::string> help = std::nullopt;
    };
    const std::vector<Case> cases = {
        {"https://mirl.example/player/", "https://mirl.example/player/", "https://mirl.example/",
         "https://mirl.example/player/Manage-Key-Bindings"},
        {"https://Mirl.Example:8443/a?b", "https://Mirl.Example:8443/a?b",
         "https://mirl.example:8443/", "https://mirl.example:8443/a/Manage-Key-Bindings"},
        {"http://127.0.0.1:8000/guide", "http://127.0.0.1:8000/guide", "http://127.0.0.1:8000/",
         "http://127.0.0.1:8000/guide/Manage-Key-Bindings"},
        {"https://mirl.example", "https://mirl.example", "https://mirl.example/",
         "https://mirl.example/Manage-Key-Bindings"},
        {"http://mirl.example/", std::nullopt, std::nullopt},
        {"ftp://mirl.example/", std::nullopt, std::nullopt},
        {"https://user:secret@mirl.example/", std::nullopt, std::nullopt},
        {"mirl.example", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& entry : cases) {
        auto values = base();
        if (entry.value) values["MirlWebsiteURL"] = *entry.value;
        const InfoDictionary info(values);
        EXPECT_EQ(info.websiteURL(), entry.url) << entry.value.value_or("(missing)");
        EXPECT_EQ(info.websiteRootURL(), entry.root) << entry.value.value_or("(missing)");
        EXPECT_EQ(info.websitePageURL("Manage-Key-Bindings"), entry.help)
            << entry.value.value_or("(missing)");
    }
}

TEST(InfoDictionaryTest, SharedBuildValuesHaveTheRequiredKeys) {
    const auto& info = InfoDictionary::shared();
    EXPECT_EQ(info.bundleIdentifier(), "com.quorvant.mirl");
    EXPECT_FALSE(info.version().first.empty());
    EXPECT_FALSE(info.copyright().empty());
    EXPECT_EXIT(InfoDictionary({}).bundleIdentifier(), ::testing::ExitedWithCode(1),
                "CFBundleIdentifier");
}

}  // namespace
}  // namespace mirl

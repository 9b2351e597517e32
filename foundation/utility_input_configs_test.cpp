/*
 * Follows one lookup through its outcomes: the built-in path, the user's path, and nothing found
 * with and without an alert. The presenter installed here records alerts in a local list.
 */
#include "foundation/utility_input_configs.h"

#include <gtest/gtest.h>

namespace mirl {
namespace {

TEST(UtilityInputConfigsTest, BuiltInConfigurationWinsOverTheUsersOfTheSameName) {
    Utility::setDefaultInputConfigs({{"Default", "/builtin/default.conf"}});
    std::vector<std::string> alerts;
    Utility::setAlertPresenter([&](const std::string& key, const std::vector<std::string>& args) {
        alerts.push_back(key + ":" + args.at(0));
    });
    std::map<std::string, std::string> user{{"Default", "/user/default.conf"},
                                            {"Mine", "/user/mine.conf"}};
    EXPECT_EQ(Utility::getFilePath(user, "Default", true), "/builtin/default.conf");
    EXPECT_EQ(Utility::getFilePath(user, "Mine", true), "/user/mine.conf");
    EXPECT_TRUE(alerts.empty());
    // The same missing name is looked up twice; just the call that asks for an alert may add one.
    EXPECT_EQ(Utility::getFilePath(user, "Other", false), std::nullopt);
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(Utility::getFilePath(user, "Other", true), std::nullopt);
    EXPECT_EQ(alerts, std::vector<std::string>{"error_finding_file:config"});
    // The presenter refers to the local list, so it has to go before that list does.
    Utility::setAlertPresenter({});
}

}  // namespace
}  // namespace mirl

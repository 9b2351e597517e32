/*
 * Checks how the base folders follow the environment by changing the real variables of the
 * process. Each test makes its changes through an Environment object, whose destructor puts the
 * old values back, so the settings of one test do not reach the next. The variables are shared by
 * the whole process, so no other thread may read or change them while a test runs.
 */
#include "platform/files/base_folders.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "platform/files/files_test_support.h"

namespace mirl::platform::files {
namespace {

// Sets or unsets variables for one test and restores them afterwards.
class Environment {
  public:
    void set(const char* name, const char* value) {
        // Has to come before the change, while the old value can still be read.
        remember(name);
        if (value == nullptr) {
            unsetenv(name);
        } else {
            setenv(name, value, 1);
        }
    }
    // Runs also when a test returns early. An entry saved without a value is unset again, not set
    // to an empty string.
    ~Environment() {
        for (auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }

  private:
    void remember(const char* name) {
        for (auto& entry : saved_) {
            // Only the first value counts: after HOME is set to /a and then to /b, the entry still
            // holds what HOME was before both.
            if (entry.first == name) return;
        }
        const char* value = getenv(name);
        // Copied into a string because the pointer from getenv() may not survive a later setenv()
        // of the same name.
        saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    // An absent value records that the variable was unset, which differs from set but empty.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(BaseFoldersTest, VariablesWinWhenAbsolute) {
    Environment environment;
    // Four different values, so a function that read another one's variable would be noticed.
    environment.set("XDG_CONFIG_HOME", "/x/config");
    environment.set("XDG_DATA_HOME", "/x/data");
    environment.set("XDG_CACHE_HOME", "/x/cache");
    environment.set("XDG_STATE_HOME", "/x/state");
    EXPECT_EQ(BaseFolders::configHome(), "/x/config");
    EXPECT_EQ(BaseFolders::dataHome(), "/x/data");
    EXPECT_EQ(BaseFolders::cacheHome(), "/x/cache");
    EXPECT_EQ(BaseFolders::stateHome(), "/x/state");
    EXPECT_EQ(BaseFolders::appConfigFolder(), "/x/config/com.quorvant.mirl");
    EXPECT_EQ(BaseFolders::appDataFolder(), "/x/data/com.quorvant.mirl");
    EXPECT_EQ(BaseFolders::appCacheFolder(), "/x/cache/com.quorvant.mirl");
    EXPECT_EQ(BaseFolders::appStateFolder(), "/x/state/com.quorvant.mirl");
}

TEST(BaseFoldersTest, UnsetEmptyOrRelativeFallBackToHome) {
    Environment environment;
    // Fixed so that the expected fallback paths are known on every machine.
    environment.set("HOME", "/home/tester");
    environment.set("XDG_CONFIG_HOME", nullptr);
    environment.set("XDG_DATA_HOME", "");
    environment.set("XDG_CACHE_HOME", "relative/cache");
    environment.set("XDG_STATE_HOME", nullptr);
    EXPECT_EQ(BaseFolders::configHome(), "/home/tester/.config");
    EXPECT_EQ(BaseFolders::dataHome(), "/home/tester/.local/share");
    EXPECT_EQ(BaseFolders::cacheHome(), "/home/tester/.cache");
    EXPECT_EQ(BaseFolders::stateHome(), "/home/tester/.local/state");
}

TEST(BaseFoldersTest, HomeComesFromThePasswordEntryWithoutHome) {
    Environment environment;
    environment.set("HOME", nullptr);
    // The folder depends on the user running the test, so only its form is checked; the root
    // fallback would pass too. The same value then predicts configHome().
    std::filesystem::path home = BaseFolders::homeFolder();
    EXPECT_TRUE(home.is_absolute());
    environment.set("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(BaseFolders::configHome(), home / ".config");
}

TEST(BaseFoldersTest, RuntimeHomeOnlyWhenAbsoluteAndAFolder) {
    testing::ScratchFolder scratch;
    testing::writeText(scratch / "file", "");
    // These strings must outlive the cases, which keep only their c_str() pointers.
    const std::string folder = scratch.path().string();
    const std::string file = (scratch / "file").string();
    const std::string missing = (scratch / "missing").string();
    struct Case {
        const char* value;
        std::optional<std::filesystem::path> expected;
    };
    const Case cases[] = {
        {folder.c_str(), scratch.path()},
        {nullptr, std::nullopt},
        {"", std::nullopt},
        {"relative/run", std::nullopt},
        {file.c_str(), std::nullopt},
        {missing.c_str(), std::nullopt},
    };
    // Declared after the scratch folder, so the variable is restored before that folder object is
    // destroyed.
    Environment environment;
    for (const auto& [value, expected] : cases) {
        environment.set("XDG_RUNTIME_DIR", value);
        EXPECT_EQ(BaseFolders::runtimeHome(), expected) << (value ? value : "(unset)");
    }
}

}  // namespace
}  // namespace mirl::platform::files

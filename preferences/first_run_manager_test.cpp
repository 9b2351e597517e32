/*
 * Runs the marker functions against a private data directory below the temp folder. The fixture
 * points XDG_DATA_HOME there and clears the harness variable before a test body starts, because
 * markerFolder() reads the environment on each call. The tests then compare the files on disk with
 * what hasCompleted() answers.
 */
#include "preferences/first_run_manager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace mirl {
namespace {

namespace fs = std::filesystem;

class FirstRunManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("mirl-first-run-" + std::to_string(::getpid()));
        // Clears what a crashed run with the same process id may have left.
        fs::remove_all(root);
        ::setenv("XDG_DATA_HOME", root.c_str(), 1);
        ::unsetenv("XCTestConfigurationFilePath");
        folder = root / "com.quorvant.mirl";
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path root;
    fs::path folder;
};

TEST_F(FirstRunManagerTest, AStepStaysCompletedOnceMarked) {
    const auto& key = FirstRunManager::Key::privacyOnboarding;
    EXPECT_FALSE(FirstRunManager::hasCompleted(key));
    FirstRunManager::markCompleted(key);
    EXPECT_TRUE(FirstRunManager::hasCompleted(key));
    // The second marking meets the existing file and must leave it alone.
    FirstRunManager::markCompleted(key);
    const fs::path marker = folder / ".privacyOnboarding";
    ASSERT_TRUE(fs::is_regular_file(marker));
    EXPECT_EQ(fs::file_size(marker), 0u);
    // One entry proves that neither call left a second file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    EXPECT_FALSE(FirstRunManager::hasCompleted(FirstRunManager::Key("other")));
}

TEST_F(FirstRunManagerTest, UnderATestHarnessMarkersGoToAPerProcessFolder) {
    FirstRunManager::markCompleted(FirstRunManager::Key::privacyOnboarding);
    ::setenv("XCTestConfigurationFilePath", "/tmp/config", 1);
    // The marker written just above lies in the plain folder and must not show through the
    // per-process one.
    EXPECT_FALSE(FirstRunManager::hasCompleted(FirstRunManager::Key::privacyOnboarding));
    FirstRunManager::markCompleted(FirstRunManager::Key::privacyOnboarding);
    const fs::path perProcess = folder / ("xctest-" + std::to_string(::getpid()));
    EXPECT_TRUE(fs::exists(perProcess / ".privacyOnboarding"));
    EXPECT_TRUE(FirstRunManager::hasCompleted(FirstRunManager::Key::privacyOnboarding));
    ::unsetenv("XCTestConfigurationFilePath");
}

TEST_F(FirstRunManagerTest, AFolderThatCannotBeMadeMeansNotCompleted) {
    // The parent has to exist, or the stream below could not create its file.
    fs::create_directories(root);
    // A regular file in the folder's place makes any path below it unusable.
    std::ofstream(folder.string()) << "a file where the folder should be";
    FirstRunManager::markCompleted(FirstRunManager::Key::privacyOnboarding);
    EXPECT_FALSE(FirstRunManager::hasCompleted(FirstRunManager::Key::privacyOnboarding));
}

}  // namespace
}  // namespace mirl

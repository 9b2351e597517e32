/*
 * Runs openApplication() against small shell scripts that stand in for the application and write
 * what they received to a record file. The tests compare that record with the arguments given, and
 * the returned status with the kind of refusal. Since a start without -W returns before the script
 * has finished, such tests poll for the record, while those with -W can read it directly.
 */
#include "platform/launch/application_launcher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace mirl::platform::launch {
namespace {

namespace fs = std::filesystem;

// A stand-in application that appends one line per start to a record file:
// its arguments separated by "|", then the new-instance variable.
class ApplicationLauncherTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep parallel runs and other tests out of this folder.
        folder_ = fs::temp_directory_path() /
                  ("mirl-launch-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // record_ must be set before writeStandIn(), which writes its path into the script.
        record_ = folder_ / "record";
        application_ = writeStandIn(folder_ / "MirlPlay", "");
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path writeStandIn(const fs::path& path, const std::string& beforeRecording) {
        // The temporary stream closes at the end of this statement; a script still open for
        // writing could not be executed. Started with "a" and "b", the script records "a|b|new=".
        std::ofstream(path) << "#!/bin/sh\n"
                            << beforeRecording
                            << "for a in \"$@\"; do printf '%s|' \"$a\"; done >> '"
                            << record_.string() << "'\necho \"new=$MIRL_NEW_INSTANCE\" >> '"
                            << record_.string() << "'\n";
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }

    // The application starts on its own; a loaded machine may take seconds.
    std::string waitForRecord(std::size_t lines = 1) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(record_);
            std::stringstream text;
            text << in.rdbuf();
            const std::string content = text.str();
            // The newline comes last, from the echo, so counting newlines never takes a
            // half-written line for a whole one.
            if (static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n')) >= lines)
                return content;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // On timeout the empty text makes the caller's comparison fail.
        return {};
    }

    fs::path folder_;
    fs::path record_;
    fs::path application_;
};

TEST_F(ApplicationLauncherTest, StartsTheNamedApplicationWithTheTargets) {
    EXPECT_EQ(openApplication({"-a", application_.string(), "/tmp/a b.mp4", "https://x/y"}), 0);
    EXPECT_EQ(waitForRecord(), "/tmp/a b.mp4|https://x/y|new=\n");
}

TEST_F(ApplicationLauncherTest, NewInstanceIsAskedThroughTheEnvironment) {
    EXPECT_EQ(openApplication({"-W", "-n", "-a", application_.string(), "one"}), 0);
    // With -W the application has already exited: the record is complete.
    std::ifstream in(record_);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "one|new=1");
}

TEST_F(ApplicationLauncherTest, WaitReturnsOnlyAfterTheApplicationExited) {
    // The sleep comes before the recording, so the record exists only if the call really waited.
    const fs::path slow = writeStandIn(folder_ / "slow", "sleep 0.3\n");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(openApplication({"-W", "-a", slow.string()}), 0);
    EXPECT_TRUE(fs::exists(record_));
    // The bound is a little under the 0.3 s sleep to leave room for timer differences.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
}

TEST_F(ApplicationLauncherTest, IdentifierFindsTheInstalledApplication) {
    const char* savedHome = std::getenv("HOME");
    const std::string home = savedHome ? savedHome : "";
    fs::create_directories(folder_ / "home/.local/bin");
    // HOME's .local/bin is the first installed folder searched, after the folder of the test
    // binary itself.
    writeStandIn(folder_ / "home/.local/bin/MirlPlay", "");
    ::setenv("HOME", (folder_ / "home").c_str(), 1);
    // With -W the script has ended before HOME is put back.
    const int status = openApplication({"-W", "-b", "com.quorvant.mirl", "t"});
    ::setenv("HOME", home.c_str(), 1);
    if (fs::exists("/usr/local/bin/MirlPlay") || fs::exists("/usr/bin/MirlPlay"))
        GTEST_SKIP() << "an installed MirlPlay would be found first";
    EXPECT_EQ(status, 0);
    EXPECT_EQ(waitForRecord(), "t|new=\n");
}

TEST_F(ApplicationLauncherTest, RefusalsCarryDistinctStatuses) {
    // The first three lists fail in parsing: no application named, -a without its value, and both
    // -a and -b at once.
    EXPECT_EQ(openApplication({"-W"}), 2);
    EXPECT_EQ(openApplication({"-a"}), 2);
    EXPECT_EQ(openApplication({"-a", application_.string(), "-b", "com.quorvant.mirl"}), 2);
    EXPECT_EQ(openApplication({"-a", (folder_ / "missing").string()}), 127);
    EXPECT_EQ(openApplication({"-b", "org.example.other"}), 127);
    // The file is created without execute permission, so it exists but cannot be run: 126 rather
    // than 127.
    std::ofstream(folder_ / "plain") << "not executable";
    EXPECT_EQ(openApplication({"-a", (folder_ / "plain").string()}), 126);
    EXPECT_FALSE(fs::exists(record_));
}

TEST_F(ApplicationLauncherTest, ExecutablePathIsResolved) {
    const auto self = currentExecutablePath();
    ASSERT_TRUE(self.has_value());
    EXPECT_TRUE(self->is_absolute());
    // The name is that of the test binary, since the path is the running program's own.
    EXPECT_EQ(self->filename(), "mirl_platform_launch_test");
}

}  // namespace
}  // namespace mirl::platform::launch

#pragma once

// A fresh profile for a test that runs the application's session: every
// folder the application keeps state in lies in a scratch folder of the
// test's own, so nothing of the user's is touched, and the clips the test
// plays are made there at test time. Main thread.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "foundation/utility_directories.h"

namespace mirl::testing {

class ScratchProfile {
  public:
    // The folder is named after `prefix`, the process and the running case.
    explicit ScratchProfile(const std::string& prefix)
        : folder_(std::filesystem::temp_directory_path() /
                  (prefix + "-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
            ::setenv(name, (folder_ / name).c_str(), 1);
        }
    }

    // Thumbnail and history writes may still be finishing in the
    // background; they end shortly.
    ~ScratchProfile() {
        std::error_code error;
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::filesystem::remove_all(folder_, error);
            if (!error) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    ScratchProfile(const ScratchProfile&) = delete;
    ScratchProfile& operator=(const ScratchProfile&) = delete;

    const std::filesystem::path& folder() const { return folder_; }

    // The folders resolve once per process, under the first case's scratch
    // folder: each case starts with an empty resume folder of its own.
    static void emptyResumeFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(Utility::watchLaterURL(), ignored);
        Utility::createDirIfNotExist(Utility::watchLaterURL());
    }

    // A clip of test picture and a 440 Hz tone, H.264 and AAC.
    std::filesystem::path makeClip(const std::string& name, int seconds,
                                   const std::string& size = "160x120") const {
        const std::filesystem::path clip = folder_ / name;
        const std::string command =
            "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
            "testsrc2=size=" +
            size + ":rate=25:duration=" + std::to_string(seconds) +
            " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" +
            std::to_string(seconds) +
            " -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -ac 2 -shortest '" +
            clip.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return clip;
    }

  private:
    std::filesystem::path folder_;
};

}  // namespace mirl::testing

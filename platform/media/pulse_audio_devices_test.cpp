// Device listing and device choice against a private sound server with two
// null sinks, started for each case.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "platform/media/audio_devices.h"
#include "platform/media/player.h"
#include "platform/media/testing/test_media.h"
#include "platform/media/testing/wait_until.h"

extern char** environ;

namespace mirl::platform::media {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using testing::waitUntil;

std::string output(const std::string& command) {
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

class SoundServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* binary = "/usr/bin/pulseaudio";
        if (::access(binary, X_OK) != 0) GTEST_SKIP() << "pulseaudio is not installed";
        char pattern[] = "/tmp/mirl-sound-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        const std::string socket = folder + "/native";
        const char* saved = std::getenv("PULSE_SERVER");
        savedServer = saved ? std::optional<std::string>(saved) : std::nullopt;
        ::setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);

        std::vector<std::string> args{
            binary,
            "-n",
            "--daemonize=no",
            "--exit-idle-time=-1",
            "--disable-shm=yes",
            "--log-target=stderr",
            "--log-level=error",
            "--load=module-native-protocol-unix socket=" + socket + " auth-anonymous=1",
            "--load=module-null-sink sink_name=first sink_properties=device.description=First",
            "--load=module-null-sink sink_name=second sink_properties=device.description=Second"};
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment{"HOME=" + folder, "XDG_RUNTIME_DIR=" + folder,
                                             "PULSE_RUNTIME_PATH=" + folder + "/runtime",
                                             "PATH=/usr/bin:/bin"};
        std::vector<char*> envp;
        for (auto& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        ASSERT_EQ(::posix_spawn(&server, binary, nullptr, nullptr, argv.data(), envp.data()), 0);
        ASSERT_TRUE(waitUntil([] { return !audioOutputDevices().empty(); }))
            << "the sound server did not start";
    }
    void TearDown() override {
        if (server > 0) {
            ::kill(server, SIGTERM);
            ::waitpid(server, nullptr, 0);
        }
        if (savedServer) {
            ::setenv("PULSE_SERVER", savedServer->c_str(), 1);
        } else {
            ::unsetenv("PULSE_SERVER");
        }
        if (!folder.empty()) fs::remove_all(folder);
    }

    // Sink name -> the number of our playback streams on it.
    std::map<std::string, int> streamsBySink() const {
        std::map<std::string, std::string> names;
        std::istringstream sinks(output("pactl list short sinks 2>/dev/null"));
        for (std::string index, name, rest; sinks >> index >> name && std::getline(sinks, rest);)
            names[index] = name;
        std::map<std::string, int> streams;
        std::istringstream inputs(output("pactl list short sink-inputs 2>/dev/null"));
        for (std::string index, sink, rest; inputs >> index >> sink && std::getline(inputs, rest);)
            ++streams[names[sink]];
        return streams;
    }
    bool playsOnlyOn(const std::string& sink) const {
        return waitUntil([&] { return streamsBySink() == std::map<std::string, int>{{sink, 1}}; });
    }

    std::string folder;
    std::optional<std::string> savedServer;
    pid_t server = 0;
};

TEST_F(SoundServerTest, TheServersDevicesAreListedInItsOrder) {
    EXPECT_EQ(audioOutputDevices(),
              (std::vector<AudioDevice>{{"first", "First"}, {"second", "Second"}}));
}

TEST_F(SoundServerTest, AudioPlaysOnTheChosenDeviceAndFollowsTheChoice) {
    output("pactl set-default-sink second");
    Player player(PlayerAudio::automatic);
    player.setAudioOutputDevice("first");
    auto item = PlayerItem::make(Asset::make(testing::testMediaPath("long.mp4")));
    player.replaceCurrentItem(item);
    player.play();
    ASSERT_TRUE(waitUntil([&] { return player.currentTime().seconds() > 0.2; }));
    EXPECT_EQ(player.statistics().audioOutput, "pulse");
    EXPECT_TRUE(playsOnlyOn("first"));

    // A device that went away: the default one plays rather than nothing.
    player.setAudioOutputDevice("unplugged");
    EXPECT_TRUE(playsOnlyOn("second"));
    const double before = player.currentTime().seconds();
    EXPECT_TRUE(waitUntil([&] { return player.currentTime().seconds() > before + 0.2; }));
    player.replaceCurrentItem(nullptr);
}

}  // namespace
}  // namespace mirl::platform::media

/*
 * Runs a PulseAudio daemon as a child process in a temporary folder and points this process at it
 * through PULSE_SERVER. start() sets this up and waits for the devices to appear; the destructor
 * undoes it. The queries run pactl, which inherits the changed variable and so talks to the same
 * daemon.
 */
#include "platform/media/testing/sound_server.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "platform/media/audio_devices.h"
#include "platform/media/testing/wait_until.h"

namespace mirl::platform::media::testing {

namespace {

constexpr const char* kBinary = "/usr/bin/pulseaudio";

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

// The result points into the given strings, so they must outlive it and stay unchanged. The
// closing null is what posix_spawn() needs to find the end of the list.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> result;
    for (auto& text : texts) result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

}  // namespace

bool SoundServer::isInstalled() { return ::access(kBinary, X_OK) == 0; }

bool SoundServer::start() {
    char pattern[] = "/tmp/mirl-sound-XXXXXX";
    // mkdtemp() writes the final name into pattern, which is why it is a writable array. On
    // failure the environment is still untouched.
    if (!::mkdtemp(pattern)) return false;
    folder_ = pattern;
    const std::string socket = folder_ + "/native";
    // An optional tells a variable that was unset from one that was set but empty, so the
    // destructor can restore either case.
    if (const char* saved = std::getenv("PULSE_SERVER")) savedServer_ = saved;
    ::setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
    replacedServer_ = true;

    std::vector<std::string> args{
        kBinary,
        "-n",
        "--daemonize=no",
        "--exit-idle-time=-1",
        "--disable-shm=yes",
        "--log-target=stderr",
        "--log-level=error",
        "--load=module-native-protocol-unix socket=" + socket + " auth-anonymous=1",
        "--load=module-null-sink sink_name=first sink_properties=device.description=First",
        "--load=module-null-sink sink_name=second sink_properties=device.description=Second"};
    // Its own home and runtime folders: nothing of the user's server is
    // touched.
    std::vector<std::string> environment{"HOME=" + folder_, "XDG_RUNTIME_DIR=" + folder_,
                                         "PULSE_RUNTIME_PATH=" + folder_ + "/runtime",
                                         "PATH=/usr/bin:/bin"};
    auto argv = pointers(args);
    auto envp = pointers(environment);
    // The daemon gets only the environment built above, without the PULSE_SERVER set for this
    // process.
    if (::posix_spawn(&pid_, kBinary, nullptr, nullptr, argv.data(), envp.data()) != 0) {
        // Zero keeps the destructor from signalling a process that was never started.
        pid_ = 0;
        return false;
    }
    // On a timeout the daemon may still be running; pid_ stays set, so the destructor ends it.
    return waitUntil([] { return !audioOutputDevices().empty(); });
}

SoundServer::~SoundServer() {
    // The daemon is ended and reaped before its folder is removed, so it cannot write there any
    // more.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    if (replacedServer_) {
        if (savedServer_) {
            ::setenv("PULSE_SERVER", savedServer_->c_str(), 1);
        } else {
            ::unsetenv("PULSE_SERVER");
        }
    }
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
}

std::map<std::string, int> SoundServer::streamsBySink() const {
    // pactl lists a stream with the index of its sink, not the name, so the first listing is used
    // to translate. With a sink row "1 second ..." and a stream row "7 1 ...", the result is
    // {"second": 1}. getline() swallows the rest of each row.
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

bool SoundServer::playsOnlyOn(const std::string& sink) const {
    // A new stream on a null sink can stall for two seconds at its start.
    return waitUntil(
        [&] {
            // The whole map is compared, so a second stream on this sink or one on another sink
            // keeps the wait going.
            return streamsBySink() == std::map<std::string, int>{{sink, 1}};
        },
        std::chrono::seconds(10));
}

void SoundServer::setDefaultSink(const std::string& sink) const {
    // output() reads to the end and pclose() waits for the command, so pactl has finished when
    // this returns.
    output("pactl set-default-sink " + sink + " 2>/dev/null");
}

}  // namespace mirl::platform::media::testing

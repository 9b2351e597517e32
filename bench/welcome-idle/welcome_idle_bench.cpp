// The welcome window left open: MirlPlay launched without a file, from a
// profile past the privacy onboarding and from a fresh one (the onboarding
// sheet over the window), its CPU read from /proc over a stretch of idle
// time once it has settled. The reference, in the same run, is the same
// window with its animations switched off, which draws nothing while idle.
// Needs a display (DISPLAY, for example Xvfb with a window manager).
//   mirl_bench_welcome_idle [--seconds S] [--mirlplay PATH]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bench_profile.h"
#include "bench/support/process_cpu_seconds.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using mirl::bench::cpuSecondsOf;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Long enough for the window to be shown and its first paints done.
constexpr auto kSettle = 5s;

// A profile of its own, with a private runtime folder, so that the launch
// neither hands over to a MirlPlay already running nor touches the user's.
std::vector<std::string> makeProfile(const fs::path& profile, bool onboarded, bool still) {
    fs::remove_all(profile);
    fs::create_directories(profile / "runtime");
    ::chmod((profile / "runtime").c_str(), 0700);
    if (onboarded) mirl::bench::markOnboarded(profile);
    if (still) {
        fs::create_directories(profile / "config" / "com.quorvant.mirl");
        std::ofstream(profile / "config" / "com.quorvant.mirl" / "preferences.json")
            << R"({"format":"com.quorvant.mirl.defaults","version":1,"values":{)"
            << R"("disableAnimations":{"bool":true}}})"
            << "\n";
    }
    auto environment = mirl::bench::profileEnvironment(profile);
    environment.push_back("QT_QPA_PLATFORM=xcb");
    environment.push_back("XDG_RUNTIME_DIR=" + (profile / "runtime").string());
    return environment;
}

pid_t spawn(const std::string& app, const std::vector<std::string>& environment) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry) {
        const std::string line = *entry;
        if (line.rfind("MIRL_NEW_INSTANCE=", 0) != 0) env.push_back(line);
    }
    env.insert(env.end(), environment.begin(), environment.end());
    std::vector<char*> argv{const_cast<char*>(app.c_str()), nullptr};
    std::vector<char*> envp;
    for (const auto& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawn(&pid, app.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
        std::fprintf(stderr, "cannot start %s\n", app.c_str());
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// CPU seconds per second of the idle window, or a negative number when
// MirlPlay ended before the measurement did.
double idleCost(const std::string& app, const fs::path& profile, bool onboarded, bool still,
                double seconds) {
    const pid_t pid = spawn(app, makeProfile(profile, onboarded, still));
    std::this_thread::sleep_for(kSettle);
    const double before = cpuSecondsOf(pid);
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double after = cpuSecondsOf(pid);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const bool alive = ::waitpid(pid, nullptr, WNOHANG) == 0;
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    fs::remove_all(profile);
    return alive ? (after - before) / elapsed : -1;
}

std::string loadAverage() {
    std::ifstream load("/proc/loadavg");
    std::string one, five, fifteen;
    load >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 20;
    std::string app = (fs::path(argv[0]).parent_path() / "MirlPlay").string();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc) {
            seconds = std::max(1.0, std::atof(argv[++i]));
        } else if (arg == "--mirlplay" && i + 1 < argc) {
            app = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: mirl_bench_welcome_idle [--seconds S] [--mirlplay PATH]\n");
            return 2;
        }
    }
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "needs a display: run it under Xvfb with a window manager\n");
        return 2;
    }
    const fs::path profile =
        fs::temp_directory_path() / ("mirl-bench-welcome-idle-" + std::to_string(::getpid()));
    std::printf("machine: %u threads, load average before the runs %s\n",
                std::thread::hardware_concurrency(), loadAverage().c_str());
    std::printf("welcome window idle for %.0f s after %lld s to settle:\n", seconds,
                static_cast<long long>(kSettle.count()));
    for (const bool onboarded : {true, false}) {
        const double animated = idleCost(app, profile, onboarded, false, seconds);
        const double still = idleCost(app, profile, onboarded, true, seconds);
        const char* label = onboarded ? "onboarded profile" : "fresh profile    ";
        if (animated < 0 || still < 0) {
            std::printf("  %s  MirlPlay quit before the measurement ended\n", label);
            continue;
        }
        std::printf("  %s  animated %.3f CPU-s/s   still %.3f CPU-s/s   difference %.3f\n", label,
                    animated, still, animated - still);
        std::fflush(stdout);
    }
    std::printf("load average after the runs %s\n", loadAverage().c_str());
    return 0;
}

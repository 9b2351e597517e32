// Start-up to an idle window: MirlPlay launched without a file, from a
// profile past the privacy onboarding (so its first window is the welcome
// window), against `mpv --idle --force-window` in the same run, each timed
// from its start to the X server's report that its first top-level window
// was mapped. Runs alternate (ours, mpv, ours, …); prints the medians and
// the ratio (lower is better) with its target, <= 1.0x.
// Needs a display of its own with a window manager (Xvfb and openbox).
// mpv picks its video output as it would for a user; --mpv-vo names one
// (x11 starts faster than a GL output on a display without a GPU).
//   mirl_bench_launch_window [--runs N] [--mirlplay PATH] [--mpv-vo VO]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/bench_profile.h"
#include "bench/support/whole_process.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The X connection that watches the root window for windows being mapped.
class MapWatcher {
  public:
    MapWatcher() {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_)) {
            std::fprintf(stderr, "cannot connect to the display\n");
            std::exit(2);
        }
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
    }
    ~MapWatcher() { xcb_disconnect(connection_); }

    void drain() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) std::free(event);
    }

    // Waits for a managed top-level window (not a menu or tooltip) to be
    // mapped; false when `pid` ended first or the bound passed.
    bool waitForMap(pid_t pid, std::chrono::seconds bound) {
        const auto deadline = Clock::now() + bound;
        const int fd = xcb_get_file_descriptor(connection_);
        while (Clock::now() < deadline) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const bool mapped =
                    (event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                    !reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect;
                std::free(event);
                if (mapped) return true;
            }
            if (::waitpid(pid, nullptr, WNOHANG) == pid) return false;
            fd_set read;
            FD_ZERO(&read);
            FD_SET(fd, &read);
            timeval wait{0, 2000};
            ::select(fd + 1, &read, nullptr, nullptr, &wait);
        }
        return false;
    }

  private:
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
};

pid_t spawn(const std::vector<std::string>& command, const std::vector<std::string>& extraEnv) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry) {
        const std::string line = *entry;
        if (line.rfind("MIRL_NEW_INSTANCE=", 0) != 0) env.push_back(line);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> argv;
    for (const auto& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Milliseconds from the start to the first window mapped; negative when
// none was.
double timeToWindow(MapWatcher& watcher, const std::vector<std::string>& command,
                    const std::vector<std::string>& env) {
    watcher.drain();
    const auto start = Clock::now();
    const pid_t pid = spawn(command, env);
    const bool mapped = watcher.waitForMap(pid, std::chrono::seconds(20));
    const double elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    // Its windows gone before the next launch starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return mapped ? elapsed : -1;
}

// An onboarded profile with a private runtime folder, so that the launch
// neither hands over to a MirlPlay already running nor touches the user's.
std::vector<std::string> ourProfile(const fs::path& profile) {
    fs::remove_all(profile);
    fs::create_directories(profile / "runtime");
    ::chmod((profile / "runtime").c_str(), 0700);
    mirl::bench::markOnboarded(profile);
    auto environment = mirl::bench::profileEnvironment(profile);
    environment.push_back("QT_QPA_PLATFORM=xcb");
    environment.push_back("XDG_RUNTIME_DIR=" + (profile / "runtime").string());
    return environment;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 9;
    std::string app = (fs::path(argv[0]).parent_path() / "MirlPlay").string();
    std::string vo;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--mirlplay" && i + 1 < argc) {
            app = argv[++i];
        } else if (arg == "--mpv-vo" && i + 1 < argc) {
            vo = argv[++i];
        } else {
            std::fprintf(stderr,
                         "usage: mirl_bench_launch_window [--runs N] [--mirlplay PATH] "
                         "[--mpv-vo VO]\n");
            return 2;
        }
    }
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "needs a display: run it under Xvfb with a window manager\n");
        return 2;
    }
    const fs::path profile =
        fs::temp_directory_path() / ("mirl-bench-launch-window-" + std::to_string(::getpid()));
    const auto env = ourProfile(profile);
    const std::vector<std::string> ours = {app};
    std::vector<std::string> reference = {"mpv", "--no-config", "--idle=yes", "--force-window=yes",
                                          "--ao=null"};
    if (!vo.empty()) reference.push_back("--vo=" + vo);
    MapWatcher watcher;
    // One of each first: both start from libraries already in the page cache.
    timeToWindow(watcher, ours, env);
    timeToWindow(watcher, reference, {});
    std::printf("start-up to an idle window, medians of %d runs in turn (load %s)\n", runs,
                mirl::bench::loadAverage().c_str());
    std::vector<double> mine, theirs;
    for (int run = 0; run < runs; ++run) {
        const double a = timeToWindow(watcher, ours, env);
        const double b = timeToWindow(watcher, reference, {});
        if (a < 0 || b < 0) {
            std::printf("%s showed no window\n", a < 0 ? "MirlPlay" : "mpv");
            fs::remove_all(profile);
            return 1;
        }
        mine.push_back(a);
        theirs.push_back(b);
    }
    fs::remove_all(profile);
    using mirl::bench::median;
    const double ratio = median(mine) / median(theirs);
    std::printf(
        "welcome window: MirlPlay %7.1f ms   mpv --idle --force-window%s %7.1f ms   ratio "
        "%.2f  %s\n",
        median(mine), vo.empty() ? "" : (" --vo=" + vo).c_str(), median(theirs), ratio,
        ratio <= 1.0 ? "(target <= 1.00 met)" : "(target <= 1.00 MISSED)");
    std::printf("load after: %s\n", mirl::bench::loadAverage().c_str());
    return 0;
}

// The application shell against its targets, each line printing ours, the
// target or reference and the ratio:
//   - key equivalents rebuilt from a 1,000-binding file (the table match and
//     the menu's shortcuts): at most 10 ms;
//   - a refresh of the Subtitles track menu with 200 tracks: at most 16 ms;
//   and with a display (DISPLAY, for example Xvfb with a window manager):
//   - launch to the first shown frame of a command-line file against
//     `ffplay -autoexit` of the same file (its window shown), after taking
//     off the shell's fixed 0.1 s welcome and 0.2 s batch timers, which a
//     command-line launch does not wait for: at most 1.3 times;
//   - a file handed to the running instance until its "loadfile" command:
//     at most 100 ms;
//   - SIGTERM with four players playing until the process is gone: at most
//     0.5 s;
//   and without a display too (offscreen, where the question is printed):
//   - a launch on a folder of 20,000 entries (10,000 clips, as many
//     subtitles) until it asks whether to open them all, against the same
//     launch on a folder of six clips, the fewest that are asked about:
//     at most 1 s.
//   mirl_bench_shell [--mirlplay PATH]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QMenu>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app_player_shell.h"
#include "app/menu_controller.h"
#include "app/single_instance.h"
#include "bench/support/bench_profile.h"
#include "platform/defaults/user_defaults.h"
#include "player/player_core.h"
#include "preferences/preference.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A negative time is a measurement that never finished.
void report(const char* what, double ours, double target, const char* unit) {
    const char* verdict = ours < 0 || target < 0 ? "FAILED" : ours <= target ? "ok" : "OVER";
    std::printf("%-58s %9.2f %s  target %7.2f %s  ratio %.2f %s\n", what, ours, unit, target, unit,
                ours / target, verdict);
}

template <typename F>
double bestOf(int runs, F&& body) {
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        body();
        best = std::min(best, millisecondsSince(start));
    }
    return best;
}

std::vector<mirl::KeyMapping> thousandBindings() {
    std::vector<mirl::KeyMapping> bindings;
    const char* actions[] = {
        "seek 5",        "seek -5",           "add volume 2", "multiply speed 1.5",
        "cycle pause",   "add sub-delay 0.1", "frame-step",   "cycle mute",
        "set speed 1.0", "video-panel"};
    for (int i = 0; i < 1000; ++i) {
        const std::string key = (i % 3 == 0   ? "Ctrl+"
                                 : i % 3 == 1 ? "Alt+"
                                              : "") +
                                std::string(1, static_cast<char>('a' + i % 26));
        bindings.emplace_back(key, actions[i % 10], i % 10 == 9, std::nullopt);
    }
    return bindings;
}

void benchMenus() {
    auto store = std::make_shared<mirl::platform::defaults::UserDefaults>(std::nullopt);
    mirl::platform::defaults::UserDefaults::replaceStandardForTesting(store);
    mirl::Preference::registerDefaults();
    auto shell =
        std::make_shared<mirl::AppPlayerShell>(mirl::AppPlayerShell::Options{true, nullptr});
    mirl::PlayerCore::setShell(shell);
    mirl::PlayerCore& player = mirl::PlayerCore::firstPlayer();
    mirl::MenuController::Application application;
    application.keyPlayer = [&player] { return &player; };
    mirl::MenuController menus(std::move(application));
    menus.bindMenuItems();

    const auto bindings = thousandBindings();
    report("key equivalents from 1,000 bindings",
           bestOf(20, [&] { menus.updateKeyEquivalentsFrom(bindings); }), 10, "ms");

    std::vector<mirl::PlaybackTrack> tracks;
    for (int i = 1; i <= 200; ++i) {
        mirl::PlaybackTrack::Fields fields;
        fields.id = i;
        fields.type = mirl::PlaybackTrack::TrackType::sub;
        fields.title = "Subtitle track " + std::to_string(i);
        fields.lang = "en";
        tracks.emplace_back(fields);
    }
    player.info().subTracks.set(tracks);
    QMenu* subTracks = menus.menu("subTrackMenu");
    report("menu refresh with 200 subtitle tracks",
           bestOf(20, [&] { menus.menuWillOpen(subTracks); }), 16, "ms");
    mirl::PlayerCore::destroyPlayers();
}

// Runs a program with the environment and arguments; its pid.
pid_t spawn(const std::vector<std::string>& command, const std::vector<std::string>& environment,
            const fs::path& output) {
    std::vector<char*> argv;
    for (const auto& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    // The given variables replace inherited ones of the same name.
    for (char** variable = environ; *variable; ++variable) {
        const std::string text = *variable;
        const std::string name = text.substr(0, text.find('=') + 1);
        bool replaced = false;
        for (const auto& given : environment) replaced = replaced || given.starts_with(name);
        if (!replaced) variables.push_back(text);
    }
    variables.insert(variables.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

bool windowShown(const std::string& name) {
    const std::string command =
        "xdotool search --onlyvisible --name '" + name + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

double untilShown(const std::string& name, Clock::time_point start) {
    while (!windowShown(name)) {
        if (millisecondsSince(start) > 60000) return -1;
        std::this_thread::sleep_for(5ms);
    }
    return millisecondsSince(start);
}

bool fileHolds(const fs::path& file, const std::string& text) {
    std::ifstream stream(file);
    std::stringstream content;
    content << stream.rdbuf();
    return content.str().find(text) != std::string::npos;
}

int countIn(const fs::path& file, const std::string& text) {
    std::ifstream stream(file);
    std::string line;
    int count = 0;
    while (std::getline(stream, line)) count += line.find(text) != std::string::npos;
    return count;
}

void stop(pid_t pid) {
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

// From the launch on the folder until MirlPlay prints its question, offscreen.
double untilAsked(const std::string& mirlplay, const fs::path& folder, const fs::path& profile) {
    std::vector<std::string> environment = mirl::bench::profileEnvironment(profile);
    environment.push_back("QT_QPA_PLATFORM=offscreen");
    environment.push_back("XDG_RUNTIME_DIR=" + (profile / "runtime").string());
    const fs::path output = profile / "folder.log";
    const auto start = Clock::now();
    const pid_t pid = spawn({mirlplay, folder.string()}, environment, output);
    double asked = -1;
    while (millisecondsSince(start) < 60000) {
        if (fileHolds(output, "files in separate windows?")) {
            asked = millisecondsSince(start);
            break;
        }
        std::this_thread::sleep_for(1ms);
    }
    stop(pid);
    return asked;
}

void benchBigFolder(const std::string& mirlplay) {
    const fs::path work = "/dev/shm/mirl-bench-folder";
    const fs::path clip = work / "clip.mp4";
    fs::create_directories(work);
    if (!fs::exists(clip)) {
        const std::string command =
            "ffmpeg -nostdin -loglevel error -y -f lavfi -i "
            "testsrc2=size=64x48:rate=10:duration=1 -c:v libx264 -preset ultrafast "
            "-pix_fmt yuv420p '" +
            clip.string() + "'";
        if (std::system(command.c_str()) != 0) return;
    }
    // Names for one clip and one subtitle file: the listing reads names,
    // not contents.
    const auto makeFolder = [&](const fs::path& folder, int clips, bool subtitles) {
        if (fs::exists(folder)) return;
        fs::create_directories(folder);
        std::ofstream(work / "clip.srt") << "1\n00:00:00,000 --> 00:00:01,000\nHi\n";
        for (int i = 0; i < clips; ++i) {
            const std::string name = "episode " + std::to_string(i);
            fs::create_hard_link(clip, folder / (name + ".mp4"));
            if (subtitles) fs::create_hard_link(work / "clip.srt", folder / (name + ".srt"));
        }
    };
    const fs::path big = work / "20000 entries";
    const fs::path few = work / "6 clips";
    makeFolder(big, 10000, true);
    makeFolder(few, 6, false);
    const fs::path profile = work / "profile";
    fs::remove_all(profile);
    fs::create_directories(profile / "runtime");
    fs::permissions(profile / "runtime", fs::perms::owner_all);
    mirl::bench::markOnboarded(profile);
    // Alternating, so a drift of the machine's speed touches both alike.
    std::vector<double> bigTimes, fewTimes;
    for (int run = 0; run < 5; ++run) {
        fewTimes.push_back(untilAsked(mirlplay, few, profile));
        bigTimes.push_back(untilAsked(mirlplay, big, profile));
    }
    std::sort(bigTimes.begin(), bigTimes.end());
    std::sort(fewTimes.begin(), fewTimes.end());
    const double bigMedian = bigTimes[2], fewMedian = fewTimes[2];
    std::printf(
        "launch until asked, medians of 5: 20,000 entries %.0f ms, 6 clips %.0f ms, "
        "ratio %.2f\n",
        bigMedian, fewMedian, bigMedian / fewMedian);
    report("launch on 20,000 entries until asked", bigMedian, 1000, "ms");
}

void benchOnDisplay(const std::string& mirlplay) {
    const fs::path work = "/dev/shm/mirl-bench-shell";
    fs::create_directories(work);
    for (int i = 0; i < 5; ++i) {
        const fs::path clip = work / ("clip" + std::to_string(i) + ".mp4");
        if (fs::exists(clip)) continue;
        const std::string command =
            "ffmpeg -nostdin -loglevel error -y -f lavfi -i "
            "testsrc2=size=640x360:rate=25:duration=60 "
            "-c:v libx264 -preset veryfast -pix_fmt yuv420p '" +
            clip.string() + "'";
        if (std::system(command.c_str()) != 0) return;
    }
    const fs::path profile = work / "profile";
    fs::remove_all(profile);
    fs::create_directories(profile / "config/com.quorvant.mirl");
    fs::create_directories(profile / "runtime");
    fs::permissions(profile / "runtime", fs::perms::owner_all);
    mirl::bench::markOnboarded(profile);
    std::ofstream(profile / "config/com.quorvant.mirl/preferences.json")
        << R"({"format":"com.quorvant.mirl.defaults","version":1,"values":{"enableAdvancedSettings":{"bool":true},"enableLogging":{"bool":true},"logLevel":{"int":0}}})";
    std::vector<std::string> environment = mirl::bench::profileEnvironment(profile);
    environment.push_back("QT_QPA_PLATFORM=xcb");
    environment.push_back("XDG_RUNTIME_DIR=" + (profile / "runtime").string());
    const fs::path log = work / "app.log";

    // Launch: ffplay first, then ours, best of three each.
    double ffplay = 1e18, ours = 1e18;
    for (int run = 0; run < 3; ++run) {
        auto start = Clock::now();
        pid_t pid = spawn({"ffplay", "-autoexit", "-an", "-window_title", "ffplay-bench",
                           (work / "clip0.mp4").string()},
                          {}, work / "ffplay.log");
        ffplay = std::min(ffplay, untilShown("ffplay-bench", start));
        stop(pid);
        start = Clock::now();
        pid = spawn({mirlplay, (work / "clip0.mp4").string()}, environment, log);
        ours = std::min(ours, untilShown("clip0\\.mp4", start));
        stop(pid);
    }
    report("launch to the first frame (ours / ffplay)", ours, ffplay * 1.3, "ms");

    // A forwarded open, until the instance runs its "loadfile".
    const pid_t instance = spawn({mirlplay, (work / "clip0.mp4").string()}, environment, log);
    untilShown("clip0\\.mp4", Clock::now());
    double forwarded = 1e18;
    for (int i = 1; i <= 3; ++i) {
        const int before = countIn(log, "Run command: loadfile");
        const auto start = Clock::now();
        ::setenv("XDG_RUNTIME_DIR", (profile / "runtime").c_str(), 1);
        if (!mirl::SingleInstance::forward({work.string(), {"clip" + std::to_string(i) + ".mp4"}}))
            break;
        while (countIn(log, "Run command: loadfile") <= before && millisecondsSince(start) < 10000)
            std::this_thread::sleep_for(1ms);
        forwarded = std::min(forwarded, millisecondsSince(start));
    }
    // Includes the 0.2 s batch timer that gathers a desktop's open
    // requests into one; the target is for what follows it.
    report("forwarded open to \"loadfile\" (after the 200 ms batch)", forwarded - 200, 100, "ms");

    // Four players playing, then SIGTERM.
    while (countIn(log, "State changed from loaded to playing") < 4 &&
           fileHolds(log, "App should terminate") == false) {
        std::this_thread::sleep_for(20ms);
        static const auto started = Clock::now();
        if (millisecondsSince(started) > 30000) break;
    }
    const auto start = Clock::now();
    stop(instance);
    report("quit with 4 players playing", millisecondsSince(start), 500, "ms");
}

}  // namespace

int main(int argc, char* argv[]) {
    std::string mirlplay = (fs::path(argv[0]).parent_path() / "MirlPlay").string();
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--mirlplay") mirlplay = argv[i + 1];
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const bool display = std::getenv("DISPLAY") != nullptr;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    benchMenus();
    benchBigFolder(mirlplay);
    if (!display) {
        std::printf("No DISPLAY: launch, forwarded open and quit are not measured.\n");
        return 0;
    }
    benchOnDisplay(mirlplay);
    return 0;
}

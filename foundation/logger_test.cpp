#include "foundation/logger.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/log_file_sink.h"
#include "platform/defaults/user_defaults.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;
using Level = Logger::Level;
using Clock = std::chrono::system_clock;

fs::path makeTemporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "mirl-logger-XXXXXX").string();
    EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
    return pattern;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// 09:05:03.042 UTC on 2024-03-01.
Clock::time_point fixedTime() {
    std::tm parts{};
    parts.tm_year = 124;
    parts.tm_mon = 2;
    parts.tm_mday = 1;
    parts.tm_hour = 9;
    parts.tm_min = 5;
    parts.tm_sec = 3;
    return Clock::from_time_t(timegm(&parts)) + std::chrono::milliseconds(42);
}

class LoggerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        logs_ = makeTemporaryFolder() / "Logs";
    }
    void TearDown() override {
        Logger::resetForTesting();
        std::error_code ignored;
        fs::remove_all(logs_.parent_path(), ignored);
    }

    void enable(Level level) {
        Logger::TestConfiguration configuration;
        configuration.level = level;
        // Standard output has no lock of its own: lines may come from many
        // threads at once.
        configuration.standardOutput = [this](std::string_view text) {
            std::lock_guard guard(outputMutex_);
            output_.emplace_back(text);
        };
        configuration.logsFolder = logs_;
        configuration.clock = fixedTime;
        Logger::configureForTesting(std::move(configuration));
    }

    void disable() {
        Logger::TestConfiguration configuration;
        configuration.enabled = false;
        configuration.standardOutput = [this](std::string_view text) {
            output_.emplace_back(text);
        };
        configuration.logsFolder = logs_;
        Logger::configureForTesting(std::move(configuration));
    }

    fs::path logs_;
    std::mutex outputMutex_;
    std::vector<std::string> output_;
};

TEST_F(LoggerTest, LineHasTimestampSubsystemLevelLetterAndMessage) {
    Logger::Subsystem player1("player1", {"play.circle"});
    EXPECT_EQ(Logger::formatMessage("x", Level::debug, player1, true, fixedTime()),
              "09:05:03.042 [player1][d] x\n");
    EXPECT_EQ(Logger::formatMessage("a\nb", Level::error, Logger::Subsystem::general(), false,
                                    fixedTime()),
              "09:05:03.042 [mirl][e] a\nb");
}

// A test's sink gets lines from any thread that logs: one at a time, and
// none once the test has put the sink away and reads what it collected.
TEST_F(LoggerTest, ATestSinkSeesOneLineAtATimeAndNoneAfterTheReset) {
    std::atomic<int> inside{0}, overlaps{0}, calls{0};
    std::promise<void> firstLineEntered, releaseFirstLine;
    std::shared_future<void> released = releaseFirstLine.get_future().share();
    Logger::TestConfiguration configuration;
    configuration.level = Level::debug;
    configuration.logsFolder = logs_;
    configuration.standardOutput = [&](std::string_view) {
        if (inside.fetch_add(1) > 0) ++overlaps;
        // The first line holds the sink until the reset has been asked for,
        // while the other writers keep logging.
        if (calls.fetch_add(1) == 0) {
            firstLineEntered.set_value();
            released.wait();
        }
        inside.fetch_sub(1);
    };
    Logger::configureForTesting(std::move(configuration));
    std::atomic<bool> resetDone{false};
    std::vector<std::thread> writers;
    for (int i = 0; i < 3; ++i) {
        writers.emplace_back([&resetDone] {
            while (!resetDone) Logger::log("line", Level::debug);
            // Lines after the reset must not reach the old sink.
            for (int n = 0; n < 1000; ++n) Logger::log("line", Level::debug);
        });
    }
    firstLineEntered.get_future().wait();
    std::thread resetter([&] {
        Logger::resetForTesting();
        resetDone = true;
    });
    // The reset waits for the line in progress only: once that line ends it
    // gets in ahead of the writers, whose lines keep coming.
    releaseFirstLine.set_value();
    resetter.join();
    const int atReset = calls;
    for (std::thread& writer : writers) writer.join();
    EXPECT_EQ(calls, atReset);
    EXPECT_EQ(overlaps, 0);
}

TEST_F(LoggerTest, LevelsHaveTheirNamesLettersAndClamping) {
    struct Case {
        Level level;
        const char* description;
        const char* letter;
    } cases[] = {{Level::verbose, "verbose", "v"},
                 {Level::debug, "debug", "d"},
                 {Level::warning, "warning", "w"},
                 {Level::error, "error", "e"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Logger::description(c.level), c.description);
        EXPECT_EQ(Logger::shortForm(c.level), c.letter);
    }
    EXPECT_EQ(Logger::clampedLevel(7), Level::error);
    EXPECT_EQ(Logger::clampedLevel(-2), Level::verbose);
    EXPECT_EQ(Logger::clampedLevel(2), Level::warning);
    EXPECT_EQ(Logger::levelFromRawValue(4), std::nullopt);
    EXPECT_EQ(Logger::levelFromRawValue(-1), std::nullopt);
    EXPECT_EQ(Logger::levelFromRawValue(0), Level::verbose);
}

TEST_F(LoggerTest, DisabledLoggingWritesNothingAndBuildsNoMessage) {
    disable();
    bool built = false;
    Logger::log(
        [&] {
            built = true;
            return std::string("never");
        },
        Level::error);
    Logger::log("plain", Level::error);
    Logger::closeLogFile();
    EXPECT_FALSE(built);
    EXPECT_TRUE(output_.empty());
    EXPECT_FALSE(fs::exists(logs_));
    EXPECT_FALSE(Logger::isEmitting(Level::error));
}

TEST_F(LoggerTest, ThresholdFiltersLowerLevelsWithoutBuildingTheirMessage) {
    enable(Level::warning);
    bool built = false;
    Logger::log(
        [&] {
            built = true;
            return std::string("debug text");
        },
        Level::debug);
    EXPECT_FALSE(built);
    Logger::log("bad", Level::error);
    ASSERT_EQ(output_.size(), 1u);
    EXPECT_EQ(output_[0], "09:05:03.042 [mirl][e] bad\n");
    EXPECT_TRUE(Logger::isEmitting(Level::warning));
    EXPECT_FALSE(Logger::isEmitting(Level::debug));

    Logger::setPreferredLevel(Level::verbose);
    Logger::log("now shown", Level::verbose);
    EXPECT_EQ(output_.size(), 2u);
}

TEST_F(LoggerTest, EmittedLinesAreAppendedToTheLaunchLogFile) {
    enable(Level::verbose);
    Logger::log("first", Level::debug);
    Logger::log("second", Level::warning, Logger::makeSubsystem("history", {"clock"}));
    fs::path file = Logger::logFileURL();
    EXPECT_EQ(file.filename(), "mirl.log");
    EXPECT_EQ(file.parent_path().parent_path(), logs_);
    std::string name = file.parent_path().filename().string();
    // yyyy-MM-dd-HH-mm-ss_ and a 6-character code.
    ASSERT_EQ(name.size(), 26u);
    EXPECT_EQ(name.substr(0, 20), "2024-03-01-09-05-03_");
    EXPECT_EQ(readFile(file), "09:05:03.042 [mirl][d] first\n09:05:03.042 [history][w] second\n");
}

TEST_F(LoggerTest, LinesFromManyThreadsReachTheFileWhole) {
    enable(Level::verbose);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                Logger::log("thread " + std::to_string(t) + " line " + std::to_string(i) +
                            std::string(100, 'x'));
            }
        });
    }
    for (auto& thread : threads) thread.join();
    std::istringstream content(readFile(Logger::logFileURL()));
    std::string line;
    int count = 0;
    while (std::getline(content, line)) {
        ++count;
        EXPECT_TRUE(line.starts_with("09:05:03.042 [mirl][d] thread ")) << line;
        EXPECT_TRUE(line.ends_with(std::string(100, 'x'))) << line;
    }
    EXPECT_EQ(count, 800);
}

TEST_F(LoggerTest, LaunchesInTheSameSecondGetDifferentFolders) {
    enable(Level::verbose);
    Logger::log("one");
    fs::path first = Logger::logDirectory();
    enable(Level::verbose);
    Logger::log("two");
    fs::path second = Logger::logDirectory();
    EXPECT_NE(first, second);
    EXPECT_EQ(first.filename().string().substr(0, 20), second.filename().string().substr(0, 20));
}

// The logs name the user's files: nobody else may read them.
TEST_F(LoggerTest, LogFilesAndFoldersAreTheUsersAlone) {
    enable(Level::verbose);
    Logger::log("private");
    const auto mode = [](const fs::path& path) {
        return fs::status(path).permissions() & fs::perms::all;
    };
    EXPECT_EQ(mode(Logger::logFileURL()), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(mode(Logger::logDirectory()), fs::perms::owner_all);
    EXPECT_EQ(mode(logs_), fs::perms::owner_all);
}

TEST_F(LoggerTest, ALaunchKeepsTheNewestTwentyLaunchFolders) {
    fs::create_directories(logs_);
    std::vector<std::string> earlier;
    for (int day = 1; day <= 25; ++day) {
        char name[32];
        std::snprintf(name, sizeof name, "2024-02-%02d-10-00-00_abc%03d", day, day);
        earlier.push_back(name);
        fs::create_directories(logs_ / name);
        std::ofstream(logs_ / name / "mirl.log") << "old\n";
    }
    // Still in use by a running launch: kept although old.
    const int running = ::open((logs_ / earlier[0] / "mirl.log").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(running, 0);
    ASSERT_EQ(::flock(running, LOCK_SH), 0);
    // Not launch folders: never touched.
    fs::create_directories(logs_ / "notes");
    std::ofstream(logs_ / "2024-01-01-10-00-00_abc000") << "a file, not a folder";

    enable(Level::verbose);
    Logger::log("this launch");
    const std::string current = Logger::logDirectory().filename().string();
    std::vector<std::string> kept;
    for (const auto& entry : fs::directory_iterator(logs_)) {
        kept.push_back(entry.path().filename().string());
    }
    std::sort(kept.begin(), kept.end());
    ::close(running);
    std::vector<std::string> expected(earlier.begin() + 6, earlier.end());
    expected.push_back(earlier[0]);
    expected.push_back("2024-01-01-10-00-00_abc000");
    expected.push_back(current);
    expected.push_back("notes");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(kept, expected);
}

// Launches that start together, as parallel runs of the command-line tool
// do: each one's first line makes its folder while the others remove the
// oldest beyond twenty. No launch may lose its folder to another, neither
// before it holds its file (it would stop, unable to log) nor after (its
// lines would go to a file nobody can find).
TEST_F(LoggerTest, LaunchesStartingTogetherNeverRemoveEachOthersFolders) {
    constexpr int kRounds = 12;
    constexpr int kLaunchesPerRound = 64;
    int lost = 0;
    for (int round = 0; round < kRounds; ++round) {
        int start[2];
        ASSERT_EQ(::pipe(start), 0);
        std::vector<pid_t> launches;
        for (int i = 0; i < kLaunchesPerRound; ++i) {
            const pid_t pid = ::fork();
            if (pid < 0) {
                ADD_FAILURE() << "fork: " << std::strerror(errno);
                break;
            }
            if (pid == 0) {
                ::close(start[1]);
                char byte;
                while (::read(start[0], &byte, 1) < 0 && errno == EINTR) {
                }
                // A forked copy draws the same folder code as its siblings
                // once the parent has drawn one; a second of its own keeps
                // the names apart, as separate launches' codes do.
                Logger::TestConfiguration configuration;
                configuration.logsFolder = logs_;
                configuration.clock = [i] { return fixedTime() + std::chrono::seconds(i); };
                Logger::configureForTesting(std::move(configuration));
                Logger::log("launch " + std::to_string(i));
                const bool kept = readFile(Logger::logFileURL())
                                      .ends_with("[mirl][d] launch " + std::to_string(i) + "\n");
                std::_Exit(kept ? 0 : 2);
            }
            launches.push_back(pid);
        }
        ::close(start[0]);
        ::close(start[1]);
        for (const pid_t pid : launches) {
            int status = 0;
            if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
                ++lost;
        }
    }
    EXPECT_EQ(lost, 0) << "of " << kRounds * kLaunchesPerRound << " launches";
}

// The address space mapped now, as the limit counts it.
rlim_t mappedBytes() {
    unsigned long long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%llu", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    return static_cast<rlim_t>(pages * static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE)));
}

// The first line of a process reads the logging settings, whatever thread
// logs it: a video thread short of memory reports that it is. With no room
// left for a thread's stack, that line (logging off, or on by the stored
// settings) must neither need a thread nor end the process.
TEST_F(LoggerTest, TheFirstLineNeedsNoNewThread) {
#if defined(MIRL_ADDRESS_SANITIZER)
    GTEST_SKIP() << "the sanitizer's own mappings need more room";
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    GTEST_SKIP() << "the sanitizer's own mappings need more room";
#endif
#endif
    struct Case {
        const char* name;
        bool loggingOn;
    };
    for (const Case& c : {Case{"logging off", false}, Case{"logging on", true}}) {
        SCOPED_TRACE(c.name);
        const fs::path home = logs_.parent_path() / (c.loggingOn ? "on" : "off");
        fs::create_directories(home / "config");
        if (c.loggingOn) {
            ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
            // Written directly: a store's writer thread, once ended, would
            // leave its stack in the C library's cache for the child to reuse.
            const platform::defaults::Value::Dictionary settings{
                {"enableAdvancedSettings", platform::defaults::Value(true)},
                {"enableLogging", platform::defaults::Value(true)},
                {"logLevel", platform::defaults::Value(std::int64_t{0})},
            };
            ASSERT_EQ(platform::defaults::DefaultsFile(
                          platform::defaults::UserDefaults::standardFilePath())
                          .write(settings, {}),
                      std::nullopt);
        }
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
            ::setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
            // As in a fresh process: no store opened, no setting read yet.
            platform::defaults::UserDefaults::replaceStandardForTesting(nullptr);
            Logger::resetForTesting();
            const rlim_t room = mappedBytes() + (rlim_t{2} << 20);
            const rlimit limit{room, room};
            if (::setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(90);
            try {
                Logger::log("frame memory could not be had", Level::error);
            } catch (...) {
                std::_Exit(3);
            }
            if (Logger::enabled() != c.loggingOn) std::_Exit(4);
            if (c.loggingOn &&
                !readFile(Logger::logFileURL()).ends_with("frame memory could not be had\n"))
                std::_Exit(5);
            std::_Exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(LoggerTest, CloseCreatesAnEmptyFileWhenNothingWasWritten) {
    enable(Level::error);
    Logger::log("filtered", Level::debug);
    EXPECT_FALSE(fs::exists(logs_));
    Logger::closeLogFile();
    fs::path file = Logger::logFileURL();
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::file_size(file), 0u);
}

TEST_F(LoggerTest, LinesAfterCloseReachStandardOutputOnly) {
    enable(Level::verbose);
    Logger::log("kept");
    Logger::closeLogFile();
    Logger::log("after");
    EXPECT_EQ(readFile(Logger::logFileURL()), "09:05:03.042 [mirl][d] kept\n");
    ASSERT_EQ(output_.size(), 2u);
    EXPECT_EQ(output_[1], "09:05:03.042 [mirl][d] after\n");
}

TEST_F(LoggerTest, LineThatIsNotUTF8IsReportedAndNotWrittenToTheFile) {
    enable(Level::verbose);
    Logger::log("ok");
    Logger::log(std::string("bad \xff byte"));
    ASSERT_EQ(output_.size(), 3u);
    EXPECT_EQ(output_[2], "09:05:03.042 [logger][e] Cannot encode log string!\n");
    EXPECT_EQ(readFile(Logger::logFileURL()), "09:05:03.042 [mirl][d] ok\n");
}

TEST_F(LoggerTest, BlockedLogFolderEndsTheProcessWithItsReason) {
    fs::create_directories(logs_.parent_path());
    std::ofstream(logs_) << "a file in the way";
    EXPECT_EXIT(
        {
            enable(Level::verbose);
            Logger::log("first line");
        },
        ::testing::ExitedWithCode(1), "Cannot create log directory <local-file>");
}

TEST(LogFileSinkTest, ReportsWriteErrorsAndDropsBytesAfterClose) {
    Logger::FileSink full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    auto error = full.write("line\n");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, "POSIX");
    EXPECT_EQ(error->code, ENOSPC);
    EXPECT_EQ(full.close(), std::nullopt);
    EXPECT_EQ(full.write("after\n"), std::nullopt);
    EXPECT_EQ(full.close(), std::nullopt);
}

TEST_F(LoggerTest, SubsystemsAreRegisteredOnce) {
    Logger::Subsystem first = Logger::makeSubsystem("history-test", {"clock"});
    Logger::Subsystem second = Logger::makeSubsystem("history-test", {"other"});
    EXPECT_EQ(first.symbolNames, std::vector<std::string>{"clock"});
    EXPECT_EQ(second, first);
    // The default subsystem's entry is never matched: a new one is made.
    Logger::Subsystem mirl = Logger::makeSubsystem("mirl", {});
    EXPECT_EQ(mirl.rawValue, "mirl");
    EXPECT_TRUE(mirl.symbolNames.empty());
    EXPECT_EQ(Logger::Subsystem::general().symbolNames, std::vector<std::string>{"star.fill"});
    EXPECT_EQ(Logger::makeSubsystem("mirl", {"x"}).symbolNames, std::vector<std::string>{});
}

TEST(LoggerPrivacyTest, URLsAreRenderedWithoutPathQueryOrCredentials) {
    struct Case {
        std::string input;
        std::string expected;
    } cases[] = {
        {"", "none"},
        {"not a url", "none"},
        {"http://bad host/", "none"},
        {"file:///Users/someone/Movies/Holiday.MKV", "<local-mkv>"},
        {"file:///tmp/noextension", "<local-file>"},
        {"file:///tmp/a.abcdefghijklm", "<local-file>"},
        {"file:///tmp/a.abcdefghijkl", "<local-abcdefghijkl>"},
        {"file:///tmp/a.mp-4", "<local-file>"},
        {"HTTPS://Media.Example.com:8443/live/Index.M3U8?token=secret#x",
         "https://Media.Example.com:8443/<m3u8>"},
        {"https://user:pass@example.com/video", "https://example.com/<resource>"},
        {"https://example.com", "https://example.com/<resource>"},
        {"mailto:someone@example.com", "<redacted-url>"},
        {"/home/someone/video.mp4", "<redacted-url>"},
        {"relative/path.mkv", "<redacted-url>"},
        {"http://[::1]:8080/a.ts", "http://[::1]:8080/<ts>"},
        {"http://example.com:port/a", "none"},
        {"http://example.com:65536/a", "none"},
        {"stdin:-", "<redacted-url>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Logger::privacySafeURL(c.input), c.expected) << c.input;
    }
    EXPECT_EQ(Logger::privacySafeURL(std::nullopt), "none");
    EXPECT_EQ(Logger::privacySafeURL(std::optional<std::string>()), "none");
    EXPECT_EQ(Logger::privacySafeURL(static_cast<const char*>(nullptr)), "none");
    EXPECT_EQ(Logger::privacySafeURL(std::filesystem::path("/home/x/Film.MKV")), "<local-mkv>");
    EXPECT_EQ(Logger::privacySafeURL(std::filesystem::path("/home/x/.hidden")), "<local-file>");
}

TEST(LoggerStopTest, EnsureWithATrueConditionReturns) {
    Logger::ensure(true, "never shown");
    SUCCEED();
}

TEST(LoggerStopTest, FatalWithLoggingOffPrintsOnStandardErrorRunsCompletionAndExits) {
    EXPECT_EXIT(
        {
            Logger::TestConfiguration configuration;
            configuration.enabled = false;
            Logger::configureForTesting(configuration);
            Logger::fatal("the reason", [] { std::fputs("completion ran\n", stderr); });
        },
        ::testing::ExitedWithCode(1), "the reason(.|\n)*completion ran");
}

TEST(LoggerStopTest, FailingEnsureExitsWithStatusOneAndCallsTheAlertHandler) {
    EXPECT_EXIT(
        {
            Logger::setFatalAlertHandler([](const std::string& message) {
                std::fputs(("alert: " + message + "\n").c_str(), stderr);
            });
            Logger::ensure(false, "broken invariant");
        },
        ::testing::ExitedWithCode(1), "alert: broken invariant");
}

}  // namespace
}  // namespace mirl

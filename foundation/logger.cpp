#include "foundation/logger.h"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>

#include "foundation/lock.h"
#include "foundation/log_file_sink.h"
#include "foundation/logger_environment.h"
#include "foundation/short_code_generator.h"
#include "foundation/sink_gate.h"
#include "foundation/string_extensions.h"
#include "foundation/url.h"

namespace mirl {

namespace {

struct Overrides {
    std::function<void(std::string_view)> standardOutput;
    std::optional<std::filesystem::path> logsFolder;
    std::function<std::chrono::system_clock::time_point()> clock;
};

struct LogFileState {
    std::optional<std::filesystem::path> directory;
    // Shared with the threads writing a line to it, so a reset that forgets
    // the file never frees it under them.
    std::shared_ptr<Logger::FileSink> sink;
};

struct LoggerState {
    Atomic<std::optional<bool>> enabled;
    Atomic<std::optional<Logger::Level>> preferred;
    Atomic<std::vector<Logger::Subsystem>> subsystems{{Logger::Subsystem::general()}};
    Atomic<Overrides> overrides;
    Atomic<Logger::FatalAlertHandler> fatalAlertHandler;
    // Held while the launch folder, file and sink are made, so a thread that
    // logs meanwhile waits for them.
    std::mutex fileMutex;
    LogFileState file;
    // Lines reach a test's standard-output sink one at a time, and none once
    // the test has put it away; lines come from any thread.
    SinkGate sinkGate;
};

LoggerState& state() {
    static LoggerState* instance = new LoggerState();  // outlives every static logging in exit
    return *instance;
}

std::chrono::system_clock::time_point now() {
    auto clock = state().overrides.withLock([](Overrides& o) { return o.clock; });
    return clock ? clock() : std::chrono::system_clock::now();
}

void writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        text.remove_prefix(static_cast<size_t>(written));
    }
}

void writeStandardOutput(std::string_view text) {
    auto sink = state().overrides.withLock([](Overrides& o) { return o.standardOutput; });
    if (!sink) return writeAll(STDOUT_FILENO, text);
    state().sinkGate.passLine([&] {
        // The test may have put its sink away while this line waited.
        auto current = state().overrides.withLock([](Overrides& o) { return o.standardOutput; });
        if (current)
            current(text);
        else
            writeAll(STDOUT_FILENO, text);
    });
}

void changeOverrides(Overrides overrides) {
    state().sinkGate.change([&] { state().overrides.set(std::move(overrides)); });
}

std::tm localTime(std::chrono::system_clock::time_point date) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    return parts;
}

// The extension of a path's last component, as the type shown in log lines:
// 1 to 12 ASCII digits or lower-case letters after lower-casing, else the
// fallback.
std::string resourceType(std::string_view path, std::string_view fallback) {
    std::string extension = lowercasedPathExtension(path);
    bool valid = !extension.empty() && extension.size() <= 12 &&
                 std::all_of(extension.begin(), extension.end(), [](char c) {
                     return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z');
                 });
    return valid ? extension : std::string(fallback);
}

// A reference without a scheme ("relative/path.mkv", "/home/x.mp4") is a
// URL too, one that names no host: it resolves against any base.
bool isRelativeReference(std::string_view text) {
    static const URL base = *URL::parse("http://localhost/");
    return URL::parse(text, base).has_value();
}

std::string levelLine(std::string_view message, Logger::Level level,
                      const Logger::Subsystem& subsystem, bool newline) {
    return Logger::formatMessage(message, level, subsystem, newline, now());
}

}  // namespace

// ---- levels and subsystems

std::string_view Logger::description(Level level) {
    switch (level) {
        case Level::verbose:
            return "verbose";
        case Level::debug:
            return "debug";
        case Level::warning:
            return "warning";
        case Level::error:
            return "error";
    }
    return "debug";
}

std::string_view Logger::shortForm(Level level) {
    switch (level) {
        case Level::verbose:
            return "v";
        case Level::debug:
            return "d";
        case Level::warning:
            return "w";
        case Level::error:
            return "e";
    }
    return "d";
}

std::optional<Logger::Level> Logger::levelFromRawValue(int64_t raw) {
    if (raw < 0 || raw > 3) return std::nullopt;
    return static_cast<Level>(raw);
}

Logger::Level Logger::clampedLevel(int64_t raw) {
    return static_cast<Level>(std::clamp<int64_t>(raw, 0, 3));
}

const Logger::Subsystem& Logger::Subsystem::general() {
    static const Subsystem* instance = new Subsystem("mirl", {"star.fill"});
    return *instance;
}

const Logger::Subsystem& Logger::Subsystem::logger() {
    static const Subsystem* instance = new Subsystem("logger");
    return *instance;
}

Logger::Subsystem Logger::makeSubsystem(const std::string& rawName,
                                        std::vector<std::string> symbolNames) {
    return state().subsystems.withLock([&](std::vector<Subsystem>& registry) {
        // Entry 0 is the default subsystem and is never matched.
        for (size_t index = 1; index < registry.size(); ++index) {
            if (registry[index].rawValue == rawName) return registry[index];
            if (rawName < registry[index].rawValue) {
                registry.insert(registry.begin() + static_cast<std::ptrdiff_t>(index),
                                Subsystem(rawName, std::move(symbolNames)));
                return registry[index];
            }
        }
        registry.emplace_back(rawName, std::move(symbolNames));
        return registry.back();
    });
}

// ---- the gate

namespace {

// Set while this thread reads the logging settings, so that a line logged
// by the settings store itself meanwhile is dropped instead of re-entering.
thread_local bool readingSettings = false;

std::optional<logger_environment::Settings> readSettingsOnce() {
    if (readingSettings) return std::nullopt;
    readingSettings = true;
    auto settings = logger_environment::readSettings();
    readingSettings = false;
    return settings;
}

}  // namespace

bool Logger::enabled() {
    if (auto known = state().enabled.get()) return *known;
    auto settings = readSettingsOnce();
    if (!settings) return false;
    bool value = settings->enableAdvancedSettings && settings->enableLogging;
    return state().enabled.withLock([&](std::optional<bool>& enabled) {
        if (!enabled) enabled = value;
        return *enabled;
    });
}

Logger::Level Logger::preferredLevel() {
    if (auto known = state().preferred.get()) return *known;
    auto settings = readSettingsOnce();
    if (!settings) return Level::error;
    Level level = clampedLevel(settings->logLevel);
    return state().preferred.withLock([&](std::optional<Level>& preferred) {
        if (!preferred) preferred = level;
        return *preferred;
    });
}

void Logger::setPreferredLevel(Level level) { state().preferred.set(level); }

bool Logger::isEmitting(Level level) {
    return enabled() && static_cast<int>(level) >= static_cast<int>(preferredLevel());
}

// ---- emitting

void Logger::log(std::string_view message, Level level, const Subsystem& subsystem) {
    if (!isEmitting(level)) return;
    emitLine(std::string(message), level, subsystem);
}

std::string Logger::formatMessage(std::string_view message, Level level, const Subsystem& subsystem,
                                  bool newline, std::chrono::system_clock::time_point date) {
    std::tm parts = localTime(date);
    auto sinceEpoch = date.time_since_epoch();
    auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count() % 1000;
    if (milliseconds < 0) milliseconds += 1000;
    char timestamp[16];
    std::snprintf(timestamp, sizeof timestamp, "%02d:%02d:%02d.%03d", parts.tm_hour % 100,
                  parts.tm_min % 100, parts.tm_sec % 100, static_cast<int>(milliseconds));
    std::string line;
    line.reserve(message.size() + subsystem.rawValue.size() + 24);
    line.append(timestamp).append(" [").append(subsystem.rawValue).append("][");
    line.append(shortForm(level)).append("] ").append(message);
    if (newline) line.push_back('\n');
    return line;
}

void Logger::emitLine(std::string message, Level level, const Subsystem& subsystem) {
    std::string line = formatMessage(message, level, subsystem, true, now());
    writeStandardOutput(line);
    if (!isValidUTF8(line)) {
        writeStandardOutput(
            levelLine("Cannot encode log string!", Level::error, Subsystem::logger(), false) +
            "\n");
        return;
    }
    if (auto error = logFileSink()->write(line)) {
        writeStandardOutput(levelLine("Cannot write to log file: domain=" + error->domain +
                                          " code=" + std::to_string(error->code),
                                      Level::error, Subsystem::logger(), false) +
                            "\n");
    }
}

// ---- privacy-safe URLs

std::string Logger::privacySafeURL(std::string_view urlText) {
    if (urlText.empty()) return "none";
    const auto url = URL::parse(urlText);
    if (!url) return isRelativeReference(urlText) ? "<redacted-url>" : "none";
    if (url->isFileURL()) return "<local-" + resourceType(url->path(), "file") + ">";
    if (!url->host()) return "<redacted-url>";
    std::string text = url->scheme() + "://" + *url->host();
    if (url->port()) text += ":" + std::to_string(*url->port());
    return text + "/<" + resourceType(url->path(), "resource") + ">";
}

std::string Logger::privacySafeURL(const char* urlText) {
    return urlText ? privacySafeURL(std::string_view(urlText)) : "none";
}

std::string Logger::privacySafeURL(const std::string& urlText) {
    return privacySafeURL(std::string_view(urlText));
}

std::string Logger::privacySafeURL(const std::optional<std::string>& urlText) {
    return urlText ? privacySafeURL(std::string_view(*urlText)) : "none";
}

std::string Logger::privacySafeURL(std::nullopt_t) { return "none"; }

std::string Logger::privacySafeURL(const std::filesystem::path& filePath) {
    if (filePath.empty()) return "none";
    return "<local-" + resourceType(filePath.native(), "file") + ">";
}

// ---- stops

void Logger::setFatalAlertHandler(FatalAlertHandler handler) {
    state().fatalAlertHandler.set(std::move(handler));
}

void Logger::fatal(const std::string& message, const std::function<void()>& completion) {
    log(message, Level::error, Subsystem::general());
    log(
        [] {
            void* frames[64];
            int count = ::backtrace(frames, 64);
            std::string stack;
            if (char** symbols = ::backtrace_symbols(frames, count)) {
                for (int i = 0; i < count; ++i) {
                    if (i) stack += "\n";
                    stack += symbols[i];
                }
                std::free(symbols);
            }
            return stack;
        },
        Level::debug, Subsystem::general());
    showAlertAndExit(message, completion);
}

void Logger::ensure(bool condition, const std::string& message,
                    const std::function<void()>& completion) {
    if (condition) return;
    log(message, Level::error, Subsystem::general());
    showAlertAndExit(message, completion);
}

void Logger::showAlertAndExit(const std::string& message, const std::function<void()>& completion) {
    // The reason of a stop must reach the user even with logging off.
    writeAll(STDERR_FILENO, "Fatal error: " + message + "\n");
    if (auto handler = state().fatalAlertHandler.get()) handler(message);
    if (completion) completion();
    std::fflush(nullptr);
    std::_Exit(1);
}

void Logger::fatalDuringInit(const std::string& message) {
    writeStandardOutput(levelLine(message, Level::error, Subsystem::logger(), true) + "\n");
    showAlertAndExit(message, {});
}

// ---- log files

namespace {

std::filesystem::path logsFolder() {
    auto folder = state().overrides.withLock([](Overrides& o) { return o.logsFolder; });
    return folder ? *folder : logger_environment::logsFolder();
}

// Launches whose log folders are kept, the current one included.
constexpr std::size_t kKeptLaunchFolders = 20;

// "yyyy-MM-dd-HH-mm-ss_" and a 6-character code: only such folders are ours
// to remove.
bool isLaunchFolderName(const std::string& name) {
    constexpr std::string_view pattern = "dddd-dd-dd-dd-dd-dd_cccccc";
    if (name.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const bool fits = pattern[i] == 'd'   ? std::isdigit(c) != 0
                          : pattern[i] == 'c' ? std::isalnum(c) != 0
                                              : name[i] == pattern[i];
        if (!fits) return false;
    }
    return true;
}

// A launch that is still running holds a lock on its log file.
bool isInUse(const std::filesystem::path& launch) {
    const int fd = ::open((launch / "mirl.log").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

// The names sort by their time stamps, so the first ones are the oldest.
void pruneLaunchFolders(const std::filesystem::path& folder) {
    std::error_code error;
    std::vector<std::filesystem::path> launches;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_directory(error) && !entry.is_symlink(error) &&
            isLaunchFolderName(entry.path().filename().string())) {
            launches.push_back(entry.path());
        }
    }
    if (launches.size() <= kKeptLaunchFolders) return;
    std::sort(launches.begin(), launches.end());
    launches.resize(launches.size() - kKeptLaunchFolders);
    for (const auto& old : launches) {
        if (!isInUse(old)) std::filesystem::remove_all(old, error);
    }
}

// Held on the Logs folder while a launch makes its folder and locks its
// file, and while it prunes: launches starting together would otherwise
// remove a folder whose launch had made it but not yet locked its file.
class LogsFolderLock {
  public:
    explicit LogsFolderLock(const std::filesystem::path& folder)
        : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (fd_ < 0) return;
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~LogsFolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    LogsFolderLock(const LogsFolderLock&) = delete;
    LogsFolderLock& operator=(const LogsFolderLock&) = delete;

  private:
    int fd_;
};

}  // namespace

class LoggerInternals {
  public:
    // Logs name the user's files: the folders are the user's alone.
    static void createDirIfNotExist(const std::filesystem::path& directory) {
        std::error_code error;
        std::filesystem::create_directories(directory, error);
        if (!error) {
            std::filesystem::permissions(directory, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, error);
        }
        if (error || !std::filesystem::is_directory(directory)) {
            int code = error ? error.value() : ENOTDIR;
            Logger::fatalDuringInit("Cannot create log directory " +
                                    Logger::privacySafeURL(directory) +
                                    " domain=POSIX code=" + std::to_string(code));
        }
    }

    // Called with the file mutex held.
    static const std::filesystem::path& launchDirectory(LogFileState& file) {
        if (!file.directory) {
            std::filesystem::path folder = logsFolder();
            createDirIfNotExist(folder);
            const LogsFolderLock lock(folder);
            std::tm parts = localTime(now());
            char stamp[32];
            std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H-%M-%S", &parts);
            std::filesystem::path launch =
                folder / (std::string(stamp) + "_" + Utility::ShortCodeGenerator::getCode(62, 6));
            createDirIfNotExist(launch);
            file.directory = launch;
            // Opened at once: the held lock tells other launches the folder
            // is in use, so their pruning leaves it alone.
            file.sink = std::make_shared<Logger::FileSink>(openLogFile(launch / "mirl.log"));
            pruneLaunchFolders(folder);
        }
        return *file.directory;
    }

    static std::shared_ptr<Logger::FileSink> sink(LogFileState& file) {
        launchDirectory(file);
        return file.sink;
    }

  private:
    static int openLogFile(const std::filesystem::path& path) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0) {
            Logger::fatalDuringInit("Cannot open log file " + path.string() +
                                    " for writing: " + std::strerror(errno));
        }
        ::flock(fd, LOCK_SH);
        return fd;
    }
};

std::filesystem::path Logger::logDirectory() {
    std::lock_guard guard(state().fileMutex);
    return LoggerInternals::launchDirectory(state().file);
}

std::filesystem::path Logger::logFileURL() { return logDirectory() / "mirl.log"; }

std::shared_ptr<Logger::FileSink> Logger::logFileSink() {
    std::lock_guard guard(state().fileMutex);
    return LoggerInternals::sink(state().file);
}

void Logger::closeLogFile() {
    if (!enabled()) return;
    if (auto error = logFileSink()->close()) {
        writeStandardOutput(levelLine("Cannot close log file " + privacySafeURL(logFileURL()) +
                                          " domain=" + error->domain +
                                          " code=" + std::to_string(error->code),
                                      Level::error, Subsystem::logger(), true) +
                            "\n");
    }
}

// ---- tests

void Logger::configureForTesting(TestConfiguration configuration) {
    resetForTesting();
    state().enabled.set(configuration.enabled);
    state().preferred.set(configuration.level);
    changeOverrides(Overrides{std::move(configuration.standardOutput),
                              std::move(configuration.logsFolder), std::move(configuration.clock)});
}

void Logger::resetForTesting() {
    state().enabled.set(std::nullopt);
    state().preferred.set(std::nullopt);
    changeOverrides(Overrides{});
    std::lock_guard guard(state().fileMutex);
    state().file = LogFileState{};
}

}  // namespace mirl

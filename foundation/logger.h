#pragma once

#include <chrono>
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirl {

// The single logging facility. Lines read "HH:MM:SS.mmm [subsystem][l] message"
// and go to standard output and to this launch's log file. Logging is off
// unless both "enableAdvancedSettings" and "enableLogging" are set (read once
// per process); "logLevel" sets the threshold and may change at run time.
class Logger {
  public:
    enum class Level : int { verbose = 0, debug = 1, warning = 2, error = 3 };

    // A named component that lines come from. symbolNames stand for the
    // component in displays; the logger prints nothing of them.
    struct Subsystem {
        std::string rawValue;
        std::vector<std::string> symbolNames;

        Subsystem() = default;
        explicit Subsystem(std::string raw, std::vector<std::string> symbols = {})
            : rawValue(std::move(raw)), symbolNames(std::move(symbols)) {}
        bool operator==(const Subsystem&) const = default;

        // "mirl": callers without a component of their own, and the stops.
        static const Subsystem& general();
        // "logger": the logger's own complaints.
        static const Subsystem& logger();
    };

    // An error of the log-file sink: the failing layer's domain and code.
    struct FileError {
        std::string domain;
        int64_t code = 0;
        bool operator==(const FileError&) const = default;
    };

    class FileSink;

    static std::string_view description(Level level);
    static std::string_view shortForm(Level level);
    // The level of a stored raw value, or none outside 0...3.
    static std::optional<Level> levelFromRawValue(int64_t raw);
    // A stored raw value clamped to 0...3.
    static Level clampedLevel(int64_t raw);

    // The threshold; first read from "logLevel", clamped.
    static Level preferredLevel();
    static void setPreferredLevel(Level level);

    // Whether logging is switched on for this process.
    static bool enabled();
    // enabled() and level at or above the threshold.
    static bool isEmitting(Level level);

    static void log(std::string_view message, Level level = Level::debug,
                    const Subsystem& subsystem = Subsystem::general());

    // The message is produced only when the line is emitted.
    template <class Producer>
    requires std::invocable<Producer&> &&
        std::convertible_to<std::invoke_result_t<Producer&>, std::string>
    static void log(Producer&& message, Level level = Level::debug,
                    const Subsystem& subsystem = Subsystem::general()) {
        if (!isEmitting(level)) return;
        emitLine(std::string(message()), level, subsystem);
    }

    // The registered subsystem of that raw name, made and registered when new.
    // An existing entry keeps its own symbol names.
    static Subsystem makeSubsystem(const std::string& rawName,
                                   std::vector<std::string> symbolNames = {});

    // Text that stands for a URL in log lines; never the path, query, user
    // or password. Strings are parsed as URLs; a filesystem path is a file.
    static std::string privacySafeURL(std::string_view urlText);
    static std::string privacySafeURL(const char* urlText);
    static std::string privacySafeURL(const std::string& urlText);
    static std::string privacySafeURL(const std::optional<std::string>& urlText);
    static std::string privacySafeURL(std::nullopt_t);
    static std::string privacySafeURL(const std::filesystem::path& filePath);

    // Logs the message and the call stack, prints the message on standard
    // error (even with logging off), shows the fatal alert when a handler is
    // installed, runs the completion and ends the process with status 1.
    [[noreturn]] static void fatal(const std::string& message,
                                   const std::function<void()>& completion = {});
    // Returns when the condition holds; otherwise stops like fatal().
    static void ensure(bool condition, const std::string& message,
                       const std::function<void()>& completion = {});

    // Closes this launch's log file (creating it first when logging is on and
    // nothing was written yet). Later lines still reach standard output.
    static void closeLogFile();

    // The folder of this launch's log file, made on first use.
    static std::filesystem::path logDirectory();
    static std::filesystem::path logFileURL();

    // The line for a message: timestamp, subsystem, level letter, message.
    static std::string formatMessage(std::string_view message, Level level,
                                     const Subsystem& subsystem, bool newline,
                                     std::chrono::system_clock::time_point date);

    // The Qt side installs the handler that shows the fatal alert; it gets the
    // message. The core stays free of any user interface.
    using FatalAlertHandler = std::function<void(const std::string& message)>;
    static void setFatalAlertHandler(FatalAlertHandler handler);

    // Lets tests switch logging on, capture standard output, move the log
    // folder and fix the clock. Each reset forgets the launch's log file.
    struct TestConfiguration {
        bool enabled = true;
        Level level = Level::verbose;
        std::function<void(std::string_view)> standardOutput;
        std::optional<std::filesystem::path> logsFolder;
        std::function<std::chrono::system_clock::time_point()> clock;
    };
    static void configureForTesting(TestConfiguration configuration);
    static void resetForTesting();

  private:
    static void emitLine(std::string message, Level level, const Subsystem& subsystem);
    [[noreturn]] static void showAlertAndExit(const std::string& message,
                                              const std::function<void()>& completion);
    [[noreturn]] static void fatalDuringInit(const std::string& message);
    static std::shared_ptr<FileSink> logFileSink();
    friend class LoggerInternals;
};

}  // namespace mirl

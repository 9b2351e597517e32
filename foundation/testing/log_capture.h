/*
 * Registers a callback with the logger, parses each text it receives in record() and stores the
 * result in lines_ under a mutex, so tests can compare structured lines. lines() and messages()
 * return copies.
 */
#pragma once

// Test helper: switches the logger on for the life of the object and keeps
// every line written, split into subsystem, level letter and message.

#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "foundation/logger.h"

namespace mirl::testing {

class LogCapture {
  public:
    struct Line {
        std::string subsystem;
        char level = '?';
        std::string message;
        bool operator==(const Line&) const = default;
    };

    LogCapture() {
        // A random suffix gives each capture a folder of its own.
        logs_ = std::filesystem::temp_directory_path() /
                ("mirl-logs-" + std::to_string(std::random_device{}()));
        Logger::TestConfiguration configuration;
        configuration.enabled = true;
        configuration.level = Logger::Level::verbose;
        configuration.logsFolder = logs_;
        configuration.standardOutput = [this](std::string_view text) { record(text); };
        Logger::configureForTesting(std::move(configuration));
    }
    ~LogCapture() {
        // The reset comes first because the logger's callback holds this object's address, which
        // is also why copying is deleted. The error_code overload below keeps a failed removal
        // from throwing out of the destructor.
        Logger::resetForTesting();
        std::error_code ignored;
        std::filesystem::remove_all(logs_, ignored);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> lines() const {
        std::lock_guard guard(mutex_);
        return lines_;
    }

    // The messages of one level letter ('v', 'd', 'w', 'e'), in order.
    std::vector<std::string> messages(char level) const {
        std::vector<std::string> result;
        for (const Line& line : lines()) {
            if (line.level == level) result.push_back(line.message);
        }
        return result;
    }

  private:
    void record(std::string_view text) {
        // "HH:MM:SS.mmm [subsystem][l] message\n"
        while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
        std::size_t open = text.find(" [");
        std::size_t close = text.find("][", open);
        // Text without this shape is dropped. For "12:00:00.000 [memory][d] hi", open is 12 and
        // close is 20, so the subsystem is the 6 characters from 14, the level is at 22 and the
        // message starts at 25. The min() below covers an empty message, where close + 5 can lie
        // past the end.
        if (open == std::string_view::npos || close == std::string_view::npos ||
            close + 4 > text.size()) {
            return;
        }
        Line line;
        line.subsystem = std::string(text.substr(open + 2, close - open - 2));
        line.level = text[close + 2];
        line.message = std::string(text.substr(std::min(close + 5, text.size())));
        std::lock_guard guard(mutex_);
        lines_.push_back(std::move(line));
    }

    std::filesystem::path logs_;
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
};

}  // namespace mirl::testing

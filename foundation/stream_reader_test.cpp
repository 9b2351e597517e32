/*
 * Checks line splitting, decoding and error reporting against small files written to the temporary
 * folder. Most splitting cases go through one helper that writes, reads and removes a file, while
 * cases about encodings or errors open a reader themselves. Very small chunk sizes are used on
 * purpose, so that lines and delimiters fall across reads. A scoped log capture lets the tests
 * count the warnings that reading produces.
 */
#include "foundation/stream_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <mutex>

#include "foundation/logger.h"

namespace mirl {
namespace {

std::filesystem::path writeFile(const std::string& name, const std::string& content) {
    // Unique per process: the cases run in parallel.
    auto path = std::filesystem::temp_directory_path() /
                ("mirl-stream-" + std::to_string(::getpid()) + "-" + name);
    // The temporary stream is closed at the end of this statement, so the content is in the file
    // before a reader opens it. Binary mode keeps the bytes exactly as given.
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

// Keeps the log lines written while it lives.
class LogLines {
  public:
    LogLines() {
        folder_ = std::filesystem::temp_directory_path() /
                  ("mirl-stream-logs-" + std::to_string(::getpid()));
        Logger::TestConfiguration configuration;
        configuration.logsFolder = folder_;
        // The callback captures this, so the object must stay in place until the destructor resets
        // the logger.
        configuration.standardOutput = [this](std::string_view text) {
            std::lock_guard guard(mutex_);
            lines_.emplace_back(text);
        };
        Logger::configureForTesting(std::move(configuration));
    }
    ~LogLines() {
        // Reset comes first: it detaches the callback before the members it uses are destroyed,
        // and the folder is removed only afterwards.
        Logger::resetForTesting();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::size_t count(const std::string& text) const {
        // Takes the same lock as the logging callback, so lines can be counted while others may
        // still arrive; the mutex is mutable for this const method.
        std::lock_guard guard(mutex_);
        return static_cast<std::size_t>(
            std::count_if(lines_.begin(), lines_.end(),
                          [&](const auto& line) { return line.find(text) != std::string::npos; }));
    }

  private:
    std::filesystem::path folder_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Collects every line through the reader's iterators, so these cases cover begin(), end() and the
// increment as well as nextLine().
std::vector<std::string> lines(const std::string& content, const std::string& delimiter = "\n",
                               size_t chunk = 4096) {
    auto path = writeFile("lines", content);
    auto reader = StreamReader::open(path, delimiter, "UTF-8", chunk);
    std::vector<std::string> result;
    for (const auto& line : *reader) result.push_back(line);
    std::filesystem::remove(path);
    return result;
}

TEST(StreamReaderTest, SplitsAtTheDelimiter) {
    using V = std::vector<std::string>;
    // An empty file has no lines at all, not one empty line.
    EXPECT_EQ(lines(""), V{});
    EXPECT_EQ(lines("a\nb"), (V{"a", "b"}));
    EXPECT_EQ(lines("a\nb\n"), (V{"a", "b"}));
    EXPECT_EQ(lines("a\n\nb"), (V{"a", "", "b"}));
    // Only the delimiter is removed, so a carriage return stays part of the line.
    EXPECT_EQ(lines("a\r\nb"), (V{"a\r", "b"}));
}

// In the second case the reads give "ab|", "|cd" and "||e". The first has only half a delimiter,
// which is completed when the next chunk is appended to the buffer.
TEST(StreamReaderTest, ChunkBoundariesDoNotMatter) {
    std::string longLine(10000, 'x');
    // 10000 is 625 times 16, so the long line fills its chunks exactly and the newline arrives at
    // the start of the next one.
    EXPECT_EQ(lines(longLine + "\nend", "\n", 16), (std::vector<std::string>{longLine, "end"}));
    // A two-byte delimiter split across chunks of 3 bytes.
    EXPECT_EQ(lines("ab||cd||e", "||", 3), (std::vector<std::string>{"ab", "cd", "e"}));
}

TEST(StreamReaderTest, DecodesOtherEncodings) {
    // The bytes E9 and EF are é and ï in ISO-8859-1 but are not valid UTF-8 here, so the expected
    // text appears only if the encoding is applied.
    auto path = writeFile("latin1", "caf\xe9\nna\xefve");
    auto reader = StreamReader::open(path, "\n", "ISO-8859-1", 4);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->nextLine(), "café");
    EXPECT_EQ(reader->nextLine(), "naïve");
    EXPECT_EQ(reader->nextLine(), std::nullopt);
    std::filesystem::remove(path);
}

TEST(StreamReaderTest, InvalidLinesAreSkippedAndTheRestIsRead) {
    LogLines log;
    // The byte FF or FE cannot occur in UTF-8, which spoils the second and fourth of five lines.
    EXPECT_EQ(lines("ok\nbad\xff\nlater\n\xfe\nlast", "\n", 4),
              (std::vector<std::string>{"ok", "later", "last"}));
    // Skipped lines count too, so the number in the warning is the line's place in the file.
    EXPECT_EQ(log.count("Skipping line 2 of "), 1u);
    EXPECT_EQ(log.count("Skipping line 4 of "), 1u);
}

// A directory opens for reading but every read fails: the reading ends with
// the error, which is logged, instead of looking like an empty file.
TEST(StreamReaderTest, AReadErrorIsReportedNotTakenForTheEnd) {
    LogLines log;
    const auto folder = std::filesystem::temp_directory_path();
    // Opening succeeds, so the failure can only show up at the first read.
    auto reader = StreamReader::open(folder);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->nextLine(), std::nullopt);
    ASSERT_TRUE(reader->readError().has_value());
    EXPECT_EQ(*reader->readError(), std::errc::is_a_directory);
    EXPECT_EQ(log.count("Cannot read "), 1u);

    auto file = writeFile("whole", "a\nb");
    auto plain = StreamReader::open(file);
    while (plain->nextLine()) {
    }
    // Reaching the end normally must leave the error unset, even though the last line has no
    // delimiter.
    EXPECT_FALSE(plain->readError().has_value());
    std::filesystem::remove(file);
}

TEST(StreamReaderTest, LineDataGoesOnPastInvalidLines) {
    auto path = writeFile("data", "ok\nbad\xff\nlater");
    auto reader = StreamReader::open(path, "\n", "UTF-8", 4);
    std::vector<std::string> result;
    while (auto line = reader->nextLineData()) result.push_back(*line);
    // The ill-formed line comes back with its bytes unchanged, where nextLine() would have left it
    // out.
    EXPECT_EQ(result, (std::vector<std::string>{"ok", "bad\xff", "later"}));
    std::filesystem::remove(path);
}

TEST(StreamReaderTest, MissingFileOrBadDelimiterGivesNoReader) {
    EXPECT_EQ(StreamReader::open("/definitely/not/here.conf"), nullptr);
    // The file exists for the cases below, so a null result there comes from the delimiter or the
    // encoding, not from a failed open.
    auto path = writeFile("delim", "x");
    EXPECT_EQ(StreamReader::open(path, ""), nullptr);
    // The delimiter has to be UTF-8 itself, and a lone FF byte is not.
    EXPECT_EQ(StreamReader::open(path, "\xff"), nullptr);
    EXPECT_EQ(StreamReader::open(path, "\n", "NO-SUCH-ENCODING"), nullptr);
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace mirl

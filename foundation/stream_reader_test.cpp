#include "foundation/stream_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace mirl {
namespace {

std::filesystem::path writeFile(const std::string& name, const std::string& content) {
    // Unique per process: the cases run in parallel.
    auto path = std::filesystem::temp_directory_path() /
                ("mirl-stream-" + std::to_string(::getpid()) + "-" + name);
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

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
    EXPECT_EQ(lines(""), V{});
    EXPECT_EQ(lines("a\nb"), (V{"a", "b"}));
    EXPECT_EQ(lines("a\nb\n"), (V{"a", "b"}));
    EXPECT_EQ(lines("a\n\nb"), (V{"a", "", "b"}));
    EXPECT_EQ(lines("a\r\nb"), (V{"a\r", "b"}));
}

TEST(StreamReaderTest, ChunkBoundariesDoNotMatter) {
    std::string longLine(10000, 'x');
    EXPECT_EQ(lines(longLine + "\nend", "\n", 16), (std::vector<std::string>{longLine, "end"}));
    // A two-byte delimiter split across chunks of 3 bytes.
    EXPECT_EQ(lines("ab||cd||e", "||", 3), (std::vector<std::string>{"ab", "cd", "e"}));
}

TEST(StreamReaderTest, DecodesOtherEncodings) {
    auto path = writeFile("latin1", "caf\xe9\nna\xefve");
    auto reader = StreamReader::open(path, "\n", "ISO-8859-1", 4);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->nextLine(), "café");
    EXPECT_EQ(reader->nextLine(), "naïve");
    EXPECT_EQ(reader->nextLine(), std::nullopt);
    std::filesystem::remove(path);
}

TEST(StreamReaderTest, InvalidLinesEndTheReading) {
    EXPECT_EQ(lines("ok\nbad\xff\nlater"), std::vector<std::string>{"ok"});
}

TEST(StreamReaderTest, LineDataGoesOnPastInvalidLines) {
    auto path = writeFile("data", "ok\nbad\xff\nlater");
    auto reader = StreamReader::open(path, "\n", "UTF-8", 4);
    std::vector<std::string> result;
    while (auto line = reader->nextLineData()) result.push_back(*line);
    EXPECT_EQ(result, (std::vector<std::string>{"ok", "bad\xff", "later"}));
    std::filesystem::remove(path);
}

TEST(StreamReaderTest, MissingFileOrBadDelimiterGivesNoReader) {
    EXPECT_EQ(StreamReader::open("/definitely/not/here.conf"), nullptr);
    auto path = writeFile("delim", "x");
    EXPECT_EQ(StreamReader::open(path, ""), nullptr);
    EXPECT_EQ(StreamReader::open(path, "\xff"), nullptr);
    EXPECT_EQ(StreamReader::open(path, "\n", "NO-SUCH-ENCODING"), nullptr);
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace mirl

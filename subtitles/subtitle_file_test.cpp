// Reading real subtitle files: encodings converted by iconv, files written
// by the ffmpeg tool, cue times checked against independent parsers, and
// the files that must be refused with a clear reason.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/http/http_test_server.h"
#include "subtitles/subtitle_support.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;
namespace S = SubtitleSupport;
using Kind = SubtitleFileError::Kind;

// Wraps text in single quotes for the shell. A quote inside closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
std::string shellQuote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

// Runs a shell command and returns its standard output. A non-zero exit status marks the test as
// failed but does not stop it, so the caller goes on with whatever was printed.
std::string runCommand(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    // fread returns 0 at the end of the output, which ends the loop; a short block before that is
    // still appended.
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    const int status = ::pclose(pipe);
    EXPECT_EQ(status, 0) << command;
    return output;
}

std::string fixture(const std::string& name) {
    return std::string(MIRL_TEST_DATA_DIR) + "/" + name;
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class SubtitleFileTest : public ::testing::Test {
  protected:
    // Each test works in a folder named after itself, emptied at the start and left in place
    // afterwards, so files from an earlier run cannot affect the result.
    void SetUp() override {
        dir_ = fs::path(MIRL_BINARY_DIR) / "testmedia" / "subtitles" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }

    std::string write(const std::string& name, const std::string& bytes) {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Returns the error that loading the file throws. If nothing is thrown, the test is marked as
    // failed and a noCues error stands in as the return value, so even a caller that expects
    // noCues does not pass by accident.
    SubtitleFileError loadError(const std::string& path) {
        try {
            S::loadSubtitleFile(path, 0);
        } catch (const SubtitleFileError& error) {
            return error;
        }
        ADD_FAILURE() << "no error for " << path;
        return SubtitleFileError(Kind::noCues);
    }

    fs::path dir_;
};

// Converts UTF-8 files to older encodings and expects the same cues as from the UTF-8 file, along
// with the encoding's name as the detector spells it: CP1251 is reported as WINDOWS-1251.
TEST_F(SubtitleFileTest, LegacyEncodingsDecodeToTheRightText) {
    struct Case {
        const char* fixture;
        const char* encoding;
        const char* reported;  // a name the detector may give for it
    } cases[] = {
        {"languages/ru.srt", "CP1251", "WINDOWS-1251"},
        {"languages/ja.srt", "SHIFT_JIS", "SHIFT_JIS"},
        {"languages/ja.srt", "EUC-JP", "EUC-JP"},
        {"languages/zh-hant.srt", "BIG5", "BIG5"},
        {"languages/zh-hans.srt", "GB18030", "GB18030"},
        {"languages/ar.srt", "CP1256", "WINDOWS-1256"},
    };
    for (const Case& c : cases) {
        const std::vector<S::Cue> expected = S::loadSubtitleFile(fixture(c.fixture), 0).cues;
        // Guards the comparison below, which two empty lists would also pass.
        ASSERT_EQ(expected.size(), 5u) << c.fixture;
        const std::string converted = path(std::string(c.encoding) + ".srt");
        runCommand("iconv -f UTF-8 -t " + std::string(c.encoding) + " " +
                   shellQuote(fixture(c.fixture)) + " > " + shellQuote(converted));
        const S::LoadedSubtitles loaded = S::loadSubtitleFile(converted, 0);
        EXPECT_EQ(loaded.cues, expected) << c.fixture << " in " << c.encoding;
        EXPECT_EQ(loaded.encoding, c.reported) << c.fixture << " in " << c.encoding;
    }
}

// The same Japanese text in both byte orders. Without a mark the byte order has to be found from
// the bytes themselves.
TEST_F(SubtitleFileTest, UTF16WithAndWithoutByteOrderMark) {
    const std::vector<S::Cue> expected = S::loadSubtitleFile(fixture("languages/ja.srt"), 0).cues;
    struct Case {
        const char* name;
        const char* iconvTarget;
        const char* mark;
        const char* reported;
    } cases[] = {
        {"le-bom.srt", "UTF-16LE", "\xFF\xFE", "UTF-16LE"},
        {"be-bom.srt", "UTF-16BE", "\xFE\xFF", "UTF-16BE"},
        {"le.srt", "UTF-16LE", "", "UTF-16LE"},
        {"be.srt", "UTF-16BE", "", "UTF-16BE"},
    };
    for (const Case& c : cases) {
        const std::string body = path(std::string(c.name) + ".body");
        runCommand("iconv -f UTF-8 -t " + std::string(c.iconvTarget) + " " +
                   shellQuote(fixture("languages/ja.srt")) + " > " + shellQuote(body));
        // iconv writes no mark when the target names its byte order, so the test puts it in front
        // by hand.
        const std::string file = write(c.name, std::string(c.mark) + readBytes(body));
        const S::LoadedSubtitles loaded = S::loadSubtitleFile(file, 0);
        EXPECT_EQ(loaded.cues, expected) << c.name;
        EXPECT_EQ(loaded.encoding, c.reported) << c.name;
    }
}

TEST_F(SubtitleFileTest, EvenLengthLegacyTextIsNotTakenForUTF16) {
    // Cyrillic in CP1251 has no NUL bytes; an even length must not make it
    // UTF-16 (which would decode it into unrelated CJK characters).
    std::string cp1251 =
        runCommand("iconv -f UTF-8 -t CP1251 " + shellQuote(fixture("languages/ru.srt")));
    // An odd length would rule out UTF-16 by itself and prove nothing; a line break makes it even
    // without changing the text.
    if (cp1251.size() % 2 != 0) cp1251 += "\n";
    const S::DecodedText decoded = S::decodeSubtitleBytes(cp1251);
    // Looks for the number only, so that CP1251 and WINDOWS-1251 are both accepted.
    EXPECT_NE(decoded.encoding.find("1251"), std::string::npos) << decoded.encoding;
    EXPECT_NE(decoded.text.find("Добрый вечер"), std::string::npos);
}

TEST_F(SubtitleFileTest, FallsBackToLatin1) {
    // The detector makes nothing of these bytes; Latin-1 takes any byte.
    const S::DecodedText decoded = S::decodeSubtitleBytes("\x80\x81\x82");
    // Latin-1 maps each byte to the code point of the same number, which takes two bytes in UTF-8
    // from 0x80 up: 0x80 becomes C2 80, and 0xE9 below becomes é.
    EXPECT_EQ(decoded.text, "\xC2\x80\xC2\x81\xC2\x82");
    EXPECT_EQ(decoded.encoding, "ISO-8859-1");
    EXPECT_EQ(S::decodeSubtitleBytes("na\xEFve caf\xE9 r\xE9sum\xE9").text, "naïve café résumé");
}

// The cue times of files written by ffmpeg agree with the python "srt" and
// "webvtt" parsers, whose timing rules match ours for such files.
TEST_F(SubtitleFileTest, FilesWrittenByFfmpegAgreeWithIndependentParsers) {
    const std::string source = fixture("ffmpeg-source.srt");
    const std::string srt = path("ffmpeg.srt");
    const std::string vtt = path("ffmpeg.vtt");
    runCommand("ffmpeg -nostdin -v error -y -i " + shellQuote(source) + " -c:s srt " +
               shellQuote(srt));
    runCommand("ffmpeg -nostdin -v error -y -i " + shellQuote(source) + " -f webvtt " +
               shellQuote(vtt));

    // Prints our cue times as one line per cue, start and end with three decimals and a tab
    // between. The script's output is compared with it as plain text, so the two formats must stay
    // the same.
    auto ours = [](const std::string& file) {
        std::string lines;
        char buffer[64];
        for (const S::Cue& cue : S::loadSubtitleFile(file, 0).cues) {
            std::snprintf(buffer, sizeof buffer, "%.3f\t%.3f\n", cue.start, cue.end);
            lines += buffer;
        }
        return lines;
    };
    const std::string script = std::string(MIRL_TEST_DATA_DIR) + "/cue_times.py";
    const std::string theirsSRT =
        runCommand("/usr/bin/python3 " + shellQuote(script) + " srt " + shellQuote(srt));
    const std::string theirsVTT =
        runCommand("/usr/bin/python3 " + shellQuote(script) + " vtt " + shellQuote(vtt));
    EXPECT_EQ(ours(srt), theirsSRT);
    EXPECT_EQ(ours(vtt), theirsVTT);
    // Both files come from one source, so their times must agree across the formats too.
    EXPECT_EQ(theirsSRT, theirsVTT);
    // Without a minimum number of cues, outputs that are all empty would also count as agreeing.
    EXPECT_GE(std::count(theirsSRT.begin(), theirsSRT.end(), '\n'), 8);

    // The text survives the round trip: tags ffmpeg keeps and we drop.
    const std::vector<S::Cue> cues = S::loadSubtitleFile(srt, 0).cues;
    ASSERT_FALSE(cues.empty());
    EXPECT_EQ(cues.front().text, "Hello there\nsecond line");
}

// Each bad input must give its own kind of error from the strict loader and an empty list, without
// an exception, from the lenient parser.
TEST_F(SubtitleFileTest, BadInputGivesAClearError) {
    platform::http::HttpTestServer server;
    // A valid subtitle, so a fetch that did take place would succeed and be noticed.
    server.setResponse("/a.srt", 200, "1\n00:00:01,000 --> 00:00:02,000\nx\n");
    // Pseudo-random bytes from a fixed seed, the same in every run. The top byte of the state is
    // used because the low bits of such a generator repeat after short periods.
    const std::string garbage = [] {
        std::string bytes(4096, '\0');
        std::uint32_t state = 12345;
        for (char& byte : bytes) {
            state = state * 1103515245u + 12345u;
            byte = static_cast<char>(state >> 24);
        }
        return bytes;
    }();
    struct Case {
        std::string name;
        std::string path;
        Kind kind;
    } cases[] = {
        {"empty file", write("empty.srt", ""), Kind::empty},
        {"binary garbage", write("garbage.srt", garbage), Kind::notText},
        {"text without a cue", write("prose.srt", "Just some words\nand more words\n"),
         Kind::noCues},
        {"vtt header only", write("header.vtt", "WEBVTT\n\nNOTE nothing here\n"), Kind::noCues},
        {"missing path", path("missing.srt"), Kind::unreadable},
        {"a folder", dir_.string(), Kind::unreadable},
        {"advanced substation", write("styled.ass", "[Script Info]\n"), Kind::unsupportedFormat},
        // Never fetched: a blocking fetch on the main thread is refused.
        {"network url on the main thread", server.url("/a.srt"), Kind::unreadable},
    };
    for (const Case& c : cases) {
        const SubtitleFileError error = loadError(c.path);
        EXPECT_EQ(error.kind(), c.kind) << c.name << ": " << error.description();
        EXPECT_FALSE(error.description().empty());
        EXPECT_TRUE(S::parseSubtitleFile(c.path, 0).empty()) << c.name;
    }
    // The system's own reason is passed on inside the sentence.
    EXPECT_EQ(loadError(path("missing.srt")).description(),
              "The subtitle file cannot be read: No such file or directory.");
    // The url was refused before any request left, not after a failed one.
    EXPECT_EQ(server.requestCount("/a.srt"), 0);
}

// The size alone must lead to the refusal, and the error must carry it in full. 2 GiB is
// 2147483648 bytes, one more than a signed 32-bit integer holds.
TEST_F(SubtitleFileTest, HugeFileIsRefusedWithoutReadingIt) {
    const std::string huge = path("huge.srt");
    const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 2LL * 1024 * 1024 * 1024), 0);  // sparse: no disk used
    ::close(fd);
    const SubtitleFileError error = loadError(huge);
    EXPECT_EQ(error.kind(), Kind::tooLarge);
    EXPECT_EQ(error.size(), 2ULL * 1024 * 1024 * 1024);
    EXPECT_NE(error.description().find("too large"), std::string::npos);
    // Test folders are kept after the run, so the file is removed here because of its size.
    fs::remove(huge);
}

TEST_F(SubtitleFileTest, FileURLsAndDelay) {
    const std::string file = write("a b.srt", "1\n00:00:01,000 --> 00:00:04,000\nx\n");
    // Checks two things at once: %20 in the url is decoded to the space in the file name, and the
    // delay of -2 s moves the cue from 1-4 s to 0-2 s, because a start of -1 s is raised to 0.
    EXPECT_EQ(S::parseSubtitleFile("file://" + dir_.string() + "/a%20b.srt", -2),
              (std::vector<S::Cue>{{0, 2, "x"}}));
    EXPECT_EQ(S::readSubtitleText(file), "1\n00:00:01,000 --> 00:00:04,000\nx\n");
    // A file that cannot be read gives no value here rather than an exception.
    EXPECT_FALSE(S::readSubtitleText(path("none.srt")).has_value());
}

TEST_F(SubtitleFileTest, UnreadableFileGivesNoCues) {
    // Permission bits do not hold root back, so the file would load and the test would fail.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
    const std::string file = write("locked.srt", "1\n00:00:01,000 --> 00:00:02,000\nx\n");
    fs::permissions(file, fs::perms::none);
    EXPECT_EQ(loadError(file).kind(), Kind::unreadable);
    fs::permissions(file, fs::perms::owner_all);
}

// Network subtitles are read on a worker, as the background reader does.
TEST_F(SubtitleFileTest, NetworkURLs) {
    platform::http::HttpTestServer server;
    const std::string srt = "1\n00:00:01,000 --> 00:00:04,000\nover the wire\n";
    server.setResponse("/subs/a.srt", 200, srt);
    server.setResponse("/subs/b.vtt", 200, "WEBVTT\n\n00:00:02.000 --> 00:00:03.000\nweb\n");
    // The body is a valid subtitle, so only the status can be the reason for refusing it.
    server.setResponse("/subs/gone.srt", 404, srt);
    server.setResponse("/subs/empty.srt", 200, "");
    struct Case {
        std::string name;
        std::string url;
        std::vector<S::Cue> cues;
        std::optional<Kind> kind;
        std::string descriptionPart;
    };
    // The expected times include the delay of -1 s used below: 1-4 s becomes 0-3 s, and 2-3 s
    // becomes 1-2 s. The case with a query shows that the format is still recognised when the path
    // is followed by "?lang=en".
    const Case cases[] = {
        {"srt", server.url("/subs/a.srt"), {{0, 3, "over the wire"}}, std::nullopt, ""},
        {"srt with a query",
         server.url("/subs/a.srt?lang=en"),
         {{0, 3, "over the wire"}},
         std::nullopt,
         ""},
        {"vtt", server.url("/subs/b.vtt"), {{1, 2, "web"}}, std::nullopt, ""},
        {"HTTP error status",
         server.url("/subs/gone.srt"),
         {},
         Kind::unreadable,
         "HTTP status 404"},
        {"empty body", server.url("/subs/empty.srt"), {}, Kind::empty, "empty"},
        {"unreachable",
         server.unreachableURL("/subs/a.srt"),
         {},
         Kind::unreadable,
         "cannot be reached"},
    };
    for (const Case& c : cases) {
        std::vector<S::Cue> cues;
        std::optional<SubtitleFileError> error;
        std::vector<S::Cue> lenient;
        // The worker writes to the locals by reference; they are read only after join(), so no
        // lock is needed.
        std::thread worker([&] {
            try {
                cues = S::loadSubtitleFile(c.url, -1).cues;
            } catch (const SubtitleFileError& e) {
                error = e;
            }
            // Outside the try block, so it also runs for the urls that the strict loader refuses.
            lenient = S::parseSubtitleFile(c.url, -1);
        });
        worker.join();
        EXPECT_EQ(cues, c.cues) << c.name;
        EXPECT_EQ(lenient, c.cues) << c.name;
        // No kind in the table means the load must succeed, so the checks on the error are left
        // out.
        if (!c.kind) {
            EXPECT_FALSE(error.has_value()) << c.name << ": " << error->description();
            continue;
        }
        ASSERT_TRUE(error.has_value()) << c.name;
        EXPECT_EQ(error->kind(), *c.kind) << c.name << ": " << error->description();
        EXPECT_NE(error->description().find(c.descriptionPart), std::string::npos)
            << c.name << ": " << error->description();
    }
    // Two cases use this path, with and without a query, and each loads it twice: 2 x 2 = 4. A
    // retry or a cached answer would change the count.
    EXPECT_EQ(server.requestCount("/subs/a.srt"), 4);
}

}  // namespace
}  // namespace mirl

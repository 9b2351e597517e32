#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "encrypted-media/encrypted_media_format.h"
#include "network-media/hls_download.h"
#include "network-media/hls_error.h"
#include "network-media/stream_download.h"
#include "network-media/stream_download_error.h"
#include "network-media/testing/handoff_test_site.h"
#include "network-media/testing/handoff_test_streams.h"
#include "platform/crypto/crypto.h"
#include "platform/dispatch/run_loop.h"
#include "platform/net/loopback_listener.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;
using platform::dispatch::RunLoop;
using testing::frameChecksums;
using testing::HandoffTestSite;
using testing::readFile;

std::string describe(const MediaSaveTask::Result& result) {
    if (const auto* path = std::get_if<std::filesystem::path>(&result))
        return "saved " + path->string();
    try {
        std::rethrow_exception(std::get<std::exception_ptr>(result));
    } catch (const std::exception& error) {
        return std::string("failed: ") + error.what();
    } catch (...) {
        return "failed without a reason";
    }
}

const MediaSaveTask::Headers pageHeaders = {{"Referer", "https://page.example/watch"},
                                            {"Cookie", "session=abc"}};

// The frames of what `ffmpeg -c copy` makes of a stream: the reference a
// save must match.
std::string copiedFrames(const std::string& playlist, const fs::path& copy) {
    const std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -allowed_extensions ALL -i '" + playlist +
        "' -map 0 -c copy '" + copy.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return frameChecksums(copy.string());
}

class MediaSaveTaskTest : public ::testing::Test {
  protected:
    void SetUp() override {
        output = fs::path(MIRL_BINARY_DIR) / "network-media-test" /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(output);
        fs::create_directories(output);
        site.requireHeaders({"Referer", "Cookie"});
    }

    // Runs the task to its end; the saved path, or the error it ended with.
    MediaSaveTask::Result save(MediaSaveTask& task, const std::string& url, const fs::path& file,
                               std::optional<std::string> password = std::nullopt,
                               bool cancelAtOnce = false) {
        std::optional<MediaSaveTask::Result> result;
        lastProgress = 0;
        task.onProgress = [&](std::optional<double> fraction) {
            if (fraction) {
                EXPECT_GE(*fraction, lastProgress);
                lastProgress = *fraction;
            }
        };
        task.onFinished = [&](MediaSaveTask::Result outcome) { result = std::move(outcome); };
        task.start(url, file, pageHeaders, std::move(password));
        if (cancelAtOnce) task.cancel();
        EXPECT_TRUE(RunLoop::runUntil([&] { return result.has_value(); }, std::chrono::minutes(2)));
        EXPECT_FALSE(task.isRunning());
        return result.value_or(MediaSaveTask::Result(std::exception_ptr()));
    }

    // The folder holds exactly these names.
    void expectFolderHolds(std::vector<std::string> names) {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(output)) {
            found.push_back(entry.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(found, names);
    }

    template <typename Error>
    static std::optional<Error> errorOf(const MediaSaveTask::Result& result) {
        if (!std::holds_alternative<std::exception_ptr>(result)) return std::nullopt;
        try {
            std::rethrow_exception(std::get<std::exception_ptr>(result));
        } catch (const Error& error) {
            return error;
        } catch (...) {
        }
        return std::nullopt;
    }

    fs::path root = testing::handoffTestStreams(MIRL_BINARY_DIR);
    HandoffTestSite site{root};
    fs::path output;
    double lastProgress = 0;
};

TEST_F(MediaSaveTaskTest, APlanFollowsTheBestVariantAndRefusesWhatCannotBeSaved) {
    const auto plan = HLSDownload::resolvePlan(site.url("/master.m3u8"), pageHeaders);
    EXPECT_EQ(plan.mediaURL, site.url("/aes/index.m3u8"));
    ASSERT_EQ(plan.segments.size(), 6u);
    EXPECT_EQ(plan.segments[0].url, site.url("/aes/seg000.ts"));
    ASSERT_TRUE(plan.segments[0].key);
    EXPECT_EQ(plan.segments[0].key->url, site.url("/aes/key.bin"));
    EXPECT_TRUE(plan.segments[0].key->iv);
    EXPECT_EQ(plan.containerExtension, "ts");
    const auto fragmented = HLSDownload::resolvePlan(site.url("/fmp4/index.m3u8"), pageHeaders);
    ASSERT_TRUE(fragmented.initSegment);
    EXPECT_EQ(fragmented.initSegment->url, site.url("/fmp4/init.mp4"));
    EXPECT_EQ(fragmented.containerExtension, "mp4");

    const fs::path bad = root / "bad";
    fs::create_directories(bad);
    struct Case {
        std::string name, text;
        HLSError::Kind kind;
    };
    for (const Case& c : std::vector<Case>{
             {"live.m3u8", "#EXTM3U\n#EXTINF:1,\na.ts\n", HLSError::Kind::liveStream},
             {"empty.m3u8", "#EXTM3U\n#EXT-X-ENDLIST\n", HLSError::Kind::emptyPlaylist},
             {"page.m3u8", "<html></html>\n", HLSError::Kind::notAPlaylist},
             {"empty-range.m3u8",
              "#EXTM3U\n#EXT-X-BYTERANGE:0@5\n#EXTINF:1,\na.ts\n#EXT-X-ENDLIST\n",
              HLSError::Kind::notAPlaylist},
             {"huge-range.m3u8",
              "#EXTM3U\n#EXT-X-BYTERANGE:2@18446744073709551615\n#EXTINF:1,\na.ts\n"
              "#EXT-X-ENDLIST\n",
              HLSError::Kind::notAPlaylist},
             {"sample.m3u8", "#EXTM3U\n#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"k\"\n#EXTINF:1,\na.ts\n",
              HLSError::Kind::unsupportedEncryption},
         }) {
        std::ofstream(bad / c.name) << c.text;
        try {
            HLSDownload::resolvePlan(site.url("/bad/" + c.name), pageHeaders);
            ADD_FAILURE() << c.name;
        } catch (const HLSError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.name;
            EXPECT_FALSE(error.description().empty());
        }
    }
    try {
        HLSDownload::resolvePlan(site.url("/nothing.m3u8"), pageHeaders);
        ADD_FAILURE();
    } catch (const StreamDownloadError& error) {
        EXPECT_EQ(error, StreamDownloadError(StreamDownloadError::Kind::serverError, 404));
    }
}

// A playlist that leads back to itself fails at once, each with its
// reason; so does a chain of playlists longer than a stream has.
TEST_F(MediaSaveTaskTest, APlaylistThatLeadsBackToItselfFailsAtOnce) {
    const fs::path loops = root / "loops";
    fs::create_directories(loops);
    const auto master = [](const std::string& variant) {
        return "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1000\n" + variant + "\n";
    };
    const auto media = [](const std::string& lines) {
        return "#EXTM3U\n#EXT-X-TARGETDURATION:2\n" + lines + "#EXT-X-ENDLIST\n";
    };
    std::ofstream(loops / "self.m3u8") << master("self.m3u8");
    std::ofstream(loops / "a.m3u8") << master("b.m3u8");
    std::ofstream(loops / "b.m3u8") << master("a.m3u8");
    std::ofstream(loops / "segment.m3u8") << media("#EXTINF:2,\nsegment.m3u8\n");
    std::ofstream(loops / "variant.m3u8") << master("via.m3u8");
    std::ofstream(loops / "via.m3u8") << media("#EXTINF:2,\nvariant.m3u8\n");
    std::ofstream(loops / "map.m3u8") << media("#EXT-X-MAP:URI=\"map.m3u8\"\n#EXTINF:2,\nx.m4s\n");
    for (int level = 1; level <= 5; ++level) {
        std::ofstream(loops / ("deep" + std::to_string(level) + ".m3u8"))
            << master("deep" + std::to_string(level + 1) + ".m3u8");
    }
    struct Case {
        std::string name;
        HLSError::Kind kind;
    };
    for (const Case& c : std::vector<Case>{
             {"self.m3u8", HLSError::Kind::playlistLoop},
             {"a.m3u8", HLSError::Kind::playlistLoop},
             {"segment.m3u8", HLSError::Kind::playlistLoop},
             {"variant.m3u8", HLSError::Kind::playlistLoop},
             {"map.m3u8", HLSError::Kind::playlistLoop},
             {"deep1.m3u8", HLSError::Kind::playlistTooDeep},
         }) {
        try {
            HLSDownload::resolvePlan(site.url("/loops/" + c.name), pageHeaders);
            ADD_FAILURE() << c.name;
        } catch (const HLSError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.name;
        }
    }
    try {
        HLSDownload::resolvePlan(site.url("/loops/self.m3u8"), pageHeaders);
    } catch (const HLSError& error) {
        EXPECT_STREQ(error.what(), "The playlist refers back to itself instead of to its media.");
    }
}

// A part of the stream whose bytes are a playlist or a web page fails the
// save with its reason, and leaves no file.
TEST_F(MediaSaveTaskTest, APartThatIsNoMediaFailsTheSave) {
    const fs::path parts = root / "parts";
    fs::create_directories(parts);
    std::ofstream(parts / "page.html")
        << "\n<!DOCTYPE html><html><body>Please log in</body></html>";
    std::ofstream(parts / "other.m3u8") << "#EXTM3U\n#EXTINF:2,\nx.ts\n";
    std::ofstream(parts / "page.m3u8") << "#EXTM3U\n#EXTINF:2,\npage.html\n#EXT-X-ENDLIST\n";
    std::ofstream(parts / "nested.m3u8") << "#EXTM3U\n#EXTINF:2,\nother.m3u8\n#EXT-X-ENDLIST\n";
    std::ofstream(parts / "map.m3u8")
        << "#EXTM3U\n#EXT-X-MAP:URI=\"other.m3u8\"\n#EXTINF:2,\npage.html\n#EXT-X-ENDLIST\n";
    struct Case {
        std::string name, failure;
    };
    for (const Case& c : std::vector<Case>{
             {"page.m3u8",
              "failed: The server sent a web page instead of a part of the stream, so the stream "
              "cannot be saved."},
             {"nested.m3u8",
              "failed: A part of the stream is a playlist, not media, so the stream cannot be "
              "saved."},
             {"map.m3u8",
              "failed: A part of the stream is a playlist, not media, so the stream cannot be "
              "saved."},
         }) {
        const auto url = site.url("/parts/" + c.name);
        HLSDownload download(HLSDownload::resolvePlan(url, pageHeaders));
        const auto destination = output / (c.name + ".ts");
        EXPECT_EQ(describe(save(download, url, destination)), c.failure) << c.name;
        EXPECT_FALSE(fs::exists(destination)) << c.name;
    }
}

TEST_F(MediaSaveTaskTest, SavesAnHLSStreamPlainAndEncryptedAsTheSameMedia) {
    const auto direct = copiedFrames((root / "aes" / "index.m3u8").string(), output / "copy.ts");
    HLSDownload plain(HLSDownload::resolvePlan(site.url("/master.m3u8"), pageHeaders));
    const auto saved = save(plain, site.url("/master.m3u8"), output / "plain.ts");
    ASSERT_TRUE(std::holds_alternative<fs::path>(saved)) << describe(saved);
    EXPECT_EQ(frameChecksums((output / "plain.ts").string()), direct);
    EXPECT_EQ(lastProgress, 1.0);

    HLSDownload encrypted(HLSDownload::resolvePlan(site.url("/master.m3u8"), pageHeaders));
    const auto sealed =
        save(encrypted, site.url("/master.m3u8"), output / "enc.ts.mirl", "correct horse battery");
    ASSERT_TRUE(std::holds_alternative<fs::path>(sealed)) << describe(sealed);
    EncryptedMediaFormat::decrypt(output / "enc.ts.mirl", output / "dec.ts",
                                  "correct horse battery");
    EXPECT_EQ(readFile(output / "dec.ts"), readFile(output / "plain.ts"));
    fs::remove(output / "dec.ts");
    fs::remove(output / "copy.ts");
    expectFolderHolds({"plain.ts", "enc.ts.mirl"});

    HLSDownload fragmented(HLSDownload::resolvePlan(site.url("/fmp4/index.m3u8"), pageHeaders));
    ASSERT_TRUE(std::holds_alternative<fs::path>(
        save(fragmented, site.url("/fmp4/index.m3u8"), output / "f.mp4")));
    EXPECT_EQ(frameChecksums((output / "f.mp4").string()),
              copiedFrames((root / "fmp4" / "index.m3u8").string(), output / "copy.mp4"));
    for (const auto& request : site.log()) {
        EXPECT_EQ(request.header("Cookie"), "session=abc") << request.path;
    }
}

// Small segments of different lengths, "s00.ts" on, in `folder` with their
// "index.m3u8"; returns what a save of them holds.
std::string writeSmallSegments(const fs::path& folder, int count) {
    fs::create_directories(folder);
    std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXT-X-PLAYLIST-TYPE:VOD\n";
    std::string expected;
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "s%02d.ts", i);
        std::string bytes(1000 + (i * 7919) % 30000, static_cast<char>('a' + i % 26));
        bytes.front() = static_cast<char>(i);
        std::ofstream(folder / name, std::ios::binary) << bytes;
        expected += bytes;
        playlist += "#EXTINF:1,\n" + std::string(name) + "\n";
    }
    std::ofstream(folder / "index.m3u8") << playlist + "#EXT-X-ENDLIST\n";
    return expected;
}

// Checked every few milliseconds: a site's log grows on its own threads,
// which post no main-queue work to wake a run loop.
bool eventually(const std::function<bool()>& holds, std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!holds()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        RunLoop::runFor(std::chrono::milliseconds(10));
    }
    return true;
}

// The distinct paths the site was asked for.
std::size_t requestedPaths(const HandoffTestSite& site) {
    std::set<std::string> paths;
    for (const auto& request : site.log()) paths.insert(request.path);
    return paths.size();
}

// Forty small segments of different lengths: one that the server holds back
// must not hold up the others (they all go on being fetched, as far as
// memory allows), and what reaches the file is still each segment once, in
// order, whatever buffers they passed through. The site here is a simple
// one: a short listen queue, a new connection for every response.
TEST_F(MediaSaveTaskTest, ASegmentHeldBackDoesNotHoldUpTheOthers) {
    const std::string expected = writeSmallSegments(output / "site" / "many", 40);
    HandoffTestSite simple(output / "site", HandoffTestSite::smallBacklog());
    simple.hold("/many/s00.ts");
    HLSDownload download(HLSDownload::resolvePlan(simple.url("/many/index.m3u8"), {}));
    std::optional<MediaSaveTask::Result> result;
    download.onFinished = [&](MediaSaveTask::Result outcome) { result = std::move(outcome); };
    download.start(simple.url("/many/index.m3u8"), output / "many.ts", {}, std::nullopt);
    // The playlist and every segment, while the first is still held.
    EXPECT_TRUE(eventually([&] { return requestedPaths(simple) == 41; }, std::chrono::seconds(30)))
        << requestedPaths(simple) << " paths requested";
    simple.release();
    ASSERT_TRUE(RunLoop::runUntil([&] { return result.has_value(); }, std::chrono::minutes(1)));
    ASSERT_TRUE(std::holds_alternative<fs::path>(*result)) << describe(*result);
    EXPECT_EQ(readFile(output / "many.ts"), expected);
}

// Segments of `size` bytes, "b00.ts" on, in `folder` with their
// "index.m3u8"; returns what a save of them holds.
std::string writeSegmentsOf(const fs::path& folder, int count, std::size_t size) {
    fs::create_directories(folder);
    std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXT-X-PLAYLIST-TYPE:VOD\n";
    std::string expected;
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "b%02d.ts", i);
        std::string bytes(size, static_cast<char>('a' + i % 26));
        bytes.front() = static_cast<char>(i);
        std::ofstream(folder / name, std::ios::binary) << bytes;
        expected += bytes;
        playlist += "#EXTINF:1,\n" + std::string(name) + "\n";
    }
    std::ofstream(folder / "index.m3u8") << playlist + "#EXT-X-ENDLIST\n";
    return expected;
}

// What a save holds in memory stays bounded whatever the segments weigh,
// even while the first one is held back and every other fetch runs ahead:
// small segments are fetched ahead by the megabyte, large ones by the
// fetch, and the buffers kept for reuse are few.
TEST_F(MediaSaveTaskTest, ASaveHoldsAFewMegabytesWhateverItsSegmentsWeigh) {
    constexpr std::size_t MiB = 1024 * 1024;
    struct Case {
        const char* folder;
        int count;
        std::size_t size;
    };
    for (const Case& c : {Case{"small", 120, 240 * 1024}, Case{"large", 14, 2 * MiB}}) {
        SCOPED_TRACE(c.folder);
        const std::string expected = writeSegmentsOf(output / "site" / c.folder, c.count, c.size);
        HandoffTestSite server(output / "site", HandoffTestSite::Serving{});
        const std::string first = "/" + std::string(c.folder) + "/b00.ts";
        server.hold(first);
        const std::string playlist = server.url("/" + std::string(c.folder) + "/index.m3u8");
        HLSDownload download(HLSDownload::resolvePlan(playlist, {}));
        std::optional<MediaSaveTask::Result> result;
        download.onFinished = [&](MediaSaveTask::Result outcome) { result = std::move(outcome); };
        const fs::path file = output / (std::string(c.folder) + ".ts");
        download.start(playlist, file, {}, std::nullopt);
        // The playlist and a fetch for each of eight segments at least; then
        // as far ahead as the save goes while the first is held.
        EXPECT_TRUE(
            eventually([&] { return requestedPaths(server) >= 1 + 8; }, std::chrono::seconds(30)));
        RunLoop::runFor(std::chrono::milliseconds(300));
        server.release();
        ASSERT_TRUE(RunLoop::runUntil([&] { return result.has_value(); }, std::chrono::minutes(1)));
        ASSERT_TRUE(std::holds_alternative<fs::path>(*result)) << describe(*result);
        EXPECT_EQ(readFile(file), expected);
        EXPECT_LE(download.mostBytesHeld(), 24 * MiB);
    }
}

// A server that answers once per connection gets at most four connections
// at once, fewer than a stock server's listen queue holds (one more is
// dropped, and retried only a second later); one that keeps its
// connections gets all eight fetches. With segments 8-15 held back, the
// fetches under way show in what the site has been asked for.
TEST_F(MediaSaveTaskTest, ASiteThatClosesEveryConnectionGetsFewerAtOnce) {
    const std::string expected = writeSmallSegments(output / "site" / "many", 24);
    struct Case {
        const char* what;
        HandoffTestSite::Serving serving;
        std::size_t heldAtOnce;
    };
    for (const Case& c : {Case{"one response per connection", HandoffTestSite::smallBacklog(), 4},
                          Case{"connections kept", HandoffTestSite::Serving{}, 8}}) {
        SCOPED_TRACE(c.what);
        HandoffTestSite server(output / "site", c.serving);
        for (const char* held : {"08", "09", "10", "11", "12", "13", "14", "15"})
            server.hold("/many/s" + std::string(held) + ".ts");
        const std::string playlist = server.url("/many/index.m3u8");
        HLSDownload download(HLSDownload::resolvePlan(playlist, {}));
        std::optional<MediaSaveTask::Result> result;
        download.onFinished = [&](MediaSaveTask::Result outcome) { result = std::move(outcome); };
        download.start(playlist, output / "many.ts", {}, std::nullopt);
        // The playlist, the eight free segments and the held ones under way.
        const std::size_t expectedPaths = 1 + 8 + c.heldAtOnce;
        EXPECT_TRUE(eventually([&] { return requestedPaths(server) >= expectedPaths; },
                               std::chrono::seconds(30)));
        // None beyond them, however long the held ones take.
        RunLoop::runFor(std::chrono::milliseconds(300));
        EXPECT_EQ(requestedPaths(server), expectedPaths);
        server.release();
        ASSERT_TRUE(RunLoop::runUntil([&] { return result.has_value(); }, std::chrono::minutes(1)));
        ASSERT_TRUE(std::holds_alternative<fs::path>(*result)) << describe(*result);
        EXPECT_EQ(readFile(output / "many.ts"), expected);
    }
}

TEST_F(MediaSaveTaskTest, AFailedOrCancelledSaveLeavesNoFile) {
    site.redirect("/gone/seg003.ts", "/missing.ts");
    // A copy of the stream whose fifth segment breaks off halfway.
    fs::remove_all(root / "cut");
    fs::copy(root / "aes", root / "cut");
    site.cutShort("/cut/seg004.ts");
    const fs::path gone = root / "gone";
    fs::create_directories(gone);
    // The stream with its fourth segment moved to an address that is gone.
    std::string playlist = std::regex_replace(readFile(root / "aes" / "index.m3u8"),
                                              std::regex("(seg\\d+\\.ts|key\\.bin)"), "/aes/$1");
    playlist.replace(playlist.find("/aes/seg003.ts"), 14, "/gone/seg003.ts");
    std::ofstream(gone / "missing.m3u8") << playlist;
    struct Case {
        std::string url;
        bool cancel;
        StreamDownloadError expected;
    };
    for (const Case& c : std::vector<Case>{
             {site.url("/gone/missing.m3u8"), false,
              StreamDownloadError(StreamDownloadError::Kind::serverError, 404)},
             {site.url("/cut/index.m3u8"), false,
              StreamDownloadError(StreamDownloadError::Kind::serverError)},
             {site.url("/fmp4/index.m3u8"), true,
              StreamDownloadError(StreamDownloadError::Kind::cancelled)},
         }) {
        for (const auto& password :
             {std::optional<std::string>(), std::optional<std::string>("twelve bytes or more")}) {
            HLSDownload task(HLSDownload::resolvePlan(c.url, pageHeaders));
            const auto result = save(task, c.url, output / "out.ts", password, c.cancel);
            EXPECT_EQ(errorOf<StreamDownloadError>(result), c.expected)
                << c.url << " " << describe(result);
            expectFolderHolds({});
        }
    }
}

TEST_F(MediaSaveTaskTest, SavesAProgressiveStreamPlainAndEncrypted) {
    const std::string bytes =
        readFile(root / "fmp4" / "init.mp4") + readFile(root / "fmp4" / "seg000.m4s");
    std::ofstream(root / "clip.mp4", std::ios::binary) << bytes;
    StreamDownload plain;
    const auto saved = save(plain, site.url("/clip.mp4"), output / "p.mp4");
    ASSERT_TRUE(std::holds_alternative<fs::path>(saved)) << describe(saved);
    EXPECT_EQ(readFile(output / "p.mp4"), bytes);
    StreamDownload encrypted;
    const auto sealed =
        save(encrypted, site.url("/clip.mp4"), output / "e.mp4.mirl", "twelve bytes or more");
    ASSERT_TRUE(std::holds_alternative<fs::path>(sealed)) << describe(sealed);
    EncryptedMediaFormat::decrypt(output / "e.mp4.mirl", output / "d.mp4", "twelve bytes or more");
    EXPECT_EQ(readFile(output / "d.mp4"), bytes);
    fs::remove(output / "d.mp4");

    site.cutShort("/clip.mp4");
    struct Case {
        std::string url;
        StreamDownloadError expected;
    };
    for (const Case& c : std::vector<Case>{
             {site.url("/clip.mp4"), StreamDownloadError(StreamDownloadError::Kind::serverError)},
             {site.url("/none.mp4"),
              StreamDownloadError(StreamDownloadError::Kind::serverError, 404)},
             {"file:///etc/passwd", StreamDownloadError(StreamDownloadError::Kind::notHTTP)},
         }) {
        StreamDownload task;
        EXPECT_EQ(errorOf<StreamDownloadError>(save(task, c.url, output / "x.mp4")), c.expected)
            << c.url;
    }
    expectFolderHolds({"p.mp4", "e.mp4.mirl"});
}

// A cancel before the request goes out ends the save while its key is still
// being derived. One that comes once the response has begun may come too
// late, when the file already has its name: either way the save reports
// what is on the disk.
TEST_F(MediaSaveTaskTest, ACancelLeavesNoFileUnlessTheSaveHadEndedAndSaysWhich) {
    const std::string bytes =
        readFile(root / "fmp4" / "init.mp4") + readFile(root / "fmp4" / "seg000.m4s");
    // A name of its own in the site the tests share: another test writes
    // "clip.mp4" there, maybe at the same time.
    std::ofstream(root / "cancelled-clip.mp4", std::ios::binary) << bytes;
    const std::string password = "twelve bytes or more";
    for (const bool atOnce : {true, false}) {
        SCOPED_TRACE(atOnce);
        StreamDownload task;
        std::optional<MediaSaveTask::Result> result;
        task.onProgress = [&](std::optional<double>) { task.cancel(); };
        task.onFinished = [&](MediaSaveTask::Result outcome) { result = std::move(outcome); };
        task.start(site.url("/cancelled-clip.mp4"), output / "e.mp4.mirl", pageHeaders, password);
        if (atOnce) task.cancel();
        ASSERT_TRUE(RunLoop::runUntil([&] { return result.has_value(); }, std::chrono::minutes(2)));
        if (atOnce || !std::holds_alternative<fs::path>(*result)) {
            EXPECT_EQ(errorOf<StreamDownloadError>(*result),
                      StreamDownloadError(StreamDownloadError::Kind::cancelled))
                << describe(*result);
            expectFolderHolds({});
            continue;
        }
        EncryptedMediaFormat::decrypt(output / "e.mp4.mirl", output / "d.mp4", password);
        EXPECT_EQ(readFile(output / "d.mp4"), bytes);
        fs::remove(output / "e.mp4.mirl");
        fs::remove(output / "d.mp4");
    }
}

// The disk filling up mid-save, made real without root: a file-size limit
// makes the writes fail part way through, as a full disk would.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

  private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

TEST_F(MediaSaveTaskTest, AWriteFailingPartWayIsReportedAndLeavesNoFile) {
    const std::string bytes =
        readFile(root / "fmp4" / "init.mp4") + readFile(root / "fmp4" / "seg000.m4s");
    std::ofstream(root / "big.mp4", std::ios::binary) << bytes;
    const std::string progressive = site.url("/big.mp4");
    const std::string playlist = site.url("/aes/index.m3u8");
    const auto plan = HLSDownload::resolvePlan(playlist, pageHeaders);
    for (const auto& password :
         {std::optional<std::string>(), std::optional<std::string>("twelve bytes or more")}) {
        std::vector<MediaSaveTask::Result> results;
        {
            const FileSizeLimit limit(bytes.size() / 3);
            StreamDownload stream;
            results.push_back(save(stream, progressive, output / "p.mp4", password));
            HLSDownload hls(plan);
            results.push_back(save(hls, playlist, output / "h.ts", password));
        }
        for (const auto& result : results) {
            const auto error = errorOf<std::system_error>(result);
            ASSERT_TRUE(error) << describe(result);
            EXPECT_EQ(error->code(), std::errc::file_too_large) << describe(result);
        }
        expectFolderHolds({});
    }
}

// A password this test never holds in the clear: each byte is stored
// masked and unmasked only in the comparison.
class MaskedSecret {
  public:
    static constexpr unsigned char mask = 0x5a;
    explicit MaskedSecret(std::size_t length) {
        for (std::size_t i = 0; i < length; ++i)
            masked_.push_back(static_cast<char>(('a' + i * 7 % 26) ^ mask));
    }
    // The one plain copy, handed over at once.
    std::string reveal() const {
        std::string text(masked_.size(), '\0');
        for (std::size_t i = 0; i < masked_.size(); ++i)
            text[i] = static_cast<char>(masked_[i] ^ mask);
        return text;
    }
    // Whether any readable memory of this process holds the password: what
    // a core dump of it would show.
    bool inMemory() const {
        std::ifstream maps("/proc/self/maps");
        const int memory = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
        std::vector<char> chunk(1 << 20);
        bool found = false;
        for (std::string line; !found && std::getline(maps, line);) {
            std::uintptr_t begin = 0, end = 0;
            char dash = 0;
            std::string permissions;
            std::istringstream fields(line);
            fields >> std::hex >> begin >> dash >> end >> permissions;
            if (permissions.empty() || permissions[0] != 'r' ||
                line.find("[vvar]") != std::string::npos)
                continue;
            for (std::uintptr_t at = begin; !found && at < end;) {
                const std::size_t wanted = std::min<std::uintptr_t>(chunk.size(), end - at);
                const ssize_t got = ::pread(memory, chunk.data(), wanted, static_cast<off_t>(at));
                if (got <= 0) break;
                found = holds(chunk.data(), static_cast<std::size_t>(got));
                // Overlapping, so a copy across two chunks is seen.
                at += static_cast<std::size_t>(got) > masked_.size()
                          ? static_cast<std::size_t>(got) - masked_.size()
                          : static_cast<std::size_t>(got);
            }
        }
        ::close(memory);
        std::fill(chunk.begin(), chunk.end(), 0);
        return found;
    }

  private:
    bool holds(const char* bytes, std::size_t size) const {
        for (std::size_t at = 0; at + masked_.size() <= size; ++at) {
            std::size_t i = 0;
            while (i < masked_.size() && (bytes[at + i] ^ mask) == masked_[i]) ++i;
            if (i == masked_.size()) return true;
        }
        return false;
    }
    std::string masked_;
};

// A site whose every response stops half-way until released, so a save can
// be looked at while it runs.
class HeldSite {
  public:
    HeldSite()
        : listener_([this](platform::net::SocketConnection& connection) { serve(connection); }) {}
    ~HeldSite() { release(); }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(listener_.port()) + path;
    }
    // True once a response is being held.
    bool holding() const { return holding_; }
    void release() { released_ = true; }

  private:
    void serve(platform::net::SocketConnection& connection) {
        std::string head, rest;
        if (!connection.readHead(head, rest, 64 * 1024)) return;
        const std::string path = head.substr(4, head.find(' ', 4) - 4);
        std::string body(1 << 20, '\x47');
        if (path.ends_with(".m3u8")) {
            body =
                "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\nseg0.ts\n#EXTINF:2,\n"
                "seg1.ts\n#EXT-X-ENDLIST\n";
        }
        const bool hold = !path.ends_with(".m3u8") && path != "/seg0.ts";
        connection.writeAll("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                            "\r\nConnection: close\r\n\r\n");
        const std::size_t half = hold ? body.size() / 2 : body.size();
        if (!connection.writeAll(std::string_view(body).substr(0, half))) return;
        if (hold) {
            holding_ = true;
            while (!released_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        connection.writeAll(std::string_view(body).substr(half));
    }

    std::atomic<bool> holding_{false};
    std::atomic<bool> released_{false};
    platform::net::LoopbackListener listener_;
};

// Once an encrypted save holds its keys, no copy of the password is left in
// the process, while the save still runs.
TEST(MediaSaveTaskPasswordTest, NoCopyOfThePasswordOutlivesTheKeys) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer's shadow memory is terabytes of readable mappings";
#elif defined(MIRL_ADDRESS_SANITIZER)
    GTEST_SKIP() << "AddressSanitizer's shadow is terabytes of readable mappings, and its "
                    "quarantine keeps freed blocks as they were";
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    GTEST_SKIP() << "ThreadSanitizer's shadow memory is terabytes of readable mappings";
#endif
#endif
    const fs::path folder = fs::path(MIRL_BINARY_DIR) / "network-media-test" / "password-wiped";
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const bool hls : {false, true}) {
        SCOPED_TRACE(hls ? "HLS" : "progressive");
        HeldSite site;
        const MaskedSecret secret(24);
        const std::string url = site.url(hls ? "/index.m3u8" : "/clip.ts");
        std::unique_ptr<MediaSaveTask> task;
        if (hls) {
            task = std::make_unique<HLSDownload>(HLSDownload::resolvePlan(url, {}));
        } else {
            task = std::make_unique<StreamDownload>();
        }
        std::optional<MediaSaveTask::Result> result;
        task->onFinished = [&](MediaSaveTask::Result outcome) { result = std::move(outcome); };
        std::optional<std::string> password = secret.reveal();
        task->start(url, folder / (hls ? "h.ts.mirl" : "p.ts.mirl"), {}, std::move(password));
        if (password) platform::crypto::wipe(*password);
        for (int look = 0; look < 6000 && !site.holding(); ++look)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(site.holding());
        // The keys are derived on a thread of their own, which drops its
        // copy when done: wait for that, not for a time.
        bool gone = false;
        for (int look = 0; look < 600 && !gone; ++look) {
            gone = !secret.inMemory();
            if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_TRUE(gone) << "a copy of the password is left mid-save";
        EXPECT_TRUE(task->isRunning());
        site.release();
        ASSERT_TRUE(RunLoop::runUntil([&] { return result.has_value(); }, std::chrono::minutes(1)));
        EXPECT_TRUE(std::holds_alternative<fs::path>(*result)) << describe(*result);
    }
}

}  // namespace

void PrintTo(const StreamDownloadError& error, std::ostream* out) {
    *out << "StreamDownloadError(" << static_cast<int>(error.kind()) << ", " << error.status()
         << ")";
}

}  // namespace mirl

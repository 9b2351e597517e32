// A stream save from start to end through the real session, saving from a
// web site on 127.0.0.1 that the test starts; the delegate is the test.
#include "network-media/stream_save_session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "network-media/testing/handoff_test_site.h"
#include "network-media/testing/handoff_test_streams.h"
#include "platform/dispatch/run_loop.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;
using platform::dispatch::RunLoop;
using testing::HandoffTestSite;
using testing::readFile;

// Records what the session tells it and answers the destination it was
// given.
class RecordingDelegate final : public StreamSaveSessionDelegate {
  public:
    struct Offer {
        std::string suggestedName;
        bool allowEncryption = false;
    };

    void streamSavePreparing() override { preparing = true; }
    std::optional<std::string> streamSaveTitle() override { return std::nullopt; }
    void chooseStreamSaveDestination(const std::string& suggestedName, bool allowEncryption,
                                     DestinationChosen done) override {
        offers.push_back({suggestedName, allowEncryption});
        done(answer);
    }
    void streamSaveProgressed(std::optional<double> fraction) override {
        progress.push_back(fraction);
    }
    void streamSaved(const fs::path& file) override { outcome = "saved " + file.string(); }
    void streamSaveCancelled() override { outcome = "cancelled"; }
    void streamSaveFailed(const std::string& description) override {
        outcome = "failed: " + description;
    }

    std::optional<SaveStreamDestination> answer;
    bool preparing = false;
    std::vector<Offer> offers;
    std::vector<std::optional<double>> progress;
    std::optional<std::string> outcome;
};

class StreamSaveSessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fs::path(MIRL_BINARY_DIR) / "stream-save-session-test" /
                 (std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder / "site");
        // Bytes no two offsets share, so a save out of order shows.
        std::ofstream clip(folder / "site" / "clip.mp4", std::ios::binary);
        for (int i = 0; i < 300000; ++i) clip.put(static_cast<char>((i * 7 + i / 251) & 0xff));
        std::ofstream(folder / "site" / "empty.mp4", std::ios::binary);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Runs one save to its end, or to its panel when the answer is none.
    void save(StreamSaveSession& session, const std::string& url) {
        session.begin(url, {{"Referer", "https://page.example/watch"}});
        ASSERT_TRUE(RunLoop::runUntil(
            [&] {
                return delegate.outcome ||
                       (!delegate.answer && !delegate.offers.empty() && !session.isPreparing());
            },
            std::chrono::seconds(60)));
    }

    fs::path folder;
    RecordingDelegate delegate;
};

// The encrypted container records the stream's length before its first
// byte: a progressive stream offers encryption only when the server names
// a length, and an HLS playlist, whose segments are sized one by one,
// always does.
TEST_F(StreamSaveSessionTest, OffersEncryptionOnlyWhereTheLengthIsKnownFirst) {
    const fs::path streams = testing::handoffTestStreams(MIRL_BINARY_DIR);
    struct Case {
        std::string name;
        bool streamsSite;
        std::string path;
        bool refuseHead;
        bool offered;
        std::string suggestedName;
    };
    for (const Case& c : std::vector<Case>{
             {"length named", false, "/clip.mp4", false, true, "clip.mp4"},
             {"HEAD refused", false, "/clip.mp4", true, false, "clip.mp4"},
             {"length of none", false, "/empty.mp4", false, false, "empty.mp4"},
             {"no such stream", false, "/gone.mp4", false, false, "gone.mp4"},
             {"HLS playlist", true, "/master.m3u8", true, true, "video.ts"},
         }) {
        SCOPED_TRACE(c.name);
        delegate = RecordingDelegate();
        HandoffTestSite site{c.streamsSite ? streams : folder / "site"};
        site.requireHeaders({"Referer"});
        if (c.refuseHead) site.refuseHead();
        StreamSaveSession session(delegate);
        save(session, site.url(c.path));
        ASSERT_EQ(delegate.offers.size(), 1u);
        EXPECT_EQ(delegate.offers[0].allowEncryption, c.offered);
        EXPECT_EQ(delegate.offers[0].suggestedName, c.suggestedName);
        EXPECT_EQ(delegate.preparing, c.streamsSite);
        EXPECT_FALSE(delegate.outcome);
        EXPECT_EQ(session.task(), nullptr);
    }
}

// Whoever answers with a password where none was offered hears why before
// anything of the stream is fetched, and no file appears; where it was
// offered, the stream goes into the container.
TEST_F(StreamSaveSessionTest, APasswordWhereNoneWasOfferedIsRefusedBeforeTheDownload) {
    struct Case {
        std::string name;
        bool refuseHead;
        std::string outcome;
    };
    for (const Case& c : std::vector<Case>{
             {"HEAD refused", true,
              "failed: The server does not tell the size of the stream, so it cannot be "
              "encrypted."},
             {"length named", false, "saved " + (folder / "saved.mp4.mirl").string()},
         }) {
        SCOPED_TRACE(c.name);
        delegate = RecordingDelegate();
        delegate.answer = SaveStreamDestination{folder / "saved.mp4.mirl", "correct horse battery"};
        HandoffTestSite site{folder / "site"};
        if (c.refuseHead) site.refuseHead();
        StreamSaveSession session(delegate);
        save(session, site.url("/clip.mp4"));
        EXPECT_EQ(delegate.outcome, c.outcome);
        std::size_t downloads = 0;
        for (const auto& request : site.log()) downloads += request.method == "GET";
        EXPECT_EQ(downloads, c.refuseHead ? 0u : 1u);
        EXPECT_EQ(fs::exists(folder / "saved.mp4.mirl"), !c.refuseHead);
        EXPECT_EQ(session.task(), nullptr);
        EXPECT_FALSE(session.isPreparing());
        fs::remove(folder / "saved.mp4.mirl");
    }
}

// A plain save of a stream with a known length reports from 0 on, in
// order, and ends with the file the server sent; a second begin while one
// runs is ignored.
TEST_F(StreamSaveSessionTest, SavesWithProgressAndOneSaveAtATime) {
    HandoffTestSite site{folder / "site"};
    site.requireHeaders({"Referer"});
    delegate.answer = SaveStreamDestination{folder / "plain.mp4", std::nullopt};
    StreamSaveSession session(delegate);
    session.begin(site.url("/clip.mp4"), {{"Referer", "https://page.example/watch"}});
    session.begin(site.url("/empty.mp4"), {});
    ASSERT_TRUE(
        RunLoop::runUntil([&] { return delegate.outcome.has_value(); }, std::chrono::seconds(60)));
    EXPECT_EQ(delegate.outcome, "saved " + (folder / "plain.mp4").string());
    ASSERT_EQ(delegate.offers.size(), 1u);
    EXPECT_EQ(readFile(folder / "plain.mp4"), readFile(folder / "site" / "clip.mp4"));
    ASSERT_FALSE(delegate.progress.empty());
    EXPECT_EQ(delegate.progress.front(), 0.0);
    double last = 0;
    for (const auto& fraction : delegate.progress) {
        ASSERT_TRUE(fraction);
        EXPECT_GE(*fraction, last);
        last = *fraction;
    }
    EXPECT_EQ(last, 1.0);
    EXPECT_EQ(session.task(), nullptr);
}

}  // namespace
}  // namespace mirl

/*
 * Checks that a background read reports exactly once, on the main queue, and only while it is
 * still wanted. Completions write into a Result whose call counter exposes both a missing and a
 * repeated report. Workers run in real time, while the read's timeout follows the test clock.
 */
#include "subtitles/subtitle_file_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "platform/dispatch/run_loop.h"
#include "subtitles/testing/subtitle_test_environment.h"

namespace mirl {
namespace {

using namespace std::chrono_literals;
using platform::dispatch::RunLoop;
using Kind = SubtitleFileError::Kind;

struct Result {
    int calls = 0;
    std::vector<SubtitleSupport::Cue> cues;
    std::optional<SubtitleFileError> error;
};

// The completion keeps a reference, so the Result must outlive every chance of the call.
SubtitleFileReader::Completion recordInto(Result& result) {
    return
        [&result](std::vector<SubtitleSupport::Cue> cues, std::optional<SubtitleFileError> error) {
            ++result.calls;
            result.cues = std::move(cues);
            result.error = std::move(error);
        };
}

using SubtitleFileReaderTest = testing::SubtitleTestEnvironment;

TEST_F(SubtitleFileReaderTest, ReadsOnAWorkerAndCompletesOnTheMainQueue) {
    SubtitleFileReader reader;
    Result result;
    reader.read(touch("a.srt"), 0.5, recordInto(result));
    // Certain even if the worker is already done, because the completion cannot run before the
    // loop is pumped.
    EXPECT_TRUE(reader.isReading());
    ASSERT_TRUE(RunLoop::runUntil([&] { return result.calls > 0; }, 5s));
    EXPECT_FALSE(reader.isReading());
    // The delay is added to both ends: a cue from 1 to 2 s becomes 1.5 to 2.5 s.
    EXPECT_EQ(result.cues, (std::vector<SubtitleSupport::Cue>{{1.5, 2.5, "x"}}));
    EXPECT_FALSE(result.error.has_value());

    Result missing;
    reader.read(path("missing.srt"), 0, recordInto(missing));
    ASSERT_TRUE(RunLoop::runUntil([&] { return missing.calls > 0; }, 5s));
    ASSERT_TRUE(missing.error.has_value());
    EXPECT_EQ(missing.error->kind(), Kind::unreadable);
}

TEST_F(SubtitleFileReaderTest, OnlyTheNewestReadCompletes) {
    SubtitleFileReader reader;
    Result first;
    Result second;
    reader.read(touch("a.srt"), 0, recordInto(first));
    reader.read(touch("b.srt"), 0, recordInto(second));
    ASSERT_TRUE(RunLoop::runUntil([&] { return second.calls > 0; }, 5s));
    // Gives the abandoned first read time to deliver, so that a wrong call would be counted.
    RunLoop::runFor(100ms);
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(second.calls, 1);

    Result cancelled;
    reader.read(touch("c.srt"), 0, recordInto(cancelled));
    reader.cancel();
    EXPECT_FALSE(reader.isReading());
    RunLoop::runFor(200ms);
    EXPECT_EQ(cancelled.calls, 0);
}

TEST_F(SubtitleFileReaderTest, AReaderThatIsGoneCompletesNothing) {
    Result result;
    {
        SubtitleFileReader reader;
        // The reader is destroyed at the end of this block with its read still pending.
        reader.read(touch("a.srt"), 0, recordInto(result));
    }
    RunLoop::runFor(200ms);
    EXPECT_EQ(result.calls, 0);
}

TEST_F(SubtitleFileReaderTest, AHungReadTimesOutAndItsLateResultIsDropped) {
    std::promise<void> release;
    // Shared, because std::function needs a callable that can be copied and a plain future cannot
    // be.
    std::shared_future<void> released = release.get_future().share();
    SubtitleFileReader reader(3s, [released](const std::string&, double, const std::string&) {
        released.wait();
        return SubtitleSupport::LoadedSubtitles{{{0, 1, "late"}}, "UTF-8"};
    });
    Result result;
    reader.read("/hung/mount/a.srt", 0, recordInto(result));
    // One millisecond short of the 3 s limit.
    clock_->advance(2999ms);
    RunLoop::runUntilIdle();
    EXPECT_EQ(result.calls, 0);
    clock_->advance(1ms);
    RunLoop::runUntilIdle();
    ASSERT_EQ(result.calls, 1);
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.error->kind(), Kind::timedOut);
    EXPECT_EQ(result.error->description(), "Reading the subtitle file took too long.");
    EXPECT_FALSE(reader.isReading());
    // Lets the blocked worker return. Its result now meets a stale ticket, so the count stays at
    // 1.
    release.set_value();
    RunLoop::runFor(200ms);
    EXPECT_EQ(result.calls, 1);
    EXPECT_TRUE(result.cues.empty());
}

}  // namespace
}  // namespace mirl

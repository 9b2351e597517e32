/*
 * Checks the pipeline against a recording sink that can fail on a chosen write or on finish. The
 * maker lambdas run on the pipeline's thread and build a RecordingSink that writes into a Record
 * owned by the test. Each Record is declared outside the pipeline's scope, so it outlives the sink
 * and can be examined after the destructor has run. Read it only after finish(), cancel() or the
 * destructor, which join the thread that fills it.
 */
#include "network-media/pipelined_sink.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace mirl {
namespace {

// What reached the sink behind the pipeline, and how it ended.
struct Record {
    std::string bytes;
    int finished = 0;
    int cancelled = 0;
};

class RecordingSink final : public StreamDownloadSink {
  public:
    // `failAfter`: appends past that many bytes fail, as a full disk would.
    RecordingSink(Record& record, std::optional<std::size_t> failAfter = std::nullopt,
                  bool finishFails = false)
        : record_(record), failAfter_(failAfter), finishFails_(finishFails) {}

    void append(std::span<const std::uint8_t> bytes) override {
        // The whole buffer is refused, so the record holds only complete earlier appends. With a
        // limit of 6 MiB and buffers of 2 MiB, three arrive and the fourth throws.
        if (failAfter_ && record_.bytes.size() + bytes.size() > *failAfter_)
            throw std::system_error(ENOSPC, std::generic_category(), "write");
        record_.bytes.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    void finish() override {
        // Throws before counting, so a failed finish leaves finished at 0.
        if (finishFails_) throw std::system_error(EIO, std::generic_category(), "fsync");
        ++record_.finished;
    }
    void cancel() noexcept override { ++record_.cancelled; }

  private:
    Record& record_;
    std::optional<std::size_t> failAfter_;
    bool finishFails_;
};

// Bytes that show any reordering, loss or repetition.
std::string patterned(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7919) >> 8);
    return bytes;
}

// The last piece may be shorter, and an empty string makes no append at all. `piece` must be above
// zero, or the loop would not advance.
void appendInPieces(StreamDownloadSink& sink, const std::string& bytes, std::size_t piece) {
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        const auto size = std::min(piece, bytes.size() - at);
        sink.append({reinterpret_cast<const std::uint8_t*>(bytes.data() + at), size});
    }
}

// However the bytes come, the pipeline holds a few megabytes of them at
// most: a save runs beside playback.
TEST(PipelinedSinkTest, EveryByteArrivesInOrderBeforeTheSinkFinishes) {
    constexpr std::size_t MiB = 1024 * 1024;
    // Pieces smaller than, equal to and larger than the pipeline's buffers,
    // none of them dividing the total evenly.
    for (const std::size_t piece :
         {std::size_t{1000}, std::size_t{512 * 1024 + 3}, 2 * MiB, 9 * MiB}) {
        SCOPED_TRACE(piece);
        // Ten full buffers go through append; the last 1 MiB and 17 bytes do not fill one, so
        // finish() has to hand them over.
        const std::string bytes = patterned(21 * MiB + 17);
        Record record;
        {
            PipelinedSink sink([&] { return std::make_unique<RecordingSink>(record); });
            appendInPieces(sink, bytes, piece);
            sink.finish();
            EXPECT_EQ(record.finished, 1);
            EXPECT_LE(sink.mostBytesHeld(), 12 * MiB);
        }
        // Compared inside EXPECT_TRUE, because EXPECT_EQ would try to print both long strings on a
        // mismatch.
        EXPECT_TRUE(record.bytes == bytes);
        // The destructor has called cancel() by now; after a successful finish that must not reach
        // the sink.
        EXPECT_EQ(record.cancelled, 0);
    }
}

TEST(PipelinedSinkTest, AFailureBehindThePipelineIsThrownAndTheSinkCancelled) {
    // Exactly fifteen buffers, so the second limit below fails the fifteenth, which the last
    // append queues. Unless that append already throws, finish() has nothing to hand over and must
    // find the failure after the join.
    const std::string bytes = patterned(30 * 1024 * 1024);
    // Failing while the download still arrives, and with the last bytes.
    for (const std::size_t failAfter : {std::size_t{6 * 1024 * 1024}, bytes.size() - 1}) {
        SCOPED_TRACE(failAfter);
        Record record;
        {
            PipelinedSink sink([&] { return std::make_unique<RecordingSink>(record, failAfter); });
            try {
                appendInPieces(sink, bytes, 256 * 1024);
                sink.finish();
                ADD_FAILURE() << "the failure was not reported";
            } catch (const std::system_error& error) {
                EXPECT_EQ(error.code().value(), ENOSPC);
            }
            // The destructor cancels again, and the count of 1 below shows that the sink is told
            // once.
            sink.cancel();
        }
        EXPECT_EQ(record.finished, 0);
        EXPECT_EQ(record.cancelled, 1);
    }
}

TEST(PipelinedSinkTest, AnUnfinishedOrFailedFinishCancelsTheSink) {
    const std::string bytes = patterned(10 * 1024 * 1024);
    Record abandoned;
    {
        PipelinedSink sink([&] { return std::make_unique<RecordingSink>(abandoned); });
        appendInPieces(sink, bytes, 64 * 1024);
    }
    // How many bytes arrived is left unchecked, as it depends on how far the thread got before it
    // was told to discard.
    EXPECT_EQ(abandoned.finished, 0);
    EXPECT_EQ(abandoned.cancelled, 1);

    Record failed;
    {
        PipelinedSink sink(
            [&] { return std::make_unique<RecordingSink>(failed, std::nullopt, true); });
        appendInPieces(sink, bytes, 64 * 1024);
        EXPECT_THROW(sink.finish(), std::system_error);
    }
    EXPECT_TRUE(failed.bytes == bytes);
    EXPECT_EQ(failed.cancelled, 1);
}

TEST(PipelinedSinkTest, BytesArriveWhileTheSinkIsStillBeingMade) {
    // Four full buffers and part of a fifth, which fit while nothing is taken from the queue. From
    // 10 MiB on, append would wait for the sink to be made.
    const std::string bytes = patterned(9 * 1024 * 1024 + 5);
    Record record;
    std::promise<void> appended;
    bool madeAfterTheBytes = false;
    {
        // The wait gives up after a minute, so a pipeline that blocked would fail the test rather
        // than hang it.
        PipelinedSink sink([&] {
            // Appending must not wait for this: it would never end.
            madeAfterTheBytes = appended.get_future().wait_for(std::chrono::minutes(1)) ==
                                std::future_status::ready;
            return std::make_unique<RecordingSink>(record);
        });
        appendInPieces(sink, bytes, 512 * 1024);
        // Must come before finish(), which joins the thread that waits for it.
        appended.set_value();
        sink.finish();
    }
    EXPECT_TRUE(madeAfterTheBytes);
    EXPECT_TRUE(record.bytes == bytes);
    EXPECT_EQ(record.finished, 1);
}

TEST(PipelinedSinkTest, ASinkThatCannotBeMadeFailsTheSave) {
    // With no bytes append is never called, so finish() alone must throw. With 30 MiB nobody
    // empties the queue, so the failure has to end any wait in append.
    for (const std::size_t size : {std::size_t{0}, std::size_t{30 * 1024 * 1024}}) {
        SCOPED_TRACE(size);
        // The return type is spelled out because a lambda that only throws would deduce void.
        PipelinedSink sink([]() -> std::unique_ptr<StreamDownloadSink> {
            throw std::system_error(EACCES, std::generic_category(), "open");
        });
        try {
            appendInPieces(sink, patterned(size), 1024 * 1024);
            sink.finish();
            ADD_FAILURE() << "the failure was not reported";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code().value(), EACCES);
        }
    }
}

}  // namespace
}  // namespace mirl

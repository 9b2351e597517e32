#include "platform/media/decoder_disposal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/media/ffmpeg_decoder_disposal.h"

namespace mirl::platform::media {
namespace {

using namespace std::chrono_literals;

bool disposalThreadRuns() {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name == "mirl-disposal") return true;
    }
    return false;
}

// A decoder with frame threads of its own, as playback opens for video.
AVCodecContext* frameThreadedDecoder() {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    decoder->thread_count = 4;
    decoder->thread_type = FF_THREAD_FRAME;
    if (avcodec_open2(decoder, codec, nullptr) < 0) avcodec_free_context(&decoder);
    return decoder;
}

template <typename Condition>
bool eventually(Condition condition) {
    for (int i = 0; i < 2000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return condition();
}

// In a process of its own: the end of the process is one way. Until then a
// decoder is freed in the call; from then on by a thread of its own, which
// the end of main joins once nothing is left for it, after which decoders
// are freed in the call again.
TEST(DecoderDisposalDeathTest, DecodersGoToTheirOwnThreadOnceTheProcessEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            AVCodecContext* decoder = frameThreadedDecoder();
            if (!decoder) std::exit(2);
            disposeDecoder(decoder);
            if (decoder || disposalThreadRuns() || DecoderDisposal::unfinishedAtEnd() != 0)
                std::exit(3);

            DecoderDisposal::processIsEnding();
            for (int i = 0; i < 3; ++i) {
                decoder = frameThreadedDecoder();
                disposeDecoder(decoder);
                if (decoder) std::exit(4);
            }
            if (!eventually(disposalThreadRuns)) std::exit(5);
            if (!eventually([] { return DecoderDisposal::unfinishedAtEnd() == 0; })) std::exit(6);
            if (disposalThreadRuns()) std::exit(7);

            decoder = frameThreadedDecoder();
            disposeDecoder(decoder);
            std::exit(decoder || disposalThreadRuns() ? 8 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace mirl::platform::media

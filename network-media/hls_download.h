#pragma once

#include <memory>

#include "network-media/hls_plan.h"
#include "network-media/media_save_task.h"

namespace mirl {

class StreamDownloadSink;

// Saves an HLS stream: its segments are fetched several at a time and
// written in order, holding only a few of them in memory; AES-128 segments
// are decrypted on the way.
class HLSDownload final : public MediaSaveTask {
  public:
    // Segments fetched at once.
    static constexpr std::size_t parallelFetches = 8;

    // Fetches the playlist with the headers and, for a multivariant one,
    // the variant of the highest bandwidth. Blocks; for worker threads.
    // Throws HLSError or StreamDownloadError.
    static HLSPlan resolvePlan(const std::string& sourceURL, const Headers& headers,
                               const platform::dispatch::CancelToken& cancel = {});

    explicit HLSDownload(HLSPlan plan);
    ~HLSDownload() override;

    // The most the save held in memory at once: segments fetched and not
    // yet written, under way, and kept for reuse; their buffers' capacity,
    // a fetch under way counted at the largest segment's. Read once the
    // save has ended.
    struct Held {
        std::size_t mostSegments = 0;
        std::size_t mostBytes = 0;
    };
    Held held() const { return held_; }

  private:
    void run(Job& job) override;
    void save(const Job& job, StreamDownloadSink& sink);

    HLSPlan plan_;
    Held held_;
};

}  // namespace mirl

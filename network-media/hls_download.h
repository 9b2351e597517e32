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

    // The most bytes the save held in memory at once: the capacity of the
    // buffers of segments fetched and not yet written, under way (counted
    // at the largest segment's) and kept for reuse. Read once the save has
    // ended.
    std::size_t mostBytesHeld() const { return mostBytesHeld_; }

  private:
    void run(Job& job) override;
    void save(const Job& job, StreamDownloadSink& sink);

    HLSPlan plan_;
    std::size_t mostBytesHeld_ = 0;
};

}  // namespace mirl

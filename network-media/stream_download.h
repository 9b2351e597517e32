#pragma once

#include "network-media/media_save_task.h"

namespace mirl {

// Saves a progressive HTTP(S) stream as it arrives. An encrypted save needs
// the length the server announces, since the container records it first.
class StreamDownload final : public MediaSaveTask {
  public:
    StreamDownload() = default;
    ~StreamDownload() override;

  private:
    void run(Job& job) override;
};

}  // namespace mirl

#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "network-media/save_stream_destination.h"

namespace mirl {

// What a stream save needs of whoever started it: where to save, and
// someone to tell how it goes. Every call comes on the main queue.
class StreamSaveSessionDelegate {
  public:
    // None when the user cancelled.
    using DestinationChosen = std::function<void(std::optional<SaveStreamDestination>)>;

    virtual ~StreamSaveSessionDelegate() = default;

    // A playlist is being read before the destination can be asked for;
    // that may take a moment.
    virtual void streamSavePreparing() = 0;
    // The name the media plays under as the destination is asked for; none
    // when it has none.
    virtual std::optional<std::string> streamSaveTitle() = 0;
    // Asks where to save, offering a password only when allowEncryption
    // holds. `done` runs once, now or later.
    virtual void chooseStreamSaveDestination(const std::string& suggestedName, bool allowEncryption,
                                             DestinationChosen done) = 0;
    // The fraction done, none while the total is unknown; 0 as it starts.
    virtual void streamSaveProgressed(std::optional<double> fraction) = 0;
    virtual void streamSaved(const std::filesystem::path& file) = 0;
    virtual void streamSaveCancelled() = 0;
    // Why the save, or reading its playlist, failed, in the user's words.
    virtual void streamSaveFailed(const std::string& description) = 0;
};

}  // namespace mirl

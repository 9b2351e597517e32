#pragma once

#include <cstddef>

namespace mirl::platform::media {

// How decoders are freed once the program is on its way out. Freeing a
// decoder waits for each of its frame threads to finish the picture it
// holds; for a 4K stream on a machine whose every core is busy that is most
// of a quarter of a second, and nothing the user keeps depends on it. From
// the moment the program commits to quitting, decoders go to a thread of
// their own and the quit goes on; the program then leaves without waiting
// for that thread, its memory returned with the process's.
class DecoderDisposal {
  public:
    // One way: from now on decoders are freed off the calling thread. Any
    // thread.
    static void processIsEnding();

    // For the end of main: the decoders handed over and not yet freed. With
    // none, the disposal thread has been joined and statics may go; with
    // some, the caller must leave without destroying statics (std::_Exit).
    static std::size_t unfinishedAtEnd();
};

}  // namespace mirl::platform::media

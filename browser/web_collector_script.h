#pragma once

namespace mirl {

// The script every page of the browser runs at document creation, in a
// world of its own: it finds the page's audio and video elements, their
// sources and embedded players, and reports them as one JSON text through
// the "mirlReporter" channel object.
extern const char* const webCollectorScript;

}  // namespace mirl

#pragma once

namespace mirl {

// Sends the media layer's log lines into the Logger under the subsystem
// "media", with URLs in the Logger's privacy-safe form. Each program that
// plays media and keeps a log calls it once as it starts.
void routeMediaLogIntoLogger();

}  // namespace mirl

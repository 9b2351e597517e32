#pragma once

#include "engine/playback_engine.h"

namespace mirl {

// What a player keeps of an address handed to it from anywhere (the
// command line, another launch, a mirl:// link, the media controls, a
// drop): an http or https URL's user name and password are registered for
// its server and taken out, so they never reach the player's URL, its
// history, logs or recent files; the network layer puts them back into the
// request to that server only. A password without a user name is dropped.
// Other URLs are kept as they are: their media libraries read the user
// information from the URL itself.
namespace MediaURLCredentials {

MediaURL takenOut(const MediaURL& url);
std::vector<MediaURL> takenOut(const std::vector<MediaURL>& urls);

}  // namespace MediaURLCredentials

}  // namespace mirl

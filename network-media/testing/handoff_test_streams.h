#pragma once

#include <filesystem>
#include <string>

namespace mirl::testing {

// Made once per build tree with the ffmpeg tool, under
// <build>/network-media-test/site: aes/index.m3u8, an AES-128 HLS in
// MPEG-TS segments (key file aes/key.bin, IV from the key info file);
// fmp4/index.m3u8, a plain HLS in fragmented MP4 with init.mp4; and
// master.m3u8 naming the first. Six one-second segments each. Throws
// std::runtime_error when ffmpeg fails.
std::filesystem::path handoffTestStreams(const std::filesystem::path& buildDirectory);

// The frames of a stream or file copied without decoding, stream by
// stream, one line each (stream, size, checksum of the frame's bytes). A
// local playlist's key file has no media extension, which the demuxer
// accepts only when told; over HTTP it must pass without that. Throws
// std::runtime_error when ffmpeg fails.
std::string frameChecksums(const std::string& input);

std::string readFile(const std::filesystem::path& path);

}  // namespace mirl::testing

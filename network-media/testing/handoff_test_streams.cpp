/*
 * Builds a small site of HLS sample streams with the ffmpeg tool and reduces any stream to a text
 * of frame checksums that tests can compare. The site is made under a file lock and marked by a
 * file named ready, written last, so that later callers return early and a half-made site is
 * cleared and made again. Both paths throw when a command fails.
 */
#include "network-media/testing/handoff_test_streams.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace mirl::testing {

namespace fs = std::filesystem;

namespace {

void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// Held while the site is made: ctest runs every case as a process of its own,
// in parallel, and one must not clear the folder another is still filling.
class SiteLock {
  public:
    // Opens the file, creating it if need be, and blocks until no other holder is left. O_CLOEXEC
    // keeps the descriptor out of the ffmpeg child processes, which could otherwise hold the lock
    // past this object's life.
    explicit SiteLock(const fs::path& file)
        : fd_(::open(file.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644)) {
        if (fd_ < 0 || ::flock(fd_, LOCK_EX) != 0)
            throw std::runtime_error("cannot lock " + file.string());
    }
    // Closing the descriptor drops the lock; the lock file itself stays for the next caller.
    ~SiteLock() { ::close(fd_); }
    SiteLock(const SiteLock&) = delete;
    SiteLock& operator=(const SiteLock&) = delete;

  private:
    int fd_;
};

}  // namespace

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, not an error.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

fs::path handoffTestStreams(const fs::path& buildDirectory) {
    const fs::path folder = buildDirectory / "network-media-test";
    const fs::path root = folder / "site";
    // The folder must exist before the lock file can be created in it. The lock lies beside the
    // site, not inside, so clearing the site leaves it in place.
    fs::create_directories(folder);
    const SiteLock lock(folder / "site.lock");
    if (fs::exists(root / "ready")) return root;
    fs::remove_all(root);
    fs::create_directories(root / "aes");
    fs::create_directories(root / "fmp4");
    // The sixteen characters are the raw key bytes, not hex digits. The temporary stream closes at
    // the end of the statement, so ffmpeg finds the whole file.
    std::ofstream(root / "aes" / "key.bin", std::ios::binary) << "0123456789abcdef";
    // Three lines: the key's URI as the playlist will name it, the path ffmpeg reads the key from,
    // and the IV in hex.
    std::ofstream(root / "keyinfo") << "key.bin\n"
                                    << (root / "aes" / "key.bin").string() << "\n"
                                    << "00112233445566778899aabbccddeeff\n";
    // At 25 frames a second, -g 25 puts a key frame at each second, where -hls_time 1 can cut.
    const std::string source =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
        "testsrc2=size=160x120:rate=25:duration=6 -f lavfi -i sine=frequency=440:duration=6 "
        "-c:v libx264 -preset ultrafast -g 25 -pix_fmt yuv420p -c:a aac -shortest "
        "-f hls -hls_time 1 -hls_playlist_type vod ";
    run(source + "-hls_key_info_file '" + (root / "keyinfo").string() +
        "' -hls_segment_filename '" + (root / "aes" / "seg%03d.ts").string() + "' '" +
        (root / "aes" / "index.m3u8").string() + "'");
    run(source + "-hls_segment_type fmp4 -hls_fmp4_init_filename init.mp4 -hls_segment_filename '" +
        (root / "fmp4" / "seg%03d.m4s").string() + "' '" + (root / "fmp4" / "index.m3u8").string() +
        "'");
    std::ofstream(root / "master.m3u8")
        << "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=200000\naes/index.m3u8\n";
    // Comes last: a run() that throws leaves no marker, so the next call starts afresh.
    std::ofstream(root / "ready") << "";
    return root;
}

std::string frameChecksums(const std::string& input) {
    const bool localPlaylist = input.starts_with("/") && input.ends_with(".m3u8");
    const std::string local = localPlaylist ? "-allowed_extensions ALL " : "";
    // Read from the tool's output, not a file: cases run as processes in
    // parallel, and a file one names is a file another may be rewriting.
    const std::string command = "env -u http_proxy ffmpeg -nostdin -hide_banner -loglevel error " +
                                local + "-i '" + input + "' -map 0 -c copy -f framemd5 -";
    std::FILE* const pipe = ::popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run: " + command);
    std::string checksums;
    char buffer[16 * 1024];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        checksums.append(buffer, got);
    // The pipe is drained before it is closed, and the exit status is checked before parsing, so
    // output cut short by a failure is not returned.
    if (::pclose(pipe) != 0) throw std::runtime_error("failed: " + command);
    std::istringstream lines(checksums);
    std::string frames;
    // Stream by stream, size and checksum: a remuxed copy may shift the
    // times and interleave the streams differently.
    std::map<std::string, std::string> streams;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with('#')) continue;
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, ',');) fields.push_back(field);
        // A framemd5 line holds stream, dts, pts, duration, size and checksum. "0, 5, 5, 1, 812,
        // ab12" becomes "0, 812, ab12"; the times are dropped.
        if (fields.size() >= 6)
            streams[fields[0]] += fields[0] + "," + fields[4] + "," + fields[5] + "\n";
    }
    for (const auto& [stream, text] : streams) frames += text;
    return frames;
}

}  // namespace mirl::testing

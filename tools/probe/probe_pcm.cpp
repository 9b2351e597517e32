// mirl-probe pcm SRC START DURATION -o out.wav: the audio of SRC from START
// for DURATION seconds as a 16 kHz mono 16-bit WAV file; prints one JSON
// line with the number of samples written.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/media/asset_reader.h"
#include "tools/probe/probe_command.h"

namespace {

using namespace mirl::platform::media;

// Shared by the WAV header, the format asked of the reader and the length in seconds, so the three
// agree.
constexpr int kSampleRate = 16000;

int usage() {
    std::fprintf(stderr, "usage: mirl-probe pcm SRC START DURATION -o out.wav\n");
    return 2;
}

// Appends the low byte first, as WAV requires, whatever the host's byte order. With 4 bytes, 16000
// (0x3E80) becomes 80 3E 00 00.
void putLE(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::vector<std::uint8_t> wavHeader(std::uint32_t pcmBytes) {
    std::vector<std::uint8_t> header;
    // Copies exactly four characters, leaving out the literal's terminating zero; "fmt " needs its
    // trailing space to fill the tag.
    const auto text = [&](const char* four) { header.insert(header.end(), four, four + 4); };
    text("RIFF");
    // The RIFF size leaves out its own first 8 bytes: of the 44 header bytes 36 count, so 32000
    // bytes of samples give 32036.
    putLE(header, pcmBytes + 36, 4);
    text("WAVE");
    text("fmt ");
    putLE(header, 16, 4);
    putLE(header, 1, 2);  // integer PCM
    putLE(header, 1, 2);  // mono
    putLE(header, kSampleRate, 4);
    // Bytes per second, then bytes per sample frame, then bits per sample. All three follow from
    // one 16-bit channel and must change together with it.
    putLE(header, kSampleRate * 2, 4);
    putLE(header, 2, 2);
    putLE(header, 16, 2);
    text("data");
    putLE(header, pcmBytes, 4);
    return header;
}

// The whole text must be a number: for "12abc" stod stops after 2 characters and the result is
// empty. NaN fails the comparison, and text that stod rejects by throwing ends at the same
// nullopt.
std::optional<double> seconds(const std::string& text) {
    try {
        std::size_t used = 0;
        const double value = std::stod(text, &used);
        if (used == text.size() && value >= 0) return value;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

int runPcm(const std::vector<std::string>& args) {
    std::vector<std::string> positional;
    std::string output;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // A trailing -o without a value falls through to the positional arguments, and the check
        // after the loop then ends in the usage text.
        if (args[i] == "-o" && i + 1 < args.size()) {
            output = args[++i];
        } else {
            positional.push_back(args[i]);
        }
    }
    if (positional.size() != 3 || output.empty()) return usage();
    const auto start = seconds(positional[1]);
    const auto duration = seconds(positional[2]);
    if (!start || !duration) {
        std::fprintf(stderr, "mirl-probe pcm: START and DURATION are seconds, not negative\n");
        return 2;
    }
    std::optional<MediaError> error;
    // The second member of the range is a length, not an end time. The format passed here has to
    // match what wavHeader declares, since the bytes are written as they come.
    const auto pcm = AssetReader::readPcm(
        Asset::make(positional[0]), std::nullopt,
        {MediaTime::fromSeconds(*start, 600), MediaTime::fromSeconds(*duration, 600)},
        {kSampleRate, 1}, &error);
    if (!pcm) {
        // A missing result may come without an error, in which case the fixed text is printed.
        std::printf("{\"error\":\"%s\"}\n",
                    error ? error->description().c_str() : "no audio in that range");
        return 1;
    }
    std::vector<std::uint8_t> file = wavHeader(static_cast<std::uint32_t>(pcm->size()));
    file.insert(file.end(), pcm->begin(), pcm->end());
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    if (!out.write(reinterpret_cast<const char*>(file.data()),
                   static_cast<std::streamsize>(file.size()))) {
        std::fprintf(stderr, "mirl-probe pcm: cannot write %s\n", output.c_str());
        return 1;
    }
    // Two bytes make one sample: 32000 bytes are reported as 16000 samples and 1.0000 seconds.
    std::printf("{\"samples\":%zu,\"seconds\":%.4f,\"sampleRate\":%d,\"channels\":1}\n",
                pcm->size() / 2, double(pcm->size()) / 2 / kSampleRate, kSampleRate);
    return 0;
}

const mirl::probe::Registration registration{"pcm", "pcm SRC START DURATION -o out.wav", runPcm};

}  // namespace

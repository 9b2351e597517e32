// mirl-probe captions end to end against the loopback caption service: the
// real engine, providers and file reader, in real time.
#include <gmock/gmock.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "live-captions/testing/loopback_caption_service.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;

// Returns what the command writes to standard output, the one stream that popen with "r" joins to
// the pipe. An empty result can mean that the pipe did not open or that nothing was printed, so
// callers check the text itself.
std::string runCapturing(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    while (const auto n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    ::pclose(pipe);
    return output;
}

TEST(ProbeCaptionsTest, CaptionsAClipWindowByWindowThroughTheService) {
    // The process id in the path keeps test processes running side by side out of each other's
    // clips.
    const auto folder =
        fs::path(MIRL_BINARY_DIR) / "live-captions-probe" / std::to_string(::getpid());
    fs::create_directories(folder);
    const auto clip = folder / "clip.mp4";
    // Makes 14 seconds of test picture with a 440 Hz tone. Nothing below can work without the
    // clip, so a non-zero result ends the test here.
    ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i testsrc2=s=160x120:d=14 -f lavfi -i "
                           "sine=f=440:d=14 -shortest -c:v libx264 -c:a aac '" +
                           clip.string() + "'")
                              .c_str()),
              0);
    testing::LoopbackCaptionService service;
    const auto output =
        runCapturing("'" + std::string(MIRL_BINARY_DIR) + "/bin/mirl-probe' captions --media '" +
                     clip.string() + "' --service " + service.baseURL() + " --seconds 12");
    const auto requests = service.requests();
    ASSERT_GE(requests.size(), 2u) << output;
    std::vector<std::string> texts;
    std::istringstream lines(output);
    std::string line;
    // Lower than a real start, so a first cue at 0 still passes the strict comparison.
    double previousStart = -1;
    while (std::getline(lines, line)) {
        // Each output line must be one JSON object; parse throws on other text, which fails the
        // test.
        const auto cue = nlohmann::json::parse(line);
        texts.push_back(cue["text"]);
        EXPECT_TRUE(cue.contains("language")) << line;
        EXPECT_GT(cue["start"].get<double>(), previousStart);
        EXPECT_GT(cue["end"].get<double>(), cue["start"].get<double>());
        EXPECT_LT(cue["start"].get<double>(), 14.0);
        previousStart = cue["start"];
    }
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const auto& request = requests[i];
        // The first request must carry 0 and the next 1, so a skipped or repeated number shows up
        // here.
        EXPECT_EQ(request.header("X-Mirl-Sequence"), std::to_string(i));
        EXPECT_EQ(request.path, "/v1/audio/transcriptions");
        // The file part: a 4-second 16 kHz mono WAV of 128,044 bytes.
        const auto type = request.header("Content-Type").value_or("");
        const auto boundary = type.substr(type.find("boundary=") + 9);
        const auto headerEnd = request.body.find("Content-Type: audio/wav\r\n\r\n");
        ASSERT_NE(headerEnd, std::string::npos);
        const auto start = headerEnd + std::string("Content-Type: audio/wav\r\n\r\n").size();
        // Searching from the back finds the closing boundary. The line break before it is part of
        // the match, so it is not counted as audio.
        const auto end = request.body.rfind("\r\n--" + boundary + "--\r\n");
        // 4 seconds at 16,000 samples of 2 bytes make 128,000 bytes, and the WAV header adds 44.
        EXPECT_EQ(end - start, 128044u);
        EXPECT_EQ(request.body.substr(start, 4), "RIFF");
        // Guards the index when fewer cues than requests came back; the size check after the loop
        // reports that difference.
        if (i < texts.size()) {
            EXPECT_EQ(texts[i], "caption " + std::to_string(i));
        }
    }
    EXPECT_EQ(texts.size(), requests.size());
    fs::remove_all(folder);
}

// Each cue names the language the recogniser finds in it: the one that
// decides whether the cue is sent to be translated.
TEST(ProbeCaptionsTest, EachCueShowsItsDetectedLanguage) {
    const auto folder =
        fs::path(MIRL_BINARY_DIR) / "live-captions-probe-language" / std::to_string(::getpid());
    fs::create_directories(folder);
    const auto clip = folder / "clip.mp4";
    ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i testsrc2=s=160x120:d=8 -f lavfi -i "
                           "sine=f=440:d=8 -shortest -c:v libx264 -c:a aac '" +
                           clip.string() + "'")
                              .c_str()),
              0);
    testing::LoopbackCaptionService service;
    // Gives the same Chinese sentence for each request, so the result does not depend on the tone
    // in the clip.
    service.setHandler([](const auto&) {
        testing::LoopbackCaptionService::Reply reply;
        reply.body = R"({"text":"我们今天去公园散步吧","language":"zh"})";
        return reply;
    });
    const auto output =
        runCapturing("'" + std::string(MIRL_BINARY_DIR) + "/bin/mirl-probe' captions --media '" +
                     clip.string() + "' --service " + service.baseURL() + " --seconds 6");
    std::istringstream lines(output);
    std::string line;
    int cues = 0;
    while (std::getline(lines, line)) {
        const auto cue = nlohmann::json::parse(line);
        EXPECT_EQ(cue["text"], "我们今天去公园散步吧");
        // The service answers plain "zh", yet the cue must name the script as well.
        EXPECT_EQ(cue["language"], "zh-Hans") << line;
        ++cues;
    }
    // Without output the loop body never runs, and its checks alone would let the test pass.
    EXPECT_GE(cues, 1) << output;
    fs::remove_all(folder);
}

}  // namespace
}  // namespace mirl

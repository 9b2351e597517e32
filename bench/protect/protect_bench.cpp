// Protects a playable file of about 1 GiB three ways, taking turns so the
// machine's load falls on all alike, and prints the best of each:
//   cli      `mirl-cli encrypt --password-stdin` of the file (the reference)
//   encrypt  the protect job's encrypt step alone
//   flow     the whole protect job: encrypt, open and authenticate every
//            chunk, prove playback in a hidden player, adopt, remove
// with the ratios encrypt/cli (budget 1.2) and flow/cli (budget 1.5). The
// clip is 720p motion JPEG (made once with the ffmpeg tool, kept in the
// temporary folder).
//   mirl_bench_protect [MiB] [RUNS]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include "encrypted-media/encrypted_media_format.h"
#include "encrypted-media/encrypted_media_protection_job.h"
#include "encrypted-media/encrypted_media_reader.h"
#include "foundation/media_log_route.h"
#include "platform/dispatch/background_tasks.h"
#include "platform/dispatch/run_loop.h"

namespace {

namespace fs = std::filesystem;
using namespace mirl;
using Clock = std::chrono::steady_clock;

const std::string password = "correct horse battery";

// Takes whatever the job offers; the bench only times it.
struct AdoptingPlayer final : EncryptedMediaProtectionJob::Player {
    bool canAdoptCurrentMedia(const fs::path&) override { return true; }
    bool isMediaOpenInAnotherPlayer(const fs::path&) override { return false; }
    double currentTime() override { return 5; }
    bool adoptCurrentMediaAsEncrypted(const fs::path&, const fs::path&,
                                      std::shared_ptr<EncryptedMediaReader>) override {
        return true;
    }
};

fs::path makeClip(const fs::path& folder, int mebibytes) {
    // Noise keeps motion JPEG at its finest quantiser near 780 KB a 720p
    // frame: a large file without a long encode.
    const int frames =
        std::max(25, static_cast<int>((static_cast<long long>(mebibytes) << 20) / 780000));
    const fs::path clip = folder / ("noisy-mjpeg-" + std::to_string(frames) + ".mov");
    if (fs::exists(clip)) return clip;
    const fs::path partial = clip.string() + ".partial.mov";
    const std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
        "testsrc2=size=1280x720:rate=25,noise=alls=60:allf=t -frames:v " +
        std::to_string(frames) + " -c:v mjpeg -q:v 1 -pix_fmt yuvj420p '" + partial.string() +
        "' && mv '" + partial.string() + "' '" + clip.string() + "'";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "could not make the clip with ffmpeg\n");
        std::exit(1);
    }
    return clip;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double timeCli(const fs::path& source, const fs::path& output) {
    const std::string command = "printf '%s\\n' '" + password +
                                "' | '" MIRL_CLI "' encrypt --password-stdin -o '" +
                                output.string() + "' '" + source.string() + "' >/dev/null 2>&1";
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "mirl-cli encrypt failed\n");
    return secondsSince(start);
}

double timeEncrypt(const fs::path& source, const fs::path& output) {
    const auto start = Clock::now();
    EncryptedMediaFormat::encrypt(source, output, password);
    return secondsSince(start);
}

double timeFlow(const fs::path& source, const fs::path& output) {
    auto player = std::make_shared<AdoptingPlayer>();
    bool finished = false;
    EncryptedMediaJobEvents events;
    events.finished = [&](std::exception_ptr error) {
        if (error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& failure) {
                std::fprintf(stderr, "protect failed: %s\n", failure.what());
            }
        }
        finished = true;
    };
    const auto start = Clock::now();
    auto job = EncryptedMediaProtectionJob::start(source, {output, password}, player,
                                                  std::move(events), {});
    platform::dispatch::RunLoop::runUntil([&] { return finished; }, std::chrono::minutes(10));
    return secondsSince(start);
}

}  // namespace

int main(int argc, char* argv[]) {
    mirl::routeMediaLogIntoLogger();
    const int mebibytes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1024;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const fs::path cache = fs::temp_directory_path() / "mirl-bench-protect-clips";
    fs::create_directories(cache);
    const fs::path clip = makeClip(cache, mebibytes);
    const fs::path folder =
        fs::temp_directory_path() / ("mirl-bench-protect-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path source = folder / "clip.mov";
    const fs::path output = folder / "clip.mirl";
    std::printf("file: %.0f MiB, %d runs\n", static_cast<double>(fs::file_size(clip)) / (1 << 20),
                runs);

    double cli = std::numeric_limits<double>::max();
    double encrypt = cli;
    double flow = cli;
    for (int run = 0; run < runs; ++run) {
        // A fresh single-link copy each time: the flow removes its source.
        const auto fresh = [&] {
            fs::remove(output);
            fs::remove(source);
            fs::copy_file(clip, source);
        };
        fresh();
        cli = std::min(cli, timeCli(source, output));
        fresh();
        encrypt = std::min(encrypt, timeEncrypt(source, output));
        fresh();
        flow = std::min(flow, timeFlow(source, output));
    }
    std::printf("cli encrypt:   %.3f s\n", cli);
    std::printf("encrypt step:  %.3f s  ratio %.2f (budget 1.20)\n", encrypt, encrypt / cli);
    std::printf("whole flow:    %.3f s  ratio %.2f (budget 1.50)\n", flow, flow / cli);
    fs::remove_all(folder);
    platform::dispatch::BackgroundTasks::shutdown();
    return 0;
}

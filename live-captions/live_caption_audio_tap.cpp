/*
 * Taps the audio of a playing local file and cuts WAV clips for captions from it. One TapState
 * holds everything: install fills it, and a timer and the calls that read audio run drain, which
 * moves samples from the media tap's ring into the PCM buffer. extractWAV then resamples the
 * newest part of that buffer into a file. Tracks load asynchronously, so install and uninstall
 * raise a generation number by which a late answer is recognised. The state has no lock and
 * belongs to the main thread.
 */
#include "live-captions/live_caption_audio_tap.h"

#include <cmath>

#include "foundation/logger.h"
#include "foundation/url.h"
#include "live-captions/live_caption_debug.h"
#include "live-captions/live_caption_speech_pipeline.h"
#include "live-captions/live_caption_temporary_files.h"
#include "live-captions/live_caption_text.h"
#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/timer.h"
#include "platform/media/audio_tap.h"

namespace mirl {

namespace {

using live_caption_text::fixed;
using platform::dispatch::MainQueue;

constexpr double kBufferSeconds = 90;
// About 5 s at 48 kHz; drained four times a second.
constexpr std::size_t kRingSamples = 1 << 18;
// At 48 kHz a tick finds about 12,000 new samples in a ring of 262,144, so the main thread can be
// held up for some seconds before audio is lost.
constexpr auto kDrainInterval = std::chrono::milliseconds(250);

struct TapState {
    // Weak, so the tap does not keep a closed item alive; it is locked before each use.
    std::weak_ptr<platform::media::PlayerItem> tappedItem;
    std::shared_ptr<LiveCaptionPCMBuffer> activeBuffer;
    LiveCaptionAudioTap::CaptureMode captureMode = LiveCaptionAudioTap::CaptureMode::none;
    std::shared_ptr<platform::media::AudioTap> mediaTap;
    // What the item had before, put back by uninstall.
    std::shared_ptr<platform::media::AudioTap> previousTap;
    // Kept until the next installation, so the audio thread never frees it.
    std::shared_ptr<platform::media::AudioTap> retiredTap;
    // The tap's block count at the last drain; only the growth since then is passed on to the
    // buffer.
    std::uint64_t countedBlocks = 0;
    std::uint64_t installGeneration = 0;
    platform::dispatch::Timer drainTimer;
};

TapState& state() {
    static TapState instance;
    return instance;
}

void log(const std::string& message, Logger::Level level) { LiveCaptionDebug::log(message, level); }

// Text that does not parse as a URL counts as local.
bool isNetworkURL(const std::string& text) {
    const auto url = URL::parse(text);
    return url && !url->isFileURL();
}

}  // namespace

void LiveCaptionAudioTap::install(const std::shared_ptr<platform::media::PlayerItem>& playerItem,
                                  const std::shared_ptr<platform::media::Asset>& asset,
                                  std::function<void(bool)> done) {
    MainQueue::assertMainThread("LiveCaptionAudioTap::install");
    // Done before the network check, so going from a local file to a stream also drops the old
    // tap.
    uninstall();
    auto& s = state();
    const auto answer = [done](bool installed) {
        MainQueue::post([done, installed] { done(installed); });
    };
    if (!asset || !playerItem || isNetworkURL(asset->url())) {
        log("audio capture: skip player audio tap for network media; using video stream "
            "segments/asset track",
            Logger::Level::debug);
        answer(false);
        return;
    }
    // Say the number was 4: uninstall made it 5 and this makes it 6. A second install would go on
    // to 8, and the first one's track answer, still holding 6, would then report false and leave
    // the state alone.
    const auto generation = ++s.installGeneration;
    log("audio capture: installing player-item media track tap only asset=" +
            Logger::privacySafeURL(asset->url()),
        Logger::Level::debug);
    asset->loadTracks(platform::media::MediaType::audio, [weakItem = std::weak_ptr(playerItem),
                                                          generation, done](auto tracks, auto) {
        // The state may be touched on the main thread only, so the track answer is carried there
        // first, whichever thread it arrives on.
        MainQueue::post([weakItem, generation, done, tracks] {
            auto& s = state();
            const auto item = weakItem.lock();
            if (generation != s.installGeneration || !item) {
                done(false);
                return;
            }
            if (!tracks || tracks->empty()) {
                log("audio tap: no enabled audio-bearing track on playerItem",
                    Logger::Level::warning);
                done(false);
                return;
            }
            s.activeBuffer = std::make_shared<LiveCaptionPCMBuffer>(kBufferSeconds);
            s.mediaTap = std::make_shared<platform::media::AudioTap>(kRingSamples);
            s.countedBlocks = 0;
            s.previousTap = item->audioTap();
            item->setAudioTap(s.mediaTap);
            s.tappedItem = item;
            s.captureMode = CaptureMode::mtTap;
            s.drainTimer = platform::dispatch::Timer::repeating(kDrainInterval, [] { drain(); });
            log("audio tap: installed trackID=" + std::to_string(tracks->front().trackId) +
                    " media=audio",
                Logger::Level::debug);
            done(true);
        });
    });
}

void LiveCaptionAudioTap::uninstall() {
    auto& s = state();
    // An installation still waiting for its tracks now answers false instead of tapping the item
    // after this call.
    ++s.installGeneration;
    s.drainTimer.cancel();
    // The earlier tap is put back only while the item still carries ours; one set by someone else
    // in the meantime stays.
    if (const auto item = s.tappedItem.lock();
        item && s.mediaTap && item->audioTap() == s.mediaTap) {
        item->setAudioTap(s.previousTap);
    }
    s.retiredTap = std::move(s.mediaTap);
    s.previousTap.reset();
    s.tappedItem.reset();
    s.activeBuffer.reset();
    s.captureMode = CaptureMode::none;
}

void LiveCaptionAudioTap::drain() {
    auto& s = state();
    if (!s.mediaTap || !s.activeBuffer) return;
    // The rate is set before samples go in: a new rate empties the buffer, so setting it
    // afterwards would throw away what was just appended.
    if (const int rate = s.mediaTap->sampleRate(); rate > 0) s.activeBuffer->configure(rate);
    std::vector<float> chunk(16384);
    // pull gives at most one chunk at a time and 0 once the ring is empty, which ends the loop.
    while (const auto count = s.mediaTap->pull(chunk.data(), chunk.size())) {
        // The false keeps append from counting a process call. A chunk is not one audio block, so
        // the tap's own block count is added below instead.
        s.activeBuffer->append(std::vector<float>(chunk.begin(), chunk.begin() + count), false);
    }
    const auto blocks = s.mediaTap->blockCount();
    s.activeBuffer->addProcessCalls(blocks - s.countedBlocks);
    s.countedBlocks = blocks;
}

bool LiveCaptionAudioTap::isInstalled() { return state().captureMode == CaptureMode::mtTap; }

LiveCaptionAudioTap::CaptureMode LiveCaptionAudioTap::captureMode() { return state().captureMode; }

double LiveCaptionAudioTap::bufferedSeconds() {
    // Drained first, so the answer includes what was played since the last timer tick.
    drain();
    return state().activeBuffer ? state().activeBuffer->bufferedSeconds() : 0;
}

std::uint64_t LiveCaptionAudioTap::processCallCount() {
    drain();
    return state().activeBuffer ? state().activeBuffer->processCallCount() : 0;
}

std::optional<LiveCaptionPCMBuffer::Levels> LiveCaptionAudioTap::recentAudioLevels(
    double duration) {
    drain();
    if (!state().activeBuffer) return std::nullopt;
    return state().activeBuffer->audioLevels(duration);
}

void LiveCaptionAudioTap::logAudioLevels(double duration) {
    const auto levels = recentAudioLevels(duration);
    if (!levels) return;
    LiveCaptionDebug::log(
        [&] {
            return "audio levels peak=" + fixed(levels->peak, 4) + " rms=" + fixed(levels->rms, 4) +
                   " seconds=" + fixed(levels->seconds) +
                   " calls=" + std::to_string(processCallCount()) +
                   " buffered=" + fixed(bufferedSeconds()) + "s";
        }(),
        Logger::Level::debug);
}

// Gives nothing without a tap, with too little audio buffered, or when the file cannot be written.
// The file belongs to the caller, who removes it.
std::optional<std::filesystem::path> LiveCaptionAudioTap::extractWAV(double duration,
                                                                     int targetSampleRate) {
    drain();
    const auto buffer = state().activeBuffer;
    if (!buffer) return std::nullopt;
    const auto pcm = buffer->recentPCM(duration);
    if (!pcm) {
        log("audio tap: buffer too short have=" + fixed(buffer->bufferedSeconds()) +
                "s need=" + fixed(duration) + "s",
            Logger::Level::verbose);
        return std::nullopt;
    }
    logAudioLevels(duration);
    const auto bytes = resampleToInt16(pcm->samples, pcm->sampleRate, targetSampleRate);
    if (bytes.empty()) return std::nullopt;
    const auto file = LiveCaptionTemporaryFiles::makePath("mirl-live-caption-tap-", ".wav");
    if (!LiveCaptionSpeechPipeline::writeWAV(bytes, targetSampleRate, 1, file)) return std::nullopt;
    return file;
}

// Returns little-endian 16-bit samples, two bytes each. From 48000 to 16000 the ratio is 3, so
// 192,000 samples become 64,000, or 128,000 bytes.
std::string LiveCaptionAudioTap::resampleToInt16(const std::vector<float>& samples,
                                                 double sourceRate, double targetRate) {
    if (sourceRate <= 0 || targetRate <= 0 || samples.empty()) return {};
    const double ratio = sourceRate / targetRate;
    const auto count = samples.size();
    // Any non-empty input gives at least one sample: a single one at ratio 3 would round down to
    // none.
    const auto outCount =
        std::max<std::size_t>(static_cast<std::size_t>(std::floor(count / ratio)), 1);
    std::string bytes;
    bytes.reserve(outCount * 2);
    for (std::size_t i = 0; i < outCount; ++i) {
        const double position = ratio * static_cast<double>(i);
        const auto whole = static_cast<std::size_t>(position);
        // Both neighbours are held to the last sample, so a position near the end repeats it
        // instead of reading past the input.
        const auto lo = std::min(count - 1, whole);
        const auto hi = std::min(count - 1, whole + 1);
        // From 44100 to 16000 the ratio is 2.75625: output 1 lies at 2.75625, which is sample 2
        // plus 0.75625 of the step to sample 3.
        const float v = samples[lo] + (samples[hi] - samples[lo]) *
                                          static_cast<float>(position - static_cast<double>(whole));
        // A NaN fails the comparison and becomes 32767. Clamping it any other way could leave a
        // NaN, whose conversion to an integer is undefined.
        const float scaled = v < 1.0f ? std::max(v, -1.0f) * 32767.0f : 32767.0f;
        const auto value = static_cast<std::int16_t>(scaled);
        bytes.push_back(static_cast<char>(value & 0xFF));
        bytes.push_back(static_cast<char>((value >> 8) & 0xFF));
    }
    return bytes;
}

}  // namespace mirl

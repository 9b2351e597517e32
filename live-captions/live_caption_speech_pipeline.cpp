/*
 * Extracts a short stretch of an asset's audio into a temporary WAV file for speech recognition.
 * extractFromAsset() first swaps a local address for the original URL where one is known, then
 * tries the playlist reader for HLS. If that gives no file, it loads the tracks, clamps the range
 * and decodes through the asset reader. The calls block while they read and write, and failures on
 * the reader path are logged and returned as an empty result.
 */
#include "live-captions/live_caption_speech_pipeline.h"

#include <cmath>
#include <fstream>

#include "foundation/logger.h"
#include "foundation/media_url.h"
#include "foundation/url.h"
#include "live-captions/live_caption_debug.h"
#include "live-captions/live_caption_handoff.h"
#include "live-captions/live_caption_hls_reader.h"
#include "live-captions/live_caption_temporary_files.h"
#include "live-captions/live_caption_text.h"
#include "platform/media/asset_reader.h"

namespace mirl {

namespace fs = std::filesystem;
using live_caption_text::fixed;
using platform::media::Asset;
using platform::media::MediaTime;

namespace {

void log(const std::string& message, Logger::Level level) { LiveCaptionDebug::log(message, level); }

// Writes the lowest byte first, as WAV requires, whatever the byte order of the machine. 16000
// (0x3E80) in four bytes becomes 80 3E 00 00.
void putLE(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// How long a network read of a window may stall.
constexpr double kNetworkStallSeconds = 15;

}  // namespace

// Builds the 44-byte header for 16-bit integer PCM; the samples must already be in that format, as
// nothing is converted here.
std::string LiveCaptionSpeechPipeline::wavHeader(std::uint32_t pcmBytes, int sampleRate,
                                                 int channels) {
    std::string header;
    const auto rate = static_cast<std::uint32_t>(sampleRate);
    const auto count = static_cast<std::uint32_t>(channels);
    header += "RIFF";
    // The RIFF size leaves out its own field and the tag before it, so it is the data plus 44 - 8
    // = 36 bytes. One second of 16000 Hz mono is 32000 bytes and gives 32036.
    putLE(header, pcmBytes + 36, 4);
    header += "WAVEfmt ";
    putLE(header, 16, 4);
    putLE(header, 1, 2);
    putLE(header, count, 2);
    putLE(header, rate, 4);
    // Bytes per second, then bytes per frame, at two bytes a sample: 32000 and 2 for 16000 Hz
    // mono. Both must change together with the 16-bit depth written below.
    putLE(header, rate * count * 2, 4);
    putLE(header, count * 2, 2);
    putLE(header, 16, 2);
    header += "data";
    putLE(header, pcmBytes, 4);
    return header;
}

// Writes under a neighbouring ".part" name and renames at the end, so the final name does not
// appear while the audio is still being written.
bool LiveCaptionSpeechPipeline::writeWAV(const std::string& pcm, int sampleRate, int channels,
                                         const fs::path& file) {
    auto partial = file;
    partial += ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << wavHeader(static_cast<std::uint32_t>(pcm.size()), sampleRate, channels) << pcm;
        // Closing flushes the buffer, so a full disk may only show up here; the stream is
        // therefore tested after the close.
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(partial, ignored);
            return false;
        }
    }
    std::error_code error;
    fs::rename(partial, file, error);
    if (error) fs::remove(partial, error);
    return !error;
}

// Fits the wanted range into the asset and keeps at least 0.1 s. For a 10 s asset, start 8 with
// duration 5 becomes 8 and 2, while start 12 becomes 9.9 with 0.1.
std::pair<double, double> LiveCaptionSpeechPipeline::clampedClipRange(
    std::optional<double> assetSeconds, double start, double duration) {
    // NaN is handled first because it compares false with everything and would upset the min and
    // max calls below.
    const double safeStart = std::isnan(start) ? 0 : std::max(start, 0.0);
    const double safeDuration = std::isnan(duration) ? 0.1 : std::max(duration, 0.1);
    // Without a usable length there is no end to clamp to, so only the lower bounds apply.
    if (!assetSeconds || !std::isfinite(*assetSeconds) || *assetSeconds <= 0) {
        return {safeStart, safeDuration};
    }
    const double length = *assetSeconds;
    const double clipStart = std::min(std::max(length - 0.1, 0.0), safeStart);
    return {clipStart, std::min(std::max(length - clipStart, 0.1), safeDuration)};
}

LiveCaptionSpeechPipeline::File LiveCaptionSpeechPipeline::extractViaReader(
    const std::shared_ptr<Asset>& asset, std::optional<std::int32_t> trackId, double start,
    double duration, const std::string& label) {
    std::optional<platform::media::MediaError> error;
    // The requested 16000 Hz and one channel must match the values passed to writeWAV() below, or
    // the header would misstate the audio and it would play at the wrong speed.
    const auto pcm = platform::media::AssetReader::readPcm(
        asset, trackId, {MediaTime::fromSeconds(start), MediaTime::fromSeconds(duration)},
        {16000, 1}, &error);
    // Empty output is a failure too, so no WAV without samples is written; the log tells a reader
    // error from a range that held no audio.
    if (!pcm || pcm->empty()) {
        if (error) {
            log("audio extract: " + label + " startReading failed errorDomain=" + error->domain() +
                    " errorCode=" + std::to_string(error->code()),
                Logger::Level::warning);
        } else {
            log("audio extract: " + label + " produced no PCM samples", Logger::Level::warning);
        }
        return std::nullopt;
    }
    const auto file =
        LiveCaptionTemporaryFiles::makePath(LiveCaptionTemporaryFiles::prefix, ".wav");
    if (!writeWAV(std::string(pcm->begin(), pcm->end()), 16000, 1, file)) {
        log("audio extract: WAV write failed", Logger::Level::warning);
        return std::nullopt;
    }
    return file;
}

std::shared_ptr<Asset> LiveCaptionSpeechPipeline::resolveReadableAsset(
    const std::shared_ptr<Asset>& asset) {
    const auto& url = asset->url();
    const auto parsed = URL::parse(url);
    if (!parsed || parsed->isFileURL() || parsed->host() != "127.0.0.1") return asset;
    const auto original = LiveCaptionHandoff::originalURLFor(url);
    if (!original) return asset;
    // Works on a copy, so the caller's asset keeps its own stall limit while the new one inherits
    // the remaining options, such as headers and user agent.
    platform::media::AssetOptions options = asset->options();
    options.stallTimeoutSeconds = kNetworkStallSeconds;
    log("audio extract: using original URL " + Logger::privacySafeURL(*original),
        Logger::Level::verbose);
    return Asset::make(*original, options);
}

LiveCaptionSpeechPipeline::File LiveCaptionSpeechPipeline::extractFromAsset(
    const std::shared_ptr<Asset>& asset, double start, double duration) {
    const auto readable = resolveReadableAsset(asset);
    const auto& url = readable->url();
    log("audio extract: readable asset=" + Logger::privacySafeURL(url) + " start=" + fixed(start) +
            " duration=" + fixed(duration),
        Logger::Level::verbose);
    if (!media_url::isFileURL(url) && LiveCaptionHLSReader::isHLSURL(url)) {
        auto headers = readable->options().httpHeaders;
        // A user agent set in the options replaces a "User-Agent" entry among the headers.
        if (const auto& agent = readable->options().userAgent) headers["User-Agent"] = *agent;
        // Gets the range unclamped, as the duration is not loaded yet. An empty result is not
        // final: the asset reader below is tried next.
        if (auto file =
                LiveCaptionHLSReader::extractViaHLSPlaylist(url, start, duration, headers)) {
            return file;
        }
    }
    const auto [info, error] = readable->loadInfoSynchronously();
    const auto tracks = info.tracksOfType(platform::media::MediaType::audio);
    if (error || tracks.empty()) {
        log("audio extract: no audio track on asset or player item", Logger::Level::warning);
        return std::nullopt;
    }
    log("audio extract: using video asset audio track id=" + std::to_string(tracks[0].trackId),
        Logger::Level::verbose);
    // A duration that is not numeric, as for a stream without a known end, becomes none, so the
    // clamp leaves the end of the range open.
    const auto seconds =
        info.duration.isNumeric() ? std::optional(info.duration.seconds()) : std::nullopt;
    const auto [clipStart, clipDuration] = clampedClipRange(seconds, start, duration);
    return extractViaReader(readable, tracks[0].trackId, clipStart, clipDuration, "reader");
}

}  // namespace mirl

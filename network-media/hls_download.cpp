#include "network-media/hls_download.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "network-media/hls_error.h"
#include "network-media/hls_playlist_parser.h"
#include "network-media/network_fetch.h"
#include "network-media/plain_file_sink.h"
#include "network-media/spooled_encrypted_sink.h"
#include "network-media/stream_download_error.h"
#include "platform/crypto/aes_cbc.h"
#include "platform/dispatch/start_threads.h"

namespace mirl {

namespace {

using platform::crypto::AesCbc;

constexpr std::size_t kMaxPlaylistBytes = 16 * 1024 * 1024;
constexpr std::size_t kMaxKeyBytes = 1024;
// A multivariant playlist names media playlists; a chain longer than this
// is a server's fault, not a stream.
constexpr std::size_t kMostPlaylistsOnTheWay = 4;
constexpr std::size_t kMaxSegmentBytes = 512 * 1024 * 1024;
// Segments fetched ahead of the one being written, bounding memory: always
// one per fetch, and more while those fetched and under way hold little, so
// that one slow segment (a connection the server dropped and the system
// retries a second later) does not stop the others. A fetch under way is
// counted at the size of the largest segment seen, so large segments stop
// the fetching ahead before they arrive, not after.
constexpr std::size_t kAheadBytes = 8 * 1024 * 1024;
constexpr std::size_t kMostAhead = 1024;
// Buffers of written segments kept for the next fetches, by capacity.
constexpr std::size_t kSpareBytes = 4 * 1024 * 1024;
// Fetches at once until a server is seen to keep a connection open. A simple
// server answers once per connection, so every fetch opens one, and the
// stock server of a scripting language holds only five or six connections
// it has not accepted yet: one more is dropped, and the system tries it
// again only a second later, for a save of a second or less.
constexpr std::size_t kFetchesOnNewConnections = 4;

std::exception_ptr tooLarge(HLSError::Kind kind) { return std::make_exception_ptr(HLSError(kind)); }

HLSPlaylistParser::Parsed fetchPlaylist(const std::string& url,
                                        const MediaSaveTask::Headers& headers,
                                        const platform::dispatch::CancelToken& cancel,
                                        std::string& finalURL) {
    const auto text = fetchForSave(url, headers, std::nullopt, kMaxPlaylistBytes, cancel,
                                   tooLarge(HLSError::Kind::notAPlaylist), &finalURL);
    const auto base = URL::parse(finalURL.empty() ? url : finalURL);
    if (!base) throw StreamDownloadError(StreamDownloadError::Kind::notHTTP);
    return HLSPlaylistParser::parse(text, *base);
}

// What a segment's first bytes give away when they are not media: a server
// that names a playlist as media, or answers with a page (a login or an
// error page under status 200).
void requireMedia(platform::crypto::ByteView bytes) {
    std::string_view start(reinterpret_cast<const char*>(bytes.data()),
                           std::min<std::size_t>(bytes.size(), 512));
    if (start.starts_with("\xEF\xBB\xBF")) start.remove_prefix(3);
    while (!start.empty() && std::isspace(static_cast<unsigned char>(start.front()))) {
        start.remove_prefix(1);
    }
    if (start.starts_with("#EXTM3U")) throw HLSError(HLSError::Kind::segmentIsPlaylist);
    std::string head(start.substr(0, 16));
    std::transform(head.begin(), head.end(), head.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (head.starts_with("<!doctype html") || head.starts_with("<html") ||
        head.starts_with("<head") || head.starts_with("<body")) {
        throw HLSError(HLSError::Kind::segmentIsPage);
    }
}

// The IV HLS prescribes when the key gives none: the sequence number,
// big-endian, in 16 bytes.
platform::crypto::Bytes ivFor(const HLSSegment& segment) {
    if (segment.key->iv) return {segment.key->iv->begin(), segment.key->iv->end()};
    platform::crypto::Bytes iv(AesCbc::ivSize, 0);
    for (std::size_t i = 0; i < 8; ++i)
        iv[15 - i] = static_cast<std::uint8_t>(segment.sequence >> (8 * i));
    return iv;
}

// Keys fetched once each, shared by the fetching threads.
class KeyCache {
  public:
    KeyCache(const MediaSaveTask::Headers& headers, const platform::dispatch::CancelToken& cancel)
        : headers_(headers), cancel_(cancel) {}

    platform::crypto::Bytes key(const std::string& url) {
        {
            std::lock_guard lock(mutex_);
            if (const auto found = keys_.find(url); found != keys_.end()) return found->second;
        }
        const auto text = fetchForSave(
            url, headers_, std::nullopt, kMaxKeyBytes, cancel_,
            std::make_exception_ptr(HLSError(HLSError::Kind::unsupportedEncryption, "AES-128")));
        if (text.size() != AesCbc::keySize) {
            throw HLSError(HLSError::Kind::unsupportedEncryption, "AES-128");
        }
        platform::crypto::Bytes key(text.begin(), text.end());
        std::lock_guard lock(mutex_);
        keys_[url] = key;
        return key;
    }

  private:
    const MediaSaveTask::Headers& headers_;
    const platform::dispatch::CancelToken& cancel_;
    std::mutex mutex_;
    std::map<std::string, platform::crypto::Bytes> keys_;
};

// One segment on its way to the file: the body as it arrived, or what it
// decrypts to. Its buffers go back to the fetch once written, so the next
// segment lands in memory that is already in place and large enough.
struct Segment {
    std::string body;
    platform::crypto::Bytes decrypted;
    bool isDecrypted = false;

    platform::crypto::ByteView bytes() const {
        return isDecrypted ? platform::crypto::ByteView(decrypted)
                           : platform::crypto::asBytes(body);
    }
    std::size_t capacity() const { return body.capacity() + decrypted.capacity(); }
};

// Returns whether the segment came over a connection kept from an earlier
// fetch.
bool fetchSegment(const HLSSegment& segment, const MediaSaveTask::Headers& headers, KeyCache& keys,
                  const platform::dispatch::CancelToken& cancel, Segment& into) {
    into.isDecrypted = false;
    const bool reused = fetchForSaveInto(
        into.body, segment.url, headers, segment.range, kMaxSegmentBytes, cancel,
        std::make_exception_ptr(StreamDownloadError(StreamDownloadError::Kind::serverError)));
    if (!segment.key) {
        requireMedia(into.bytes());
        return reused;
    }
    try {
        into.decrypted = AesCbc::decrypt128(keys.key(segment.key->url), ivFor(segment),
                                            platform::crypto::asBytes(into.body));
        into.isDecrypted = true;
    } catch (const platform::crypto::CryptoError&) {
        // A wrong key or a cut segment: what arrived is not what was sent.
        throw StreamDownloadError(StreamDownloadError::Kind::serverError);
    }
    requireMedia(into.bytes());
    return reused;
}

// Fetches segments on several threads and hands them over in order.
class OrderedFetch {
  public:
    OrderedFetch(const std::vector<HLSSegment>& segments, const MediaSaveTask::Headers& headers,
                 const platform::dispatch::CancelToken& cancel, std::size_t& mostBytesHeld)
        : segments_(segments),
          headers_(headers),
          cancel_(cancel),
          keys_(headers, cancel),
          mostBytesHeld_(mostBytesHeld) {
        const auto threads = std::min(HLSDownload::parallelFetches, segments.size());
        // Fewer fetches at once than asked still fetch every segment.
        const auto failure =
            platform::dispatch::startThreads(workers_, threads, [this](std::size_t) { work(); });
        if (workers_.empty() && failure) throw *failure;
    }

    ~OrderedFetch() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        workable_.notify_all();
        for (auto& worker : workers_) worker.join();
    }

    // Segment `index`, once every earlier one was taken; rethrows the first
    // failure of any fetch. Hand it back once written.
    Segment take(std::size_t index) {
        std::unique_lock lock(mutex_);
        arrived_.wait(lock, [&] { return failure_ || ready_.contains(index); });
        if (failure_) std::rethrow_exception(failure_);
        Segment segment = std::move(ready_[index]);
        ready_.erase(index);
        readyBytes_ -= segment.capacity();
        taken_ = index + 1;
        // One fetch may start where the window moved; it wakes the next if
        // there is room for more.
        if (mayStart()) workable_.notify_one();
        return segment;
    }

    void giveBack(Segment segment) {
        std::lock_guard lock(mutex_);
        if (spareBytes_ + segment.capacity() > kSpareBytes) return;
        spareBytes_ += segment.capacity();
        spare_.push_back(std::move(segment));
        noteHeld();
    }

  private:
    void work() {
        for (;;) {
            std::size_t index;
            Segment segment;
            {
                std::unique_lock lock(mutex_);
                workable_.wait(lock, [&] { return ended() || mayStart(); });
                if (ended()) {
                    // Every fetch that waits has ended too.
                    workable_.notify_all();
                    return;
                }
                index = next_++;
                ++running_;
                if (!spare_.empty()) {
                    segment = std::move(spare_.back());
                    spare_.pop_back();
                    spareBytes_ -= segment.capacity();
                }
                // Waking every fetch on every change costs more than the
                // fetches; each start wakes one more while there is room.
                if (mayStart()) workable_.notify_one();
            }
            bool wakeTaker = false;
            try {
                const bool reused =
                    fetchSegment(segments_[index], headers_, keys_, cancel_, segment);
                std::lock_guard lock(mutex_);
                --running_;
                largest_ = std::max(largest_, segment.capacity());
                readyBytes_ += segment.capacity();
                ready_[index] = std::move(segment);
                noteHeld();
                if (reused && !keepsConnections_) {
                    keepsConnections_ = true;
                    workable_.notify_all();
                }
                wakeTaker = index == taken_;
            } catch (...) {
                std::lock_guard lock(mutex_);
                --running_;
                if (!failure_) failure_ = std::current_exception();
                wakeTaker = true;
                workable_.notify_all();
            }
            if (wakeTaker) arrived_.notify_one();
        }
    }

    bool ended() const { return stopping_ || failure_ || next_ >= segments_.size(); }
    bool mayStart() const { return !ended() && running_ < mostAtOnce() && mayFetchAhead(); }

    // Under the lock.
    void noteHeld() {
        mostBytesHeld_ = std::max(mostBytesHeld_, readyBytes_ + spareBytes_ + running_ * largest_);
    }

    std::size_t mostAtOnce() const {
        return keepsConnections_ ? HLSDownload::parallelFetches : kFetchesOnNewConnections;
    }
    bool mayFetchAhead() const {
        return next_ < taken_ + HLSDownload::parallelFetches ||
               (readyBytes_ + (running_ + 1) * largest_ <= kAheadBytes &&
                next_ < taken_ + kMostAhead);
    }

    const std::vector<HLSSegment>& segments_;
    const MediaSaveTask::Headers& headers_;
    const platform::dispatch::CancelToken& cancel_;
    KeyCache keys_;
    std::size_t& mostBytesHeld_;  // written under the lock
    std::mutex mutex_;
    std::condition_variable workable_;  // a fetch may start, or the fetching ended
    std::condition_variable arrived_;   // the segment to be taken next, or a failure
    std::map<std::size_t, Segment> ready_;
    std::vector<Segment> spare_;
    std::size_t next_ = 0;
    std::size_t taken_ = 0;
    std::size_t readyBytes_ = 0;  // capacity of those fetched and not yet taken
    std::size_t spareBytes_ = 0;
    std::size_t largest_ = 0;  // the capacity of the largest segment yet
    std::size_t running_ = 0;  // fetches under way
    bool keepsConnections_ = false;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> workers_;
};

}  // namespace

HLSPlan HLSDownload::resolvePlan(const std::string& sourceURL, const Headers& headers,
                                 const platform::dispatch::CancelToken& cancel) {
    // Every playlist on the way, as asked for and as answered: none may
    // come again, as a variant or as media.
    std::vector<std::string> visited;
    const auto seen = [&visited](const std::string& url) {
        return std::find(visited.begin(), visited.end(), url) != visited.end();
    };
    std::string mediaURL = sourceURL;
    for (std::size_t depth = 0;; ++depth) {
        if (depth == kMostPlaylistsOnTheWay) throw HLSError(HLSError::Kind::playlistTooDeep);
        std::string finalURL;
        visited.push_back(mediaURL);
        auto parsed = fetchPlaylist(mediaURL, headers, cancel, finalURL);
        if (!finalURL.empty() && finalURL != mediaURL) {
            if (seen(finalURL)) throw HLSError(HLSError::Kind::playlistLoop);
            visited.push_back(finalURL);
            mediaURL = finalURL;
        }
        if (parsed.variants.empty()) {
            const auto loops = std::any_of(parsed.segments.begin(), parsed.segments.end(),
                                           [&](const HLSSegment& s) { return seen(s.url); });
            if (loops || (parsed.initSegment && seen(parsed.initSegment->url))) {
                throw HLSError(HLSError::Kind::playlistLoop);
            }
            return HLSPlaylistParser::plan(parsed, mediaURL);
        }
        const auto best = std::max_element(
            parsed.variants.begin(), parsed.variants.end(),
            [](const auto& a, const auto& b) { return a.bandwidth < b.bandwidth; });
        if (seen(best->url)) throw HLSError(HLSError::Kind::playlistLoop);
        mediaURL = best->url;
    }
}

HLSDownload::HLSDownload(HLSPlan plan) : plan_(std::move(plan)) {}

HLSDownload::~HLSDownload() { joinWorker(); }

void HLSDownload::run(Job& job) {
    std::unique_ptr<StreamDownloadSink> sink;
    if (job.password) {
        sink = std::make_unique<SpooledEncryptedSink>(job.destination, *job.password);
        job.wipePassword();
    } else {
        sink = std::make_unique<PlainFileSink>(job.destination, true);
    }
    try {
        save(job, *sink);
        throwIfCancelled();
        sink->finish();
    } catch (...) {
        sink->cancel();
        throw;
    }
}

void HLSDownload::save(const Job& job, StreamDownloadSink& sink) {
    KeyCache keys(job.headers, cancelToken());
    if (plan_.initSegment) {
        Segment init;
        fetchSegment(*plan_.initSegment, job.headers, keys, cancelToken(), init);
        sink.append(init.bytes());
    }
    OrderedFetch fetch(plan_.segments, job.headers, cancelToken(), mostBytesHeld_);
    reportProgress(0.0);
    for (std::size_t index = 0; index < plan_.segments.size(); ++index) {
        Segment segment = fetch.take(index);
        sink.append(segment.bytes());
        fetch.giveBack(std::move(segment));
        throwIfCancelled();
        reportProgress(static_cast<double>(index + 1) / static_cast<double>(plan_.segments.size()));
    }
}

}  // namespace mirl

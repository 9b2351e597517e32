/*
 * Resolves a URL into an origin, then opens that origin as an FFmpeg demuxer. Resolving records a
 * failure in the origin, and opening throws it. Origins other than network ones are read through a
 * ByteSource behind a custom AVIOContext; network ones use FFmpeg's own protocols under a load
 * deadline. FFmpeg polls one interrupt test that joins the interrupt flag, the caller's cancel
 * flag and the deadline, and the error mapping reads the same state to name the cause. The source
 * owns the demuxer and its I/O, and its destructor releases them in a fixed order.
 */
#include "platform/media/ffmpeg_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/http/network_credentials.h"
#include "platform/media/byte_source.h"
#include "platform/media/media_log.h"
#include "platform/media/standard_input.h"

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

namespace mirl::platform::media {

namespace {

constexpr int kIOBufferSize = 1 << 16;

std::string lowerScheme(const std::string& url) {
    const auto sep = url.find("://");
    if (sep == std::string::npos) return {};
    std::string scheme = url.substr(0, sep);
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme;
}

// A letter first, then letters, digits, '+', '-' or '.'; an empty scheme fails.
bool validScheme(const std::string& scheme) {
    if (scheme.empty() || !std::isalpha(static_cast<unsigned char>(scheme[0]))) return false;
    for (char c : scheme) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

// Decodes in one pass, so decoded text is not decoded again: "%2541" becomes "%41". A '%' without
// two hex digits after it is kept as it stands, and the digit test also means stoi cannot throw.
std::string percentDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() &&
            std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// "file:///a/b%20c" or "file://localhost/a" → "/a/b c".
std::string filePath(const std::string& url) {
    std::string rest = url.substr(std::strlen("file://"));
    if (rest.rfind("localhost/", 0) == 0) rest = rest.substr(std::strlen("localhost"));
    const auto query = rest.find_first_of("?#");
    if (query != std::string::npos) rest.resize(query);
    return percentDecode(rest);
}

// The result reaches FFmpeg unchanged, so read() has to answer in its terms: a byte count, or a
// negative error code such as AVERROR_EOF at the end.
int readPacket(void* opaque, uint8_t* buffer, int size) {
    auto* source = static_cast<ByteSource*>(opaque);
    return source->read(buffer, size);
}

// FFmpeg's seek callback; it returns the new absolute position. With a size of 1000, SEEK_END and
// an offset of -100 seek to 900. When the size is unknown (negative), size queries and seeks from
// the end fail with ENOSYS, while the other seeks are still tried.
int64_t seekPacket(void* opaque, int64_t offset, int whence) {
    auto* source = static_cast<ByteSource*>(opaque);
    whence &= ~AVSEEK_FORCE;
    // A question about the size only: the position must not move.
    if (whence == AVSEEK_SIZE) return source->size() >= 0 ? source->size() : AVERROR(ENOSYS);
    int64_t target = offset;
    if (whence == SEEK_CUR) target = source->position() + offset;
    if (whence == SEEK_END) {
        if (source->size() < 0) return AVERROR(ENOSYS);
        target = source->size() + offset;
    }
    if (!source->seek(target)) return AVERROR(EINVAL);
    return target;
}

// Builds the CRLF-terminated lines that FFmpeg's "headers" option takes. A pair that fails the
// test below is left out without an error, and so is a name holding a colon, which would shift
// where the value starts.
std::string headerBlock(const std::map<std::string, std::string>& headers) {
    std::string block;
    for (const auto& [name, value] : headers) {
        // A header value with a line break would smuggle further headers in.
        if (name.find_first_of("\r\n:") != std::string::npos ||
            value.find_first_of("\r\n") != std::string::npos)
            continue;
        block += name + ": " + value + "\r\n";
    }
    return block;
}

constexpr const char* kStandardInputURL = "stdin:-";

// Standard input redirected from a file reads as that file (all of it, and
// seekable); a pipe or a terminal is read through the kept bytes.
void openStandardInput(SourceOrigin& origin) {
    struct stat st {};
    // Fails when the program was started with descriptor 0 closed, for one.
    if (::fstat(STDIN_FILENO, &st) != 0) {
        const int err = errno;
        origin.kind = SourceKind::standardInput;
        origin.refusal = MediaError(
            MediaError::Kind::fileNotFound,
            "There is no standard input to read: " + std::string(std::strerror(err)), err);
        return;
    }
    // A terminal brings typed text, never media: waiting on it would leave
    // the load hanging without a word.
    if (::isatty(STDIN_FILENO)) {
        origin.kind = SourceKind::standardInput;
        origin.refusal = MediaError(MediaError::Kind::unsupportedURL,
                                    "Standard input is a terminal, not media: pipe the media "
                                    "in, as in \"cat clip.mkv | MirlPlay -\".");
        return;
    }
    if (S_ISREG(st.st_mode)) {
        // A duplicate, because FileHandle closes what it holds and descriptor 0 has to stay open.
        // If duplicating fails, the file is read like a pipe below.
        const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
        if (fd >= 0) {
            origin.kind = SourceKind::localFile;
            origin.path = "-";
            origin.file = std::make_shared<FileHandle>(fd);
            return;
        }
    }
    origin.kind = SourceKind::standardInput;
    origin.standardInput = StandardInput::process();
}

// Accepts the IPv6 loopback with and without its brackets, so the result does not depend on how
// the splitter returns the host.
bool isLoopbackAddress(const std::string& url) {
    char host[256] = {};
    av_url_split(nullptr, 0, nullptr, 0, host, sizeof host, nullptr, nullptr, 0, url.c_str());
    const std::string_view name(host);
    return name == "localhost" || name.starts_with("127.") || name == "::1" || name == "[::1]";
}

}  // namespace

FileHandle::~FileHandle() {
    if (fd_ >= 0) ::close(fd_);
}

// -1 when the size cannot be had.
int64_t FileHandle::size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return -1;
    return st.st_size;
}

// Goes into the demuxer's options, so it also governs the addresses a playlist names: one in a
// local file cannot pull in http segments, and one from the network cannot open local files.
std::string SourceOrigin::protocolWhitelist() const {
    switch (kind) {
        case SourceKind::localFile:
            return "file";
        case SourceKind::network:
            return "http,https,tcp,tls,crypto,httpproxy";
        case SourceKind::customScheme:
        case SourceKind::standardInput:
            // No protocol name matches this: the delegate or the pipe is the
            // only way in.
            return "mirl-none";
    }
    return "mirl-none";
}

// Decides once how the URL will be read. A source that cannot be read still gives an origin, with
// its refusal set, so callers learn of it from the MediaError that open() throws. Standard input
// and file paths are tested first and win even when a loader is given.
std::shared_ptr<const SourceOrigin> SourceOrigin::make(const std::string& url, AssetOptions options,
                                                       std::weak_ptr<ResourceLoaderDelegate> loader,
                                                       Executor loaderExecutor) {
    auto origin = std::make_shared<SourceOrigin>();
    origin->url = url;
    origin->options = std::move(options);
    const std::string scheme = lowerScheme(url);
    const bool hasLoader = !loader.expired();
    // Tested before the scheme: neither form contains "://", so both would otherwise be taken as
    // file names.
    if (url == kStandardInputURL || url == "-") {
        openStandardInput(*origin);
    } else if (scheme.empty() || scheme == "file") {
        origin->kind = SourceKind::localFile;
        origin->path = scheme.empty() ? url : filePath(url);
        // Opened now and shared by the sources later opened from this origin. Renaming or deleting
        // the path afterwards does not change which file the descriptor refers to.
        const int fd = ::open(origin->path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            const int err = errno;
            MediaError error(
                err == ENOENT ? MediaError::Kind::fileNotFound : MediaError::Kind::corruptData,
                "The file could not be opened: " + std::string(std::strerror(err)), err);
            error.withDomain("NSPOSIXErrorDomain");
            origin->refusal = error;
        } else {
            origin->file = std::make_shared<FileHandle>(fd);
            // Opening a folder read-only succeeds, so it has to be told apart here.
            struct stat st {};
            if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
                origin->refusal = MediaError(MediaError::Kind::unrecognizedFormat,
                                             "A folder is not a media file.", EISDIR);
                origin->refusal->withDomain("NSPOSIXErrorDomain");
            }
        }
    } else if ((scheme == "http" || scheme == "https") && !hasLoader) {
        // Only without a live loader: with one, http and https addresses go to the loader like any
        // other scheme.
        origin->kind = SourceKind::network;
    } else if (hasLoader && validScheme(scheme)) {
        origin->kind = SourceKind::customScheme;
        origin->loader = std::move(loader);
        origin->loaderExecutor = std::move(loaderExecutor);
    } else {
        origin->kind = SourceKind::customScheme;
        origin->refusal = MediaError(MediaError::Kind::unsupportedURL,
                                     "The URL scheme \"" + scheme + "\" is not supported.");
    }
    return origin;
}

// Maps a MIME type or Apple type identifier to a demuxer. The whole string has to match, in any
// case, so a type with parameters after it gives null. Null also results when this FFmpeg lacks
// the demuxer; open() then leaves the choice to probing.
const AVInputFormat* inputFormatForMIMEType(const std::string& mime) {
    std::string type = mime;
    for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const char* name = nullptr;
    if (type == "video/mp2t" || type == "video/mpeg2-ts" ||
        type == "public.mpeg-2-transport-stream")
        name = "mpegts";
    else if (type == "application/vnd.apple.mpegurl" || type == "application/x-mpegurl" ||
             type == "audio/mpegurl")
        name = "hls";
    else if (type == "video/mp4" || type == "video/quicktime" || type == "audio/mp4" ||
             type == "video/x-m4v" || type == "public.mpeg-4" ||
             type == "com.apple.quicktime-movie")
        name = "mov";
    else if (type == "video/x-matroska" || type == "video/webm" || type == "audio/webm")
        name = "matroska";
    else if (type == "audio/mpeg")
        name = "mp3";
    else if (type == "audio/wav" || type == "audio/x-wav")
        name = "wav";
    return name ? av_find_input_format(name) : nullptr;
}

// FFmpeg calls this repeatedly while it waits on its own I/O; 1 makes the blocked call give up.
int FfmpegSource::interruptCallback(void* opaque) {
    return static_cast<FfmpegSource*>(opaque)->isInterrupted() ? 1 : 0;
}

// Sets up the input, picks or probes the format, opens the demuxer and optionally reads stream
// details. Any failure leaves as a MediaError, and the half-built source cleans up what it already
// owns. `cancel` is kept by pointer and polled after this call too, so when given it must outlive
// the source.
std::unique_ptr<FfmpegSource> FfmpegSource::open(std::shared_ptr<const SourceOrigin> origin,
                                                 bool findStreamInfo,
                                                 const std::atomic<bool>* cancel) {
    routeFFmpegLog();
    if (origin->refusal) throw *origin->refusal;
    std::unique_ptr<FfmpegSource> source(new FfmpegSource());
    source->origin_ = origin;
    source->cancel_ = cancel;
    AVFormatContext* format = avformat_alloc_context();
    if (!format)
        throw MediaError(MediaError::Kind::corruptData, "Out of memory opening the media.", ENOMEM);
    format->interrupt_callback.callback = &FfmpegSource::interruptCallback;
    // The callbacks keep this raw address. It stays valid when the unique_ptr is returned, since
    // the object itself does not move.
    format->interrupt_callback.opaque = source.get();
    format->opaque = source.get();
    // Kept so that openNested can pass on what it admits.
    source->defaultOpenNested_ = format->io_open;
    format->io_open = &FfmpegSource::openNested;

    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", origin->protocolWhitelist().c_str(), 0);
    const AVInputFormat* forced = nullptr;
    std::string url = origin->url;
    std::string loaderType;

    if (origin->kind != SourceKind::network) {
        if (origin->kind == SourceKind::localFile) {
            source->bytes_ = std::make_unique<FileByteSource>(origin->file);
            url = origin->path;
        } else if (origin->kind == SourceKind::standardInput) {
            source->bytes_ = std::make_unique<StandardInputByteSource>(
                origin->standardInput, [raw = source.get()] { return raw->isInterrupted(); });
        } else {
            auto loader = std::make_unique<LoaderByteSource>(
                *origin, [raw = source.get()] { return raw->isInterrupted(); });
            try {
                loader->start();
            } catch (...) {
                // The source does not own the context until format_ is set further down, so its
                // destructor would not free it here.
                avformat_free_context(format);
                av_dict_free(&options);
                throw;
            }
            loaderType = loader->contentType();
            source->bytes_ = std::move(loader);
        }
        auto* buffer = static_cast<uint8_t*>(av_malloc(kIOBufferSize));
        // No write callback: the context is opened for reading only. The source's raw pointer is
        // the opaque value, so bytes_ must outlive io_.
        source->io_ = avio_alloc_context(buffer, kIOBufferSize, 0, source->bytes_.get(),
                                         &readPacket, nullptr, &seekPacket);
        // With 0 the demuxer treats the input as a stream and does not rely on jumping back.
        source->io_->seekable = source->bytes_->isSeekable() ? AVIO_SEEKABLE_NORMAL : 0;
        format->pb = source->io_;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
    } else {
        // The option is in microseconds: 2.5 seconds becomes "2500000".
        const auto timeout =
            std::to_string(static_cast<int64_t>(origin->options.stallTimeoutSeconds * 1e6));
        av_dict_set(&options, "rw_timeout", timeout.c_str(), 0);
        av_dict_set(&options, "reconnect", "1", 0);
        // While loading, an HLS demuxer asks for each playlist through
        // openNested, which tells a loop; on a kept connection it would ask
        // past it. Kept connections come back once the source is open.
        av_dict_set(&options, "http_persistent", "0", 0);
        // A proxy elsewhere cannot reach this machine's servers (the
        // hand-off proxy); an empty proxy option keeps the desktop's off.
        if (isLoopbackAddress(url)) av_dict_set(&options, "http_proxy", "", 0);
        av_dict_set(&options, "user_agent",
                    origin->options.userAgent.value_or(defaultUserAgent()).c_str(), 0);
        const std::string headers = headerBlock(origin->options.httpHeaders);
        if (!headers.empty()) av_dict_set(&options, "headers", headers.c_str(), 0);
        // The password reaches only the network library, never the URL the
        // rest of the program keeps.
        // It goes out on the server's challenge, in the scheme asked for, so
        // a server that wants Digest never receives the password in clear.
        url = http::NetworkCredentials::authenticatedURL(url);
    }
    // An explicit override wins over the type the loader reported. With neither, or with a type
    // that maps to nothing, the format is found by probing.
    if (origin->options.overrideMIMEType)
        forced = inputFormatForMIMEType(*origin->options.overrideMIMEType);
    if (!forced && !loaderType.empty()) forced = inputFormatForMIMEType(loaderType);

    // From here the source owns the context, so exits below must leave format_ either valid or
    // null.
    source->format_ = format;
    const bool network = origin->kind == SourceKind::network;
    // A server may answer with bytes that never end and never become
    // media: opening it is bounded in time, not only in stalls.
    if (network) source->startLoadDeadline(origin->options.loadTimeoutSeconds);
    if (network && !forced) {
        try {
            forced = source->probeNetworkInput(url, options);
        } catch (...) {
            // Freed here and nulled, so the destructor does not free it a second time.
            avformat_free_context(format);
            source->format_ = nullptr;
            av_dict_free(&options);
            throw;
        }
    }
    int rc = avformat_open_input(&source->format_, url.c_str(), forced, &options);
    // FFmpeg leaves the entries it did not use in the dictionary, so it is freed on success and on
    // failure alike.
    av_dict_free(&options);
    if (rc < 0) {
        // avformat_open_input frees the context on failure.
        source->format_ = nullptr;
        throw source->errorFor(rc, "opening");
    }
    // Optional because reading stream details can take many packets; a caller content with the
    // header passes false.
    if (findStreamInfo) {
        rc = avformat_find_stream_info(source->format_, nullptr);
        if (rc < 0) throw source->errorFor(rc, "reading the streams");
    }
    // The HLS demuxer skips a variant it could not open and goes on with
    // what is left, which after a loop is nothing.
    if (source->playlistFault_) throw source->errorFor(AVERROR(ELOOP), "opening");
    if (network && source->format_->iformat &&
        std::strcmp(source->format_->iformat->name, "hls") == 0) {
        av_opt_set_int(source->format_->priv_data, "http_persistent", 1, 0);
    }
    // Ends the loading phase. Left in place, the deadline would interrupt ordinary reads once it
    // passed, and playlist refreshes would go on being counted.
    source->loadDeadline_.store(std::chrono::steady_clock::time_point::max());
    return source;
}

namespace {

// A stream names a handful of playlists (variants, renditions); loading one
// opens each once, a live one maybe a few times more.
constexpr int kOpensOfOnePlaylistWhileLoading = 3;
// Also catches playlists that keep naming new addresses, where no single one repeats.
constexpr int kPlaylistOpensWhileLoading = 100;

// The query goes first, since a dot in it would be taken for the extension's: "/live/a.M3U8?t=1.5"
// is cut to "/live/a.M3U8" and matches as "m3u8".
bool isPlaylistAddress(std::string_view url) {
    url = url.substr(0, url.find_first_of("?#"));
    const auto dot = url.rfind('.');
    if (dot == std::string_view::npos) return false;
    std::string extension(url.substr(dot + 1));
    for (auto& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == "m3u8" || extension == "m3u";
}

}  // namespace

// Stands in for the demuxer's io_open, through which it asks for further addresses. A refused
// playlist looks like a failed open to the demuxer, which may carry on regardless; open()
// therefore checks the recorded fault itself.
int FfmpegSource::openNested(AVFormatContext* format, AVIOContext** io, const char* url, int flags,
                             AVDictionary** options) {
    auto* source = static_cast<FfmpegSource*>(format->opaque);
    if (!source->admitPlaylist(url)) return AVERROR(ELOOP);
    return source->defaultOpenNested_(format, io, url, flags, options);
}

// Counts only while a load deadline is set, and only playlist addresses. The fourth open of one
// address is a loop; the 101st counted open overall is too deep. Addresses are compared whole,
// query included. Once a fault is set, further playlists are refused for the rest of the load.
bool FfmpegSource::admitPlaylist(const std::string& url) {
    if (loadDeadline_.load() == std::chrono::steady_clock::time_point::max()) return true;
    if (!isPlaylistAddress(url)) return true;
    if (++playlistOpens_[url] > kOpensOfOnePlaylistWhileLoading) {
        playlistFault_ = MediaError::Kind::playlistLoop;
    } else if (++playlistOpenCount_ > kPlaylistOpensWhileLoading) {
        playlistFault_ = MediaError::Kind::playlistTooDeep;
    }
    return !playlistFault_;
}

// Besides bounding the time, a deadline other than max() marks the source as loading, which
// switches on the counting in admitPlaylist.
void FfmpegSource::startLoadDeadline(double seconds) {
    loadDeadline_.store(std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                            std::chrono::duration<double>(seconds)));
}

// Opens the connection and lets FFmpeg recognise the format from its first bytes, refusing weak
// matches. format_ must be set already. On a throw the connection stays in networkIO_ for the
// destructor, while the caller frees the context and the options.
const AVInputFormat* FfmpegSource::probeNetworkInput(const std::string& url,
                                                     AVDictionary* options) {
    AVDictionary* ioOptions = nullptr;
    // avio_open2 removes the entries it uses, and the demuxer still needs them for the addresses
    // it opens itself, so it gets a copy.
    av_dict_copy(&ioOptions, options, 0);
    int rc = avio_open2(&networkIO_, url.c_str(), AVIO_FLAG_READ, &format_->interrupt_callback,
                        &ioOptions);
    av_dict_free(&ioOptions);
    if (rc < 0) throw errorFor(rc, "opening");
    const AVInputFormat* probed = nullptr;
    rc = av_probe_input_buffer2(networkIO_, &probed, url.c_str(), format_, 0, 0);
    if (rc < 0) throw errorFor(rc, "opening");
    // A guess from a handful of matching bytes (FFmpeg still takes it) is
    // how a response that is no media would be read on for ever.
    if (rc < AVPROBE_SCORE_RETRY)
        throw MediaError(MediaError::Kind::unrecognizedFormat,
                         "The server's response is not a media format.");
    // Probing puts the bytes it read back into the buffer, so the demuxer starts at the first byte
    // on this same connection, without a second request.
    format_->pb = networkIO_;
    return probed;
}

// The demuxer goes before the I/O contexts it points at. bytes_, which io_ reads through, is a
// member and is destroyed only after this body. Each step tests its pointer, since open() can fail
// at any stage.
FfmpegSource::~FfmpegSource() {
    if (bytes_) bytes_->withdrawRequests();
    if (format_) avformat_close_input(&format_);
    // Opened here, so not closed with the demuxer.
    if (networkIO_) avio_closep(&networkIO_);
    if (io_) {
        // Freed through the context, because FFmpeg may have replaced the buffer allocated in
        // open() with another, as it does when probing.
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
}

// Stays raised until clearInterrupt(): later FFmpeg calls on this source give up as well.
void FfmpegSource::interrupt() { interrupted_.store(true); }

// Lowers only this flag; a set `cancel` or a passed deadline still interrupts.
void FfmpegSource::clearInterrupt() { interrupted_.store(false); }

void FfmpegSource::withdrawRequests() {
    if (bytes_) bytes_->withdrawRequests();
}

// Counts what came through the ByteSource, or else what the demuxer's current I/O context reports;
// 0 when there is neither.
int64_t FfmpegSource::bytesRead() const {
    if (bytes_) return bytes_->bytesRead();
    if (format_ && format_->pb) return format_->pb->bytes_read;
    return 0;
}

bool FfmpegSource::isInterrupted() const {
    return interrupted_.load() || (cancel_ && cancel_->load()) || loadTimedOut();
}

// False once open() has finished, as the deadline is then max().
bool FfmpegSource::loadTimedOut() const {
    return std::chrono::steady_clock::now() > loadDeadline_.load();
}

// Turns an FFmpeg error into the most telling cause, tried in order: a playlist fault, the
// deadline, cancellation, the ByteSource's own error, then the plain code. The deadline has to
// come before cancellation, because isInterrupted() is true for it too and a slow server would be
// reported as a cancelled operation.
MediaError FfmpegSource::errorFor(int averror, const std::string& what) const {
    if (playlistFault_) return MediaError(*playlistFault_, MediaError::reason(*playlistFault_));
    if (loadTimedOut())
        return MediaError(MediaError::Kind::networkFailure,
                          what + ": the server sent no media in time.", ETIMEDOUT);
    // The flags count as well as the code, since an interrupted read can surface from the demuxer
    // as some other error.
    if (averror == AVERROR_EXIT || isInterrupted())
        return MediaError(MediaError::Kind::cancelled, "The operation was cancelled.");
    MediaError error = MediaError::fromFFmpeg(averror, what);
    if (bytes_) {
        if (auto cause = bytes_->lastError()) {
            // The source's own failure says what went wrong; which step of
            // the demuxer met it is for the log, not the message.
            MediaError outer(cause->kind(), cause->description(), cause->code());
            outer.withDomain(cause->domain());
            if (cause->underlying()) outer.withUnderlying(*cause->underlying());
            return outer;
        }
    }
    return error;
}

}  // namespace mirl::platform::media

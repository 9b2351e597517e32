#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/dispatch/main_queue.h"
#include "platform/http/http_client.h"
#include "platform/text/text_encoding.h"
#include "platform/text/unicode_text.h"
#include "subtitles/directory_listing.h"
#include "subtitles/subtitle_log.h"
#include "subtitles/subtitle_support.h"

namespace mirl::SubtitleSupport {

namespace {

using Kind = SubtitleFileError::Kind;

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

std::string readWholeFile(const std::string& path) {
    // O_NONBLOCK keeps a FIFO from blocking the open; it is refused below.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) throw SubtitleFileError(Kind::unreadable, std::strerror(errno));
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) {
        throw SubtitleFileError(Kind::unreadable, std::strerror(errno));
    }
    if (S_ISDIR(status.st_mode)) throw SubtitleFileError(Kind::unreadable, "it is a folder");
    if (!S_ISREG(status.st_mode)) {
        throw SubtitleFileError(Kind::unreadable, "it is not a regular file");
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (size > kMaxSubtitleFileBytes) throw SubtitleFileError(Kind::tooLarge, {}, size);
    if (size == 0) throw SubtitleFileError(Kind::empty);
    std::string bytes(size, '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t n = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw SubtitleFileError(Kind::unreadable, std::strerror(errno));
        if (n == 0) break;  // the file shrank while it was read
        filled += static_cast<std::size_t>(n);
    }
    bytes.resize(filled);
    if (bytes.empty()) throw SubtitleFileError(Kind::empty);
    return bytes;
}

// As long as the background reader waits for any subtitle file, so a fetch
// it gave up on does not keep a worker busy much longer.
constexpr std::chrono::seconds kNetworkReadTimeout(10);

bool isNetworkURL(std::string_view path) {
    auto startsWithIgnoringCase = [path](std::string_view prefix) {
        if (path.size() < prefix.size()) return false;
        for (std::size_t i = 0; i < prefix.size(); ++i) {
            const char c =
                path[i] >= 'A' && path[i] <= 'Z' ? static_cast<char>(path[i] - 'A' + 'a') : path[i];
            if (c != prefix[i]) return false;
        }
        return true;
    };
    return startsWithIgnoringCase("http://") || startsWithIgnoringCase("https://");
}

std::string withoutFinalPeriod(std::string text) {
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

// Fetches the whole body of a subtitle URL. The wait blocks, so it is
// refused on the main thread (the player would freeze on a slow server);
// the background reader is where network subtitles are read.
std::string fetchWholeBody(const std::string& url) {
    using platform::http::HttpError;
    if (platform::dispatch::MainQueue::isMainThread()) {
        throw SubtitleFileError(Kind::unreadable,
                                "network subtitles are only read in the background");
    }
    platform::http::HttpRequest request;
    request.url = url;
    request.timeout = kNetworkReadTimeout;
    request.maxBodyBytes = kMaxSubtitleFileBytes;
    try {
        std::string body = platform::http::HttpClient::shared().fetchAndWait(request).body;
        if (body.empty()) throw SubtitleFileError(Kind::empty);
        return body;
    } catch (const HttpError& error) {
        static const SubtitleLog log("subtitle");
        log.warning([&] {
            return "Cannot fetch subtitles from " + SubtitleLog::safeURL(url) + ": " +
                   error.description();
        });
        if (error.kind() == HttpError::Kind::timedOut) throw SubtitleFileError(Kind::timedOut);
        throw SubtitleFileError(Kind::unreadable, withoutFinalPeriod(error.description()));
    }
}

std::optional<DecodedText> decodeByteOrderMarked(std::string_view bytes) {
    struct Mark {
        std::string_view bytes;
        const char* encoding;
    };
    static constexpr Mark kMarks[] = {
        {"\xEF\xBB\xBF", "UTF-8"}, {"\xFF\xFE", "UTF-16LE"}, {"\xFE\xFF", "UTF-16BE"}};
    for (const Mark& mark : kMarks) {
        if (!bytes.starts_with(mark.bytes)) continue;
        // UTF-8 keeps its mark (the normaliser drops it); the UTF-16 decoders
        // get the text after it, so their byte order is not guessed again.
        const std::string_view body =
            std::string_view(mark.encoding) == "UTF-8" ? bytes : bytes.substr(mark.bytes.size());
        std::optional<std::string> text = platform::text::decodeToUtf8(body, mark.encoding);
        if (text && !text->empty()) return DecodedText{std::move(*text), mark.encoding};
        return std::nullopt;
    }
    return std::nullopt;
}

// UTF-16 without a byte-order mark shows itself by NUL bytes on one side of
// most code units (the ASCII of timing lines); an even-length legacy file
// does not. Returns the byte order, or null when the pattern is not there.
const char* plausibleUTF16(std::string_view bytes) {
    if (bytes.size() < 2 || bytes.size() % 2 != 0) return nullptr;
    std::size_t zeroLow = 0;   // NUL in the first byte of a unit
    std::size_t zeroHigh = 0;  // NUL in the second byte
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        zeroLow += bytes[i] == '\0';
        zeroHigh += bytes[i + 1] == '\0';
    }
    const std::size_t units = bytes.size() / 2;
    auto oneSided = [units](std::size_t many, std::size_t few) {
        return many * 4 >= units && few * 8 <= many;
    };
    if (oneSided(zeroHigh, zeroLow)) return "UTF-16LE";
    if (oneSided(zeroLow, zeroHigh)) return "UTF-16BE";
    return nullptr;
}

}  // namespace

DecodedText readSubtitleFile(const std::string& path, std::string_view encoding) {
    if (isNetworkURL(path)) return decodeSubtitleBytes(fetchWholeBody(path), encoding);
    const std::optional<std::string> local = DirectoryListing::localPath(path);
    if (!local) throw SubtitleFileError(Kind::unreadable, "only local subtitle files can be read");
    return decodeSubtitleBytes(readWholeFile(*local), encoding);
}

DecodedText decodeSubtitleBytes(std::string_view bytes, std::string_view encoding) {
    if (bytes.empty()) throw SubtitleFileError(Kind::empty);
    if (std::optional<DecodedText> marked = decodeByteOrderMarked(bytes)) return *marked;
    // The encoding the user chose wins over any guess; bytes it cannot
    // convert are read as if none had been chosen.
    if (!encoding.empty() && encoding != "auto") {
        if (std::optional<std::string> text = platform::text::decodeToUtf8(bytes, encoding);
            text && !text->empty() && text->find('\0') == std::string::npos) {
            return {std::move(*text), std::string(encoding)};
        }
    }
    if (platform::text::isValidUtf8(bytes)) return {std::string(bytes), "UTF-8"};
    if (const char* order = plausibleUTF16(bytes)) {
        if (std::optional<std::string> text = platform::text::decodeToUtf8(bytes, order);
            text && text->find('\0') == std::string::npos) {
            return {std::move(*text), order};
        }
    }
    // No legacy encoding of text uses NUL bytes; this is binary data.
    if (bytes.find('\0') != std::string_view::npos) throw SubtitleFileError(Kind::notText);
    if (std::optional<std::string> guess = platform::text::detectEncoding(bytes)) {
        if (std::optional<std::string> text = platform::text::decodeToUtf8(bytes, *guess);
            text && !text->empty()) {
            return {std::move(*text), std::move(*guess)};
        }
    }
    // Latin-1 maps every byte, so it always gives text.
    std::optional<std::string> text = platform::text::decodeToUtf8(bytes, "ISO-8859-1");
    if (!text || text->empty()) throw SubtitleFileError(Kind::notText);
    return {std::move(*text), "ISO-8859-1"};
}

}  // namespace mirl::SubtitleSupport

#include "network-media/testing/handoff_test_site.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <string_view>
#include <thread>

#include "platform/crypto/crypto.h"

namespace mirl::testing {

namespace net = platform::net;

namespace {

// The body goes out unless the request was a HEAD, whose answer announces
// the length only: bytes after it would be read as the next response.
bool answer(net::SocketConnection& connection, int status,
            std::vector<std::pair<std::string, std::string>> headers, const std::string& body,
            const std::string& method = "GET") {
    // The length is that of the body even for a HEAD, which then announces what a GET would carry.
    headers.emplace_back("Content-Length", std::to_string(body.size()));
    return connection.writeAll(net::responseHead(status, headers)) &&
           (method == "HEAD" || connection.writeAll(body));
}

// The extension is compared as written, so an upper-case one gets the general type.
std::string contentTypeOf(const std::filesystem::path& path) {
    const auto extension = path.extension().string();
    if (extension == ".m3u8") return "application/vnd.apple.mpegurl";
    if (extension == ".ts") return "video/mp2t";
    if (extension == ".mp4" || extension == ".m4s") return "video/mp4";
    return "application/octet-stream";
}

// The value is lowered first, so "Close" counts as well as "close"; a request without the header
// leaves the connection open.
bool asksToClose(const net::HttpRequestHead& request) {
    std::string value = request.header("Connection").value_or("");
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return value == "close";
}

std::string base64(const std::string& text) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string result;
    // Three bytes make one 24-bit group, cut into four 6-bit digits; missing bytes count as zero
    // and their digits become '='. For "ab" count is 2, the group is 0x616200, the digits are 24,
    // 22 and 8, and the result is "YWI=".
    for (std::size_t i = 0; i < text.size(); i += 3) {
        const std::size_t count = std::min<std::size_t>(3, text.size() - i);
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            const auto byte = k < count ? static_cast<unsigned char>(text[i + k]) : 0u;
            group = (group << 8) | byte;
        }
        for (std::size_t k = 0; k < 4; ++k) {
            result += k <= count ? digits[(group >> (18 - 6 * k)) & 63] : '=';
        }
    }
    return result;
}

std::string md5Hex(const std::string& text) {
    return platform::crypto::md5Hex(platform::crypto::asBytes(text));
}

// The key="value" and key=value fields of a Digest Authorization header.
std::map<std::string, std::string> digestFields(std::string_view text) {
    std::map<std::string, std::string> fields;
    // Takes one field per round: username="ann", nc=00000001 yields username as ann and nc as
    // 00000001. A text without another '=' or with an unclosed quote ends the loop, keeping the
    // fields read so far.
    while (!text.empty()) {
        const auto equals = text.find('=');
        if (equals == std::string_view::npos) break;
        std::string key(text.substr(0, equals));
        key.erase(0, key.find_first_not_of(" ,"));
        text.remove_prefix(equals + 1);
        std::string value;
        if (text.starts_with('"')) {
            // A quoted value runs to the next quote, so commas inside it, as a uri may have, do
            // not split it.
            const auto close = text.find('"', 1);
            if (close == std::string_view::npos) break;
            value = text.substr(1, close - 1);
            text.remove_prefix(close + 1);
        } else {
            const auto comma = text.find(',');
            value = text.substr(0, comma);
            text.remove_prefix(comma == std::string_view::npos ? text.size() : comma);
        }
        fields[key] = value;
        // find_first_not_of gives npos when only separators are left, and remove_prefix must not
        // go past the end, hence the min.
        text.remove_prefix(std::min(text.find_first_not_of(" ,"), text.size()));
    }
    return fields;
}

// The realm and nonce go into the challenge and into the digest expected back, so both places must
// use the same values. As the nonce is fixed, a client can go on using it for later requests.
constexpr const char* kRealm = "test site";
constexpr const char* kNonce = "5f2b8d0c1e";

}  // namespace

// Names are compared exactly, case included, and the first match wins. An empty result means the
// header was absent or had an empty value.
std::string HandoffTestSite::Logged::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (key == name) return value;
    }
    return {};
}

HandoffTestSite::Serving HandoffTestSite::smallBacklog() { return {5, true}; }

HandoffTestSite::HandoffTestSite(std::filesystem::path root)
    : HandoffTestSite(std::move(root), Serving{}) {}

HandoffTestSite::HandoffTestSite(std::filesystem::path root, Serving serving)
    : root_(std::move(root)), serving_(serving) {
    net::LoopbackListener::Limits limits;
    limits.backlog = serving_.backlog;
    // The handler uses this object's state, so the listener is created in the body, after the
    // other members are initialised.
    listener_ = std::make_unique<net::LoopbackListener>(
        [this](net::SocketConnection& connection) { serve(connection); }, limits);
}

HandoffTestSite::~HandoffTestSite() {
    // A handler still waiting in serveRequest would never return without this, and the listener
    // could not finish with its connection.
    release();
    listener_.reset();
}

void HandoffTestSite::hold(const std::string& path) {
    std::lock_guard lock(mutex_);
    // The path is compared with the request's path without its query, so it must be given without
    // one.
    held_.push_back(path);
}

void HandoffTestSite::release() {
    {
        std::lock_guard lock(mutex_);
        held_.clear();
    }
    // All waiters are woken, as several connections may be held on different paths; each checks
    // held_ again for its own.
    released_.notify_all();
}

std::string HandoffTestSite::authority() const {
    return "127.0.0.1:" + std::to_string(listener_->port());
}

std::string HandoffTestSite::url(const std::string& path) const {
    return "http://" + authority() + path;
}

void HandoffTestSite::requireHeaders(std::vector<std::string> names) {
    std::lock_guard lock(mutex_);
    required_ = std::move(names);
}

void HandoffTestSite::requireLogin(LoginScheme scheme, std::string user, std::string password) {
    std::lock_guard lock(mutex_);
    login_ = Login{scheme, std::move(user), std::move(password)};
}

// None means that no login is required or that the request carries the right one. The login is
// copied so the hashing runs unlocked; the caller must not hold mutex_, which is locked here.
std::optional<HandoffTestSite::LoginScheme> HandoffTestSite::missingLogin(
    const net::HttpRequestHead& request) const {
    std::optional<Login> login;
    {
        std::lock_guard lock(mutex_);
        login = login_;
    }
    if (!login || loggedIn(*login, request)) return std::nullopt;
    return login->scheme;
}

bool HandoffTestSite::loggedIn(const Login& login, const net::HttpRequestHead& request) {
    const std::string given = request.header("Authorization").value_or("");
    if (login.scheme == LoginScheme::basic) {
        return given == "Basic " + base64(login.user + ":" + login.password);
    }
    if (!given.starts_with("Digest ")) return false;
    // The 7 characters dropped are "Digest " with its space. The map is not const because the
    // lookups below use [], which reads a missing field as empty instead of throwing.
    auto fields = digestFields(std::string_view(given).substr(7));
    const std::string known = md5Hex(login.user + ":" + kRealm + ":" + login.password);
    const std::string asked = md5Hex(request.method + ":" + fields["uri"]);
    const std::string expected = fields.contains("qop")
                                     ? md5Hex(known + ":" + kNonce + ":" + fields["nc"] + ":" +
                                              fields["cnonce"] + ":" + fields["qop"] + ":" + asked)
                                     : md5Hex(known + ":" + kNonce + ":" + asked);
    // The uri field is part of the hash, so it must also equal the target really requested, query
    // included; otherwise a digest made for one resource would open another.
    return fields["username"] == login.user && fields["nonce"] == kNonce &&
           fields["uri"] == request.target && fields["response"] == expected;
}

void HandoffTestSite::redirect(const std::string& path, std::string location) {
    std::lock_guard lock(mutex_);
    redirects_[path] = std::move(location);
}

void HandoffTestSite::cutShort(const std::string& path) {
    std::lock_guard lock(mutex_);
    cutShort_.push_back(path);
}

void HandoffTestSite::refuseHead() {
    std::lock_guard lock(mutex_);
    refusesHead_ = true;
}

void HandoffTestSite::setDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    delay_ = delay;
}

std::vector<HandoffTestSite::Logged> HandoffTestSite::log() const {
    std::lock_guard lock(mutex_);
    return log_;
}

std::size_t HandoffTestSite::acceptedConnections() const {
    std::lock_guard lock(mutex_);
    return connections_;
}

void HandoffTestSite::serve(net::SocketConnection& connection) {
    {
        std::lock_guard lock(mutex_);
        // Counted before any request is read, so a connection that never sends one counts too.
        ++connections_;
    }
    // Lives outside the loop because bytes readHead took in beyond one head belong to the next
    // round.
    std::string rest;
    for (;;) {
        std::string headText;
        if (!connection.readHead(headText, rest, 64 * 1024)) return;
        const auto request = net::HttpRequestHead::parse(headText);
        if (!request) {
            // After a head that cannot be parsed there is no telling where the next request
            // starts, so the connection ends.
            answer(connection, 400, {{"Connection", "close"}}, "");
            return;
        }
        // Like a real site, the connection stays open for the next request;
        // one with a body of its own is not expected here.
        const bool another = serveRequest(connection, *request) && !asksToClose(*request) &&
                             !request->header("Content-Length") &&
                             !request->header("Transfer-Encoding") &&
                             !serving_.oneResponsePerConnection;
        // The response has been attempted by now in every case, as serveRequest is the first
        // operand above. A request that announces a body ends the connection because the body is
        // not read and would be taken for the next head.
        if (!another) return;
    }
}

bool HandoffTestSite::serveRequest(net::SocketConnection& connection,
                                   const net::HttpRequestHead& request) {
    // Drops the query: "/clip.mp4?t=5" becomes "/clip.mp4". Without a '?' find gives npos and the
    // whole target stays. Log, holds, redirects and cuts all go by this path.
    const std::string path = request.target.substr(0, request.target.find('?'));
    std::vector<std::string> required;
    std::optional<std::string> location;
    std::chrono::milliseconds delay;
    bool refusesHead;
    {
        std::unique_lock lock(mutex_);
        // Logged before the wait, so a test can see in log() that a held request has arrived.
        log_.push_back({path, request.headers, request.method});
        released_.wait(lock,
                       [&] { return std::find(held_.begin(), held_.end(), path) == held_.end(); });
        // Settings are copied after the wait, so changes made while a request was held apply to
        // it.
        required = required_;
        if (const auto found = redirects_.find(path); found != redirects_.end()) {
            location = found->second;
        }
        delay = delay_;
        refusesHead = refusesHead_;
    }
    // Sleeps without the lock, so other connections and the test's own calls are not delayed.
    if (delay.count() > 0) std::this_thread::sleep_for(delay);
    // Only the presence of a header counts, not its value. With no names required all_of is true
    // and every request passes.
    const bool allowed = std::all_of(required.begin(), required.end(), [&](const auto& name) {
        return request.header(name).has_value();
    });
    if (!allowed) return answer(connection, 403, {}, "forbidden", request.method);
    // The order of the checks decides which answer wins: a missing header gives 403 before a
    // refused HEAD gives 405, and both come before the login and the redirect.
    if (refusesHead && request.method == "HEAD") {
        return answer(connection, 405, {{"Allow", "GET"}}, "", request.method);
    }
    if (const auto scheme = missingLogin(request)) {
        const std::string challenge = *scheme == LoginScheme::basic
                                          ? std::string("Basic realm=\"") + kRealm + "\""
                                          : std::string("Digest realm=\"") + kRealm +
                                                "\", nonce=\"" + kNonce +
                                                "\", qop=\"auth\", algorithm=MD5";
        return answer(connection, 401, {{"WWW-Authenticate", challenge}}, "login needed",
                      request.method);
    }
    // The body is empty, so a HEAD needs no special care here; the same holds for the 404 and 416
    // answers in serveFile.
    if (location) return answer(connection, 302, {{"Location", *location}}, "");
    return serveFile(connection, request, path);
}

bool HandoffTestSite::serveFile(net::SocketConnection& connection,
                                const net::HttpRequestHead& request, const std::string& path) {
    // The leading slash must go: joining an absolute path would replace root_ instead of extending
    // it.
    const auto file = root_ / path.substr(1);
    std::error_code error;
    // Any ".." in the path gives 404, even inside a file name. The error_code overload makes a
    // failed lookup count as no regular file instead of throwing.
    if (path.find("..") != std::string::npos || !std::filesystem::is_regular_file(file, error)) {
        return answer(connection, 404, {}, "");
    }
    const auto size = std::filesystem::file_size(file);
    // For an empty file size - 1 would wrap around to a huge number, so last stays 0 and the
    // length is set to 0 separately below.
    std::uint64_t first = 0, last = size == 0 ? 0 : size - 1;
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers = {
        {"Content-Type", contentTypeOf(file)}, {"Accept-Ranges", "bytes"}};
    if (serving_.oneResponsePerConnection) headers.emplace_back("Connection", "close");
    // Both ends are inclusive. For a file of 300 bytes, "bytes=100-199" sends 100 bytes, and
    // "bytes=100-" keeps last at 299 and sends 200; an end past the file is lowered to 299.
    if (const auto range = request.header("Range"); range && range->starts_with("bytes=")) {
        const auto dash = range->find('-');
        first = std::stoull(range->substr(6, dash - 6));
        if (dash + 1 < range->size())
            last = std::min<std::uint64_t>(last, std::stoull(range->substr(dash + 1)));
        // A range starting at or after the end has nothing to send; in an empty file that is so
        // even for a start of 0.
        if (first >= size) {
            return answer(connection, 416, {{"Content-Range", "bytes */" + std::to_string(size)}},
                          "");
        }
        status = 206;
        headers.emplace_back("Content-Range", "bytes " + std::to_string(first) + "-" +
                                                  std::to_string(last) + "/" +
                                                  std::to_string(size));
    }
    const std::uint64_t length = size == 0 ? 0 : last - first + 1;
    // Announces the full length even for a path in cutShort_, so the client can tell that bytes
    // are missing.
    headers.emplace_back("Content-Length", std::to_string(length));
    if (!connection.writeAll(net::responseHead(status, headers))) return false;
    if (request.method == "HEAD") return true;
    std::uint64_t sent = length;
    {
        std::lock_guard lock(mutex_);
        if (std::find(cutShort_.begin(), cutShort_.end(), path) != cutShort_.end()) {
            // With a length of 300000, 150000 bytes go out; a range is halved by its own length,
            // not the file's.
            sent = length / 2;
        }
    }
    std::ifstream in(file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(first));
    std::string buffer(256 * 1024, '\0');
    // Sends at most 256 KiB per round, so large files are never held in memory whole: 300000 bytes
    // go as 262144 and then 37856.
    for (std::uint64_t left = sent; left > 0 && in;) {
        in.read(buffer.data(),
                static_cast<std::streamsize>(std::min<std::uint64_t>(left, buffer.size())));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got == 0 || !connection.writeAll({buffer.data(), got})) return false;
        left -= got;
    }
    // False after a shortened body makes serve drop the connection, which is how the client meets
    // the early end.
    return sent == length;
}

}  // namespace mirl::testing

// Times our PBKDF2-HMAC-SHA256 at the container's default of 600,000 rounds
// against `openssl kdf` with the same parameters, and seals 1 MiB chunks
// with ChaCha20-Poly1305, printing the ratio to the reference.
// Usage: mirl_bench_crypto [repetitions]

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/crypto/chacha_poly.h"
#include "platform/crypto/crypto.h"

namespace crypto = mirl::platform::crypto;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kPassword = "correct horse battery staple";
constexpr const char* kSalt = "0123456789abcdef";
constexpr std::uint32_t kRounds = 600000;

double seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The colon-separated upper-case hex that `openssl kdf` prints.
std::string opensslStyle(const crypto::Bytes& key) {
    std::string hex = crypto::toHex(key);
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        if (!out.empty()) out += ':';
        out += static_cast<char>(std::toupper(hex[i]));
        out += static_cast<char>(std::toupper(hex[i + 1]));
    }
    return out;
}

double timeOpenssl(std::string& output) {
    std::string command =
        std::string("openssl kdf -keylen 32 -kdfopt digest:SHA256 -kdfopt pass:'") + kPassword +
        "' -kdfopt salt:" + kSalt + " -kdfopt iter:" + std::to_string(kRounds) + " PBKDF2";
    Clock::time_point start = Clock::now();
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    int status = pclose(pipe);
    double elapsed = seconds(start);
    while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
    return status == 0 ? elapsed : -1;
}

void benchPbkdf2(int repetitions) {
    double ours = 1e9, reference = 1e9;
    crypto::Bytes key;
    std::string referenceKey;
    for (int i = 0; i < repetitions; ++i) {
        Clock::time_point start = Clock::now();
        key = crypto::pbkdf2HmacSha256(crypto::asBytes(kPassword), crypto::asBytes(kSalt), kRounds,
                                       32);
        ours = std::min(ours, seconds(start));
        referenceKey.clear();
        double elapsed = timeOpenssl(referenceKey);
        if (elapsed < 0) {
            std::printf("openssl kdf failed; no reference\n");
            return;
        }
        reference = std::min(reference, elapsed);
    }
    bool same = referenceKey == opensslStyle(key);
    std::printf("PBKDF2-HMAC-SHA256 %u rounds: ours %.3f s, openssl kdf %.3f s, ratio %.2f%s\n",
                kRounds, ours, reference, ours / reference, same ? "" : "  (KEYS DIFFER)");
}

void benchSeal() {
    crypto::ChaChaPoly box;
    crypto::Bytes key = crypto::randomBytes(32), nonce(12, 0), tag(16);
    crypto::Bytes chunk(1 << 20, 0x42);
    constexpr int chunks = 256;
    Clock::time_point start = Clock::now();
    for (int i = 0; i < chunks; ++i) {
        nonce[11] = static_cast<std::uint8_t>(i);
        box.seal(key, nonce, {}, chunk, chunk, tag);
    }
    double elapsed = seconds(start);
    std::printf(
        "ChaCha20-Poly1305 seal, 1 MiB chunks in place: %.0f MiB/s "
        "(compare: openssl speed -evp chacha20-poly1305)\n",
        chunks / elapsed);
}

}  // namespace

int main(int argc, char** argv) {
    int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    benchPbkdf2(repetitions);
    benchSeal();
    return 0;
}

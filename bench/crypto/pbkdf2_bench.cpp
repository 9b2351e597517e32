// Times our PBKDF2-HMAC-SHA256 at the container's default of 600,000 rounds
// against `openssl kdf` with the same parameters, and our ChaCha20-Poly1305
// sealing of 1 MiB chunks against `openssl speed` of the same cipher and
// size, printing each ratio to its reference.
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
// Both sides get this same count: the library call as a number, openssl as text in its command
// line.
constexpr std::uint32_t kRounds = 600000;

double seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The colon-separated upper-case hex that `openssl kdf` prints.
std::string opensslStyle(const crypto::Bytes& key) {
    // Two hex digits stand for one byte, so the loop can step by two and read i + 1. The bytes 0a
    // ff become "0A:FF", and a 32-byte key gives 64 digits and 31 colons.
    std::string hex = crypto::toHex(key);
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        if (!out.empty()) out += ':';
        out += static_cast<char>(std::toupper(hex[i]));
        out += static_cast<char>(std::toupper(hex[i + 1]));
    }
    return out;
}

// Runs the command through a shell and returns its wall time, process start included, or -1 if it
// can't be started or exits with an error. Text is appended to output, so the caller has to pass
// it in empty.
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
    // Taken after pclose, which waits for the command to exit, so the whole life of the process is
    // counted.
    double elapsed = seconds(start);
    while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
    return status == 0 ? elapsed : -1;
}

void benchPbkdf2(int repetitions) {
    // Larger than a real run, so the first std::min replaces it.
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
    // Only the keys of the last repetition are compared. The inputs are the same in each one, so
    // that is enough to show whether both sides did the same work.
    bool same = referenceKey == opensslStyle(key);
    std::printf("PBKDF2-HMAC-SHA256 %u rounds: ours %.3f s, openssl kdf %.3f s, ratio %.2f%s\n",
                kRounds, ours, reference, ours / reference, same ? "" : "  (KEYS DIFFER)");
}

// Bytes per second that `openssl speed` reports for 1 MiB blocks, or -1.
double opensslSealRate() {
    FILE* pipe =
        popen("openssl speed -evp chacha20-poly1305 -bytes 1048576 -seconds 2 2>/dev/null", "r");
    if (pipe == nullptr) return -1;
    char buffer[512];
    std::string last;
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) last = buffer;
    if (pclose(pipe) != 0) return -1;
    // The last line is "ChaCha20-Poly1305  1956282.70k", in 1000s of bytes.
    std::size_t space = last.find_last_of(' ');
    if (space == std::string::npos) return -1;
    // atof stops at the trailing k, so "1956282.70k" becomes 1,956,282,700 bytes per second. Text
    // that is no number gives 0, which benchSeal treats as a failure just like -1.
    return std::atof(last.c_str() + space + 1) * 1000.0;
}

void benchSeal() {
    crypto::ChaChaPoly box;
    crypto::Bytes key = crypto::randomBytes(32), nonce(12, 0), tag(16);
    crypto::Bytes chunk(1 << 20, 0x42);
    constexpr int chunks = 1024;
    Clock::time_point start = Clock::now();
    for (int i = 0; i < chunks; ++i) {
        // The counter goes big-endian into the last two nonce bytes, so no nonce repeats under
        // this key: i = 258 gives 1 and 2. Two bytes are ample for 1024 chunks.
        nonce[10] = static_cast<std::uint8_t>(i >> 8);
        nonce[11] = static_cast<std::uint8_t>(i);
        // Input and output are the same buffer, so each pass seals the previous ciphertext and no
        // second 1 MiB buffer is touched.
        box.seal(key, nonce, {}, chunk, chunk, tag);
    }
    double ours = chunks * double(1 << 20) / seconds(start);
    double reference = opensslSealRate();
    if (reference <= 0) {
        std::printf("ChaCha20-Poly1305 seal, 1 MiB chunks: ours %.0f MiB/s; openssl speed failed\n",
                    ours / (1 << 20));
        return;
    }
    std::printf(
        "ChaCha20-Poly1305 seal, 1 MiB chunks: ours %.0f MiB/s, openssl speed %.0f MiB/s, "
        "ratio %.2f\n",
        ours / (1 << 20), reference / (1 << 20), ours / reference);
}

}  // namespace

int main(int argc, char** argv) {
    // At least one repetition is needed, or benchPbkdf2 would print its starting values. Text that
    // is no number reads as 0 and is raised to 1.
    int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    benchPbkdf2(repetitions);
    benchSeal();
    return 0;
}

// Whole-file encryption and decryption, random reads and key derivation of
// the container, each printed as a ratio to a reference measured in the same
// run: `openssl speed` of ChaCha20-Poly1305 on one core, plain reads of the
// same file, and `openssl kdf`; and mirl-cli encrypting and decrypting the
// whole file against age doing the same (both as whole processes, the runs
// taken in turn, medians of five): wall and CPU time, user and system apart,
// with the targets CPU <= 1.0x age's and wall below age's. age works with a
// key file in the first rows, so it derives no key; mirl-cli derives one from
// the password (600,000 PBKDF2 rounds), whose CPU time is printed beside it.
// The last rows compare like with like: age with a passphrase (it derives
// its key with scrypt), typed through a pseudo-terminal as a user does,
// since age reads a passphrase only from a terminal. On a disk mirl-cli's
// wall time includes making the output durable before it takes its name
// (fsync, then rename), which age leaves to the system.
//
// Usage: mirl_bench_encrypted_media [folder] [MiB] [processes]
//   folder defaults to /dev/shm (a folder on a disk measures the disk too);
//   MiB (default 1024) is the whole-file size, and the random reads use a
//   container of twice that; "processes" runs the rows against age alone.
//   The rows against age hold five files of MiB at once, the others four.
//   The age rows need the age tool (Debian package age, listed in
//   bench/encrypted-media/packages.txt) and are skipped without it.

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/whole_process.h"
#include "encrypted-media/chunk_pipeline.h"
#include "encrypted-media/encrypted_media_format.h"
#include "encrypted-media/encrypted_media_format_internal.h"
#include "encrypted-media/encrypted_media_reader.h"

namespace fs = std::filesystem;
namespace format = mirl::EncryptedMediaFormat;
using Clock = std::chrono::steady_clock;

namespace {

const std::string password = "correct horse battery staple";

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string commandOutput(const std::string& command) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    ::pclose(pipe);
    return output;
}

// Bytes per second of one core, from openssl's machine-readable "+F:" line.
double opensslChaChaSpeed() {
    const std::string output = commandOutput(
        "openssl speed -mr -seconds 3 -evp chacha20-poly1305 -bytes 1048576 2>/dev/null");
    const std::size_t line = output.find("+F:");
    if (line == std::string::npos) return 0;
    const std::size_t value = output.rfind(':', output.find('\n', line));
    return std::atof(output.c_str() + value + 1);
}

void writeSource(const fs::path& path, std::uint64_t bytes) {
    std::vector<std::uint8_t> block(1 << 20);
    std::mt19937_64 generator(1);
    for (auto& b : block) b = static_cast<std::uint8_t>(generator());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    for (std::uint64_t done = 0; done < bytes; done += block.size()) {
        block[0] = static_cast<std::uint8_t>(done >> 20);  // no two blocks alike
        format::writeAll(
            fd, std::span(block).first(std::min<std::uint64_t>(block.size(), bytes - done)));
    }
    ::close(fd);
}

// OpenSSL's ChaCha20-Poly1305, as `openssl speed` measures it: the reference
// beside the reader's misses, which authenticate and decrypt with OpenSSL's
// ChaCha20 and Poly1305, whatever library the container's sealing uses.
class OpenSSLChaChaPoly {
  public:
    OpenSSLChaChaPoly() : context_(EVP_CIPHER_CTX_new()) {}
    ~OpenSSLChaChaPoly() { EVP_CIPHER_CTX_free(context_); }
    OpenSSLChaChaPoly(const OpenSSLChaChaPoly&) = delete;
    OpenSSLChaChaPoly& operator=(const OpenSSLChaChaPoly&) = delete;

    void seal(const std::vector<std::uint8_t>& key, const std::vector<std::uint8_t>& nonce,
              const std::vector<std::uint8_t>& plaintext, std::vector<std::uint8_t>& ciphertext,
              std::vector<std::uint8_t>& tag) {
        int written = 0;
        EVP_EncryptInit_ex2(context_, EVP_chacha20_poly1305(), key.data(), nonce.data(), nullptr);
        EVP_EncryptUpdate(context_, ciphertext.data(), &written, plaintext.data(),
                          static_cast<int>(plaintext.size()));
        EVP_EncryptFinal_ex(context_, nullptr, &written);
        EVP_CIPHER_CTX_ctrl(context_, EVP_CTRL_AEAD_GET_TAG, 16, tag.data());
    }
    bool open(const std::vector<std::uint8_t>& key, const std::vector<std::uint8_t>& nonce,
              const std::vector<std::uint8_t>& ciphertext, std::vector<std::uint8_t>& tag,
              std::vector<std::uint8_t>& plaintext) {
        int written = 0;
        EVP_DecryptInit_ex2(context_, EVP_chacha20_poly1305(), key.data(), nonce.data(), nullptr);
        EVP_DecryptUpdate(context_, plaintext.data(), &written, ciphertext.data(),
                          static_cast<int>(ciphertext.size()));
        EVP_CIPHER_CTX_ctrl(context_, EVP_CTRL_AEAD_SET_TAG, 16, tag.data());
        return EVP_DecryptFinal_ex(context_, nullptr, &written) == 1;
    }

  private:
    EVP_CIPHER_CTX* context_;
};

// Wall-clock time of one run and the processor time it took (all threads),
// which shows where the time went when the machine is busy with other work.
struct Run {
    double seconds = 1e9;
    double cpu = 0;
    double kernel = 0;
};

Run faster(const Run& a, const Run& b) { return a.seconds <= b.seconds ? a : b; }

double seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

class Stopwatch {
  public:
    Stopwatch() {
        ::getrusage(RUSAGE_SELF, &usage_);
        start_ = Clock::now();
    }
    Run stop() const {
        Run run;
        run.seconds = secondsSince(start_);
        rusage now{};
        ::getrusage(RUSAGE_SELF, &now);
        run.kernel = seconds(now.ru_stime) - seconds(usage_.ru_stime);
        run.cpu = seconds(now.ru_utime) - seconds(usage_.ru_utime) + run.kernel;
        return run;
    }

  private:
    rusage usage_{};
    Clock::time_point start_;
};

struct Keys {
    mirl::EncryptedMediaHeader header;
    format::Key chunk;
};

Keys keysFor(std::uint64_t length) {
    const auto salt = format::secureRandomData(16);
    const auto prefix = format::secureRandomData(8);
    const format::Key root = format::deriveRootKey(password, salt, format::minimumPBKDFRounds);
    const auto keys = format::deriveSubkeys(root, salt);
    return {format::makeHeader(length, format::defaultChunkSize, format::minimumPBKDFRounds, salt,
                               prefix, "mp4", keys.header),
            keys.chunk};
}

// Encryption without the key derivation: the real atomic write around the
// sealing of every chunk.
Run timeEncrypt(const fs::path& input, const fs::path& output, const Keys& keys, unsigned workers,
                bool& monotonic) {
    fs::remove(output);  // freeing the previous result is not part of the work
    const int in = ::open(input.c_str(), O_RDONLY);
    std::uint64_t last = 0;
    monotonic = true;
    const Stopwatch watch;
    format::writeAtomically(output, true, nullptr, [&](int fd) {
        format::encryptBody(in, fd, keys.header, keys.chunk, workers, nullptr,
                            [&](const mirl::EncryptedMediaProgress& p) {
                                monotonic = monotonic && p.completedBytes >= last;
                                last = p.completedBytes;
                            });
    });
    const Run run = watch.stop();
    ::close(in);
    return run;
}

// The same reads and writes with no cipher, done the way encryption does
// them (each chunk read into its worker's buffer and written from there, the
// writes taking turns in chunk order): what the file system allows.
Run timeCopy(const fs::path& input, const fs::path& output, std::uint64_t bytes, unsigned workers) {
    fs::remove(output);
    const int in = ::open(input.c_str(), O_RDONLY);
    const int out = ::open(output.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    const std::uint64_t chunk = format::defaultChunkSize;
    const std::uint64_t count = (bytes + chunk - 1) / chunk;
    const std::uint64_t length = bytes + 128 + 16 * count;
    std::vector<std::vector<std::uint8_t>> buffers(std::max(workers, 1u));
    mirl::ChunkTurns turns;
    const Stopwatch watch;
    format::reserveSpace(out, length);
    const auto position = [&](std::uint64_t index) { return 128 + index * (chunk + 16); };
    const auto size = [&](std::uint64_t index) { return std::min(chunk, bytes - index * chunk); };
    mirl::ChunkPipeline::run(
        count, workers,
        [&](std::uint64_t index, unsigned worker) {
            auto& buffer = buffers[worker];
            buffer.resize(size(index) + 16);
            format::readExactlyAt(in, index * chunk, std::span(buffer).first(size(index)));
            turns.inTurn(index, [&] { format::writeAllAt(out, position(index), buffer); });
        },
        [](std::uint64_t) {});
    const Run run = watch.stop();
    ::close(in);
    ::close(out);
    return run;
}

Run timeDecrypt(mirl::EncryptedMediaReader& reader, const fs::path& output, unsigned workers) {
    mirl::ChunkPipeline::setDefaultWorkerCount(workers);
    fs::remove(output);
    const Stopwatch watch;
    format::decrypt(reader, output, true);
    return watch.stop();
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

long peakResidentKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::string loadAverage() {
    double load[3] = {0, 0, 0};
    if (::getloadavg(load, 3) < 0) return "unknown";
    char text[64];
    std::snprintf(text, sizeof text, "%.1f %.1f %.1f", load[0], load[1], load[2]);
    return text;
}

// Every measurement is taken `rounds` times, the kinds taking turns, and the
// best of each kept: a burst of load elsewhere on the machine then hits all
// kinds alike instead of one of them.
// `reference` is measured once before the runs; it is measured again after
// them and the faster of the two is used.
void benchWholeFile(const fs::path& folder, std::uint64_t bytes, double reference) {
    const fs::path plain = folder / "plain.mp4";
    const fs::path sealed = folder / "sealed.mirl";
    const fs::path restored = folder / "restored.mp4";
    writeSource(plain, bytes);
    const Keys keys = keysFor(bytes);
    const double gib = static_cast<double>(bytes) / (1 << 30);
    constexpr int rounds = 4;
    constexpr unsigned workerCounts[] = {1u, 2u, 4u, 8u};
    constexpr int kinds = 4;
    Run copy[kinds], encrypt[kinds], decrypt[kinds];
    bool monotonic = true;
    std::string digests[kinds];
    const long residentBefore = peakResidentKiB();
    for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < kinds; ++k) {
            const unsigned workers = workerCounts[k];
            copy[k] = faster(copy[k], timeCopy(plain, restored, bytes, workers));
            bool ordered = false;
            encrypt[k] = faster(encrypt[k], timeEncrypt(plain, sealed, keys, workers, ordered));
            monotonic = monotonic && ordered;
            if (round == 0)
                digests[k] = commandOutput("sha256sum '" + sealed.string() + "'").substr(0, 64);
            auto reader = format::open(sealed, password);
            decrypt[k] = faster(decrypt[k], timeDecrypt(*reader, restored, workers));
        }
    }
    const double after = opensslChaChaSpeed();
    std::printf("openssl speed (one core) before the runs %.0f MB/s, after them %.0f MB/s\n",
                reference / 1e6, after / 1e6);
    reference = std::max(reference, after);
    std::printf(
        "whole file, %.2f GiB, key derivation excluded, best of %d rounds; ratios to openssl "
        "speed %.0f MB/s\n",
        gib, rounds, reference / 1e6);
    const auto line = [&](const char* what, int k, const Run& run, const char* suffix) {
        const double speed = static_cast<double>(bytes) / run.seconds;
        std::printf(
            "  %-46s %u worker%s: %7.0f MB/s  ratio %.2f  cpu %.2f s/GiB, %2.0f%% kernel%s\n", what,
            workerCounts[k], workerCounts[k] == 1 ? " " : "s", speed / 1e6, speed / reference,
            run.cpu / gib, run.cpu > 0 ? 100 * run.kernel / run.cpu : 0.0, suffix);
    };
    for (int k = 0; k < kinds; ++k)
        line("I/O alone (same reads and writes, no cipher),", k, copy[k], "");
    for (int k = 0; k < kinds; ++k)
        line("encrypt,", k, encrypt[k],
             monotonic ? "  (progress monotonic)" : "  (progress NOT MONOTONIC)");
    const bool identical = std::all_of(std::begin(digests), std::end(digests),
                                       [&](const std::string& d) { return d == digests[0]; });
    std::printf("  bytes on disk with every worker count %s the single-worker result\n",
                identical ? "identical to" : "DIFFER FROM");
    for (int k = 0; k < kinds; ++k) line("decrypt,", k, decrypt[k], "");
    std::printf("  peak memory growth during the runs: %ld KiB\n",
                peakResidentKiB() - residentBefore);
    fs::remove(plain);
    fs::remove(sealed);
    fs::remove(restored);
}

// What took the reading thread off its work, from the kernel's counters for
// that thread: the scheduler giving its core to another thread, and page
// faults.
struct ThreadEvents {
    long preemptions = 0;
    long faults = 0;
};

ThreadEvents threadEvents() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return {usage.ru_nivcsw, usage.ru_minflt + usage.ru_majflt};
}

// The machine's processor time in the first line of /proc/stat: all of it,
// and what the hypervisor took for other guests (steal), which no counter
// of the guest's own threads shows.
struct MachineTime {
    double total = 0;
    double steal = 0;
};

MachineTime machineTime() {
    std::ifstream stat("/proc/stat");
    std::string cpu;
    stat >> cpu;
    MachineTime time;
    for (int field = 0; field < 8; ++field) {
        double value = 0;
        if (!(stat >> value)) break;
        time.total += value;
        if (field == 7) time.steal = value;
    }
    return time;
}

void benchRandomReads(const fs::path& folder, std::uint64_t bytes) {
    const fs::path plain = folder / "plain-large.mp4";
    const fs::path sealed = folder / "sealed-large.mirl";
    writeSource(plain, bytes);
    const Keys keys = keysFor(bytes);
    bool monotonic = false;
    timeEncrypt(plain, sealed, keys, 8, monotonic);
    auto reader = format::open(sealed, password);
    // Both files were just written to the same file system, so both sides
    // read from the page cache; each offset is read from both, one after
    // the other.
    const int fd = ::open(plain.c_str(), O_RDONLY);
    // The same work done plainly, beside each read: one chunk read from the
    // container file and one 1 MiB AEAD open of a sealed buffer, into
    // buffers reused every time. Its tail is measured under the same load.
    const int sealedFd = ::open(sealed.c_str(), O_RDONLY);
    const std::uint32_t chunkSize = reader->chunkSize();
    // Whole chunks only: the last one may be short.
    const std::uint64_t chunks = std::max<std::uint64_t>(2, bytes / chunkSize);
    OpenSSLChaChaPoly aead;
    const std::vector<std::uint8_t> aeadKey(32, 7), aeadNonce(12, 1);
    std::vector<std::uint8_t> chunkRead(std::size_t{chunkSize} + 16),
        aeadPlain(std::size_t{1} << 20), aeadSealed(aeadPlain.size()), aeadTag(16);
    aead.seal(aeadKey, aeadNonce, aeadPlain, aeadSealed, aeadTag);
    std::vector<double> plainChunks, coldChunkReads;
    constexpr std::int64_t piece = 64 * 1024;
    std::mt19937_64 generator(3);
    std::uniform_int_distribution<std::uint64_t> offsets(0, bytes - piece);
    std::vector<double> ours, reference, misses, undisturbedMisses;
    std::size_t preemptedMisses = 0, faultingMisses = 0;
    std::vector<std::uint8_t> buffer(piece);
    const MachineTime machineBefore = machineTime();
    for (int i = 0; i < 4000; ++i) {
        const std::uint64_t offset = offsets(generator);
        auto start = Clock::now();
        format::readExactlyAt(fd, offset, buffer);
        reference.push_back(secondsSince(start));
        const std::uint64_t missesBefore = reader->cacheMissCount();
        const ThreadEvents eventsBefore = threadEvents();
        start = Clock::now();
        const auto bytesRead = reader->readPlaintext(offset, piece);
        ours.push_back(secondsSince(start));
        const ThreadEvents eventsAfter = threadEvents();
        // A read that crossed into a chunk not cached read and authenticated it.
        if (reader->cacheMissCount() == missesBefore + 1) {
            misses.push_back(ours.back());
            const bool preempted = eventsAfter.preemptions != eventsBefore.preemptions;
            const bool faulted = eventsAfter.faults != eventsBefore.faults;
            preemptedMisses += preempted;
            faultingMisses += faulted;
            if (!preempted && !faulted) undisturbedMisses.push_back(ours.back());
        }
        start = Clock::now();
        format::readExactlyAt(
            sealedFd,
            format::chunkPhysicalOffset(
                static_cast<std::uint32_t>(offset / chunkSize % (chunks - 1)), chunkSize),
            chunkRead);
        if (!aead.open(aeadKey, aeadNonce, aeadSealed, aeadTag, aeadPlain)) break;
        plainChunks.push_back(secondsSince(start));
        // A chunk far from the ones just read: its bytes come from memory,
        // not from the processor's caches, as a miss's do.
        start = Clock::now();
        format::readExactlyAt(
            sealedFd,
            format::chunkPhysicalOffset(
                static_cast<std::uint32_t>((offset / chunkSize + chunks / 2) % (chunks - 1)),
                chunkSize),
            chunkRead);
        coldChunkReads.push_back(secondsSince(start));
        if (!std::equal(bytesRead.begin(), bytesRead.end(), buffer.begin())) {
            std::printf("  MISMATCH at %llu\n", static_cast<unsigned long long>(offset));
            break;
        }
    }
    const MachineTime machineAfter = machineTime();
    ::close(fd);
    ::close(sealedFd);
    std::printf("random reads: %zu reads read and authenticated %llu chunks\n", ours.size(),
                static_cast<unsigned long long>(reader->cacheMissCount()));
    const double p99 = percentile(ours, 0.99), p99Plain = percentile(reference, 0.99);
    std::printf(
        "random 64 KiB reads, %.2f GiB container: p50 %.1f us, p99 %.1f us; plain file "
        "p50 %.1f us, p99 %.1f us; p99 ratio %.2f\n",
        static_cast<double>(bytes) / (1 << 30), percentile(ours, 0.5) * 1e6, p99 * 1e6,
        percentile(reference, 0.5) * 1e6, p99Plain * 1e6, p99 / p99Plain);
    // One chunk's read plus authentication, at openssl's one-core speed for
    // 1 MiB of ChaCha20-Poly1305 measured now.
    const double chunkSeconds = static_cast<double>(1 << 20) / opensslChaChaSpeed();
    if (!misses.empty()) {
        const double missP99 = percentile(misses, 0.99) / chunkSeconds;
        std::printf(
            "cache misses (%zu reads of one new chunk): p50 %.2fx, p99 %.2fx one 1 MiB AEAD open "
            "(%.0f us; target p99 <= 1.20 %s)\n",
            misses.size(), percentile(misses, 0.5) / chunkSeconds, missP99, chunkSeconds * 1e6,
            missP99 <= 1.2 ? "met" : "MISSED");
        // Where the tail comes from when the target is missed on a busy
        // machine: reads that lost their core, and the share of processor
        // time the hypervisor gave to other guests meanwhile.
        const double stolen = machineAfter.total > machineBefore.total
                                  ? (machineAfter.steal - machineBefore.steal) /
                                        (machineAfter.total - machineBefore.total)
                                  : 0;
        std::printf(
            "  misses preempted during the read %zu (%.1f%%), with a page fault %zu; the other "
            "%zu: p99 %.2fx; processor time stolen by the hypervisor meanwhile %.1f%%\n",
            preemptedMisses, 100.0 * static_cast<double>(preemptedMisses) / misses.size(),
            faultingMisses, undisturbedMisses.size(),
            undisturbedMisses.empty() ? 0.0 : percentile(undisturbedMisses, 0.99) / chunkSeconds,
            100 * stolen);
        std::printf(
            "  one chunk not read lately, read alone: p50 %.0f us, p99 %.0f us (p99 - p50: %.0f "
            "us; the misses': %.0f us)\n",
            percentile(coldChunkReads, 0.5) * 1e6, percentile(coldChunkReads, 0.99) * 1e6,
            (percentile(coldChunkReads, 0.99) - percentile(coldChunkReads, 0.5)) * 1e6,
            (percentile(misses, 0.99) - percentile(misses, 0.5)) * 1e6);
        const double sideBySide = percentile(misses, 0.99) / percentile(plainChunks, 0.99);
        std::printf(
            "  against one chunk read plus a 1 MiB AEAD open beside each read: p50 %.0f us, p99 "
            "%.0f us; miss p50 %.2fx, p99 %.2fx (target p99 <= 1.20 %s)\n",
            percentile(plainChunks, 0.5) * 1e6, percentile(plainChunks, 0.99) * 1e6,
            percentile(misses, 0.5) / percentile(plainChunks, 0.5), sideBySide,
            sideBySide <= 1.2 ? "met" : "MISSED");
    }
    fs::remove(plain);
    fs::remove(sealed);
}

void benchKeyDerivation() {
    const std::string salt = "0123456789abcdef";
    const std::span<const std::uint8_t> saltBytes(
        reinterpret_cast<const std::uint8_t*>(salt.data()), salt.size());
    double ours = 1e9, openssl = 1e9;
    for (int run = 0; run < 3; ++run) {
        auto start = Clock::now();
        const format::Key key =
            format::deriveRootKey(password, saltBytes, format::defaultPBKDFRounds);
        ours = std::min(ours, secondsSince(start));
        start = Clock::now();
        commandOutput("openssl kdf -keylen 32 -kdfopt digest:SHA256 -kdfopt pass:'" + password +
                      "' -kdfopt salt:" + salt + " -kdfopt iter:600000 PBKDF2");
        openssl = std::min(openssl, secondsSince(start));
    }
    std::printf(
        "key derivation, 600000 rounds: %.0f ms; openssl kdf %.0f ms (process start "
        "included); time ratio %.2f\n",
        ours * 1e3, openssl * 1e3, ours / openssl);
}

}  // namespace

// mirl-cli and age on the same file, each as a whole process, in turn.
// Each output is removed after its run, untimed (freeing the previous
// result is not part of the work), and the plain file once both are
// encrypted: at most five files of the size are on the file system at once.
void benchAgainstAge(const fs::path& folder, std::uint64_t bytes) {
    if (!mirl::bench::runProcess({"age", "--version"}).succeeded) {
        std::printf("whole processes against age: skipped (no age tool)\n");
        return;
    }
    const fs::path self = fs::read_symlink("/proc/self/exe");
    const std::string cli = (self.parent_path() / "mirl-cli").string();
    const fs::path plain = folder / "plain.bin", key = folder / "age-key.txt";
    const fs::path passwordFile = folder / "password.txt";
    writeSource(plain, bytes);
    const std::string plainDigest = commandOutput("sha256sum < '" + plain.string() + "'");
    std::ofstream(passwordFile) << password << "\n";
    mirl::bench::runProcess({"age-keygen", "-o", key.string()});
    std::string recipient = commandOutput("age-keygen -y '" + key.string() + "'");
    recipient.erase(recipient.find_last_not_of(" \n") + 1);
    const auto path = [&](const char* name) { return (folder / name).string(); };
    // The passphrase typed twice, as age asks for it when encrypting.
    const fs::path typedFile = folder / "typed.txt";
    std::ofstream(typedFile) << password << "\n" << password << "\n";
    const auto typed = [&](const std::string& ageCommand) {
        return std::vector<std::string>{"script", "-qec", ageCommand, "/dev/null"};
    };
    struct Pair {
        const char* what;
        std::vector<std::string> ours, age;
        fs::path oursOutput, ageOutput;
        fs::path ageInput;
        bool lastEncrypt = false;
    };
    const std::vector<std::string> oursEncrypt = {
        cli, "encrypt", "-o", path("m.mirl"), "--password-stdin", path("plain.bin")};
    const std::vector<std::string> oursDecrypt = {
        cli, "decrypt", "-o", path("m.out"), "--password-stdin", path("m.mirl")};
    const Pair pairs[] = {
        {"encrypt, age with a key file",
         oursEncrypt,
         {"age", "-r", recipient, "-o", path("a.age"), path("plain.bin")},
         path("m.mirl"),
         path("a.age"),
         passwordFile},
        {"encrypt, age with a passphrase", oursEncrypt,
         typed("age -p -o '" + path("p.age") + "' '" + path("plain.bin") + "'"), path("m.mirl"),
         path("p.age"), typedFile, true},
        {"decrypt, age with a key file",
         oursDecrypt,
         {"age", "-d", "-i", key.string(), "-o", path("a.out"), path("a.age")},
         path("m.out"),
         path("a.out"),
         passwordFile},
        {"decrypt, age with a passphrase", oursDecrypt,
         typed("age -d -o '" + path("p.out") + "' '" + path("p.age") + "'"), path("m.out"),
         path("p.out"), typedFile},
    };
    // What mirl-cli spends on the key alone: an empty file.
    const fs::path empty = folder / "empty.bin";
    std::ofstream(empty).flush();
    std::vector<double> keyCPU;
    for (int i = 0; i < 3; ++i) {
        keyCPU.push_back(mirl::bench::runProcess({cli, "encrypt", "-o", path("e.mirl"),
                                                  "--password-stdin", empty.string()},
                                                 "/dev/null", passwordFile.string())
                             .cpu());
        fs::remove(folder / "e.mirl");
    }
    constexpr int runs = 5;
    std::printf("whole processes against age, %.2f GiB, medians of %d in turn (load %s):\n",
                static_cast<double>(bytes) / (1 << 30), runs, loadAverage().c_str());
    bool same = false;
    for (const Pair& pair : pairs) {
        std::vector<double> wall[2], user[2], system[2], cpu[2];
        // What an earlier encrypt row kept: mirl-cli writes no output over a file.
        if (pair.oursOutput == path("m.mirl")) fs::remove(pair.oursOutput);
        for (int i = 0; i < runs + 1; ++i) {
            for (int side = 0; side < 2; ++side) {
                const fs::path& output = side == 0 ? pair.oursOutput : pair.ageOutput;
                const auto run =
                    mirl::bench::runProcess(side == 0 ? pair.ours : pair.age, "/dev/null",
                                            (side == 0 ? passwordFile : pair.ageInput).string());
                if (!run.succeeded) std::printf("  (%s failed)\n", side == 0 ? "mirl-cli" : "age");
                // The last encryption of each stays for the decryptions.
                if (i < runs) fs::remove(output);
                if (i == 0) continue;  // the first of each warms the page cache
                wall[side].push_back(run.wall);
                user[side].push_back(run.user);
                system[side].push_back(run.system);
                cpu[side].push_back(run.cpu());
            }
        }
        if (pair.oursOutput == path("m.out")) {
            same = commandOutput("sha256sum < '" + pair.oursOutput.string() + "'") == plainDigest;
            fs::remove(pair.oursOutput);
            fs::remove(pair.ageOutput);
        } else if (pair.lastEncrypt) {
            fs::remove(plain);
        }
        using mirl::bench::median;
        const double cpuRatio = median(cpu[0]) / median(cpu[1]);
        std::printf(
            "  %s: mirl-cli wall %.2f s, CPU %.2f s (user %.2f, system %.2f); age wall %.2f s, "
            "CPU %.2f s (user %.2f, system %.2f)\n",
            pair.what, median(wall[0]), median(cpu[0]), median(user[0]), median(system[0]),
            median(wall[1]), median(cpu[1]), median(user[1]), median(system[1]));
        std::printf(
            "    wall ratio %.2f; CPU ratio %.2f (target <= 1.00) %s; %.2f without the "
            "key derivation (%.2f s)\n",
            median(wall[0]) / median(wall[1]), cpuRatio, cpuRatio <= 1.0 ? "met" : "MISSED",
            (median(cpu[0]) - median(keyCPU)) / median(cpu[1]), median(keyCPU));
        std::fflush(stdout);
    }
    std::printf("  mirl-cli's round trip gives back the same bytes: %s\n", same ? "yes" : "NO");
    for (const char* name :
         {"m.mirl", "a.age", "p.age", "empty.bin", "password.txt", "typed.txt", "age-key.txt"})
        fs::remove(folder / name);
}

int main(int argc, char* argv[]) {
    const fs::path base = argc > 1 ? fs::path(argv[1]) : fs::path("/dev/shm");
    const std::uint64_t mib = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1024;
    const bool processesOnly = argc > 3 && std::string(argv[3]) == "processes";
    const fs::path folder = base / ("mirl-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::printf("load average before: %s (%u cores usable)\n", loadAverage().c_str(),
                std::thread::hardware_concurrency());
    const std::uint64_t bytes = mib << 20;
    benchAgainstAge(folder, bytes);
    if (!processesOnly) {
        benchWholeFile(folder, bytes, opensslChaChaSpeed());
        benchRandomReads(folder, 2 * bytes);
        benchKeyDerivation();
    }
    std::printf("load average after: %s\n", loadAverage().c_str());
    fs::remove_all(folder);
    return 0;
}

// A small stand-alone driver for libFuzzer-style entry points, so the fuzz
// targets build and run with g++ alone. It feeds every file of the corpus
// folders given, then random mutations of them (byte flips, insertions,
// deletions, splices of two inputs), for a bounded number of runs or
// seconds. A failing input is written to "crash-input" in the current
// folder when the target crashes or aborts, so it can be replayed:
//   fuzzer [--runs N] [--seconds S] [--seed X] CORPUS_DIR_OR_FILE...
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void collect(const std::filesystem::path& path, std::vector<std::string>& corpus) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        // In path order: the order of a folder listing differs from one file
        // system to another, and the seed picks inputs by index.
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path, error)) {
            if (entry.is_regular_file()) files.push_back(entry.path());
        }
        std::sort(files.begin(), files.end());
        for (const auto& file : files) corpus.push_back(readFile(file));
    } else if (std::filesystem::is_regular_file(path, error)) {
        corpus.push_back(readFile(path));
    }
}

// Bytes that matter to subtitle parsers, to make mutations land on syntax.
constexpr const char* kTokens[] = {"-->",
                                   "\n",
                                   "\r\n",
                                   "\n\n",
                                   ":",
                                   ",",
                                   ".",
                                   "WEBVTT",
                                   "{\\an8}",
                                   "<i>",
                                   "</b>",
                                   "\\N",
                                   "\xEF\xBB\xBF",
                                   "\xFF\xFE",
                                   "00:00:01,000",
                                   "99:59:59.999",
                                   "1e308",
                                   "-",
                                   "+",
                                   " "};

std::string mutate(std::string input, const std::vector<std::string>& corpus,
                   std::mt19937_64& random) {
    const int steps = 1 + static_cast<int>(random() % 8);
    for (int step = 0; step < steps; ++step) {
        const std::size_t position = input.empty() ? 0 : random() % (input.size() + 1);
        switch (random() % 6) {
            case 0:
                if (!input.empty())
                    input[position % input.size()] ^= static_cast<char>(1u << (random() % 8));
                break;
            case 1:
                input.insert(position, 1, static_cast<char>(random() % 256));
                break;
            case 2:
                if (!input.empty()) input.erase(position % input.size(), 1 + random() % 16);
                break;
            case 3:
                input.insert(position, kTokens[random() % (sizeof kTokens / sizeof *kTokens)]);
                break;
            case 4: {
                const std::string& other = corpus[random() % corpus.size()];
                if (other.empty()) break;
                const std::size_t from = random() % other.size();
                input.insert(position, other.substr(from, 1 + random() % 64));
                break;
            }
            default:
                if (!input.empty()) {
                    const std::size_t from = position % input.size();
                    input.insert(position, input.substr(from, 1 + random() % 32));
                }
        }
    }
    return input;
}

// The input being run, for the crash handler.
const std::string* current = nullptr;

// Writes the input that crashed to "crash-input" (with async-signal-safe
// calls only), then lets the signal end the process as it would have.
void onCrash(int signal) {
    if (current != nullptr) {
        const int fd = ::open("crash-input", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            const ssize_t written = ::write(fd, current->data(), current->size());
            (void)written;
            ::close(fd);
        }
        static const char message[] = "fuzz: failing input written to crash-input\n";
        const ssize_t shown = ::write(2, message, sizeof message - 1);
        (void)shown;
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void run(const std::string& input) {
    current = &input;
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    current = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t runs = 10000;
    double seconds = 0;
    std::uint64_t seed = 1;
    std::vector<std::string> corpus;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            runs = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--seconds" && i + 1 < argc) {
            seconds = std::strtod(argv[++i], nullptr);
        } else if (arg == "--seed" && i + 1 < argc) {
            seed = std::strtoull(argv[++i], nullptr, 10);
        } else {
            collect(arg, corpus);
        }
    }
    if (corpus.empty()) corpus.emplace_back();
    std::mt19937_64 random(seed);
    // Shown first, so that a run that crashes can be repeated with --seed.
    std::printf("fuzz: %zu corpus inputs, seed %llu\n", corpus.size(),
                static_cast<unsigned long long>(seed));
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t index = 0;
    for (const int signal : {SIGABRT, SIGSEGV, SIGFPE, SIGBUS, SIGILL})
        std::signal(signal, onCrash);
    for (const std::string& input : corpus) {
        run(input);
        ++index;
    }
    for (std::uint64_t i = 0; seconds > 0 || i < runs; ++i) {
        if (seconds > 0 &&
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >=
                seconds) {
            break;
        }
        run(mutate(corpus[random() % corpus.size()], corpus, random));
        ++index;
    }
    std::printf("%llu inputs, no failure\n", static_cast<unsigned long long>(index));
    return 0;
}

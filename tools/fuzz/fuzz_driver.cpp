// A stand-in for libFuzzer where the compiler has none (g++), so every fuzz
// target also builds and runs in the ordinary test run. It takes libFuzzer's
// form of the command line, so one test command serves both:
//   TARGET [-runs=N] [-seed=S] [-max_total_time=SECONDS] [-dict=FILE]
//          [-artifact_prefix=PATH] CORPUS_DIR_OR_FILE...
// It runs every corpus file, then random mutations of them (bit flips,
// byte overwrites, insertions, deletions, truncations, splices and
// dictionary words) from a fixed seed, so a failure repeats. The input that
// crashed is written to <artifact_prefix>crash-input; other libFuzzer options
// are accepted and ignored.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void collect(const std::filesystem::path& path, std::vector<std::string>& corpus) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        // In name order: the file system's own order differs between clones,
        // and the mutations of a seed must repeat wherever it is run.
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

// One word of a libFuzzer dictionary line (name="word" or "word"), with its
// \\, \" and \xNN escapes; none for blank and comment lines.
std::optional<std::string> dictionaryWord(std::string_view line) {
    const std::size_t open = line.find('"');
    const std::size_t close = line.rfind('"');
    if (line.empty() || line[0] == '#' || open == std::string_view::npos || close <= open)
        return std::nullopt;
    std::string word;
    for (std::size_t i = open + 1; i < close; ++i) {
        if (line[i] == '\\' && i + 1 < close && line[i + 1] == 'x' && i + 3 < close) {
            word += static_cast<char>(std::stoi(std::string(line.substr(i + 2, 2)), nullptr, 16));
            i += 3;
        } else if (line[i] == '\\' && i + 1 < close) {
            word += line[++i];
        } else {
            word += line[i];
        }
    }
    return word;
}

std::vector<std::string> readDictionary(const std::filesystem::path& path) {
    std::vector<std::string> words;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (auto word = dictionaryWord(line)) words.push_back(std::move(*word));
    }
    return words;
}

class Mutator {
  public:
    Mutator(std::uint64_t seed, const std::vector<std::string>& corpus,
            const std::vector<std::string>& dictionary)
        : random_(seed), corpus_(corpus), dictionary_(dictionary) {}

    std::string next() {
        std::string input = corpus_[pick(corpus_.size())];
        for (std::size_t step = 0, steps = 1 + pick(6); step < steps; ++step) mutate(input);
        return input;
    }

  private:
    std::size_t pick(std::size_t bound) { return bound == 0 ? 0 : random_() % bound; }

    void mutate(std::string& input) {
        const std::size_t at = pick(input.size() + 1);
        switch (pick(7)) {
            case 0:
                if (!input.empty()) input[pick(input.size())] ^= static_cast<char>(1u << pick(8));
                break;
            case 1:
                if (!input.empty()) input[pick(input.size())] = static_cast<char>(random_());
                break;
            case 2:
                input.insert(at, 1 + pick(8), static_cast<char>(random_()));
                break;
            case 3:
                if (at < input.size()) input.erase(at, 1 + pick(16));
                break;
            case 4:
                input.resize(pick(input.size() + 1));
                break;
            case 5:
                if (!dictionary_.empty()) input.insert(at, dictionary_[pick(dictionary_.size())]);
                break;
            default: {
                const std::string& other = corpus_[pick(corpus_.size())];
                if (!other.empty())
                    input.insert(at, other.substr(pick(other.size()), 1 + pick(64)));
            }
        }
    }

    std::mt19937_64 random_;
    const std::vector<std::string>& corpus_;
    const std::vector<std::string>& dictionary_;
};

// The input being run and where to keep it, for the crash handler.
const std::string* current = nullptr;
std::string crashPath = "crash-input";

// Writes the input that crashed (with async-signal-safe calls only), then
// lets the signal end the process as it would have.
void onCrash(int signal) {
    if (current != nullptr) {
        const int fd = ::open(crashPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            const ssize_t written = ::write(fd, current->data(), current->size());
            (void)written;
            ::close(fd);
        }
        static const char message[] = "fuzz: the failing input is in crash-input\n";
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

std::optional<std::string> option(std::string_view argument, std::string_view name) {
    if (argument.substr(0, name.size()) != name) return std::nullopt;
    return std::string(argument.substr(name.size()));
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t runs = 10000;
    double seconds = 0;
    std::uint64_t seed = 1;
    std::vector<std::string> corpus;
    std::vector<std::string> dictionary;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (auto value = option(argument, "-runs=")) {
            runs = std::strtoull(value->c_str(), nullptr, 10);
        } else if (auto value = option(argument, "-seed=")) {
            seed = std::strtoull(value->c_str(), nullptr, 10);
        } else if (auto value = option(argument, "-max_total_time=")) {
            seconds = std::strtod(value->c_str(), nullptr);
        } else if (auto value = option(argument, "-dict=")) {
            dictionary = readDictionary(*value);
        } else if (auto value = option(argument, "-artifact_prefix=")) {
            crashPath = *value + "crash-input";
        } else if (argument.empty() || argument[0] != '-') {
            collect(argv[i], corpus);
        }
    }
    if (corpus.empty()) corpus.emplace_back();
    for (const int signal : {SIGABRT, SIGSEGV, SIGFPE, SIGBUS, SIGILL})
        std::signal(signal, onCrash);

    for (const std::string& input : corpus) run(input);
    Mutator mutator(seed, corpus, dictionary);
    const auto start = std::chrono::steady_clock::now();
    const auto timeIsUp = [&] {
        return seconds > 0 &&
               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >=
                   seconds;
    };
    std::uint64_t done = 0;
    for (; (seconds > 0 || done < runs) && !timeIsUp(); ++done) run(mutator.next());
    std::printf("fuzz: %zu corpus inputs and %llu mutations (seed %llu), no failure\n",
                corpus.size(), static_cast<unsigned long long>(done),
                static_cast<unsigned long long>(seed));
    return 0;
}

// A small stand-in for libFuzzer where the compiler has none: runs the
// target on every seed file given, then on a bounded number of mutations of
// them (bit flips, byte overwrites, insertions, deletions, truncations and
// splices), from a fixed random seed so that a failure can be repeated.
//
//   history_file_fuzz [-runs=N] [-seed=S] SEED_FILE_OR_FOLDER...

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void run(const std::string& input) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

std::string mutate(std::string input, const std::vector<std::string>& seeds,
                   std::mt19937_64& random) {
    auto pick = [&](std::size_t bound) {
        return bound == 0 ? 0 : static_cast<std::size_t>(random() % bound);
    };
    int steps = 1 + static_cast<int>(pick(4));
    for (int step = 0; step < steps; ++step) {
        switch (pick(6)) {
            case 0:
                if (!input.empty()) input[pick(input.size())] ^= static_cast<char>(1u << pick(8));
                break;
            case 1:
                if (!input.empty()) input[pick(input.size())] = static_cast<char>(random());
                break;
            case 2:
                input.insert(pick(input.size() + 1), 1 + pick(8), static_cast<char>(random()));
                break;
            case 3:
                if (!input.empty()) {
                    std::size_t at = pick(input.size());
                    input.erase(at, 1 + pick(16));
                }
                break;
            case 4:
                input.resize(pick(input.size() + 1));
                break;
            default: {
                const std::string& other = seeds[pick(seeds.size())];
                if (other.empty()) break;
                std::size_t from = pick(other.size());
                input.insert(pick(input.size() + 1), other.substr(from, 1 + pick(64)));
            }
        }
    }
    return input;
}

}  // namespace

int main(int argc, char** argv) {
    long runs = 1000;
    unsigned long long seed = 1;
    std::vector<std::string> seeds;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument.rfind("-runs=", 0) == 0) {
            runs = std::stol(argument.substr(6));
        } else if (argument.rfind("-seed=", 0) == 0) {
            seed = std::stoull(argument.substr(6));
        } else if (std::filesystem::is_directory(argument)) {
            // In name order: the order of a folder listing differs from one
            // file system to another, and the seed picks inputs by index.
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator(argument)) {
                if (entry.is_regular_file()) files.push_back(entry.path());
            }
            std::sort(files.begin(), files.end());
            for (const auto& file : files) seeds.push_back(readFile(file));
        } else {
            seeds.push_back(readFile(argument));
        }
    }
    if (seeds.empty()) seeds.emplace_back();
    // Shown first, so that a run that crashes can be repeated with -seed=.
    std::printf("history_file_fuzz: %zu seeds, seed %llu\n", seeds.size(), seed);
    std::fflush(stdout);
    for (const std::string& input : seeds) run(input);
    std::mt19937_64 random(seed);
    for (long i = 0; i < runs; ++i)
        run(mutate(seeds[static_cast<std::size_t>(random() % seeds.size())], seeds, random));
    std::printf("history_file_fuzz: %zu seeds, %ld mutations, no failure\n", seeds.size(), runs);
    return 0;
}

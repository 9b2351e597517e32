#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "encrypted-media/encrypted_media_error.h"
#include "encrypted-media/encrypted_media_format.h"
#include "encrypted-media/encrypted_media_reader.h"
#include "platform/files/pending_file.h"

namespace mirl::testing {

namespace fs = std::filesystem;

// The lowest round count a container may carry; the real default (600000)
// is left to a few end-to-end cases so the suite stays fast.
inline constexpr std::uint32_t fastRounds = 100000;
inline const std::string password = "correct horse battery";
// Small chunks, so that a few hundred kilobytes already span many of them.
inline constexpr std::uint32_t smallChunk = 65536;

inline std::vector<std::uint8_t> patternBytes(std::size_t count, std::uint32_t seed = 7) {
    std::vector<std::uint8_t> bytes(count);
    std::mt19937 generator(seed);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(generator());
    return bytes;
}

inline void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Seals `plain` as `container` with the test password and round count.
inline void seal(const fs::path& plain, const fs::path& container,
                 std::uint32_t chunkSize = smallChunk, bool overwrite = false) {
    EncryptedMediaFormat::encrypt(plain, container, password, overwrite, chunkSize, fastRounds);
}

// All the plaintext of a container sealed with the test password.
inline std::vector<std::uint8_t> plaintextOf(const fs::path& container) {
    auto reader = EncryptedMediaFormat::open(container, password);
    return reader->readPlaintext(0, static_cast<std::int64_t>(reader->originalLength()));
}

// Names in a folder, sorted, so a test can say "nothing else was left".
inline std::vector<std::string> folderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A fresh folder per test case, removed afterwards.
class TemporaryFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        std::replace(name.begin(), name.end(), '/', '-');
        folder_ =
            fs::temp_directory_path() / ("mirl-enc-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    fs::path path(const std::string& name) const { return folder_ / name; }

    fs::path folder_;
};

// The same cases on unnamed output files and on the hidden named files that
// stand in for them where the file system cannot make unnamed ones.
class FileKindTest : public TemporaryFolderTest, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        TemporaryFolderTest::SetUp();
        platform::files::detail::setUnnamedFilesRefusedForTesting(named());
    }
    void TearDown() override {
        platform::files::detail::setUnnamedFilesRefusedForTesting(false);
        TemporaryFolderTest::TearDown();
    }
    bool named() const { return GetParam(); }
};

inline std::string fileKindName(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "NamedFallback" : "Unnamed";
}

#define EXPECT_MEDIA_ERROR(statement, expectedCase)                                  \
    do {                                                                             \
        try {                                                                        \
            statement;                                                               \
            ADD_FAILURE() << "expected " #expectedCase;                              \
        } catch (const ::mirl::EncryptedMediaError& error) {                         \
            EXPECT_EQ(error.kind(), ::mirl::EncryptedMediaError::Case::expectedCase) \
                << error.description();                                              \
        }                                                                            \
    } while (0)

}  // namespace mirl::testing

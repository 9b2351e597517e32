#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace mirl {

// Reads a text file line by line in fixed-size chunks, never holding more
// than about one chunk plus the longest line. Lines come back as UTF-8.
class StreamReader {
  public:
    // None when the file cannot be opened for reading or the delimiter
    // (UTF-8) is empty or cannot be written in the encoding (an iconv name).
    static std::unique_ptr<StreamReader> open(const std::filesystem::path& path,
                                              const std::string& delimiter = "\n",
                                              const std::string& encoding = "UTF-8",
                                              size_t chunkSize = 4096);
    ~StreamReader();
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;

    // The next line without its delimiter; none at the end of the file or
    // after a read error. A line that is not valid in the encoding is logged
    // and skipped: the lines after it read normally.
    std::optional<std::string> nextLine();
    // The next line's bytes as the file holds them, undecoded; reading goes on
    // past an ill-formed line. For readers that skip such lines themselves.
    // Not to be mixed with nextLine() on one reader.
    std::optional<std::string> nextLineData();
    void close();
    // The failure of the read that ended the reading before the end of the
    // file (logged when it happened); none when the end was reached.
    std::optional<std::error_code> readError() const { return readError_; }

    class Iterator {
      public:
        using value_type = std::string;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        explicit Iterator(StreamReader* reader) : reader_(reader) { ++*this; }
        const std::string& operator*() const { return *line_; }
        Iterator& operator++() {
            line_ = reader_ ? reader_->nextLine() : std::nullopt;
            if (!line_) reader_ = nullptr;
            return *this;
        }
        void operator++(int) { ++*this; }
        bool operator==(const Iterator& other) const { return reader_ == other.reader_; }

      private:
        StreamReader* reader_ = nullptr;
        std::optional<std::string> line_;
    };
    Iterator begin() { return Iterator(this); }
    Iterator end() { return Iterator(); }

  private:
    StreamReader(std::filesystem::path path, int fileDescriptor, std::string delimData,
                 std::string encoding, size_t chunkSize);

    const std::filesystem::path path_;
    const std::string encoding_;
    const size_t chunkSize_;
    int fileDescriptor_;
    const std::string delimData_;
    std::string buffer_;
    bool atEof_ = false;
    std::size_t lineNumber_ = 0;
    std::optional<std::error_code> readError_;
};

}  // namespace mirl

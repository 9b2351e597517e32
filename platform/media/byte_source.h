#pragma once
// Internal: where the bytes of a custom-I/O source come from. Reads happen on
// the demuxing thread of one FfmpegSource; interrupt() may come from any.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/media/media_error.h"
#include "platform/media/resource_loading_request.h"

namespace mirl::platform::media {

// Declared with the FFmpeg source; named here only by reference, so this
// header stays free of FFmpeg's.
class FileHandle;
class StandardInput;
struct SourceOrigin;

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    // Bytes read at the current position, 0 at the end, or an AVERROR.
    virtual int read(uint8_t* buffer, int size) = 0;
    // Moves the position; false when the source cannot go there.
    virtual bool seek(int64_t position) = 0;
    virtual int64_t position() const = 0;
    // Total length, or -1 when unknown.
    virtual int64_t size() const = 0;
    virtual bool isSeekable() const = 0;
    virtual void withdrawRequests() {}
    // The cause of the last failed read, when the source knows it better
    // than an AVERROR does.
    virtual std::optional<MediaError> lastError() const { return std::nullopt; }
    int64_t bytesRead() const { return bytesRead_.load(); }

  protected:
    std::atomic<int64_t> bytesRead_{0};
};

// pread on the asset's shared descriptor.
class FileByteSource final : public ByteSource {
  public:
    explicit FileByteSource(std::shared_ptr<const FileHandle> file);
    int read(uint8_t* buffer, int size) override;
    bool seek(int64_t position) override;
    int64_t position() const override { return position_; }
    int64_t size() const override { return size_; }
    bool isSeekable() const override { return true; }

  private:
    std::shared_ptr<const FileHandle> file_;
    int64_t size_;
    int64_t position_ = 0;
};

// Reads a pipe through the bytes its StandardInput keeps: each reader has
// its own position, and may go back only as far as the bytes are kept. The
// demuxer is told it cannot seek, so it reads the way it reads any stream.
class StandardInputByteSource final : public ByteSource {
  public:
    StandardInputByteSource(std::shared_ptr<StandardInput> input,
                            std::function<bool()> interrupted);
    int read(uint8_t* buffer, int size) override;
    bool seek(int64_t position) override;
    int64_t position() const override { return position_; }
    // A pipe's length is not known, even once it has ended: every reader
    // sees the same stream whichever came first.
    int64_t size() const override { return -1; }
    bool isSeekable() const override { return false; }
    std::optional<MediaError> lastError() const override { return lastError_; }

  private:
    std::shared_ptr<StandardInput> input_;
    std::function<bool()> interrupted_;
    int64_t position_ = 0;
    std::optional<MediaError> lastError_;
};

// Turns reads into loading requests of a resource-loader delegate: one
// content-information request on open, then data requests from the read
// position. A read elsewhere, a seek or withdrawRequests() cancels the
// outstanding request.
class LoaderByteSource final : public ByteSource {
  public:
    LoaderByteSource(const SourceOrigin& origin, std::function<bool()> interrupted);
    ~LoaderByteSource() override;
    // Fetches the content information; throws MediaError.
    void start();
    int read(uint8_t* buffer, int size) override;
    bool seek(int64_t position) override;
    int64_t position() const override { return position_; }
    int64_t size() const override { return length_; }
    bool isSeekable() const override { return byteRange_ && length_ >= 0; }
    void withdrawRequests() override;
    std::optional<MediaError> lastError() const override { return lastError_; }
    const std::string& contentType() const { return contentType_; }

  private:
    std::shared_ptr<ResourceLoadingRequest> issue(
        bool information, std::optional<ResourceLoadingRequest::DataRequest> data);
    bool deliver(const std::shared_ptr<ResourceLoadingRequest>& request);
    void withdraw(const std::shared_ptr<ResourceLoadingRequest>& request);
    static MediaError loaderFailure(const MediaError& error);
    int fail(MediaError error, int averror);

    const SourceOrigin& origin_;
    std::function<bool()> interrupted_;
    std::chrono::milliseconds stallTimeout_;
    std::shared_ptr<ResourceLoadingRequest> current_;
    int64_t position_ = 0;
    int64_t length_ = -1;
    bool byteRange_ = false;
    std::string contentType_;
    std::optional<MediaError> lastError_;
};

}  // namespace mirl::platform::media

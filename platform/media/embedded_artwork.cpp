#include "platform/media/embedded_artwork.h"

#include "platform/media/ffmpeg_source.h"

extern "C" {
#include <libavutil/dict.h>
}

namespace mirl::platform::media {

namespace {

bool isFrontCover(const AVStream& stream) {
    const AVDictionaryEntry* comment = av_dict_get(stream.metadata, "comment", nullptr, 0);
    return comment != nullptr && std::string(comment->value) == "Cover (front)";
}

}  // namespace

std::optional<std::vector<std::uint8_t>> EmbeddedArtwork::read(const std::string& url,
                                                               const std::atomic<bool>* cancel) {
    // Pictures are read with the header, so the streams need no probing.
    const std::unique_ptr<FfmpegSource> source =
        FfmpegSource::open(SourceOrigin::make(url, AssetOptions{}), false, cancel);
    const AVFormatContext* format = source->context();
    const AVStream* chosen = nullptr;
    for (unsigned index = 0; index < format->nb_streams; ++index) {
        const AVStream* stream = format->streams[index];
        if ((stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0) continue;
        if (stream->attached_pic.size <= 0) continue;
        // Files with several pictures name the front cover; otherwise the
        // first picture is the cover.
        if (chosen == nullptr || (isFrontCover(*stream) && !isFrontCover(*chosen))) {
            chosen = stream;
        }
    }
    if (chosen == nullptr) return std::nullopt;
    const AVPacket& picture = chosen->attached_pic;
    return std::vector<std::uint8_t>(picture.data, picture.data + picture.size);
}

}  // namespace mirl::platform::media

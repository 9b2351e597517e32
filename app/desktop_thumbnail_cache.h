#pragma once

#include <QImage>
#include <optional>
#include <string>

namespace mirl {

// The thumbnails the desktop's file managers keep of files (the shared
// freedesktop thumbnail cache). Read only: nothing is asked to make one.
class DesktopThumbnailCache {
  public:
    // The largest thumbnail of the local file at the URL that is still
    // current (made from the file's present modification time), decoded
    // within the artwork's bounds; none when there is none.
    static std::optional<QImage> thumbnail(const std::string& url);
};

}  // namespace mirl

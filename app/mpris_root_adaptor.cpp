#include "app/mpris_root_adaptor.h"

#include "app/mpris_service.h"

namespace mirl {

MprisRootAdaptor::MprisRootAdaptor(MprisService& service)
    : QDBusAbstractAdaptor(&service), service_(service) {}

QStringList MprisRootAdaptor::supportedUriSchemes() const {
    // What the media layer opens, and the application's own scheme.
    return {"file", "http", "https", "mirl"};
}

QStringList MprisRootAdaptor::supportedMimeTypes() const {
    return {"video/mp4",       "video/x-matroska", "video/webm",
            "video/quicktime", "video/x-msvideo",  "video/mpeg",
            "video/mp2t",      "video/ogg",        "audio/mpeg",
            "audio/mp4",       "audio/flac",       "audio/ogg",
            "audio/x-wav",     "audio/webm",       "application/vnd.apple.mpegurl"};
}

void MprisRootAdaptor::Raise() {
    if (service_.actions().raise) service_.actions().raise();
}

void MprisRootAdaptor::Quit() {
    if (service_.actions().quit) service_.actions().quit();
}

}  // namespace mirl

#include "preferences/ui/tool_bar_button_images.h"

#include <string>
#include <vector>

#include "foundation/ui/image_extensions.h"

namespace mirl::preference {
namespace {

std::vector<std::string> imageNames(ToolBarButton button) {
    switch (button) {
        case ToolBarButton::settings:
            return {"gearshape"};
        case ToolBarButton::fullScreen:
            return {"arrow.up.backward.and.arrow.down.forward.rectangle",
                    "arrow.up.left.and.arrow.down.right"};
        case ToolBarButton::subTrack:
            return {"captions.bubble.fill"};
    }
    return {};
}

std::vector<std::string> alternateImageNames(ToolBarButton button) {
    switch (button) {
        case ToolBarButton::settings:
            return {"gearshape.fill"};
        case ToolBarButton::fullScreen:
            return {"arrow.down.forward.and.arrow.up.backward.rectangle",
                    "arrow.down.right.and.arrow.up.left"};
        case ToolBarButton::subTrack:
            break;
    }
    return {};
}

}  // namespace

QIcon image(ToolBarButton button) {
    return ImageExtensions::findSFSymbol(imageNames(button)).value_or(QIcon());
}

std::optional<QIcon> alternateImage(ToolBarButton button) {
    const auto names = alternateImageNames(button);
    if (names.empty()) return std::nullopt;
    return ImageExtensions::findSFSymbol(names).value_or(QIcon());
}

}  // namespace mirl::preference

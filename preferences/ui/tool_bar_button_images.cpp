/*
 * Maps each toolbar button to symbol names and looks them up, falling back to a null icon.
 */
#include "preferences/ui/tool_bar_button_images.h"

#include <string>
#include <vector>

#include "foundation/ui/image_extensions.h"

namespace mirl::preference {
namespace {

// The order matters: the first name found wins, so the later one is only a substitute.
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
    // Reached only for a value outside the enum.
    return {};
}

}  // namespace

QIcon image(ToolBarButton button) {
    return ImageExtensions::findSFSymbol(imageNames(button)).value_or(QIcon());
}

}  // namespace mirl::preference
